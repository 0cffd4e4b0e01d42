#include "player/mainwnd/TripEngine.h"

#include <algorithm>
#include <cmath>

namespace mainwnd {

namespace {

milliseconds FromSeconds(double s) { return milliseconds(int64_t(std::floor(s * 1000.0))); }

}  // namespace

class TripEngine::RecordingView : public IEngine {
 public:
  explicit RecordingView(TripEngine* trip) : trip_(trip) {}
  bool Open(const QString&) override { return false; }
  QString LastOpenError() const override { return trip_->LastOpenError(); }
  void Close() override { trip_->Close(); }
  playback::PlayState State() const override { return trip_->State(); }
  void Play() override { trip_->Play(); }
  void Pause() override { trip_->Pause(); }
  void Stop() override { trip_->Stop(); }
  void SeekTo(milliseconds position) override { trip_->SeekTo(Start() + position); }
  milliseconds Position() override { return trip_->RecordingPosition(); }
  milliseconds Duration() override {
    if (!trip_->Loaded()) return milliseconds(0);
    return std::chrono::duration_cast<milliseconds>(trip_->Current().GetDuration());
  }
  void SkipBack(milliseconds by) override { trip_->SkipBack(by); }
  void SkipForward(milliseconds by) override { trip_->SkipForward(by); }
  void StepFrame(int direction) override { trip_->StepFrame(direction); }
  void SetRate(float rate) override { trip_->SetRate(rate); }
  void SetBrightness(int32_t value) override { trip_->SetBrightness(value); }
  int32_t StreamCount() const override { return trip_->StreamCount(); }
  bool GrabFrame(int channel, QImage* picture) override {
    return trip_->GrabFrame(channel, picture);
  }
  void SetOutputLevel(uint32_t packed) override { trip_->SetOutputLevel(packed); }
  int32_t AudioDeviceCount() override { return trip_->AudioDeviceCount(); }
  float RateForPosition(int32_t position) const override {
    return trip_->RateForPosition(position);
  }
  uint32_t PackedVolume(int32_t position) const override { return trip_->PackedVolume(position); }

