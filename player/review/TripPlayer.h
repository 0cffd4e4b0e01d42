#pragma once
// A trip played as one recording: one clock from the trip's start to its
// end (recordings::Trip). A seek on the trip's clock opens the recording
// that plays then and seeks in it. While a recording plays, the next one is
// already open on a second engine, cued at its start with its pictures held
// back from the surfaces; at the end of the current recording the two
// change places: the cued one plays and its pictures go to the surfaces, and
// the other opens the recording after it. So a hand-over costs no open, only
// the start of a cued graph (bench/review measures it beside a plain frame
// interval).
//
// Threads: the user-interface thread, as the engines. Tick is called on the
// window's update timer (or more often: the hand-over waits for it).
// Ownership: the player owns its two engines; the surfaces must outlive it.

#include <QString>
#include <array>
#include <atomic>
#include <memory>

#include "player/playback/PlaybackEngine.h"
#include "player/playback/VideoSurface.h"
#include "player/recordings/Trips.h"

namespace review {

class TripPlayer {
 public:
  // `audioOutputs` as PlaybackEngine::SetAudioOutputs (empty: its default).
  TripPlayer(playback::VideoSurface* front, playback::VideoSurface* rear,
             std::vector<std::string> audioOutputs = {});
  ~TripPlayer();
  TripPlayer(const TripPlayer&) = delete;
  TripPlayer& operator=(const TripPlayer&) = delete;

  // Opens the trip's first recording, cued at its start, and the second
  // behind it. False (nothing open) for an empty trip or when the first
  // cannot be opened.
  bool Load(const recordings::Trip& trip);
  // Moves to `seconds` on the trip's clock (clamped to it): the recording
  // that plays then becomes the current one (the cued one when it is that,
  // else opened now), then it seeks. Playing goes on playing. False when the
  // recording cannot be opened.
  bool SeekTo(double seconds);
  // The trip's clock now: the current recording's offset and position.
  double Position();
  double Duration() const { return trip_.durationSeconds; }
  int CurrentIndex() const { return index_; }
  const recordings::Trip& Trip() const { return trip_; }
  // The engine showing the current recording.
  playback::PlaybackEngine& Current() { return *engines_[current_]; }
  // The engine behind it, which holds the next recording cued (or nothing).
  playback::PlaybackEngine& Cued() { return *engines_[1 - current_]; }

  bool Play();
  bool Pause();
  // At the end of the current recording (its last picture shown), the next
  // one plays. True when it moved on.
  bool Tick();

 private:
  class Gate;
  // Makes engine `e` show its pictures (or hold them back).
  void Show(int e, bool shown);
  // Opens recording `index` on engine `e`; -1 on that engine's slot when it fails.
  bool OpenOn(int e, int index);
  // Cues the recording after the current one on the other engine.
  void CueNext();
  bool Ended(playback::PlaybackEngine& engine);

  std::array<std::unique_ptr<Gate>, 4> gates_;  // front, rear of engine 0, then 1
  std::array<std::unique_ptr<playback::PlaybackEngine>, 2> engines_;
  std::array<int, 2> opened_{-1, -1};  // the recording each engine holds
  recordings::Trip trip_;
  int current_ = 0;
  int index_ = -1;
  bool playing_ = false;
};

}  // namespace review
