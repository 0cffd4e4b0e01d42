#pragma once
// The main window's control of playback: the transport commands, the routine
// that opens a recording, the start of a playlist row for each caller, the
// update timer's tick, the four sliders' notifications, mute and speed unit,
// and the removal of the card that holds the playlist.
//
// Display-free: the engine and the window are reached through the two small
// interfaces below, which the main window implements over
// `playback::PlaybackEngine` and its skinned controls (tests implement them
// with recording fakes); the playlist's selection rules are its own
// (`recordings::Playlist`). Everything runs on the UI thread.

#include <QString>
#include <chrono>
#include <cstdint>

#include "player/mainwnd/MainLayout.h"
#include "player/playback/PlaybackEngine.h"
#include "player/recordings/Playlist.h"

namespace mainwnd {

using std::chrono::milliseconds;

// What the commands use of the playback engine. Times are whole
// milliseconds, the grain of the sliders and read-outs.
class PlayerEngine {
 public:
  virtual ~PlayerEngine() = default;
  virtual bool Open(const QString& path) = 0;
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
  virtual void StepFrames() = 0;
  virtual void SetRate(float rate) = 0;
  virtual void SetBrightness(int32_t value) = 0;
  virtual int32_t StreamCount() const = 0;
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

// The rest of the main window: timer, notices, telemetry, instruments and
// controls (through MainLayoutHost).
class PlayerWindow : public MainLayoutHost {
 public:
  // The update timer (id 100, 100 ms).
  virtual void ArmTimer() = 0;
  virtual void KillTimer() = 0;
  // Shows a catalogue message as a notice (nothing when its texts are empty).
  virtual void Notify(const char* key) = 0;
  // Loads the open recording's telemetry (from the engine's text source) and
  // recomputes the option-camera lock from its recording text.
  virtual RecordingFacts LoadTelemetry() = 0;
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
  // Sliders: whether the skin has one, its position, its range.
  virtual bool HasControl(const char* key) const = 0;
  virtual int64_t SliderPos(const char* key) const = 0;
  virtual void SetSliderRange(const char* key, int64_t low, int64_t high) = 0;
};

class PlaybackCommands {
 public:
  // None is owned; all outlive the commands.
  PlaybackCommands(PlayerEngine* engine, PlayerWindow* window, recordings::Playlist* playlist,
                   MainLayout* layout);

  // Opens a recording and prepares everything but playback. False (after
  // the notice "error-invalid-stream") when it cannot be played.
  bool OpenRecording(const QString& path);
  // Ends playback and closes the recording: timer off, current index −1,
  // closed look.
  void StopPlayback();

  // Commands.
  void Play();
  void Next();
  void Previous();
  void Rewind();
  void Forward();
  void FrameStep();
  void DoubleClick(int32_t row);
  void Mute();
  void SpeedUnit();

  // The update timer's tick; `leftButtonDown` as the platform reports it.
  void Tick(bool leftButtonDown);
  // A slider's notification (posted after its own mouse handling).
  void SliderMoved(const char* key, int64_t position);
  // A removed drive's root path (empty when the event carried none).
  void DriveRemoved(const QString& root);
  // The look of a recording just opened: the layout's after-open command,
  // then the open-recording controls (duration, time-slider range,
  // brightness, rate and the play button). Also after an unlock.
  void ShowOpened();

  bool Paused() const { return paused_; }
  bool SpeedUnitMph() const { return speedUnitMph_; }
  void SetSpeedUnitMph(bool mph) { speedUnitMph_ = mph; }

 private:
  enum class Caller { kPlay, kDoubleClick, kNext, kPrevious, kAdvance };
  void StartRow(Caller caller, const recordings::Playlist::Step& step);
  bool HasList() const;
  void RefreshOpenControls();

  PlayerEngine* engine_;
  PlayerWindow* window_;
  recordings::Playlist* playlist_;
  MainLayout* layout_;
  bool paused_ = false;
  bool speedUnitMph_ = false;
};

// Full volume on both channels (every open) and half (card removal).
inline constexpr uint32_t kVolumeFull = 0xFFFFFFFFu;
inline constexpr uint32_t kVolumeHalf = 0x7FFF7FFFu;

}  // namespace mainwnd
