#include "player/review/TripPlayer.h"

#include <algorithm>
#include <cmath>

namespace review {

namespace {

playback::MediaTime FromSeconds(double s) {
  return playback::MediaTime(int64_t(std::llround(s * 1e7)));
}

}  // namespace

bool TripPlayer::Load(const recordings::Trip& trip) {
  trip_ = trip;
  index_ = -1;
  playing_ = false;
  if (trip_.recordings.empty()) return false;
  return OpenIndex(0);
}

bool TripPlayer::OpenIndex(int index) {
  if (index < 0 || index >= int(trip_.recordings.size())) return false;
  if (!engine_.Open(trip_.recordings[size_t(index)].path)) {
    index_ = -1;
    return false;
  }
  index_ = index;
  return true;
}

bool TripPlayer::SeekTo(double seconds) {
  const recordings::TripPosition at =
      recordings::LocateInTrip(trip_, std::clamp(seconds, 0.0, trip_.durationSeconds));
  if (at.index < 0) return false;
  if (at.index != index_) {
    if (!OpenIndex(at.index)) return false;
    if (playing_) engine_.Play();
  }
  return engine_.SeekTo(FromSeconds(at.seconds));
}

double TripPlayer::Position() {
  if (index_ < 0) return 0.0;
  return trip_.offsets[size_t(index_)] + double(engine_.GetPosition().count()) / 1e7;
}

bool TripPlayer::Play() {
  playing_ = true;
  return index_ >= 0 && engine_.Play() == playback::kOk;
}

bool TripPlayer::Pause() {
  playing_ = false;
  return index_ >= 0 && engine_.Pause() == playback::kOk;
}

bool TripPlayer::Tick() {
  if (!playing_ || index_ < 0 || index_ + 1 >= int(trip_.recordings.size())) return false;
  // The engine's position is its duration once a recording has played out
  // (its last picture shown).
  const bool ended =
      engine_.GetDuration().count() > 0 && engine_.GetPosition() >= engine_.GetDuration();
  if (!ended) return false;
  if (!OpenIndex(index_ + 1)) return false;
  engine_.Play();
  return true;
}

}  // namespace review
