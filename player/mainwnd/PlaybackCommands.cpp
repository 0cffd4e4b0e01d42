#include "player/mainwnd/PlaybackCommands.h"

#include <algorithm>

#include "player/mainwnd/MainKeys.h"
#include "player/mainwnd/PlaybackTick.h"
#include "player/mainwnd/ReadOut.h"

namespace mainwnd {

namespace {

using playback::HasGraph;
using playback::PlayState;
using playback::RunningOrPaused;

// Rewind and fast forward move by one second.
constexpr milliseconds kSkip{1000};

// The text after the last separator of a path (the whole path without one);
// both separators count, so paths of either platform show their file name.
QString FileNameOf(const QString& path) {
  // lastIndexOf gives -1 for a separator that does not occur, so the larger result is the last
  // separator of either kind. In "D:\clips\a.avi" the cut is 8 and the name starts at 9.
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf('/'));
  return cut < 0 ? path : path.mid(cut + 1);
}

}  // namespace

PlaybackCommands::PlaybackCommands(IEngine* engine, IMainWindow* window,
                                   recordings::Playlist* playlist, MainLayout* layout)
    : engine_(engine), window_(window), playlist_(playlist), layout_(layout) {}

bool PlaybackCommands::OpenRecording(const QString& path) {
  // The engine knows why a recording is unusable (the codec no decoder
  // takes, a missing read permission): the notice says it under the message.
  if (!engine_->Open(path)) {
    window_->NotifyReason("error-invalid-stream", engine_->LastOpenError());
    return false;
  }
  if (engine_->Duration() == milliseconds(0)) {
    // Read before the close, which ends what the open left behind.
    const QString reason = engine_->LastOpenError();
    // Each stop acts only while running or paused.
    engine_->Stop();
    engine_->Stop();
    engine_->Close();
    window_->NotifyReason("error-invalid-stream", reason);
    return false;
  }
  // Every open starts at full volume, whatever the volume slider shows.
  engine_->SetOutputLevel(kVolumeFull);
  const RecordingFacts facts = window_->LoadTelemetry();
  window_->ShowEventMarks(path);
  layout_->SetLock(facts.lock);
  if (window_->GSensorExists()) window_->GSensorTakeTelemetry();
  layout_->SetStreamCount(engine_->StreamCount());
  layout_->SetHasGps(facts.hasGps);
  layout_->SetHasGSensor(facts.hasGSensor);
  window_->SetText(skin::SkinKey(key::kTextFile), FileNameOf(path));
  return true;
}

void PlaybackCommands::StopPlayback() {
  window_->KillTimer();
  if (HasGraph(engine_->State())) {
    engine_->Stop();
    engine_->SeekTo(milliseconds(0));
    engine_->Stop();
  }
  engine_->Close();
  window_->ShowEventMarks(QString());
  playlist_->SetCurrentIndex(-1);
  if (window_->GSensorExists()) window_->GSensorHide();
  layout_->Apply(MainLayout::kCmdClosedLook);
}

bool PlaybackCommands::HasList() const { return window_->HasControl(key::kFileList); }

void PlaybackCommands::StartRow(Caller caller, const recordings::Playlist::Step& step) {
  // Rows always carry a path; one without is never opened.
  if (!step.Opens()) return;
  if (!OpenRecording(step.path)) {
    StopPlayback();
    return;
  }
  // The double-click keeps a shown G-sensor window even when the new
  // recording has no samples; the other callers hide it then.
  const bool hideGSensor = window_->GSensorExists() && !layout_->HasGSensor();
  switch (caller) {
    case Caller::kDoubleClick:
      playlist_->Opened(step.row);
      window_->ArmTimer();
      engine_->Play();
      ShowOpened();
      break;
    case Caller::kPlay:
      engine_->Play();
      window_->ArmTimer();
      if (hideGSensor) window_->GSensorHide();
      ShowOpened();
      break;
    case Caller::kNext:
    case Caller::kPrevious:
    case Caller::kAdvance:
      engine_->Play();
      window_->ArmTimer();
      ShowOpened();
      if (hideGSensor) window_->GSensorHide();
      break;
  }
}

void PlaybackCommands::Play() {
  const PlayState state = engine_->State();
  if (state == PlayState::kPaused) {
    engine_->Play();
    window_->ArmTimer();
    layout_->Apply(MainLayout::kCmdRunningLook);
    paused_ = false;
    return;
  }
  if (state == PlayState::kRunning) {
    engine_->Pause();
    layout_->Apply(MainLayout::kCmdPausedLook);
    paused_ = true;
    return;
  }
  if (!HasList()) return;
  StartRow(Caller::kPlay, playlist_->Play());
}

// Without a list control there is nothing to step to, so playback stops; Previous does nothing in
// that case.
void PlaybackCommands::Next() {
  if (!HasList()) {
    StopPlayback();
    return;
  }
  const recordings::Playlist::Step step = playlist_->Next();
  if (step.stop)
    StopPlayback();
  else
    StartRow(Caller::kNext, step);
}

void PlaybackCommands::Previous() {
  if (!HasList()) return;
  StartRow(Caller::kPrevious, playlist_->Previous());
}

void PlaybackCommands::DoubleClick(int32_t row) {
  StartRow(Caller::kDoubleClick, playlist_->DoubleClick(row));
}

void PlaybackCommands::Rewind() {
  const PlayState state = engine_->State();
  if (!RunningOrPaused(state)) return;
  engine_->SkipBack(kSkip);
  const milliseconds position = engine_->Position();
  layout_->ShowPosition(state, position);
  // Rewinding that reaches the start of a recording moves on to the next row.
  if (RewindMovesOn(position, engine_->Duration())) Next();
}

