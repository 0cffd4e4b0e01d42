/*
 * Answers the player's command code from public fields that a test sets beforehand and reads back
 * afterwards, so the commands run without media or a display. Code that holds only the window
 * reaches the engine through Playback(), and a test that keeps its own engine must point the
 * window at it, or the two sides talk to different engines. Nothing happens by itself: no timer
 * fires and the position moves only when a call or the test changes it. Only some calls enter the
 * string logs, while others leave just a counter, a flag or a vector entry, so an empty log does
 * not prove that nothing was called.
 */
#pragma once
// Call-logging stand-ins for the two interfaces between the main window and
// its display-free parts: an engine that keeps a state, a position and a
// duration, and a window that remembers what was asked of its controls,
// timer, instruments and open recording. Shared by the layout, playback
// command, password and capture command tests.
#include <QImage>
#include <QMap>
#include <QStringList>
#include <algorithm>
#include <map>
#include <vector>

#include "player/mainwnd/MainWindowInterfaces.h"

namespace vxtest {

class FakeEngine : public mainwnd::IEngine {
 public:
  using PlayState = playback::PlayState;
  using milliseconds = std::chrono::milliseconds;

  // A refused open leaves position and duration at their former values and changes only the state;
  // a successful one resets both.
  bool Open(const QString& path) override {
    Note("open " + path);
    // Set before the outcome is known, so each open replaces the former reason. A path can
    // therefore open and still carry a reason, which the zero-length recordings in the playback
    // tests rely on.
    lastOpenError = openErrors.value(path);
    if (path.isEmpty() || broken.contains(path)) {
      state = PlayState::kNone;
      return false;
    }
    state = PlayState::kPaused;  // the first frame is cued, paused
    position = 0;
    // The one-minute default applies only to paths without an entry; an entry of 0 is kept and
    // gives a recording that opens with no length.
    duration = durations.value(path, 60000);
    return true;
  }
  QString LastOpenError() const override { return lastOpenError; }
  void Close() override {
    Note("close");
    state = PlayState::kNone;
  }
  PlayState State() const override {
    ++stateReads;
    return state;
  }
  void Play() override {
    Note("play");
    // The call is logged even when the state does not allow it, so the log shows what was asked
    // and the state shows what took effect.
    if (playback::HasGraph(state)) state = PlayState::kRunning;
  }
  void Pause() override {
    Note("pause");
    if (playback::HasGraph(state)) state = PlayState::kPaused;
  }
  void Stop() override {
    Note("stop");
    // A second stop is logged too and leaves the state as it is.
    if (playback::RunningOrPaused(state)) state = PlayState::kStopped;
  }
  void SeekTo(milliseconds to) override {
    Note(QStringLiteral("seek %1").arg(to.count()));
    // Taken as given, in any state and without clamping to the duration.
    position = to.count();
  }
  milliseconds Position() override {
    ++positionReads;
    // The fields keep their values after a close; it is this check of the state that makes the
    // answer 0.
    return milliseconds(playback::HasGraph(state) ? position : 0);
  }
  milliseconds Duration() override {
    ++durationReads;
    return milliseconds(playback::HasGraph(state) ? duration : 0);
  }
  void SkipBack(milliseconds by) override {
    // Stops at the start: 600 less 1000 gives 0, not -400. Skipping forward has no such bound, and
    // neither skip is logged.
    position = std::max<int64_t>(0, position - by.count());
  }
  void SkipForward(milliseconds by) override { position += by.count(); }
  void StepFrame(int direction) override { Note(direction < 0 ? "step back" : "step"); }
  void SetRate(float r) override { rates.push_back(r); }
  void SetBrightness(int32_t v) override { brightness.push_back(v); }
  // With frames given, one stream per frame (as the grabs answer).
  int32_t StreamCount() const override { return frames.empty() ? streams : int32_t(frames.size()); }
  bool GrabFrame(int channel, QImage* picture) override {
    Note(QStringLiteral("grab%1").arg(channel));
    // The range test comes before the indexing. On refusal the caller's picture is left untouched.
    if (channel < 0 || channel >= int(frames.size()) || frames[size_t(channel)].isNull())
      return false;
    *picture = frames[size_t(channel)];
    return true;
  }
  void SetOutputLevel(uint32_t v) override { levels.push_back(v); }
  int32_t AudioDeviceCount() override { return devices; }
  // Positions 1 to 9 scale by a quarter, so 2 gives 0.5, 4 gives 1.0 and 9 gives 2.25. Everything
  // outside, 0 and 10 included, gives 1.0.
  float RateForPosition(int32_t p) const override { return p >= 1 && p <= 9 ? 0.25f * p : 1.0f; }
  uint32_t PackedVolume(int32_t p) const override {
    // The largest value, 10 * 6553 = 65530, still fits in 16 bits, so the same level can sit in
    // both halves without overlap. Position 7 gives 45871 in each half.
    const uint32_t one = uint32_t(std::clamp(p, 0, 10) * 6553);
    return one | one << 16;
  }

