// The skinned controls beside plain Qt doing the least of the same job, each
// pair measured in one run (offscreen platform, synchronous repaints):
//   repaint: an unchanged 1024 x 640 skinned dialog ("MAIN" background, no
//            controls shown) vs a bare QWidget drawing one 1024 x 640 picture;
//            also the dialog with all of its skinned controls shown;
//   drag:    the time slider of "MAIN" dragged by 600 mouse moves (ten
//            seconds at 60 Hz), counting the dialog's background
//            compositions (must stay 0), vs a QSlider dragged the same way;
//   list:    a screen of rows painted from a 100 000-row skinned list vs a
//            QListView over the same strings.
// Prints medians of repeated runs and the ratios.
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStringListModel>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "player/controls/SkinPreviewDialog.h"
#include "player/controls/VxListCtrl.h"
#include "player/controls/VxSlider.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinPack.h"

namespace {

double MedianMs(int runs, const std::function<void()>& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) {
    QElapsedTimer timer;
    timer.start();
    f();
    t.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

class BarePicture : public QWidget {
 public:
  explicit BarePicture(QImage img) : img_(std::move(img)) { setAttribute(Qt::WA_OpaquePaintEvent); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.drawImage(0, 0, img_);
  }

 private:
  QImage img_;
};

// One paint of the widget and its children into a picture of its size: what
// a repaint costs, whether or not a window system is showing it.
void Paint(QWidget* w, QImage& into) {
  if (into.size() != w->size()) into = QImage(w->size(), QImage::Format_ARGB32_Premultiplied);
  w->render(&into, QPoint(), QRegion(), QWidget::DrawChildren);
}

void Drag(QWidget* w, int steps, int y) {
  QImage frame;
  auto send = [&](QEvent::Type type, int x, Qt::MouseButton b, Qt::MouseButtons bs) {
    QMouseEvent ev(type, QPointF(x, y), QPointF(w->mapToGlobal(QPoint(x, y))), b, bs,
                   Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
  };
  send(QEvent::MouseButtonPress, 5, Qt::LeftButton, Qt::LeftButton);
  for (int i = 0; i < steps; ++i) {
    send(QEvent::MouseMove, 5 + (i * 7) % std::max(1, w->width() - 10), Qt::NoButton,
         Qt::LeftButton);
    // One frame: the slider's repaint and the posted notification.
    QApplication::processEvents();
    Paint(w, frame);
  }
  send(QEvent::MouseButtonRelease, 5, Qt::LeftButton, Qt::NoButton);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString packPath = qEnvironmentVariable("VX_PACK");
  skin::SkinPack pack;
  if (!pack.LoadFile(packPath)) {
    std::fprintf(stderr, "bench_controls: cannot read the pack (VX_PACK)\n");
    return 1;
  }
  skin::ApplicationDescription desc;
  desc.Load(&pack, QString());
  skin::ImageCache::Instance().AddPackImages(&pack);
  const char* mainText = desc.FindSkinText(skin::SkinKey("MAIN"));
  if (!mainText) return 1;
  const skin::SkinFontDefaults fonts{desc.DefaultFontFace(), desc.DefaultFontSize()};

  // --- repaint of an unchanged dialog
  controls::SkinPreviewDialog bareDialog(mainText);
  bareDialog.Realise(fonts, 0);
  for (controls::VxControl* c : bareDialog.SkinControls()) c->hide();
  bareDialog.show();
  QImage dialogFrame, bareFrame;
  Paint(&bareDialog, dialogFrame);
  BarePicture bare(bareDialog.SavedBackground());
  bare.resize(bareDialog.size());
  bare.show();
  Paint(&bare, bareFrame);
  const int kRepaints = 200;
  double ours = 0, peer = 0;
  const int compositionsBefore = bareDialog.CompositionCount();
  for (int round = 0; round < 3; ++round) {
    ours = MedianMs(9, [&] {
      for (int i = 0; i < kRepaints; ++i) Paint(&bareDialog, dialogFrame);
    });
    peer = MedianMs(9, [&] {
      for (int i = 0; i < kRepaints; ++i) Paint(&bare, bareFrame);
    });
  }
  std::printf(
      "repaint of an unchanged 1024x640 dialog: ours %.1f us, bare QWidget drawImage %.1f us, "
      "ratio %.2f (target <= 2.0); compositions during the repaints: %d\n",
      ours * 1000 / kRepaints, peer * 1000 / kRepaints, ours / peer,
      bareDialog.CompositionCount() - compositionsBefore);

  controls::SkinPreviewDialog full(mainText);
  full.Realise(fonts, 0);
  full.show();
  QImage fullFrame;
  Paint(&full, fullFrame);
  Paint(&full, fullFrame);
  const double withControls = MedianMs(9, [&] {
    for (int i = 0; i < 50; ++i) Paint(&full, fullFrame);
  });
  std::printf("  the same dialog with its %zu skinned controls shown: %.1f us per repaint\n",
              full.SkinControls().size(), withControls * 1000 / 50);

  // --- slider drag at 60 Hz
  auto* slider = full.SkinControlAs<controls::VxSlider>(skin::SkinKey("main.slider.time"));
  if (!slider) return 1;
  slider->SetRange(60000);
  QSlider qslider(Qt::Horizontal);
  qslider.setRange(0, 60000);
  qslider.resize(slider->size());
  qslider.show();
  const int kSteps = 600;
  const int before = full.CompositionCount();
  const int notesBefore = slider->NotificationCount();
  const double dragOurs = MedianMs(3, [&] { Drag(slider, kSteps, slider->height() / 2); });
  const int recompositions = full.CompositionCount() - before;
  const int notes = slider->NotificationCount() - notesBefore;
  const double dragPeer = MedianMs(3, [&] { Drag(&qslider, kSteps, qslider.height() / 2); });
  std::printf(
      "slider drag, %d moves at 60 Hz (3 drags): dialog recompositions %d (must be 0), "
      "%d notifications; ours %.1f us per move, QSlider %.1f us per move, ratio %.2f\n",
      kSteps, recompositions, notes, dragOurs * 1000 / kSteps, dragPeer * 1000 / kSteps,
      dragOurs / dragPeer);

  // --- a screen of rows from 100 000
  auto* list = full.SkinControlAs<controls::VxListCtrl>(skin::SkinKey("main.listbox.filelist"));
  if (!list) return 1;
  QStringList names;
  names.reserve(100000);
  list->DeleteAllItems();
  list->SetRedraw(false);
  list->Reserve(100000);
  for (int i = 0; i < 100000; ++i) {
    const QString name = QStringLiteral("20240512_%1_N.mp4").arg(i, 6, 10, QChar(u'0'));
    names << name;
    list->InsertItem(i, name);
  }
  list->SetRedraw(true);
  list->EnsureVisible(50000);
  QStringListModel model(names);
  QListView view;
  view.setModel(&model);
  view.setUniformItemSizes(true);
  view.resize(list->size());
  view.setFont(skin::ListRowFont(*list->Record()->PropsAs<skin::SkinListProps>(), list));
  view.show();
  view.scrollTo(model.index(50000, 0));
  QImage listFrame, viewFrame;
  Paint(list, listFrame);
  Paint(&view, viewFrame);
  const int kPaints = 200;
  double listOurs = 0, listPeer = 0;
  for (int round = 0; round < 3; ++round) {
    listOurs = MedianMs(9, [&] {
      for (int i = 0; i < kPaints; ++i) Paint(list, listFrame);
    });
    listPeer = MedianMs(9, [&] {
      for (int i = 0; i < kPaints; ++i) Paint(&view, viewFrame);
    });
  }
  std::printf(
      "list, a screen of rows (%d drawn, %dx%d) from 100000: ours %.1f us, QListView %.1f us, "
      "ratio %.2f (target < 2.0)\n",
      list->LastPaintedRows(), list->width(), list->height(), listOurs * 1000 / kPaints,
      listPeer * 1000 / kPaints, listOurs / listPeer);
  return 0;
}
