// The main window's trip mode: the list shows one row per trip of the card's
// continuous recordings, and a trip plays on one clock over the time slider,
// its recordings handed over one to the next, the read-outs on the trip's
// clock and the map, speed and G-sensor graph following the recording that
// plays now. The single-recording list and its commands are untouched: the
// trip mode swaps the list's rows and the commands' engine, and takes the
// commands that pick a row (play with nothing open, previous, next, rewind
// at the start, the end of playback) itself.
#include <QFileInfo>

#include "player/controls/VxListCtrl.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/mainwnd/TorvaneDlgParts.h"
#include "player/mainwnd/TripEngine.h"
#include "player/review/TripMarkers.h"

namespace mainwnd {

namespace {

using playback::HasGraph;
using playback::PlayState;

}  // namespace

std::span<const skin::ControlBinding> TripModeKeys() {
  static const skin::ControlBinding kKeys[] = {
      {key::kButtonTabtrip, skin::kKindButton, kCtlTabTrip}};
  return kKeys;
}

TripEngine* CTorvaneDlg::PlayingTrip() const {
  return tripEngine_ && tripEngine_->Loaded() ? tripEngine_.get() : nullptr;
}

playback::PlaybackEngine& CTorvaneDlg::ShownEngine() {
  if (TripEngine* trip = PlayingTrip()) return trip->Current();
  return engine_;
}

QString CTorvaneDlg::RowPath(int row) const {
  return tripMode_ ? trips_->PathAt(row) : playlist_->PathAt(row);
}

CTorvaneDlg::SliderPlace CTorvaneDlg::PlaceOnSlider(int64_t position) const {
  SliderPlace place{RecordingPath(), position, 0};
  const TripEngine* trip = tripMode_ ? PlayingTrip() : nullptr;
  if (!trip) return place;
  const recordings::TripPosition at =
      recordings::LocateInTrip(trip->Trip(), double(position) / 1000.0);
  if (at.index < 0) return place;
  place.path = trip->Trip().recordings[size_t(at.index)].path;
  place.ms = std::llround(at.seconds * 1000.0);
  place.startMs = std::llround(trip->Trip().offsets[size_t(at.index)] * 1000.0);
  return place;
}

void CTorvaneDlg::EnterTripMode() {
  controls::VxListCtrl* list = List();
  const skin::SkinKey tab(key::kButtonTabtrip);
  if (tripMode_ || !list) {
    // A click on the chosen tab leaves it chosen.
    SetChecked(tab, tripMode_);
    return;
  }
  commands_->StopPlayback();
  // The trips are those of the card's continuous recordings.
  layout_->Apply(MainLayout::kCmdTab0);
  playlist_->ShowCategory(recordings::RecordingCategory::kNormal);
  std::vector<QString> paths;
  paths.reserve(size_t(playlist_->RowCount()));
  for (const recordings::PlaylistRow& r : playlist_->Rows()) paths.push_back(r.path);
  // The rows come in as the recordings are examined, off this thread.
  trips_->Start(std::move(paths));
  tripListTimer_.start();
  if (!tripEngine_)
    tripEngine_ =
        std::make_unique<TripEngine>(dynamic_cast<playback::VideoSurface*>(Find(key::kVideoFront)),
                                     dynamic_cast<playback::VideoSurface*>(Find(key::kVideoRear)));
  // The file name, telemetry and lock follow each recording as it takes over.
  tripEngine_->SetRecordingChanged([this] { ShowTripRecording(); });
  tripMode_ = true;
  tripRow_ = -1;
  commands_->SetEngine(tripEngine_.get());
  list->SetModel(trips_->Model());
  SetChecked(skin::SkinKey(key::kButtonTabnormal), false);
  SetChecked(skin::SkinKey(key::kButtonTabevent), false);
  SetChecked(tab, true);
}

void CTorvaneDlg::StopTrip() {
  handoverTimer_.stop();
  // Closed first, so the stop below has no graph to rewind (a rewind of a
  // trip would open its first recording only to close it).
  if (tripEngine_) tripEngine_->Close();
  tripShift_ = milliseconds(0);
  commands_->StopPlayback();
}

void CTorvaneDlg::LeaveTripMode() {
  if (!tripMode_) return;
  StopTrip();
  commands_->SetEngine(engineAdapter_.get());
  tripMode_ = false;
  tripRow_ = -1;
  if (controls::VxListCtrl* list = List()) list->SetModel(playlist_->Model());
  tripListTimer_.stop();
  trips_->Clear();
  SetChecked(skin::SkinKey(key::kButtonTabtrip), false);
}

void CTorvaneDlg::PlayTrip(int row) {
  const recordings::Trip* chosen = trips_->TripAt(row);
  if (!tripMode_ || !chosen || !tripEngine_) return;
  const recordings::Trip trip = *chosen;
  KillTimer();
  handoverTimer_.stop();
  // The window's own engine shows nothing while a trip plays.
  engine_.Close();
  if (!tripEngine_->Load(trip)) {
    const QString reason = tripEngine_->LastOpenError();
    StopTrip();
    NotifyReason("error-invalid-stream", reason);
    return;
  }
  tripRow_ = row;
  SelectOnly(row);
  SetSelectionMark(row);
  EnsureVisible(row);
  // Every open starts at full volume, whatever the volume slider shows.
  tripEngine_->SetOutputLevel(kVolumeFull);
  ShowTripRecording();
  SetMarks(review::FindTripMarkers(trip));
  commands_->SetPaused(false);
  ArmTimer();
  tripEngine_->Play();
  // The time slider and the duration span the whole trip.
  commands_->ShowOpened();
  handoverTimer_.start();
}

void CTorvaneDlg::ShowTripRecording() {
  TripEngine* trip = PlayingTrip();
  if (!trip || trip->CurrentIndex() < 0) return;
  const size_t i = size_t(trip->CurrentIndex());
  tripShift_ = milliseconds(std::llround(trip->Trip().offsets[i] * 1000.0));
  // An export range belongs to the recording it was marked on.
  range_.Clear();
  ShowRange();
  const int lockBefore = layout_->Lock();
  const int streamsBefore = layout_->StreamCount();
  const RecordingFacts facts = LoadTelemetry();
  SetLock(facts.lock);
  if (GSensorExists()) GSensorTakeTelemetry();
  layout_->SetStreamCount(trip->StreamCount());
  layout_->SetHasGps(facts.hasGps);
  layout_->SetHasGSensor(facts.hasGSensor);
  SetText(skin::SkinKey(key::kTextFile), QFileInfo(trip->Trip().recordings[i].path).fileName());
  // A recording locked otherwise, or with another number of cameras, than
  // the one before has its pictures placed again.
  if (layout_->Open() == kOpenStateOpen &&
      (facts.lock != lockBefore || trip->StreamCount() != streamsBefore))
    layout_->PlacePictures();
}

void CTorvaneDlg::FollowTrip() {
  TripEngine* trip = PlayingTrip();
  if (!trip) {
    handoverTimer_.stop();
    return;
  }
  trip->Follow();  // tells ShowTripRecording of a hand-over
  QString reason;
  if (trip->TakeSeekFailure(&reason)) NotifyReason("error-invalid-stream", reason);
  if (trip->HandOverFailed()) {
    // The next recording went bad since the listing: the trip pauses at the
    // end of this one (a seek past it goes on) and says why, instead of
    // trying to open it again at every poll.
    reason = trip->HandOverError();
    trip->Pause();
    commands_->SetPaused(true);
    layout_->Apply(MainLayout::kCmdPausedLook);
    NotifyReason("error-invalid-stream", reason);
  }
}

void CTorvaneDlg::TripTick(bool leftButtonDown) {
  // As the recording's tick: nothing while a slider is dragged.
  if (leftButtonDown) return;
  KillTimer();
  TripEngine* trip = PlayingTrip();
  if (!trip) return;
  FollowTrip();
  if (!HasGraph(trip->State())) return;
  if (trip->State() == PlayState::kRunning && trip->AtEnd()) {
    // The trip has played out: it stays on its last picture, paused; Play
    // starts it again.
    trip->Pause();
    commands_->SetPaused(true);
    layout_->Apply(MainLayout::kCmdPausedLook);
  }
  const PlayState state = trip->State();
  const milliseconds at = trip->Position();
  const milliseconds local = trip->RecordingPosition();
  DrawTime(at);
  layout_->ShowPosition(state, at);
  ArmTimer();
  // The instruments read the current recording's telemetry on its clock.
  MapUpdate(local, state);
  DrawSpeed(SpeedAt(local));
  if (GSensorExists()) GSensorSetTime(local);
}

void CTorvaneDlg::TransportPlay() {
  if (!tripMode_) {
    commands_->Play();
    return;
  }
  TripEngine* trip = PlayingTrip();
  if (!trip || !playback::RunningOrPaused(trip->State())) {
    // Nothing playing: the selected trip, or the first.
    const int selected = FirstSelectedRow();
    PlayTrip(selected >= 0 ? selected : 0);
    return;
  }
  if (trip->State() == PlayState::kPaused && trip->AtEnd()) trip->SeekTo(milliseconds(0));
  commands_->Play();
}

void CTorvaneDlg::TransportNext(int direction) {
  if (!tripMode_) {
    if (direction > 0)
      commands_->Next();
    else
      commands_->Previous();
    return;
  }
  const int from = tripRow_ >= 0 ? tripRow_ : FirstSelectedRow();
  const int row = from + (direction > 0 ? 1 : -1);
  // Before the first trip nothing happens; after the last, playback stops
  // (as the list's previous and next).
  if (row < 0) return;
  if (row >= trips_->RowCount()) {
    StopTrip();
    return;
  }
  PlayTrip(row);
}

void CTorvaneDlg::TransportRewind() {
  if (!tripMode_) {
    commands_->Rewind();
    return;
  }
  // A trip's rewind stops at its start: the trip has no row to move on to.
  TripEngine* trip = PlayingTrip();
  if (!trip || !playback::RunningOrPaused(trip->State())) return;
  const PlayState state = trip->State();
  trip->SkipBack(milliseconds(1000));
  layout_->ShowPosition(state, trip->Position());
}

}  // namespace mainwnd