  void ForgetReads() { stateReads = positionReads = durationReads = 0; }
  void Note(const QString& call) {
    log << call;
    // Pointing this at the window's log puts engine and window calls into one list, which shows
    // their order relative to each other. The list is not owned and must outlive the engine's use
    // of it.
    if (echo) *echo << call;
  }

  QStringList log;
  QStringList* echo = nullptr;        // every logged call is also appended here
  QStringList broken;                 // paths whose open fails
  QMap<QString, QString> openErrors;  // what LastOpenError says after opening a path
  QString lastOpenError;
  QMap<QString, int64_t> durations;
  PlayState state = PlayState::kNone;
  // How often each query was asked since ForgetReads.
  mutable int stateReads = 0;
  int positionReads = 0, durationReads = 0;
  int64_t position = 0;  // ms
  int64_t duration = 0;  // ms
  int32_t streams = 2;
  int32_t devices = 1;
  std::vector<QImage> frames;  // what GrabFrame hands out, per channel
  std::vector<float> rates;
  std::vector<int32_t> brightness;
  std::vector<uint32_t> levels;
};

class FakeMainWindow : public mainwnd::IMainWindow {
 public:
  using PlayState = playback::PlayState;
  using milliseconds = std::chrono::milliseconds;

  mainwnd::IEngine& Playback() override { return Engine(); }
  // Falls back to the built-in engine, so a window works without any setup. The pointer is
  // borrowed, never deleted here.
  FakeEngine& Engine() { return engine ? *engine : ownEngine; }

  void SetChecked(const skin::SkinKey& k, bool on) override { checked[k.Text()] = on; }
  bool IsChecked(const skin::SkinKey& k) const override {
    // Looks the key up without inserting it; a control that was never set counts as unchecked.
    auto it = checked.find(k.Text());
    return it != checked.end() && it->second;
  }
  void SetSliderPos(const skin::SkinKey& k, int64_t p) override {
    // Stored under the key's text, the same map that SliderPos searches by plain string, so tests
    // can preset a position here and read back what a command set.
    sliders[k.Text()] = p;
    ++sliderCalls;
  }
  void SetText(const skin::SkinKey& k, const QString& t) override { texts[k.Text()] = t; }
  bool HasControl(const char*) const override { return true; }
  int64_t SliderPos(const char* key) const override {
    auto it = sliders.find(QString::fromLatin1(key));
    return it == sliders.end() ? 0 : it->second;
  }
  void SetSliderRange(const char* key, int64_t lo, int64_t hi) override {
    ranges[QString::fromLatin1(key)] = {lo, hi};
  }
  void ClearList() override { ++listClears; }

  bool IsOnline() const override { return online; }
  void NavigateMap() override { ++navigations; }
  bool MapPageLoaded() const override { return pageLoaded; }

