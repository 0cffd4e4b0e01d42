#include "player/review/TripPlayer.h"

#include <QThread>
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
    if (open_.load() && target_) {
      target_->PresentFrame(frame);
      return;
    }
    // The window's surface asks the user-interface thread to paint through
    // Qt, and the first Qt call from a streaming thread makes Qt take the
    // thread in, which held up the paint of the next recording's first
    // picture by a few milliseconds (measured in bench/review). A held-back
    // picture lets the thread be taken in while it waits instead.
    thread_local bool known = false;
    if (!known) {
      known = true;
      (void)QThread::currentThread();
    }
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
    // One clock for both, so one's end is a time the other can start at.
    engines_[size_t(e)]->UseSharedClock(true);
    if (!audioOutputs.empty()) engines_[size_t(e)]->SetAudioOutputs(audioOutputs);
    engines_[size_t(e)]->Initialise(gates_[size_t(2 * e)].get(), gates_[size_t(2 * e + 1)].get());
  }
}

TripPlayer::~TripPlayer() {
  FinishCue();
  for (auto& e : engines_) e->Close();
}

void TripPlayer::Show(int e, bool shown) {
  gates_[size_t(2 * e)]->SetOpen(shown);
  gates_[size_t(2 * e + 1)]->SetOpen(shown);
}

bool TripPlayer::OpenOn(int e, int index) {
  if (cueEngine_ == e) FinishCue();
  opened_[size_t(e)] = -1;
  if (index < 0 || index >= int(trip_.recordings.size())) return false;
  if (!engines_[size_t(e)]->Open(trip_.recordings[size_t(index)].path)) return false;
  opened_[size_t(e)] = index;
  return true;
}

void TripPlayer::FinishCue() {
  if (!cue_.joinable()) return;
  cue_.join();
  opened_[size_t(cueEngine_)] = cueOpened_.load() ? cueIndex_ : -1;
  if (lookPending_ && cueOpened_.load()) ApplyLook(*engines_[size_t(cueEngine_)], look_);
  lookPending_ = false;
  cueEngine_ = -1;
  cueIndex_ = -1;
}

bool TripPlayer::CueReady() const { return cueDone_.load(); }

void TripPlayer::CueNext() {
  FinishCue();
  const int other = 1 - current_;
  const int next = index_ + 1;
  if (opened_[size_t(other)] == next) return;
  Show(other, false);
  opened_[size_t(other)] = -1;
  cueEngine_ = other;
  cueIndex_ = next < int(trip_.recordings.size()) ? next : -1;
  cueOpened_.store(false);
  cueDone_.store(false);
  // The engine closes what it held (the recording that just ended) and
  // builds and cues the next one here, away from the user-interface thread;
  // nothing else touches this engine until FinishCue.
  playback::PlaybackEngine* engine = engines_[size_t(other)].get();
  const QString path = cueIndex_ >= 0 ? trip_.recordings[size_t(next)].path : QString();
  cue_ = std::thread([this, engine, path, look = look_] {
    // Closed outright: the open's own close would first seek the ended
    // recording back to its start, decoding a picture nobody sees while the
    // next recording needs the processor.
    engine->Close();
    if (!path.isEmpty() && engine->Open(path)) {
      // An open starts at full level and the decoded brightness: the look
      // is the trip's before the recording's turn (a muted trip stays
      // silent over a hand-over).
      ApplyLook(*engine, look);
      cueOpened_.store(true);
    }
    cueDone_.store(true);
  });
}

playback::PlaybackEngine& TripPlayer::Cued() {
  FinishCue();
  return *engines_[size_t(1 - current_)];
}

void TripPlayer::ApplyLook(playback::PlaybackEngine& engine, const Look& look) {
  engine.SetOutputLevel(look.outputLevel);
  engine.SetBrightness(look.brightness);
  if (engine.Stats().rate != look.rate) engine.SetRate(look.rate);
  // The rate is made the cued graph's own now (a seek while it waits), so
  // its start needs none and can wait for its time on the clock.
  engine.CueRate();
}

void TripPlayer::SetLook(int32_t brightness, float rate, uint32_t outputLevel) {
  look_ = Look{brightness, rate, outputLevel};
  // An open on its way takes the look it was started with; a newer one is
  // given to it when it has finished (FinishCue).
  if (cue_.joinable() && !CueReady()) {
    lookPending_ = true;
    return;
  }
  FinishCue();
  playback::PlaybackEngine& cued = *engines_[size_t(1 - current_)];
  if (playback::HasGraph(cued.State()) && opened_[size_t(1 - current_)] >= 0 && !armed_)
    ApplyLook(cued, look_);
}

