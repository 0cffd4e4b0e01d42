// Any text as the skin of a live dialog: the dialog registers keys of every
// control kind, loads the text, attaches its controls, shows them in every
// layout mode the text could name, paints, and feeds each control a press,
// a drag and a release. Whatever the skin lacks or gets wrong (missing
// pictures, zero or negative sizes, unknown kinds), the dialog shows what it
// can and never crashes.
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "player/controls/VxControl.h"
#include "player/controls/VxDialog.h"
#include "player/controls/VxGSensorGraph.h"
#include "player/controls/VxListCtrl.h"
#include "player/skin/ImageCache.h"
#include "player/skin/PackWriter.h"
#include "player/skin/SkinPack.h"
#include "player/skin/SkinSamples.h"

namespace {

class FuzzDialog : public controls::VxDialog {
 public:
  FuzzDialog() : VxDialog(133) {}

 protected:
  void RegisterSkinControls() override {
    // The NOTIFY template's numbers and keys of every kind, as a dialog has.
    const char* keys[] = {"a", "b", "c", "d", "e", "f", "g", "h", "notify.button.ok", "x"};
    const int numbers[] = {1100, 1101, 1, 1102, 1103, 1104, 1105, 1106, 1, 0};
    for (int i = 0; i < 10; ++i) Skin()->RegisterControl(skin::SkinKey(keys[i]), i % 8, numbers[i]);
  }
  void OnCommand(int) override {}  // a click must not end the run
};

bool SetUp() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_skin_dialog";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's font system leaves memory behind at teardown.
  static QApplication* const app = std::make_unique<QApplication>(argc, argv).release();
  (void)app;
  skin::ImageCache& cache = skin::ImageCache::Instance();
  cache.SetFileFallback(false);
  skin::PackWriter w;
  w.AddText("t", "x");
  QImage img(8, 8, QImage::Format_ARGB32);
  img.fill(Qt::magenta);
  QByteArray png;
  {
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
  }
  w.AddImage("a.png", png);
  w.AddImage("b.png", png);
  QByteArray bytes;
  skin::SkinPack pack;
  if (!w.Build(&bytes) || !pack.LoadBytes(bytes)) std::abort();
  cache.AddPackImages(&pack);
  return true;
}

void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButtons held) {
  QMouseEvent ev(type, QPointF(p), QPointF(p), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(w, &ev);
}

}  // namespace

extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  static const skin::SampleGSensorSamples samples;
  FuzzDialog dlg;
  dlg.LoadSkin(text.c_str(), skin::SkinFontDefaults{QStringLiteral("Arial"), 9});
  dlg.Create();
  // Keep each run small: the window and the controls that get painted.
  dlg.resize(std::min(dlg.width(), 320), std::min(dlg.height(), 240));
  QImage frame(320, 240, QImage::Format_ARGB32_Premultiplied);
  skin::SkinDescription* s = dlg.Skin();
  for (int mode = 0; mode < 3; ++mode) {
    for (int i = 0; i < s->ControlCount(); ++i)
      s->SetModeState(s->ControlAt(i)->key, mode, true, mode != 1);
    s->ApplyMode(mode);
    dlg.SetLayoutMode(mode);
    bool small = true;
    for (controls::VxControl* c : dlg.SkinControls())
      if (c->width() > 1024 || c->height() > 1024) small = false;
    if (!small) continue;
    for (controls::VxControl* c : dlg.SkinControls()) {
      if (auto* g = qobject_cast<controls::VxGSensorGraph*>(c)) {
        g->SetSamples(&samples);
        g->SetTime(uint32_t(mode) * 61000 + 5000);
      }
      if (auto* l = qobject_cast<controls::VxListCtrl*>(c))
        for (int r = 0; r < 3; ++r) l->InsertItem(r, QStringLiteral("row"));
    }
    dlg.render(&frame);
    for (controls::VxControl* c : dlg.SkinControls()) {
      if (c->isHidden()) continue;
      const QPoint mid(c->width() / 2, c->height() / 2);
      Mouse(c, QEvent::MouseButtonPress, mid, Qt::LeftButton);
      Mouse(c, QEvent::MouseMove, mid + QPoint(7, 3), Qt::LeftButton);
      Mouse(c, QEvent::MouseButtonRelease, mid + QPoint(7, 3), Qt::NoButton);
      Mouse(c, QEvent::MouseButtonDblClick, mid, Qt::LeftButton);
    }
    QApplication::processEvents();
    dlg.render(&frame);
  }
  return 0;
}
