// What the player does with its skin pack at start-up, beside the least any
// program must do with the same file: read it and decode its pictures.
//   ours:  SkinPack::LoadFile, ApplicationDescription::Load, ImageCache::
//          AddPackImages, SkinDescription::Load of "MAIN" (every key registered)
//   floor: read the file, QImage::fromData on each picture's bytes
#include <benchmark/benchmark.h>
#include <tinyxml2.h>

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>
#include <cstring>
#include <vector>

#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinDescription.h"
#include "player/skin/SkinPack.h"

using skin::ApplicationDescription;
using skin::ImageCache;
using skin::SkinDescription;
using skin::SkinFontDefaults;
using skin::SkinKey;
using skin::SkinPack;

namespace {
// Set once in main before the benchmarks run; both benchmarks and PictureSlices read the file from
// this path.
QString g_pack;

// One picture's bytes: the offset counts from the start of the pack file, the length is in bytes.
struct Slice {
  qsizetype offset;
  int length;
};

// The pictures' places in the file, found once, outside the timing.
std::vector<Slice> PictureSlices() {
  SkinPack pack;
  if (!pack.LoadFile(g_pack)) return {};
  // The walk takes the file as the header, one record per text and per picture, the texts, then
  // the pictures. With two texts of 100 and 50 bytes and three pictures, the first picture starts
  // at kHeaderSize + 5 * kRecordSize + 150.
  qsizetype pos =
      SkinPack::kHeaderSize + qsizetype(SkinPack::kRecordSize) *
                                  qsizetype(pack.TextRecords().size() + pack.ImageRecords().size());
  for (const auto& r : pack.TextRecords()) pos += r.length;
  std::vector<Slice> out;
  for (const auto& r : pack.ImageRecords()) {
    // Empty pictures are left out, since there is nothing to decode. Lengths 40, 0 and 60 give two
    // slices, the second 40 bytes after the first.
    if (r.length > 0) out.push_back({pos, r.length});
    pos += r.length;
  }
  return out;
}

// Collects the id of each direct child of "controls" below the root element, in document order.
// Children without an id are skipped and repeated ids stay; a text without a root or "controls"
// gives an empty list. The ids are copied because the document dies on return.
std::vector<std::string> MainKeys(const char* text) {
  std::vector<std::string> keys;
  tinyxml2::XMLDocument doc;
  doc.Parse(text);
  const auto* controls =
      doc.FirstChildElement() ? doc.FirstChildElement()->FirstChildElement("controls") : nullptr;
  for (const auto* c = controls ? controls->FirstChildElement() : nullptr; c;
       c = c->NextSiblingElement())
    if (const char* id = c->Attribute("id")) keys.emplace_back(id);
  return keys;
}

// The keys are gathered before timing, in a block of their own, so that this first pack and
// description are gone when the measured passes begin.
void BM_StartupOurs(benchmark::State& state) {
  std::vector<std::string> keys;
  {
    SkinPack pack;
    ApplicationDescription app;
    if (!pack.LoadFile(g_pack) || !app.Load(&pack, QStringLiteral("/opt/torvane"))) {
      state.SkipWithError("the pack does not load");
      return;
    }
    keys = MainKeys(app.FindSkinText(SkinKey("MAIN")));
  }
  for (auto _ : state) {
    ApplicationDescription app;
    {
      // The pack lives only in this block, so closing it is part of the measured time, and the
      // skin below loads from the text that app hands out.
      SkinPack pack;
      pack.LoadFile(g_pack);
      app.Load(&pack, QStringLiteral("/opt/torvane"));
      ImageCache::Instance().AddPackImages(&pack);
    }
    SkinDescription skin(SkinFontDefaults{app.DefaultFontFace(), app.DefaultFontSize()});
    // Each key gets its own number, counted from 1000: the third key is registered as 1002.
    for (size_t i = 0; i < keys.size(); ++i)
      skin.RegisterControl(SkinKey(keys[i].c_str()), 2, int(1000 + i));
    benchmark::DoNotOptimize(skin.Load(app.FindSkinText(SkinKey("MAIN"))));
    // Clean-up stays off the clock. The skin is moved into a temporary that dies at once, then the
    // shared image cache is destroyed; otherwise one pass could leave its pictures to the next.
    state.PauseTiming();
    { SkinDescription gone = std::move(skin); }
    ImageCache::Destroy();
    state.ResumeTiming();
  }
}

// The slices come from a separate load before timing, so the floor does not pay for reading the
// pack's records. An empty list means the pack failed to load or holds no picture with bytes.
void BM_StartupFloor(benchmark::State& state) {
  const std::vector<Slice> slices = PictureSlices();
  if (slices.empty()) {
    state.SkipWithError("the pack does not load");
    return;
  }
  for (auto _ : state) {
    QFile f(g_pack);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    std::vector<QImage> images;
    images.reserve(slices.size());
    for (const Slice& s : slices)
      images.push_back(
          QImage::fromData(reinterpret_cast<const uchar*>(bytes.constData() + s.offset), s.length));
    benchmark::DoNotOptimize(images.data());
    state.PauseTiming();
    // The pictures are freed while the clock is stopped, as the skin and cache are in the other
    // benchmark.
    images.clear();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_StartupOurs)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StartupFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
}  // namespace

int main(int argc, char** argv) {
  // The platform plugin is chosen when QGuiApplication is constructed, so the default must be set
  // before it. A value already given by the user stays.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // This has to follow the application object, which applicationDirPath needs, and come before the
  // benchmarks run.
  g_pack = qEnvironmentVariable(
      "VX_PACK", QCoreApplication::applicationDirPath() + QStringLiteral("/VXUDE.PACK"));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
