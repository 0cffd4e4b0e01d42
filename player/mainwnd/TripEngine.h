#pragma once
// A trip played through the window's commands: IEngine over the trip player
// (review::TripPlayer), so play, pause, the time slider, the skips, the frame
// step, the rate, brightness and volume act on the trip as they act on one
// recording. Times are on the trip's clock (0 at the trip's start, its
// duration at its end); the recording that plays now is Current().
//
// The trip player's second engine cues the next recording with the engine's
// defaults; the rate, brightness and output level the user set are given to
// it while it is cued and again when it takes over (Follow).
//
// User-interface thread only, as the engines. Owns the trip player; the
// surfaces must outlive it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/mainwnd/MainWindowInterfaces.h"
#include "player/recordings/Trips.h"
#include "player/review/TripPlayer.h"

namespace mainwnd {

class TripEngine : public IEngine {
 public:
  TripEngine(playback::VideoSurface* front, playback::VideoSurface* rear,
             std::vector<std::string> audioOutputs = {});
  ~TripEngine() override;

  // Opens the trip at its start, paused. False (nothing open) for an empty
  // trip or a first recording that cannot be opened.
  bool Load(const recordings::Trip& trip);
  bool Loaded() const { return loaded_; }
  const recordings::Trip& Trip() const { return player_->Trip(); }
  // The recording that plays now (its index in the trip, -1 when none is
  // open) and its engine.
  int CurrentIndex() const { return loaded_ ? player_->CurrentIndex() : -1; }
  playback::PlaybackEngine& Current() { return player_->Current(); }
  // The time into the current recording (its own clock, which its telemetry
  // uses), whole milliseconds.
  milliseconds RecordingPosition();
  // Hands over to the next recording when the current one has played out
  // (the trip player's tick) and gives the recording that took over the
  // user's rate, brightness and level. True when the current recording
  // changed since the last call (a hand-over or a seek into another one);
  // the change is told to RecordingChanged's function first.
  bool Follow();
  // Called (on this thread, from Follow and from a seek) whenever another
  // recording of the trip becomes the current one; not on Load.
  void SetRecordingChanged(std::function<void()> changed) { changed_ = std::move(changed); }
  // The last recording has played out (its last picture shown).
  bool AtEnd();
  // The current recording has played out but the next could not be opened
  // (it went bad after the listing): the trip stands at that recording's
  // end until it is paused or sought elsewhere. Set by Follow.
  bool HandOverFailed() const { return handOverFailed_; }
  // Why the next recording could not be opened.
  QString HandOverError() const;
  // A seek into a recording that could not be opened leaves the trip where
  // it was; this tells it once (true, with the reason) after such a seek.
  bool TakeSeekFailure(QString* reason);
  // The recording that plays now as one recording: times on its own clock,
  // everything else the trip's (play and pause go through the trip). The
  // commands that act on the open recording (still, export, passwords) use
  // it with the window's recording path.
  IEngine& CurrentRecording();

  // IEngine. Open plays no single file: a trip is loaded with Load.
  bool Open(const QString& path) override;
  QString LastOpenError() const override;
  // Closes both engines; Loaded() turns false.
  void Close() override;
  // A recording cued behind, or opened by a seek while paused, is still
  // stopped at its start: paused, to the commands.
  playback::PlayState State() const override;
  void Play() override;
  void Pause() override;
  // Closes the trip (the window's stop closes it next anyway).
  void Stop() override;
  void SeekTo(milliseconds position) override;
  milliseconds Position() override;
  milliseconds Duration() override;
  void SkipBack(milliseconds by) override;
  void SkipForward(milliseconds by) override;
  // Within the current recording.
  void StepFrame(int direction) override;
  void SetRate(float rate) override;
  void SetBrightness(int32_t value) override;
  int32_t StreamCount() const override;
  bool GrabFrame(int channel, QImage* picture) override;
  void SetOutputLevel(uint32_t packed) override;
  int32_t AudioDeviceCount() override;
  float RateForPosition(int32_t position) const override;
  uint32_t PackedVolume(int32_t position) const override;

 private:
  class RecordingView;
  // The user's rate, brightness and level on the current recording and the
  // one cued behind it.
  void ApplySettings();
  void ApplyToCued();

  std::unique_ptr<review::TripPlayer> player_;
  std::unique_ptr<RecordingView> recording_;
  bool loaded_ = false;
  bool playing_ = false;
  bool handOverFailed_ = false;
  bool seekFailed_ = false;
  QString seekError_;
  int followed_ = -1;  // the recording Follow last saw
  std::function<void()> changed_;
  float rate_ = 1.0f;
  int32_t brightness_ = 0;
  uint32_t level_ = 0xFFFFFFFFu;
};

}  // namespace mainwnd
