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
//   bench_mainwnd maximised REC
//       in a real window on the X server of $DISPLAY: maximises the main
//       window with F11 as the user does, opens REC as a file dropped onto
//       it, plays it to the end at 1.0× and quits. Prints the two video
//       views' places on the screen once the window is maximised
//       ("view front|rear x X y Y w W h H shown 0|1") and, at the end, the
//       frames each view received and took for painting ("frames front
//       received F drawn D paints P rear received ..."), so a peer can be
//       given the same windows and its frames set beside ours.
//   bench_mainwnd window REC map|nomap [SECONDS]
//       the same in the window at its normal size (no F11), for SECONDS of
//       the recording when given (else to its end); with "map", the
//       map is shown in the rear picture's area 2 s after the recording was
//       opened (the rear area's map button, as the user clicks it),
//       and the views and the map are printed once it has loaded ("map
//       loaded 1 ms M": M from showing it); without, the map is never shown.
//       At the end also "engine loaded 0|1 map made 0|1": whether the map's
//       browser engine module was loaded in the process, and whether the map's
//       browser view was made.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/ProgramFolder.h"
#include "player/app/PlayerStartup.h"
#include "player/controls/VxButton.h"
#include "player/controls/VxVideoView.h"
#include "player/controls/web/VxWebBrowser.h"
#include "player/mainwnd/PlaybackTick.h"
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

    // The surfaces outlive the engine's graph, whose streaming threads draw
    // on them until it is closed.
    playback::HeadlessSurface fs(QSize(640, 360)), rs(QSize(320, 240));
    playback::PlaybackEngine e;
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

void PrintView(const char* name, const controls::VxVideoView* v) {
  const QPoint at = v->mapToGlobal(QPoint(0, 0));
  const QSize surface = v->SurfaceSize();
  std::printf("view %s x %d y %d w %d h %d shown %d surface %dx%d\n", name, at.x(), at.y(),
              v->width(), v->height(), v->isVisible() ? 1 : 0, surface.width(), surface.height());
}

void PrintFrames(const controls::VxVideoView* front, const controls::VxVideoView* rear) {
  std::printf("frames front received %d drawn %d paints %d rear received %d drawn %d paints %d\n",
              front->FramesReceived(), front->FramesConverted(), front->PaintCount(),
              rear->FramesReceived(), rear->FramesConverted(), rear->PaintCount());
}

// Ends the run at the end of the recording, seen just before the window's own
// update tick would see it: that tick moves on to the playlist's next row (the
// same recording again, it being alone in its folder), which is no part of
// playing it once.
class EndWatch : public QObject {
 public:
  EndWatch(Window* w, controls::VxVideoView* front, controls::VxVideoView* rear)
      : w_(w), front_(front), rear_(rear) {}
  bool ended = false;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (ended || e->type() != QEvent::Timer) return false;
    auto* timer = qobject_cast<QTimer*>(watched);
    if (!timer || timer->interval() != mainwnd::kUpdateTimerPeriodMs || !w_->dlg->TimerArmed())
      return false;
    playback::PlaybackEngine& e2 = w_->dlg->Engine();
    if (e2.State() != playback::PlayState::kRunning ||
        std::chrono::duration_cast<std::chrono::milliseconds>(e2.GetPosition()) <
            std::chrono::duration_cast<std::chrono::milliseconds>(e2.GetDuration()))
      return false;
    ended = true;
    PrintFrames(front_, rear_);
    std::fflush(stdout);
    w_->dlg->Commands().StopPlayback();
    QCoreApplication::quit();
    return true;  // the tick that would start the recording again
  }

 private:
  Window* w_;
  controls::VxVideoView* front_;
  controls::VxVideoView* rear_;
};

// F11 as the user presses it, until the window fills the screen.
bool Maximise(Window& w) {
  // To the widget with the keyboard focus, from where an unhandled key goes
  // on to the window.
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w.dlg.get();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F11, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_F11, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
  const QSize screen = w.dlg->screen()->size();
  // Without a window manager nobody confirms the maximised state to the
  // window; the window's size and layout tell that it is maximised.
  if (!WaitFor([&] { return w.dlg->LayoutMode() == 1 && w.dlg->size() == screen; }, 5000)) {
    std::fprintf(stderr,
                 "bench_mainwnd maximised: the window did not fill the %dx%d screen (%dx%d, "
                 "layout %d)\n",
                 screen.width(), screen.height(), w.dlg->width(), w.dlg->height(),
                 w.dlg->LayoutMode());
    return false;
  }
  WaitFor([] { return false; }, 300);  // the maximised layout reaches the screen
  std::printf("window x %d y %d w %d h %d layout %d\n", w.dlg->x(), w.dlg->y(), w.dlg->width(),
              w.dlg->height(), w.dlg->LayoutMode());
  return true;
}