 private:
  // Where the current recording starts on the trip's clock.
  milliseconds Start() const {
    const int i = trip_->CurrentIndex();
    return i < 0 ? milliseconds(0) : FromSeconds(trip_->Trip().offsets[size_t(i)]);
  }
  TripEngine* trip_;
};

TripEngine::TripEngine(playback::VideoSurface* front, playback::VideoSurface* rear,
                       std::vector<std::string> audioOutputs)
    : player_(std::make_unique<review::TripPlayer>(front, rear, std::move(audioOutputs))),
      recording_(std::make_unique<RecordingView>(this)) {}

TripEngine::~TripEngine() = default;

IEngine& TripEngine::CurrentRecording() { return *recording_; }

bool TripEngine::Load(const recordings::Trip& trip) {
  loaded_ = player_->Load(trip);
  playing_ = false;
  handOverFailed_ = false;
  followed_ = loaded_ ? player_->CurrentIndex() : -1;
  if (loaded_) ApplySettings();
  return loaded_;
}

milliseconds TripEngine::RecordingPosition() {
  if (!loaded_) return milliseconds(0);
  return std::chrono::duration_cast<milliseconds>(Current().GetPosition());
}

bool TripEngine::Follow() {
  if (!loaded_) return false;
  player_->Tick();
  const int now = player_->CurrentIndex();
  // Still on a recording that has played out, with one after it and no
  // hand-over under way: the trip player could not open that one.
  const playback::MediaTime d = Current().GetDuration();
  handOverFailed_ = playing_ && !player_->HandingOver() &&
                    now + 1 < int(Trip().recordings.size()) && d.count() > 0 &&
                    Current().GetPosition() >= d;
  if (now == followed_) return false;
  followed_ = now;
  ApplySettings();
  if (changed_) changed_();
  return true;
}

bool TripEngine::AtEnd() {
  if (!loaded_ || player_->CurrentIndex() + 1 < int(Trip().recordings.size())) return false;
  const playback::MediaTime d = Current().GetDuration();
  return d.count() > 0 && Current().GetPosition() >= d;
}

void TripEngine::ApplySettings() {
  playback::PlaybackEngine& e = Current();
  // A rate change restarts the graph: only a rate other than the engine's.
  if (playback::HasGraph(e.State()) && e.Stats().rate != rate_) e.SetRate(rate_);
  e.SetBrightness(brightness_);
  e.SetOutputLevel(level_);
  ApplyToCued();
}

void TripEngine::ApplyToCued() {
  // The recording cued behind takes over at the user's brightness, rate and
  // level, not at the engine's defaults that a later change would restart.
  // The trip player hands them on without waiting for an open on its way.
  player_->SetLook(brightness_, rate_, level_);
}

bool TripEngine::Open(const QString&) { return false; }

QString TripEngine::HandOverError() const {
  return QString::fromStdString(player_->Cued().LastOpenError());
}

QString TripEngine::LastOpenError() const {
  return QString::fromStdString(player_->Current().LastOpenError());
}

void TripEngine::Close() {
  player_->Load(recordings::Trip{});
  loaded_ = false;
  playing_ = false;
  handOverFailed_ = false;
  followed_ = -1;
}

playback::PlayState TripEngine::State() const {
  if (!loaded_) return playback::PlayState::kNone;
  const playback::PlayState s = player_->Current().State();
  if (!playing_ && (s == playback::PlayState::kStopped || s == playback::PlayState::kCreated))
    return playback::PlayState::kPaused;
  return s;
}

void TripEngine::Play() {
  if (!loaded_) return;
  playing_ = true;
  player_->Play();
}

void TripEngine::Pause() {
  if (!loaded_) return;
  playing_ = false;
  handOverFailed_ = false;
  player_->Pause();
}

// The window's stop rewinds and closes; a trip's rewind would open its first
// recording only to close it, so the stop closes at once.
void TripEngine::Stop() { Close(); }

void TripEngine::SeekTo(milliseconds position) {
  if (!loaded_) return;
  const int beforeIndex = CurrentIndex();
  const double beforeSeconds = double(RecordingPosition().count()) / 1000.0;
  // A seek into another recording makes it the current one: told at once,
  // so what is shown follows before the next command.
  if (!player_->SeekTo(double(position.count()) / 1000.0)) {
    // That recording went bad since the listing, and the engine that was to
    // show it holds nothing now: the trip is opened again where it was (just
    // inside its recording: its very end is the next one's start).
    seekFailed_ = true;
    seekError_ = LastOpenError();
    const recordings::Trip trip = Trip();
    const bool wasPlaying = playing_;
    if (!Load(trip) || beforeIndex < 0) return;
    const size_t i = size_t(beforeIndex);
    player_->SeekTo(
        trip.offsets[i] +
        std::clamp(beforeSeconds, 0.0, std::max(0.0, trip.recordings[i].durationSeconds - 0.001)));
    followed_ = beforeIndex;
    ApplySettings();
    if (wasPlaying) Play();
    return;
  }
  if (!Follow()) ApplyToCued();  // the recording cued behind may be another now
}

bool TripEngine::TakeSeekFailure(QString* reason) {
  if (!seekFailed_) return false;
  seekFailed_ = false;
  if (reason) *reason = seekError_;
  return true;
}

milliseconds TripEngine::Position() {
  return loaded_ ? FromSeconds(player_->Position()) : milliseconds(0);
}

milliseconds TripEngine::Duration() {
  return loaded_ ? FromSeconds(player_->Duration()) : milliseconds(0);
}

void TripEngine::SkipBack(milliseconds by) {
  if (loaded_) SeekTo(std::max(milliseconds(0), Position() - by));
}

void TripEngine::SkipForward(milliseconds by) {
  if (loaded_) SeekTo(std::min(Duration(), Position() + by));
}

void TripEngine::StepFrame(int direction) {
  if (loaded_) Current().StepFrame(direction);
}

void TripEngine::SetRate(float rate) {
  rate_ = rate;
  if (!loaded_) return;
  if (playback::HasGraph(Current().State()) && Current().Stats().rate != rate)
    Current().SetRate(rate);
  ApplyToCued();
}

void TripEngine::SetBrightness(int32_t value) {
  brightness_ = value;
  if (!loaded_) return;
  Current().SetBrightness(value);
  ApplyToCued();
}

int32_t TripEngine::StreamCount() const {
  return loaded_ ? player_->Current().GetStreamCount() : 0;
}

bool TripEngine::GrabFrame(int channel, QImage* picture) {
  return loaded_ && Current().GrabFrame(channel, picture);
}

void TripEngine::SetOutputLevel(uint32_t packed) {
  level_ = packed;
  // The engine keeps its level over its opens: the recording cued behind
  // starts at it too (a muted trip stays silent over a hand-over).
  Current().SetOutputLevel(packed);
  ApplyToCued();
}

int32_t TripEngine::AudioDeviceCount() { return Current().AudioDeviceCount(); }

float TripEngine::RateForPosition(int32_t position) const {
  return playback::RateForPosition(position);
}

uint32_t TripEngine::PackedVolume(int32_t position) const {
  return playback::PackedVolume(position);
}

}  // namespace mainwnd
