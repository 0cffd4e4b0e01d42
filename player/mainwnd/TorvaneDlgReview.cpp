// The main window's review aids on the time slider: the export range marked
// with I and O (cleared with Esc) and shown as a band, and the preview of the
// hovered time.

#include <QCoreApplication>
#include <QPainter>
#include <QWidget>
#include <algorithm>

#include "player/controls/VxSlider.h"
#include "player/mainwnd/ReadOut.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/mainwnd/TorvaneDlgParts.h"

namespace mainwnd {

// The hover preview over the time slider: the picture in a thin frame of the
// skin's accent, its time under it. It lets every mouse event through, so
// the slider keeps the pointer.
class PreviewPane : public QWidget {
 public:
  static constexpr int kMargin = 3;
  static constexpr int kTextHeight = 16;
  explicit PreviewPane(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("vxSeekPreview"));
  }
  void Show(const QImage& picture, int64_t keyMs) {
    picture_ = picture;
    keyMs_ = keyMs;
    setAccessibleName(FormatDuration(milliseconds(keyMs)));
    resize(picture.width() + 2 * kMargin, picture.height() + 2 * kMargin + kTextHeight);
    update();
  }
  int64_t KeyMs() const { return keyMs_; }
  const QImage& Picture() const { return picture_; }
  // Where the picture lies in the pane.
  QRect PictureRect() const { return QRect(QPoint(kMargin, kMargin), picture_.size()); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(16, 19, 25, 235));
    p.setPen(QColor(120, 190, 255));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    p.drawImage(PictureRect().topLeft(), picture_);
    p.setPen(Qt::white);
    QFont f = font();
    f.setPixelSize(11);
    p.setFont(f);
    p.drawText(QRect(0, kMargin + picture_.height(), width(), kTextHeight + kMargin),
               Qt::AlignCenter, FormatDuration(milliseconds(keyMs_)));
  }

 private:
  QImage picture_;
  int64_t keyMs_ = -1;
};

void CTorvaneDlg::MarkRange(KeyCommand command) {
  if (command == KeyCommand::kClearRange) {
    range_.Clear();
  } else {
    // Nothing open, nothing to mark.
    if (!RecordingOpen()) return;
    // On the open recording's clock (in trip mode the current recording's).
    const int64_t at = Playback().Position().count();
    if (command == KeyCommand::kMarkIn)
      range_.MarkIn(at);
    else
      range_.MarkOut(at);
  }
  ShowRange();
}

void CTorvaneDlg::ShowRange() {
  controls::VxSlider* slider = FindSlider(key::kSliderTime);
  if (!slider) return;
  // A trip's slider shows the range where its recording lies on the trip.
  const auto clamp = [this](int64_t ms) {
    return int(std::min<int64_t>(ms + tripShift_.count(), INT32_MAX));
  };
  slider->SetBand(range_.InMs() < 0 ? -1 : clamp(range_.InMs()),
                  range_.OutMs() < 0 ? -1 : clamp(range_.OutMs()));
  // A screen reader hears the range with the slider.
  QString said;
  if (range_.IsSet()) {
    const QString from = FormatDuration(milliseconds(std::max<int64_t>(0, range_.InMs())));
    const QString to = range_.OutMs() < 0 ? QCoreApplication::translate("Torvane", "最後")
                                          : FormatDuration(milliseconds(range_.OutMs()));
    said = QCoreApplication::translate("Torvane", "書き出す範囲 %1〜%2").arg(from, to);
  }
  if (slider->accessibleDescription() != said) slider->setAccessibleDescription(said);
}

void CTorvaneDlg::SetUpPreview() {
  controls::VxSlider* slider = FindSlider(key::kSliderTime);
  if (!slider) return;
  previews_ = std::make_unique<review::SeekPreviews>();
  previewPane_ = new PreviewPane(this);
  previewPane_->hide();
  previewTimer_.setInterval(40);
  connect(&previewTimer_, &QTimer::timeout, this, [this] { TakePreviews(); });
  slider->SetTracksHover(true);
  connect(slider, &controls::VxSlider::Hovered, this,
          [this](int position, QPoint at) { PreviewHovered(position, at); });
  connect(slider, &controls::VxSlider::HoverLeft, this, [this] { HidePreview(); });
}

