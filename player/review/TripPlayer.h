#pragma once
// A trip played as one recording: one clock from the trip's start to its
// end (recordings::Trip), over the playback engine the window owns. A seek
// on the trip's clock opens the recording that plays then and seeks in it;
// at the end of a recording the next one is opened and played.
//
// Not yet gapless: the next recording is opened when the current one ends
// (the engine's open, about a tenth of a second, shows as a stall), not cued
// in the background beforehand.
//
// Threads: the user-interface thread, as the engine. Tick is called on the
// window's update timer.

#include <QString>

#include "player/playback/PlaybackEngine.h"
#include "player/recordings/Trips.h"

namespace review {

class TripPlayer {
 public:
  explicit TripPlayer(playback::PlaybackEngine& engine) : engine_(engine) {}

  // Opens the trip's first recording, cued at its start. False (nothing
  // open) for an empty trip or when it cannot be opened.
  bool Load(const recordings::Trip& trip);
  // Moves to `seconds` on the trip's clock (clamped to it): the recording
  // that plays then is opened when it is not the open one, then the engine
  // seeks in it. Playing goes on playing. False when the recording cannot
  // be opened.
  bool SeekTo(double seconds);
  // The trip's clock now: the open recording's offset and position.
  double Position();
  double Duration() const { return trip_.durationSeconds; }
  int CurrentIndex() const { return index_; }
  const recordings::Trip& Trip() const { return trip_; }

  bool Play();
  bool Pause();
  // At the end of a recording (the engine stopped there), the next one is
  // opened and played; at the end of the last, nothing. True when it moved
  // on.
  bool Tick();

 private:
  bool OpenIndex(int index);

  playback::PlaybackEngine& engine_;
  recordings::Trip trip_;
  int index_ = -1;
  bool playing_ = false;
};

}  // namespace review
