// playrec FILE: plays one recording in a plain window, front and rear side by
// side, so the playback engine can be judged by eye.
//
// Keys: Space play/pause · S stop (back to 0) · Home seek to 0 · 0…9 seek to
// that many tenths · Left/Right
// ∓1 s · Up/Down speed position ±1 (1…9, 5 is 1.0×) · F frame step ·
// G grab both pictures as PNG · B/V brightness ±10 · Q or Esc quit.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/PathBytes.h"
#include "platform/StandardOptions.h"
#include "player/playback/PlaybackEngine.h"
#include "player/playback/VideoSurface.h"
#include "tools/playrec/WidgetSurface.h"

using namespace playback;
using playrec::WidgetSurface;

namespace {

// Whole milliseconds of a media time, truncated.
int64_t Ms(MediaTime t) { return std::chrono::duration_cast<std::chrono::milliseconds>(t).count(); }

// There is no default label, so a compiler that checks enum switches can point out a newly added
// state. kNone leaves the switch and shares the final "closed" text with any value outside the
// enum.
QString StateName(PlayState s) {
  switch (s) {
    case PlayState::kRunning:
      return QStringLiteral("running");
    case PlayState::kPaused:
      return QStringLiteral("paused");
    case PlayState::kStopped:
      return QStringLiteral("stopped");
    case PlayState::kCreated:
      return QStringLiteral("created");
    case PlayState::kNone:
      break;
  }
  return QStringLiteral("closed");
}

// Formats a time as HH:MM:SS.mmm using integer division. For 3723004 ms, s is 3723, giving 1 hour,
// 3723 / 60 % 60 = 2 minutes, 3 seconds and 4 ms: "01:02:03.004". Hours do not wrap at 24.
QString Clock(int64_t ms) {
  int64_t s = ms / 1000;
  return QString::asprintf("%02lld:%02lld:%02lld.%03lld", static_cast<long long>(s / 3600),
                           static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60),
                           static_cast<long long>(ms % 1000));
}

