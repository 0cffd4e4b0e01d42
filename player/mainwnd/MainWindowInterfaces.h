#pragma once
// The two interfaces between the player's main window and the parts that
// act on it without a display: what they use of the playback engine
// (IEngine) and what they use of the window (IMainWindow). The layout, the
// playback commands and the password, capture and companion commands all
// reach the window and the engine only through these; the main window
// implements IMainWindow over its skinned controls, and EngineAdapter
// implements IEngine over `playback::PlaybackEngine`. Tests implement both
// with call-logging fakes (tests/player/mainwnd/MainWindowFakes.h).
//
// Every call is on the user-interface thread and none blocks, except Open,
// Pause and Stop of the engine (bounded, see PlaybackEngine.h). A call about
// a skin key the skin lacks does nothing. Times are whole milliseconds, the
// grain of the sliders and read-outs.

#include <QImage>
#include <QString>
#include <chrono>
#include <cstdint>

#include "player/mainwnd/RangeMarks.h"
#include "player/playback/PlaybackEngine.h"
#include "player/recordings/PlaylistView.h"
#include "player/skin/SkinKey.h"

class QWidget;

namespace mainwnd {

using std::chrono::milliseconds;

// What the display-free parts use of the playback engine.
class IEngine {
 public:
  virtual ~IEngine() = default;
  virtual bool Open(const QString& path) = 0;
  // Why the last open failed, or why the recording it opened cannot be
  // played (no decoder for its codec, no read permission); empty when it
  // opened usable.
  virtual QString LastOpenError() const = 0;
  virtual void Close() = 0;
  virtual playback::PlayState State() const = 0;
  virtual void Play() = 0;
  virtual void Pause() = 0;
  virtual void Stop() = 0;
  virtual void SeekTo(milliseconds position) = 0;
  virtual milliseconds Position() = 0;  // 0 without a graph
  virtual milliseconds Duration() = 0;  // 0 without a graph
  virtual void SkipBack(milliseconds by) = 0;
  virtual void SkipForward(milliseconds by) = 0;
  // One frame forward (+1) or back (-1), by the engine's accurate seek.
  virtual void StepFrame(int direction) = 0;
  virtual void SetRate(float rate) = 0;
  virtual void SetBrightness(int32_t value) = 0;
  virtual int32_t StreamCount() const = 0;
  // Channel 0 front, 1 rear: the current frame at the full video size.
  virtual bool GrabFrame(int channel, QImage* picture) = 0;
  // Both channels packed (left in the low 16 bits), as the wave output's volume.
  virtual void SetOutputLevel(uint32_t packed) = 0;
  virtual int32_t AudioDeviceCount() = 0;
  // The playback rate of a speed slider position and the output level of a
  // volume slider position (the engine's tables).
  virtual float RateForPosition(int32_t position) const = 0;
  virtual uint32_t PackedVolume(int32_t position) const = 0;
};

// What the open recording's telemetry tells the window.
struct RecordingFacts {
  bool hasGps = false;
  bool hasGSensor = false;
  int32_t lock = 0;  // the option-camera lock computed from the recording text
};

// What the display-free parts use of the main window. Its playlist part (the
// list's selection and scrolling, recordings::PlaylistView) is declared with
// the playlist, which lies below the window's libraries.
class IMainWindow : public recordings::PlaylistView {
 public:
  virtual ~IMainWindow() = default;

  // --- The engine the window plays through.
  virtual IEngine& Playback() = 0;

  // --- Controls (the layout and the commands).
  // A button's checked flag ("pressed"); setting it repaints the button.
  virtual void SetChecked(const skin::SkinKey& key, bool checked) = 0;
  virtual bool IsChecked(const skin::SkinKey& key) const = 0;
  // A slider's position, clamped into its range, without a notification.
  virtual void SetSliderPos(const skin::SkinKey& key, int64_t position) = 0;
  virtual void SetText(const skin::SkinKey& key, const QString& text) = 0;
  // Sliders: whether the skin has one, its position, its range.
  virtual bool HasControl(const char* key) const = 0;
  virtual int64_t SliderPos(const char* key) const = 0;
  virtual void SetSliderRange(const char* key, int64_t low, int64_t high) = 0;
  // Deletes every row of the playlist's list control.
  virtual void ClearList() = 0;

  // --- The map page and the network.
  // Whether the computer is online (the platform's network information).
  virtual bool IsOnline() const = 0;
  // Navigates the map control to its page; whether that page has loaded.
  virtual void NavigateMap() = 0;
  virtual bool MapPageLoaded() const = 0;

  // --- Timer, notices, telemetry and instruments (the playback commands).
  // The update timer (id 100, 100 ms).
  virtual void ArmTimer() = 0;
  virtual void KillTimer() = 0;
  // Shows a catalogue message as a notice (nothing when its texts are empty).
  virtual void Notify(const char* key) = 0;
  // The same with the failure's reason on a line of its own under the
  // message (nothing added when it is empty).
  virtual void NotifyReason(const char* key, const QString& reason) = 0;
  // Loads the open recording's telemetry (from the engine's text source) and
  // recomputes the option-camera lock from its recording text.
  virtual RecordingFacts LoadTelemetry() = 0;
  // Marks the time slider with the events of the recording at `path` just
  // opened (its telemetry loaded): shocks, an event recording's start; an
  // empty path removes the marks. A window without marks ignores it.
  virtual void ShowEventMarks(const QString& path) { (void)path; }
  // What the channel's picture shows while it is zoomed in, at the decoded
  // frame's resolution; null at 1x (or in a window without zoom).
  virtual QImage ZoomedPicture(int channel) {
    (void)channel;
    return {};
  }
  // The G-sensor window, when it has been created.
  virtual bool GSensorExists() const = 0;
  virtual void GSensorTakeTelemetry() = 0;
  virtual void GSensorHide() = 0;
  virtual void GSensorSetTime(milliseconds at) = 0;
  // The map's update protocol at time p in engine state s, and the speed at p
  // (−1.0 when the skin has no map control or there is no speed).
  virtual void MapUpdate(milliseconds at, playback::PlayState state) = 0;
  virtual double SpeedAt(milliseconds at) const = 0;
  // The read-outs, drawn straight into the window.
  virtual void DrawTime(milliseconds at) = 0;
  virtual void DrawSpeed(double kmh) = 0;

  // --- The open recording and the window itself (the password, capture and
  // companion commands).
  // The window the commands' dialogs belong to.
  virtual QWidget* DialogParent() = 0;
  // The path of the open recording, empty when none is open.
  virtual QString RecordingPath() const = 0;
  bool RecordingOpen() const { return !RecordingPath().isEmpty(); }
  // The playlist's current index (-1 none) and the path of that row.
  virtual int CurrentIndex() const = 0;
  virtual QString CurrentRowPath() const = 0;
  // The export range marked on the open recording (I / O), unset when none
  // is (or in a window without the keys).
  virtual RangeMarks MarkedRange() const { return {}; }
  // Hands the option-camera lock to the layout.
  virtual void SetLock(int lock) = 0;
  // The open recording's look again, as right after it was opened; with
  // `playing` false the play button and the skips show it paused.
  virtual void ShowOpened(bool playing) = 0;
  // Stops playback and closes the recording (update timer off).
  virtual void StopAndClose() = 0;
  // Ends the main window with a result, from the event loop.
  virtual void EndWindow(int result) = 0;
  // The layout has placed the pictures or run a command (MainLayout): where
  // a locked rear camera would show, the window shows its lock instead.
  virtual void PicturesPlaced() {}
};

}  // namespace mainwnd