void PlaybackCommands::Forward() {
  const PlayState state = engine_->State();
  if (!RunningOrPaused(state)) return;
  engine_->SkipForward(kSkip);
  layout_->ShowPosition(state, engine_->Position());
}

void PlaybackCommands::FrameStep(int direction) {
  // Pauses without setting the paused flag: the step is not the user's pause.
  if (engine_->State() == PlayState::kRunning) engine_->Pause();
  const PlayState state = engine_->State();
  if (HasGraph(state)) {
    // Exactly one picture on or back; the engine stays paused.
    engine_->StepFrame(direction < 0 ? -1 : 1);
    layout_->ShowPosition(state, engine_->Position());
  }
  layout_->Apply(MainLayout::kCmdPausedLook);
}

void PlaybackCommands::Tick(bool leftButtonDown) {
  TickSnapshot s;
  s.leftButtonDown = leftButtonDown;
  s.engineState = engine_->State();
  if (!leftButtonDown && HasGraph(s.engineState)) {
    s.position = engine_->Position();
    s.duration = engine_->Duration();
  }
  const TickPlan plan = PlanTick(s);
  if (plan.idle) return;
  window_->KillTimer();
  if (plan.advance && HasList()) StartRow(Caller::kAdvance, playlist_->AdvanceAtEnd());
  if (plan.drawTime) {
    window_->DrawTime(s.position);
    layout_->ShowPosition(s.engineState, s.position);
    window_->ArmTimer();
  }
  if (plan.instruments) {
    window_->MapUpdate(s.position, s.engineState);
    window_->DrawSpeed(window_->SpeedAt(s.position));
    if (window_->GSensorExists()) window_->GSensorSetTime(s.position);
  }
}

void PlaybackCommands::SliderMoved(const char* key, int64_t position) {
  const QString k = QString::fromLatin1(key);
  if (k == QLatin1String(key::kSliderTime)) {
    const PlayState state = engine_->State();
    if (HasGraph(state)) engine_->SeekTo(milliseconds(position));
    // While the seek is on its way the engine's position is its target.
    layout_->ShowPosition(state, HasGraph(state) ? engine_->Position() : milliseconds(0));
  } else if (k == QLatin1String(key::kSliderSpeed)) {
    // Only a running recording changes rate; otherwise the position applies
    // at the next open.
    if (engine_->State() == PlayState::kRunning)
      engine_->SetRate(engine_->RateForPosition(int32_t(position)));
  } else if (k == QLatin1String(key::kSliderVolume)) {
    window_->SetChecked(skin::SkinKey(key::kButtonVolume), position <= 0);
    engine_->SetOutputLevel(engine_->PackedVolume(int32_t(position)));
  } else if (k == QLatin1String(key::kSliderBright)) {
    if (HasGraph(engine_->State())) engine_->SetBrightness(int32_t(position));
  }
}

void PlaybackCommands::Mute() {
  // The click has already flipped the button's checked flag.
  const skin::SkinKey mute(key::kButtonVolume);
  if (engine_->AudioDeviceCount() >= 1 && window_->HasControl(key::kSliderVolume) &&
      window_->SliderPos(key::kSliderVolume) > 0) {
    if (window_->IsChecked(mute)) {
      engine_->SetOutputLevel(0);
    } else {
      engine_->SetOutputLevel(
          engine_->PackedVolume(int32_t(window_->SliderPos(key::kSliderVolume))));
    }
  }
  window_->SetChecked(mute, window_->IsChecked(mute));
}

void PlaybackCommands::SpeedUnit() {
  const skin::SkinKey key(key::kButtonSpeedunit);
  speedUnitMph_ = window_->IsChecked(key);
  window_->SetChecked(key, speedUnitMph_);
}

// The empty check matters because a playlist without a card may have an empty source root, which
// would otherwise match.
void PlaybackCommands::DriveRemoved(const QString& root) {
  // Only the card the playlist was built from; a browsed folder below a card
  // root never equals the removed drive's root.
  if (root.isEmpty() || root != playlist_->SourceRoot()) return;
  window_->KillTimer();
  engine_->Close();
  // With the root cleared, a second report for the same drive no longer matches and is ignored.
  playlist_->SetSourceRoot(QString());
  engine_->SetOutputLevel(kVolumeHalf);
  layout_->Apply(MainLayout::kCmdReset);
  window_->Notify("error-remove-disk");
}

void PlaybackCommands::ShowOpened(bool playing) {
  layout_->Apply(MainLayout::kCmdAfterOpen);
  RefreshOpenControls();
  // A recording unlocked while paused stays paused: its look says so.
  if (!playing) layout_->Apply(MainLayout::kCmdPausedLook);
}

void PlaybackCommands::RefreshOpenControls() {
  const milliseconds d = HasGraph(engine_->State()) ? engine_->Duration() : milliseconds(0);
  window_->SetSliderRange(key::kSliderTime, 0, d.count());
  window_->SetText(skin::SkinKey(key::kTextDuration), FormatDuration(d));
  if (window_->HasControl(key::kSliderBright))
    engine_->SetBrightness(int32_t(window_->SliderPos(key::kSliderBright)));
  if (window_->HasControl(key::kSliderSpeed)) {
    const float rate = engine_->RateForPosition(int32_t(window_->SliderPos(key::kSliderSpeed)));
    if (HasGraph(engine_->State())) engine_->SetRate(rate);
  }
  window_->SetChecked(skin::SkinKey(key::kButtonPlay), true);
}

}  // namespace mainwnd
