// Any text as a dialog's skin: parse it with a dialog's registrations, apply
// its layout modes to recording controls, and render every layer and caption
// it describes.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "player/skin/ImageCache.h"
#include "player/skin/PackWriter.h"
#include "player/skin/SkinDescription.h"
#include "player/skin/SkinPack.h"

using skin::ImageCache;
using skin::ImageLayer;
using skin::ISkinControl;
using skin::PackWriter;
using skin::SkinButtonProps;
using skin::SkinControlEntry;
using skin::SkinDescription;
using skin::SkinFontDefaults;
using skin::SkinGSensorProps;
using skin::SkinImageProps;
using skin::SkinKey;
using skin::SkinListProps;
using skin::SkinPack;
using skin::SkinSliderProps;
using skin::SkinTextProps;
using skin::TextItem;
using skin::VxContainer;

namespace {
class FakeControl : public ISkinControl {
 public:
  QRect Geometry() const override { return g_; }
  QSize ParentClientSize() const override { return {640, 480}; }
  void Move(const QRect& g, bool) override { g_ = g; }
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  void Enable(bool on) override { enabled_ = on; }
  void Repaint() override {}
  bool IsVisible() const override { return visible_; }
  bool IsEnabled() const override { return enabled_; }

 private:
  QRect g_;
  bool visible_ = false, enabled_ = true;
};

void Render(ImageLayer* layer, const QSize& owner) {
  if (!layer) return;
  const QRect r = layer->Resolve(owner);
  if (r.width() > 256 || r.height() > 256) return;  // keep each run small
  QImage surface(owner, QImage::Format_ARGB32_Premultiplied);
  surface.fill(Qt::black);
  QPainter p(&surface);
  layer->Prepare(&p, owner, &surface, false);
  layer->Draw(owner, &p);
  layer->Reset();
  layer->Prepare(&p, owner, nullptr, true);
  const QRect override(1, 1, 10, 10);
  layer->Draw(owner, &p, &override, &override);
}

void Render(TextItem* item) {
  if (!item || item->Caption().size() > 200) return;
  QImage surface(64, 32, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&surface);
  item->Draw(QRect(0, 0, 64, 32), &p);
}

// Set up once, on the first input: the replay main of the ordinary build has
// no initialisation hook.
bool SetUp() {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_skin_description";
  static char* argv[] = {name, nullptr};
  // The application lives until the process ends and is never destroyed:
  // Qt's font system leaves some memory behind when it is torn down, which
  // the leak checker would report against every run.
  static QGuiApplication* const app = std::make_unique<QGuiApplication>(argc, argv).release();
  (void)app;
  ImageCache& cache = ImageCache::Instance();
  cache.SetFileFallback(false);
  PackWriter w;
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
  SkinPack pack;
  if (!w.Build(&bytes) || !pack.LoadBytes(bytes)) std::abort();
  cache.AddPackImages(&pack);
  return true;
}
}  // namespace

// fontconfig keeps a cache entry for every new font name it is asked about
// and never frees it; that is the library's, not a fault of the skin reader.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = SetUp();
  (void)ready;
  const std::string text(reinterpret_cast<const char*>(data), size);
  SkinDescription skin(SkinFontDefaults{QStringLiteral("Arial"), 9});
  const char* keys[] = {"a", "b", "c", "d", "e", "f", "g", "h", "main.button.play", "x"};
  for (int i = 0; i < 10; ++i) skin.RegisterControl(SkinKey(keys[i]), i % 8, 1000 + i);
  skin.Load(text.c_str());
  std::vector<std::unique_ptr<FakeControl>> controls;
  for (int i = 0; i < skin.ControlCount(); ++i) {
    SkinControlEntry* e = skin.ControlAt(i);
    if (!e || !e->record) continue;
    e->record->AdoptControl(std::make_unique<FakeControl>());
    for (const auto& [mode, g] : e->record->Modes())
      skin.SetModeState(e->key, mode, true, mode & 1);
  }
  for (int mode = -1; mode < 3; ++mode) skin.ApplyMode(mode);
  const QSize owner(64, 48);
  for (int mode = 0; mode < 3; ++mode)
    for (ImageLayer* l : skin.BackgroundLayers(mode)) Render(l, owner);
  for (int i = 0; i < skin.ControlCount(); ++i) {
    VxContainer* r = skin.ControlAt(i)->record.get();
    if (!r) continue;
    if (auto* p = r->PropsAs<SkinImageProps>()) Render(p->picture.get(), owner);
    if (auto* p = r->PropsAs<SkinTextProps>()) Render(p->caption.get());
    if (auto* p = r->PropsAs<SkinButtonProps>()) {
      Render(p->caption.get());
      for (auto& s : p->states) Render(s.get(), owner);
    }
    if (auto* p = r->PropsAs<SkinSliderProps>()) {
      for (auto& s : p->parts) Render(s.get(), owner);
      for (auto& s : p->backgrounds) Render(s.get(), owner);
    }
    if (auto* p = r->PropsAs<SkinGSensorProps>()) Render(p->background.get(), owner);
  }
  return 0;
}