// Owns the engine and the two surfaces it draws on. The constructor only builds the window and
// hands over the surfaces; Start() must succeed before playing makes sense. From then on key
// presses drive the engine, a timer polls it for the status line, and closeEvent shuts both down.
class PlayerWindow : public QWidget {
 public:
  PlayerWindow(const QString& path, QString grabDir) : path_(path), grabDir_(std::move(grabDir)) {
    setWindowTitle(QStringLiteral("playrec — %1").arg(QFileInfo(path).fileName()));
    auto* surfaces = new QHBoxLayout;
    surfaces->setSpacing(4);
    front_ = new WidgetSurface(this);
    rear_ = new WidgetSurface(this);
    front_->setObjectName("front");
    rear_->setObjectName("rear");
    // Both surfaces are 16:9 (480 / 270). A surface stretches its picture over the whole widget,
    // so a recording of another shape looks distorted here.
    front_->setFixedSize(480, 270);
    rear_->setFixedSize(480, 270);
    surfaces->addWidget(front_);
    surfaces->addWidget(rear_);
    status_ = new QLabel(this);
    status_->setObjectName("status");
    auto* keys = new QLabel(
        QStringLiteral(
            "Space play/pause · S stop · Home start · 0…9 seek · ←/→ 1 s · ↑/↓ speed · F step · "
            "G grab · B/V brightness · Q quit"),
        this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(surfaces);
    layout->addWidget(status_);
    layout->addWidget(keys);
    // Key presses are handled by the window itself, so it accepts focus by click as well as by
    // Tab.
    setFocusPolicy(Qt::StrongFocus);

    // The engine is given plain pointers, so both surfaces have to exist by now.
    engine_.Initialise(front_, rear_);
    // Only the connection is made here; the timer stays idle until Start() has opened a recording.
    connect(&timer_, &QTimer::timeout, this, [this] { UpdateStatus(); });
  }

  // Opens the recording and cues its first frame; false with the reason printed.
  bool Start() {
    if (!engine_.Open(path_)) {
      std::fprintf(stderr, "playrec: cannot open %s: %s\n", qPrintable(path_),
                   engine_.LastOpenError().c_str());
      return false;
    }
    // Ms() truncates, so a duration below one millisecond also counts as none. The engine has
    // opened the file by this point, hence the Close() before returning.
    if (Ms(engine_.GetDuration()) == 0) {
      std::fprintf(stderr,
                   "playrec: %s is not a usable recording (%d video streams, no duration)\n",
                   qPrintable(path_), engine_.GetStreamCount());
      engine_.Close();
      return false;
    }
    // The rear surface stays in the layout for a single-stream recording; only the tooltip
    // explains why it is empty.
    if (engine_.GetStreamCount() < 2) rear_->setToolTip("this recording has no rear stream");
    // Ten ticks a second keep the clock moving and also set how soon the end of playing is
    // noticed.
    timer_.start(100);
    UpdateStatus();
    return true;
  }

  PlaybackEngine& Engine() { return engine_; }
  // Quit once playing has reached the end, printing the frames each surface
  // received and painted (for the benchmark under a real X server).
  void ExitAtEnd() { exitAtEnd_ = true; }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Space:
        // Any state other than running, including stopped, leads to Play().
        if (engine_.State() == PlayState::kRunning)
          engine_.Pause();
        else
          engine_.Play();
        break;
      case Qt::Key_S:
        engine_.Stop();
        engine_.SeekTo(std::chrono::milliseconds(0));
        break;
      case Qt::Key_Home:
        engine_.SeekTo(std::chrono::milliseconds(0));
        break;
      // The digit key codes are consecutive, so subtracting Key_0 gives the digit. Multiplying
      // before dividing keeps precision: in a 60 s recording, 7 seeks to 60 * 7 / 10 = 42 s, and
      // 9, the furthest, to 54 s.
      case Qt::Key_0:
      case Qt::Key_1:
      case Qt::Key_2:
      case Qt::Key_3:
      case Qt::Key_4:
      case Qt::Key_5:
      case Qt::Key_6:
      case Qt::Key_7:
      case Qt::Key_8:
      case Qt::Key_9:
        // Digit n seeks to n tenths of the recording.
        engine_.SeekTo(engine_.GetDuration() * (event->key() - Qt::Key_0) / 10);
        break;
      case Qt::Key_Left:
        engine_.SkipBack(std::chrono::seconds(1));
        break;
      case Qt::Key_Right:
        engine_.SkipForward(std::chrono::seconds(1));
        break;
      case Qt::Key_Up:
      case Qt::Key_Down:
        // The position is clamped before it is converted to a rate, so pressing Up at 9 or Down at
        // 1 sends the same rate again.
        speed_ = std::clamp(speed_ + (event->key() == Qt::Key_Up ? 1 : -1), 1, 9);
        engine_.SetRate(RateForPosition(speed_));
        break;
      case Qt::Key_F:
        // Stepping starts from a paused picture, so a running recording is paused first.
        if (engine_.State() == PlayState::kRunning) engine_.Pause();
        engine_.StepFrames();
        break;
      case Qt::Key_G:
        Grab();
        break;
      case Qt::Key_B:
      case Qt::Key_V:
        // The engine receives the running total, not the step: B, B, V sends 10, 20, 10.
        brightness_ += event->key() == Qt::Key_B ? 10 : -10;
        engine_.SetBrightness(brightness_);
        engine_.RefreshStill();
        break;
      case Qt::Key_Q:
      case Qt::Key_Escape:
        close();
        break;
      default:
        // Unhandled keys go to the base class, and the return skips the status refresh below.
        QWidget::keyPressEvent(event);
        return;
    }
    // Shows the effect of a key at once instead of at the next tick. After a quit key, closeEvent
    // has already run by the time this is reached.
    UpdateStatus();
  }

  // Every way of closing ends up here: Q, Esc, the window frame and the exit at the end. The timer
  // stops first so that no further tick queries the engine.
  void closeEvent(QCloseEvent* event) override {
    timer_.stop();
    engine_.Close();
    QWidget::closeEvent(event);
  }

 private:
  // Saves one PNG per channel that yields a picture. Both channels share one counter, so the first
  // G writes playrec-front-1.png and playrec-rear-2.png. A channel without a picture uses no
  // number, but a failed save does.
  void Grab() {
    QDir().mkpath(grabDir_);
    const char* names[2] = {"front", "rear"};
    for (int channel = 0; channel < 2; ++channel) {
      QImage picture;
      if (!engine_.GrabFrame(channel, &picture) || picture.isNull()) continue;
      QString file = QDir(grabDir_).filePath(
          QStringLiteral("playrec-%1-%2.png").arg(names[channel]).arg(++grabs_));
      if (picture.save(file))
        std::printf("grabbed %s (%dx%d)\n", qPrintable(file), picture.width(), picture.height());
    }
    std::fflush(stdout);
  }

  void UpdateStatus() {
    // The end is found by polling, and only while running, so without --play nothing happens until
    // the user starts playing. Comparing whole milliseconds ignores a smaller remainder: 3000.1 ms
    // counts as the end of 3000.4 ms.
    if (exitAtEnd_ && engine_.State() == PlayState::kRunning &&
        Ms(engine_.GetPosition()) >= Ms(engine_.GetDuration())) {
      std::printf("frames front received %d drawn %d rear received %d drawn %d\n",
                  front_->FramesReceived(), front_->FramesDrawn(), rear_->FramesReceived(),
                  rear_->FramesDrawn());
      std::fflush(stdout);
      // Cleared before closing so that the counts are printed only once.
      exitAtEnd_ = false;
      close();
      return;
    }
    QString state = StateName(engine_.State());
    int64_t p = Ms(engine_.GetPosition());
    int64_t d = Ms(engine_.GetDuration());
    const PlaybackStats stats = engine_.Stats();
    // The three-string arg() fills %1 to %3 together and each later one fills the lowest marker
    // left, so the calls must follow the marker order.
    status_->setText(
        QStringLiteral("%1 / %2   %3   speed %4 (%5×)   streams %6   brightness %7   audio %8")
            .arg(Clock(p), Clock(d), state)
            .arg(speed_)
            .arg(stats.rate)
            .arg(engine_.GetStreamCount())
            .arg(brightness_)
            .arg(stats.audioOutput
                     ? QString::fromStdString(stats.audioSilent ? "silent (no device)"
                                                                : stats.audioOutputName)
                     : QStringLiteral("none")));
  }

  QString path_;
  QString grabDir_;
  // The widgets are children of the window, so Qt deletes them; nothing here does.
  WidgetSurface* front_;
  WidgetSurface* rear_;
  QLabel* status_;
  QTimer timer_;
  // As a member, the engine is destroyed before the base QWidget deletes its children, so the
  // surfaces outlive it.
  PlaybackEngine engine_;
  int speed_ = 5;
  int brightness_ = 0;
  int grabs_ = 0;
  bool exitAtEnd_ = false;
};

}  // namespace