void CTorvaneDlg::PreviewHovered(int position, QPoint at) {
  controls::VxSlider* slider = FindSlider(key::kSliderTime);
  if (!previews_ || !slider || !RecordingOpen() || slider->Max() <= 0) return;
  hoveredMs_ = position;
  hoverPoint_ = at;
  // In trip mode the hovered time lies in one of the trip's recordings.
  const SliderPlace place = PlaceOnSlider(position);
  if (auto known = previews_->Cached(place.path, place.ms)) {
    ShowPreview(*known);
    return;
  }
  // The picture shown (if any) stays, following the pointer, until the
  // hovered time's own arrives; its time says which moment it is.
  if (previewPane_ && previewPane_->isVisible()) {
    review::SeekPreview still;
    still.recording = place.path;
    still.keyMs = previewPane_->KeyMs() - place.startMs;
    still.picture = previewPane_->Picture();
    ShowPreview(still);
  }
  previews_->Request(place.path, place.ms);
  if (!previewTimer_.isActive()) previewTimer_.start();
}

void CTorvaneDlg::TakePreviews() {
  if (!previews_) return;
  // Asked before what is ready is taken: idle then, nothing more is coming.
  const bool idle = previews_->Idle();
  const std::vector<review::SeekPreview> ready = previews_->TakeReady();
  if (hoveredMs_ >= 0 && RecordingOpen()) {
    // The hovered time's own picture when it is known now, else the latest
    // made for this recording.
    const SliderPlace place = PlaceOnSlider(hoveredMs_);
    if (auto known = previews_->Cached(place.path, place.ms)) {
      ShowPreview(*known);
    } else if (idle) {
      // The hovered time could not be decoded (a recording cut short): the
      // picture of another moment that followed the pointer goes, rather
      // than stand for this one.
      if (previewPane_) previewPane_->hide();
    } else {
      for (auto r = ready.rbegin(); r != ready.rend(); ++r)
        if (r->recording == place.path) {
          ShowPreview(*r);
          break;
        }
    }
  }
  if (idle) previewTimer_.stop();
}

void CTorvaneDlg::ShowPreview(const review::SeekPreview& preview) {
  controls::VxSlider* slider = FindSlider(key::kSliderTime);
  if (!previewPane_ || !slider || hoveredMs_ < 0 || preview.picture.isNull()) return;
  // Its time on the slider's clock (a trip's recording starts later on it).
  previewPane_->Show(preview.picture, preview.keyMs + PlaceOnSlider(hoveredMs_).startMs);
  // Centred over the pointer, above the slider (below it when there is no
  // room above), never past the window's edges.
  const QPoint pointer = slider->mapTo(this, hoverPoint_);
  const QPoint top = slider->mapTo(this, QPoint(0, 0));
  const int x = std::clamp(pointer.x() - previewPane_->width() / 2, 0,
                           std::max(0, width() - previewPane_->width()));
  int y = top.y() - previewPane_->height() - 4;
  if (y < 0) y = top.y() + slider->height() + 4;
  previewPane_->move(x, y);
  previewPane_->show();
  previewPane_->raise();
}

void CTorvaneDlg::HidePreview() {
  hoveredMs_ = -1;
  if (previewPane_) previewPane_->hide();
}

int64_t CTorvaneDlg::PreviewShownMs() const {
  return previewPane_ && previewPane_->isVisible() ? previewPane_->KeyMs() : -1;
}

QImage CTorvaneDlg::PreviewPicture() const {
  return previewPane_ && previewPane_->isVisible() ? previewPane_->Picture() : QImage();
}

}  // namespace mainwnd