  void ArmTimer() override {
    // The flag holds just the latest state; the log shows every arm and kill in order, which is
    // how a kill followed by an arm is told from no call at all.
    armed = true;
    log << "arm";
  }
  void KillTimer() override {
    armed = false;
    log << "kill";
  }
  // Goes through NotifyReason so that both lists grow together and entry i of one belongs to entry
  // i of the other.
  void Notify(const char* key) override { NotifyReason(key, QString()); }
  void NotifyReason(const char* key, const QString& reason) override {
    notices << key;
    noticeReasons << reason;
  }
  mainwnd::RecordingFacts LoadTelemetry() override { return facts; }
  bool GSensorExists() const override { return gsensorExists; }
  void GSensorTakeTelemetry() override { ++gsensorHandOvers; }
  // Nothing in this class sets the flag to true, so a test must do so before it can observe a
  // hide.
  void GSensorHide() override { gsensorShown = false; }
  void GSensorSetTime(milliseconds at) override { gsensorTime = at.count(); }
  void MapUpdate(milliseconds at, PlayState) override { mapTimes.push_back(at.count()); }
  double SpeedAt(milliseconds) const override { return speed; }
  void DrawTime(milliseconds at) override { drawnTimes.push_back(at.count()); }
  void DrawSpeed(double kmh) override { drawnSpeeds.push_back(kmh); }

  // The playlist's view: selection, hot row, mark and what was scrolled to.
  void SetRedraw(bool on) override { redraw = on; }
  void SelectOnly(int row) override { selected = row; }
  int FirstSelectedRow() const override { return selected; }
  void SetHotItem(int row) override { hot = row; }
  void SetSelectionMark(int row) override { mark = row; }
  void EnsureVisible(int row) override { visible.push_back(row); }

  QWidget* DialogParent() override { return parent; }
  QString RecordingPath() const override { return recording; }
  int CurrentIndex() const override { return index; }
  QString CurrentRowPath() const override { return index >= 0 ? recording : QString(); }
  mainwnd::RangeMarks MarkedRange() const override { return range; }
  QImage ZoomedPicture(int channel) override {
    return channel < int(zoomed.size()) ? zoomed[size_t(channel)] : QImage();
  }
  void SetLock(int l) override {
    lock = l;
    log << QStringLiteral("lock%1").arg(l);
  }
  void ShowOpened(bool playing) override {
    log << (playing ? "opened-look" : "opened-look-paused");
  }
  void StopAndClose() override {
    log << "stop-and-close";
    // Sets the state directly, so the engine's own log gets neither a stop nor a close from this
    // path.
    Engine().state = PlayState::kNone;
  }
  void EndWindow(int result) override { ended.push_back(result); }

  FakeEngine* engine = nullptr;  // what Playback() answers; its own one when null
  FakeEngine ownEngine;
  QStringList log;
  QStringList notices;
  QStringList noticeReasons;  // beside each notice, its reason line (empty: none)
  bool online = true;
  bool pageLoaded = true;
  int navigations = 0;
  bool armed = false;
  mainwnd::RecordingFacts facts{true, true, 0};
  bool gsensorExists = false, gsensorShown = false;
  int gsensorHandOvers = 0;
  // -1 means no time was ever handed over, which keeps that apart from a time of 0.
  int64_t gsensorTime = -1;
  double speed = 42.0;
  std::vector<int64_t> mapTimes, drawnTimes;
  std::vector<double> drawnSpeeds;
  std::map<QString, bool> checked;
  std::map<QString, int64_t> sliders;
  int sliderCalls = 0;
  std::map<QString, std::pair<int64_t, int64_t>> ranges;
  std::map<QString, QString> texts;
  int listClears = 0;
  bool redraw = true;
  int selected = -1, hot = -1, mark = -1;
  std::vector<int> visible;
  QWidget* parent = nullptr;
  QString recording;           // the open recording's path (and the current row's)
  std::vector<QImage> zoomed;  // what each zoomed picture shows (null: not zoomed)
  int index = -1;
  mainwnd::RangeMarks range;  // what MarkedRange answers
  int lock = 0;
  std::vector<int> ended;
};

}  // namespace vxtest