// Returns 2 for a usage error and 1 for a recording that cannot be played; otherwise the result of
// the event loop.
int main(int argc, char** argv) {
  if (auto code = platform::HandleStandardOptions(
          argc, argv, "playrec", VX_VERSION,
          "playrec FILE [--play] [--grab-dir DIR] [--exit-at-end]\n"
          "Plays one recording, front and rear side by side.\n"
          "  --play          start playing at once (otherwise the first frame is cued)\n"
          "  --grab-dir DIR  where G saves the grabbed pictures (default: current folder)\n"
          "  --exit-at-end   quit when playing reaches the end; print the frames drawn\n"
          "Keys: Space play/pause, S stop, Home start, 0-9 seek to tenths, Left/Right 1 "
          "s,\nUp/Down speed, "
          "F frame step, G grab, B/V brightness, Q quit."))
    return *code;
  QString file, grabDir = QDir::currentPath();
  bool play = false, exitAtEnd = false;
  // The last file name given wins. A --grab-dir with no folder after it falls through to the
  // unknown-option branch.
  for (int i = 1; i < argc; ++i) {
    // Names as bytes, whatever they are (platform/PathBytes.h).
    QString a = platform::PathFromBytes(argv[i], qsizetype(std::strlen(argv[i])));
    if (a == "--play")
      play = true;
    else if (a == "--exit-at-end")
      exitAtEnd = true;
    else if (a == "--grab-dir" && i + 1 < argc) {
      ++i;
      grabDir = platform::PathFromBytes(argv[i], qsizetype(std::strlen(argv[i])));
    } else if (a.startsWith("--")) {
      std::fprintf(stderr, "playrec: unknown option %s\n", argv[i]);
      return 2;
    } else
      file = a;
  }
  if (file.isEmpty()) {
    std::fprintf(stderr, "usage: playrec FILE [--play] [--grab-dir DIR] [--exit-at-end]\n");
    return 2;
  }
  {
    // Judge the file before any window or display is needed, so a bad file
    // is reported the same way with or without a screen.
    HeadlessSurface front, rear;
    // Declared after its surfaces, so it is destroyed before them, and it is gone before the
    // window opens the same file with its own engine.
    PlaybackEngine probe;
    probe.Initialise(&front, &rear);
    if (!probe.Open(file)) {
      std::fprintf(stderr, "playrec: cannot open %s: %s\n", qPrintable(file),
                   probe.LastOpenError().c_str());
      return 1;
    }
    if (Ms(probe.GetDuration()) == 0) {
      std::fprintf(stderr,
                   "playrec: %s is not a usable recording (%d video streams, no duration)%s%s\n",
                   qPrintable(platform::DisplayText(file)), probe.GetStreamCount(),
                   probe.LastOpenError().empty() ? "" : ": ", probe.LastOpenError().c_str());
      return 1;
    }
  }
  // Qt needs the application object before the first widget is created. The window comes after it
  // and is therefore destroyed first.
  QApplication app(argc, argv);
  PlayerWindow window(file, grabDir);
  // The file is opened a second time here, so this can still fail after the probe succeeded.
  if (!window.Start()) return 1;
  window.show();
  if (exitAtEnd) window.ExitAtEnd();
  if (play) window.Engine().Play();
  return app.exec();
}
