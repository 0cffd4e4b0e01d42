#pragma once
// The main window's control of playback: the transport commands, the routine
// that opens a recording, the start of a playlist row for each caller, the
// update timer's tick, the four sliders' notifications, mute and speed unit,
// and the removal of the card that holds the playlist.
//
// Display-free: the engine and the window are reached through IEngine and
// IMainWindow (MainWindowInterfaces.h); the playlist's selection rules are its
// own (`recordings::Playlist`). Everything runs on the UI thread.

#include <QString>
#include <chrono>
#include <cstdint>

#include "player/mainwnd/MainLayout.h"
#include "player/mainwnd/MainWindowInterfaces.h"
#include "player/recordings/Playlist.h"

namespace mainwnd {

class PlaybackCommands {
 public:
  // None is owned; all outlive the commands.
  PlaybackCommands(IEngine* engine, IMainWindow* window, recordings::Playlist* playlist,
                   MainLayout* layout);

  // Opens a recording and prepares everything but playback. False (after
  // the notice "error-invalid-stream", with the engine's reason on its
  // second line) when it cannot be played.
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
  // One frame forward (the FPS button, ".") or back (","): a running
  // recording is paused first, and stays paused with the paused look.
  void FrameStep(int direction = 1);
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
  void ShowOpened(bool playing = true);

  // The engine the commands play through from now on (the window's own, or
  // a trip's); not owned, outlives its use.
  void SetEngine(IEngine* engine) { engine_ = engine; }
  bool Paused() const { return paused_; }
  void SetPaused(bool paused) { paused_ = paused; }
  bool SpeedUnitMph() const { return speedUnitMph_; }
  void SetSpeedUnitMph(bool mph) { speedUnitMph_ = mph; }

 private:
  enum class Caller { kPlay, kDoubleClick, kNext, kPrevious, kAdvance };
  void StartRow(Caller caller, const recordings::Playlist::Step& step);
  bool HasList() const;
  void RefreshOpenControls();

  IEngine* engine_;
  IMainWindow* window_;
  recordings::Playlist* playlist_;
  MainLayout* layout_;
  bool paused_ = false;
  bool speedUnitMph_ = false;
};

// Full volume on both channels (every open) and half (card removal).
inline constexpr uint32_t kVolumeFull = 0xFFFFFFFFu;
inline constexpr uint32_t kVolumeHalf = 0x7FFF7FFFu;

}  // namespace mainwnd