void TripPlayer::HandOverAt(int64_t clockNs) {
  const int other = 1 - current_;
  // Its pictures go through from now on; the first of them is due at the
  // current one's end, so none comes before the current one's last.
  Show(other, true);
  if (clockNs >= 0)
    engines_[size_t(other)]->PlayAt(clockNs);
  else
    engines_[size_t(other)]->Play();
  armed_ = true;
  handOverAt_ = clockNs >= 0 ? clockNs : playback::PlaybackEngine::SharedClockNow();
}

void TripPlayer::CancelHandOver() {
  if (!armed_) return;
  armed_ = false;
  const int other = 1 - current_;
  Show(other, false);
  playback::PlaybackEngine& cued = *engines_[size_t(other)];
  cued.Pause();
  // Started already (its time had come): back to the start it was cued at.
  if (cued.GetPosition().count() > 0) cued.SeekTo(playback::MediaTime(0));
}

bool TripPlayer::Settle() {
  if (!armed_) return false;
  // A recording that never says it ended (a stream that broke off) does not
  // keep the trip's clock in it while the next one plays.
  if (!Ended(Current()) && playback::PlaybackEngine::SharedClockNow() < handOverAt_ + kEndOverdue)
    return false;
  // The current recording's last picture has been shown: the next one is
  // the current one now, and the engine that ended gets the one after.
  armed_ = false;
  Show(current_, false);
  current_ = 1 - current_;
  ++index_;
  CueNext();
  return true;
}

bool TripPlayer::Load(const recordings::Trip& trip) {
  FinishCue();
  trip_ = trip;
  index_ = -1;
  playing_ = false;
  armed_ = false;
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
  Settle();
  CancelHandOver();
  if (at.index != index_) {
    FinishCue();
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
    // Seek first, then play: the engine starts once the seek has landed, so
    // the recording's cued first picture never flashes up before it.
    const bool ok = Current().SeekTo(FromSeconds(at.seconds));
    if (playing_) Current().Play();
    CueNext();
    return ok;
  }
  const bool ok = Current().SeekTo(FromSeconds(at.seconds));
  CueNext();
  return ok;
}

double TripPlayer::Position() {
  if (index_ < 0) return 0.0;
  Settle();
  return trip_.offsets[size_t(index_)] + double(Current().GetPosition().count()) / 1e7;
}

bool TripPlayer::Play() {
  playing_ = true;
  if (index_ < 0) return false;
  // Paused at the very end of a recording: playing on is the next one, not
  // this one again from its start.
  if (!armed_ && index_ + 1 < int(trip_.recordings.size()) && Ended(Current())) return Tick();
  // A recording without sound plays all the same (the engine says it has
  // no audio output to centre).
  const playback::Result r = Current().Play();
  return r == playback::kOk || r == playback::kNotImplemented;
}

bool TripPlayer::Pause() {
  playing_ = false;
  if (index_ < 0) return false;
  Settle();
  CancelHandOver();
  return Current().Pause() == playback::kOk;
}

bool TripPlayer::Ended(playback::PlaybackEngine& engine) {
  // The engine's position is its duration once a recording has played out
  // (its last picture shown).
  return engine.GetDuration().count() > 0 && engine.GetPosition() >= engine.GetDuration();
}

bool TripPlayer::Tick() {
  if (index_ < 0) return false;
  if (Settle()) return true;
  if (!playing_ || armed_ || index_ + 1 >= int(trip_.recordings.size())) return false;
  const int other = 1 - current_;
  int64_t end = 0;
  if (Current().EndsAt(&end)) {
    const int64_t now = playback::PlaybackEngine::SharedClockNow();
    // Not yet, or the next one is still being opened or cued at the trip's
    // rate (the next tick looks again; at the end it is waited for below).
    if (end - now > kHandOverLead || !CueReady()) return false;
    FinishCue();
    if (opened_[size_t(other)] == index_ + 1 && !engines_[size_t(other)]->SeekPending()) {
      // A tick that came late starts the next one now rather than in the
      // past, where its pictures would all be late and rush to catch up.
      HandOverAt(std::max(end, now));
      return Settle();
    }
  }
  if (!Ended(Current())) return false;
  // The end came without a hand-over on the clock (no tick within the lead,
  // an open slower than the recording, one that failed): the next one
  // starts now.
  FinishCue();
  if (opened_[size_t(other)] != index_ + 1 && !OpenOn(other, index_ + 1)) return false;
  HandOverAt(-1);
  return Settle();
}

}  // namespace review
