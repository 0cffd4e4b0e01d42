#include "player/controls/VxVideoView.h"

#include <QMetaObject>
#include <QPainter>

namespace controls {

VxVideoView::VxVideoView(QWidget* parent, int controlNumber) : VxControl(parent, controlNumber) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VxVideoView::PresentFrame(const playback::VideoFrame& frame) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_ = frame;
    ++serial_;
  }
  received_.fetch_add(1);
  // One repaint request in flight at most; it shows the newest frame. The
  // queued call is dropped if the view is destroyed first.
  if (!repaintQueued_.exchange(true))
    QMetaObject::invokeMethod(
        this,
        [this] {
          repaintQueued_.store(false);
          update();
        },
        Qt::QueuedConnection);
}

QSize VxVideoView::SurfaceSize() const {
  if (hidden_.load()) return QSize();
  return QSize(width_.load(), height_.load());
}

void VxVideoView::setVisible(bool visible) {
  VxControl::setVisible(visible);
  hidden_.store(isHidden());
}

void VxVideoView::Resized() {
  width_.store(width());
  height_.store(height());
}

void VxVideoView::PresentPicture(const QImage& picture) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_ = playback::VideoFrame();
    ++serial_;
    shownSerial_ = serial_;
  }
  picture_ = picture;
  update();
}

void VxVideoView::Clear() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_ = playback::VideoFrame();
    ++serial_;
  }
  picture_ = QImage();
  update();
}

void VxVideoView::TakeNewestFrame() {
  playback::VideoFrame frame;
  uint64_t serial;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frame = frame_;
    serial = serial_;
  }
  if (serial == shownSerial_) return;
  shownSerial_ = serial;
  // The engine made the picture at this view's size on its streaming
  // thread; a frame without one (a resize in flight, a frame that came while
  // the view was hidden, a frame from elsewhere) is converted here.
  picture_ = frame.IsNull() ? QImage() : playback::ShownPicture(frame);
  if (!picture_.isNull()) ++converted_;
}

void VxVideoView::BeforeDraw() { TakeNewestFrame(); }

bool VxVideoView::DrawCoversControl() const {
  return !picture_.isNull() && !picture_.hasAlphaChannel();
}

void VxVideoView::Draw(QPainter& p) {
  if (!picture_.isNull()) playback::DrawStretched(p, rect(), picture_);
}

}  // namespace controls
