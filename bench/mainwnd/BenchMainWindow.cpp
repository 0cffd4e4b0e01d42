// Main-window benchmarks (offscreen, real engine, real decoding):
//
//   bench_mainwnd tick REC [SECONDS]
//       plays REC in the main window and times every update tick on the UI
//       thread (read-outs, sliders, map call, G-sensor): prints
//       "ticks N p50_us P p99_us Q max_us M".
//   bench_mainwnd open REC [RUNS]
//       double-click → first frame of both video views in the main window,
//       beside the engine's own open → first frame of both surfaces, in the
//       same process: prints "open window_ms W engine_ms E" (medians).
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/ProgramFolder.h"
#include "player/app/PlayerStartup.h"
#include "player/controls/VxVideoView.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/playback/PlaybackEngine.h"
#include "player/playback/VideoSurface.h"
#include "player/skin/ApplicationDescription.h"

namespace {

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
  return v[i];
}

double Median(std::vector<double> v) { return Percentile(std::move(v), 0.5); }

// Runs the event loop until `done` or `limitMs` passes.
template <class F>
bool WaitFor(F done, int limitMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

struct Window {
  skin::ApplicationDescription description;
  std::unique_ptr<mainwnd::CTorvaneDlg> dlg;
  bool Make(const QString& rec) {
    const char* main = nullptr;
    if (app::LoadPlayerResources(platform::ProgramFolder(), &description, &main) !=
        app::ResourceResult::kOk)
      return false;
    dlg = std::make_unique<mainwnd::CTorvaneDlg>(description, nullptr, nullptr);
    if (!dlg->LoadSkin(main, {description.DefaultFontFace(), description.DefaultFontSize()}))
      return false;
    dlg->show();
    dlg->ShowFolder(QFileInfo(rec).absolutePath());
    return true;
  }
  int Row(const QString& rec) const {
    for (int r = 0; r < dlg->Playlist().RowCount(); ++r)
      if (QFileInfo(dlg->Playlist().PathAt(r)) == QFileInfo(rec)) return r;
    return -1;
  }
  controls::VxVideoView* View(const char* key) const {
    return dlg->SkinControlAs<controls::VxVideoView>(skin::SkinKey(key));
  }
};

int Tick(const QString& rec, int seconds) {
  Window w;
  if (!w.Make(rec)) return 1;
  const int row = w.Row(rec);
  if (row < 0) return 1;
  w.dlg->Commands().DoubleClick(row);
  std::vector<double> us;
  QTimer sampler;
  sampler.setInterval(100);
  QObject::connect(&sampler, &QTimer::timeout, [&] {
    QElapsedTimer t;
    t.start();
    w.dlg->RunTick();
    us.push_back(double(t.nsecsElapsed()) / 1000.0);
  });
  sampler.start();
  WaitFor([] { return false; }, seconds * 1000);
  std::printf("ticks %zu p50_us %.0f p99_us %.0f max_us %.0f\n", us.size(), Percentile(us, 0.5),
              Percentile(us, 0.99), Percentile(us, 1.0));
  return us.empty() ? 1 : 0;
}

int Open(const QString& rec, int runs) {
  Window w;
  if (!w.Make(rec)) return 1;
  const int row = w.Row(rec);
  controls::VxVideoView* front = w.View("main.video.front");
  controls::VxVideoView* rear = w.View("main.video.rear");
  if (row < 0 || !front || !rear) return 1;
  // The two are measured in turns, so neither gains from a cache the other
  // warmed.
  std::vector<double> window, engine;
  for (int i = 0; i < runs; ++i) {
    w.dlg->Commands().StopPlayback();
    const int f0 = front->FramesReceived(), r0 = rear->FramesReceived();
    QElapsedTimer t;
    t.start();
    w.dlg->Commands().DoubleClick(row);
    if (!WaitFor([&] { return front->FramesReceived() > f0 && rear->FramesReceived() > r0; },
                 10000))
      return 1;
    window.push_back(double(t.nsecsElapsed()) / 1e6);
    w.dlg->Commands().StopPlayback();

    playback::PlaybackEngine e;
    playback::HeadlessSurface fs(QSize(640, 360)), rs(QSize(320, 240));
    e.Initialise(&fs, &rs);
    t.restart();
    if (!e.Open(rec)) return 1;
    e.Play();
    if (!WaitFor([&] { return fs.FrameCount() > 0 && rs.FrameCount() > 0; }, 10000)) return 1;
    engine.push_back(double(t.nsecsElapsed()) / 1e6);
  }
  std::printf("open window_ms %.1f engine_ms %.1f\n", Median(window), Median(engine));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_mainwnd tick|open REC [N]\n");
    return 2;
  }
  const QString mode = QString::fromLocal8Bit(argv[1]);
  const QString rec = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
  const int n = argc > 3 ? std::atoi(argv[3]) : 0;
  if (mode == QLatin1String("tick")) return Tick(rec, n > 0 ? n : 20);
  if (mode == QLatin1String("open")) return Open(rec, n > 0 ? n : 7);
  return 2;
}