// Plays REC to its end in a real window: maximised with F11 as the user does,
// or at the window's normal size with the map shown or not.
int RealWindow(const QString& rec, bool maximise, bool showMap, int seconds) {
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
    std::fprintf(stderr, "bench_mainwnd: a real window needs an X server (run under xvfb-run)\n");
    return 2;
  }
  Window w;
  if (!w.Make(rec)) return 1;
  controls::VxVideoView* front = w.View("main.video.front");
  controls::VxVideoView* rear = w.View("main.video.rear");
  if (!front || !rear) return 1;
  if (!WaitFor([&] { return w.dlg->isVisible() && w.dlg->windowHandle()->isExposed(); }, 10000))
    return 1;
  if (maximise && !Maximise(w)) return 1;
  // Dropped onto the window (the maximised window shows no playlist).
  if (!w.dlg->OpenDroppedFile(rec)) return 1;
  if (showMap) {
    controls::VxWebBrowser* map = w.dlg->Map();
    auto* button = w.dlg->SkinControlAs<controls::VxButton>(skin::SkinKey("main.button.rinm"));
    // The button is enabled once the window has asked for the map page, online.
    if (!map || !button || !WaitFor([&] { return button->isEnabled(); }, 5000)) {
      std::fprintf(stderr, "bench_mainwnd: no map to show (online? VX_INTERNET=on)\n");
      return 1;
    }
    // The user looks at the pictures for a moment first: the window has
    // readied the map's engine meanwhile (a recording with positions, online).
    WaitFor([] { return false; }, 2000);
    QElapsedTimer shown;
    shown.start();
    button->Click();
    if (!WaitFor([&] { return map->DocumentReady(); }, 30000)) {
      std::fprintf(stderr, "bench_mainwnd: the map did not load (online? VX_INTERNET=on)\n");
      return 1;
    }
    std::printf("map loaded 1 ms %lld\n", static_cast<long long>(shown.elapsed()));
  }
  PrintView("front", front);
  PrintView("rear", rear);
  std::fflush(stdout);
  EndWatch watch(&w, front, rear);
  qApp->installEventFilter(&watch);
  QTimer limit;
  limit.setSingleShot(true);
  limit.start(
      int(std::chrono::duration_cast<std::chrono::milliseconds>(w.dlg->Engine().GetDuration())
              .count()) +
      30000);
  QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  QTimer part;  // SECONDS of the recording, from the window's start of playing
  part.setSingleShot(true);
  QObject::connect(&part, &QTimer::timeout, [&] {
    watch.ended = true;
    PrintFrames(front, rear);
    w.dlg->Commands().StopPlayback();
    QCoreApplication::quit();
  });
  if (seconds > 0) part.start(seconds * 1000);
  const int code = QCoreApplication::exec();
  qApp->removeEventFilter(&watch);
  std::printf("engine loaded %d map made %d\n", controls::VxWebBrowser::EngineLoaded() ? 1 : 0,
              w.dlg->Map() && w.dlg->Map()->HasView() ? 1 : 0);
  if (!watch.ended) {
    std::fprintf(stderr, "bench_mainwnd: the recording did not end in time\n");
    PrintFrames(front, rear);
    return 1;
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  // Offscreen unless told otherwise; the maximised run needs a real window.
  const bool real =
      argc > 1 && (std::string(argv[1]) == "maximised" || std::string(argv[1]) == "window");
  if (!real && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool graphicsSet = app::SetGraphicsAttributes();  // as the player sets them
  QApplication app(argc, argv);
  app::ForgetGraphicsEnvironment(graphicsSet);
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: bench_mainwnd tick|open|maximised REC [N]\n"
                 "       bench_mainwnd window REC map|nomap [SECONDS]\n");
    return 2;
  }
  const QString mode = QString::fromLocal8Bit(argv[1]);
  const QString rec = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
  const int n = argc > 3 ? std::atoi(argv[3]) : 0;
  if (mode == QLatin1String("tick")) return Tick(rec, n > 0 ? n : 20);
  if (mode == QLatin1String("open")) return Open(rec, n > 0 ? n : 7);
  if (mode == QLatin1String("maximised")) return RealWindow(rec, true, false, 0);
  if (mode == QLatin1String("window") && argc > 3)
    return RealWindow(rec, false, std::string(argv[3]) == "map", argc > 4 ? std::atoi(argv[4]) : 0);
  return 2;
}
