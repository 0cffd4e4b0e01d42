#include "player/review/TripPlayer.h"

#include <algorithm>
#include <cmath>

namespace review {

namespace {

playback::MediaTime FromSeconds(double s) {
  return playback::MediaTime(int64_t(std::llround(s * 1e7)));
}

}  // namespace

// A surface that passes an engine's pictures on to the window's surface, or
// holds them back while the engine is the one cued behind.
class TripPlayer::Gate : public playback::VideoSurface {
 public:
  explicit Gate(playback::VideoSurface* target) : target_(target) {}
  void PresentFrame(const playback::VideoFrame& frame) override {
    if (open_.load() && target_) target_->PresentFrame(frame);
  }
  void Repaint() override {
    if (open_.load() && target_) target_->Repaint();
  }
  QSize SurfaceSize() const override { return target_ ? target_->SurfaceSize() : QSize(); }
  void SetOpen(bool open) { open_.store(open); }

 private:
  playback::VideoSurface* target_;
  std::atomic<bool> open_{false};
};

TripPlayer::TripPlayer(playback::VideoSurface* front, playback::VideoSurface* rear,
                       std::vector<std::string> audioOutputs) {
  for (int e = 0; e < 2; ++e) {
    gates_[size_t(2 * e)] = std::make_unique<Gate>(front);
    gates_[size_t(2 * e + 1)] = std::make_unique<Gate>(rear);
    engines_[size_t(e)] = std::make_unique<playback::PlaybackEngine>();
    if (!audioOutputs.empty()) engines_[size_t(e)]->SetAudioOutputs(audioOutputs);
    engines_[size_t(e)]->Initialise(gates_[size_t(2 * e)].get(), gates_[size_t(2 * e + 1)].get());
  }
}

TripPlayer::~TripPlayer() {
  for (auto& e : engines_) e->Close();
}

void TripPlayer::Show(int e, bool shown) {
  gates_[size_t(2 * e)]->SetOpen(shown);
  gates_[size_t(2 * e + 1)]->SetOpen(shown);
}

bool TripPlayer::OpenOn(int e, int index) {
  opened_[size_t(e)] = -1;
  if (index < 0 || index >= int(trip_.recordings.size())) return false;
  if (!engines_[size_t(e)]->Open(trip_.recordings[size_t(index)].path)) return false;
  opened_[size_t(e)] = index;
  return true;
}

void TripPlayer::CueNext() {
  const int other = 1 - current_;
  const int next = index_ + 1;
  if (opened_[size_t(other)] == next) return;
  Show(other, false);
  if (next < int(trip_.recordings.size())) {
    OpenOn(other, next);
  } else {
    engines_[size_t(other)]->Close();
    opened_[size_t(other)] = -1;
  }
}

bool TripPlayer::Load(const recordings::Trip& trip) {
  trip_ = trip;
  index_ = -1;
  playing_ = false;
  current_ = 0;
  for (int e = 0; e < 2; ++e) {
    Show(e, false);
    engines_[size_t(e)]->Close();
    opened_[size_t(e)] = -1;
  }
  if (trip_.recordings.empty()) return false;
  Show(0, true);
  if (!OpenOn(0, 0)) return false;
  index_ = 0;
  CueNext();
  return true;
}

bool TripPlayer::SeekTo(double seconds) {
  const recordings::TripPosition at =
      recordings::LocateInTrip(trip_, std::clamp(seconds, 0.0, trip_.durationSeconds));
  if (at.index < 0) return false;
  if (at.index != index_) {
    const int other = 1 - current_;
    engines_[size_t(current_)]->Pause();
    if (opened_[size_t(other)] == at.index) {
      // The cued engine holds it: the two change places.
      Show(current_, false);
      current_ = other;
      Show(current_, true);
    } else {
      Show(current_, true);
      if (!OpenOn(current_, at.index)) return false;
    }
    index_ = at.index;
    if (playing_) Current().Play();
  }
  const bool ok = Current().SeekTo(FromSeconds(at.seconds));
  CueNext();
  return ok;
}

double TripPlayer::Position() {
  if (index_ < 0) return 0.0;
  return trip_.offsets[size_t(index_)] + double(Current().GetPosition().count()) / 1e7;
}

bool TripPlayer::Play() {
  playing_ = true;
  return index_ >= 0 && Current().Play() == playback::kOk;
}

bool TripPlayer::Pause() {
  playing_ = false;
  return index_ >= 0 && Current().Pause() == playback::kOk;
}

bool TripPlayer::Ended(playback::PlaybackEngine& engine) {
  // The engine's position is its duration once a recording has played out
  // (its last picture shown).
  return engine.GetDuration().count() > 0 && engine.GetPosition() >= engine.GetDuration();
}

bool TripPlayer::Tick() {
  if (!playing_ || index_ < 0 || index_ + 1 >= int(trip_.recordings.size())) return false;
  if (!Ended(Current())) return false;
  const int other = 1 - current_;
  if (opened_[size_t(other)] != index_ + 1 && !OpenOn(other, index_ + 1)) return false;
  // The cued recording starts first and shows its pictures; only then is the
  // one that ended held back and given the recording after.
  Show(other, true);
  engines_[size_t(other)]->Play();
  Show(current_, false);
  current_ = other;
  ++index_;
  CueNext();
  return true;
}

}  // namespace review
