/*
 * Runs the login, unlock and change dialogs and keeps the password state they share. The login
 * comes first and decides what happens to actions queued for it. Later, each opened recording
 * updates the lock, which the unlock command reads to decide whether to ask. Unlock and change
 * both pause playback before their dialog, and resume it afterwards only if it was running. The
 * host must be set before these two can act; without one, unlock lets the command pass and change
 * does nothing.
 */
#include "player/device/PasswordCommands.h"

#include <QCoreApplication>
#include <QDir>

#include "platform/SettingsStore.h"
#include "platform/Volumes.h"
#include "player/device/DashcamCard.h"
#include "player/device/InitsetDlg.h"
#include "player/device/PassingNotice.h"
#include "player/mainwnd/MainWindowInterfaces.h"

namespace device {

namespace {
// After an unlock for either of these two commands the opened look is shown again; for other
// numbers only the lock is handed over.
constexpr int kCmdFrontShowsRear = 1033;
constexpr int kCmdRearShowsRear = 1048;
}  // namespace

PasswordCommands::PasswordCommands(const skin::ApplicationDescription& app,
                                   platform::SettingsStore* user,
                                   std::shared_ptr<const platform::VolumeSource> volumes,
                                   const QString& defaultLoginPassword)
    : app_(app), user_(user), volumes_(std::move(volumes)) {
  // Without a store the plain default serves as the expected login, and no option-camera password
  // is known.
  if (user_) {
    state_.loginPassword = EnsureLoginPassword(*user_, defaultLoginPassword);
    state_.optionCamPassword = user_->GetString(kPasswordSection, kOptionCamValue);
  } else {
    state_.loginPassword = defaultLoginPassword;
  }
}

void PasswordCommands::EndPlayer() {
  if (host_) host_->EndWindow(kLoginRefusedExitCode);
}

bool PasswordCommands::LoginAtStartup(QWidget* parent) {
  CInitsetDlg dlg(app_, user_, parent);
  // Returns before the login state is touched, so it stays pending and queued actions are not
  // started.
  if (!dlg.LoadNamedSkin("INITSET")) return false;
  dlg.SetExpected(state_.loginPassword, QString());
  dlg.SetMode(kModeLogin);
  const bool ok = RunInitsetDialog(dlg) == 1;
  loginState_ = ok ? LoginState::kSucceeded : LoginState::kFailed;
  // The list is emptied on either outcome: a success posts the actions in the order they came, a
  // failure drops them.
  std::vector<Waiting> waiting = std::move(afterLogin_);
  afterLogin_.clear();
  if (ok)
    for (Waiting& w : waiting)
      if (w.context) RunAfterLogin(w.context, std::move(w.action));
  return ok;
}

// The login state decides between posting now, queueing and dropping; a null context or an empty
// action is ignored.
void PasswordCommands::AfterLogin(QObject* context, std::function<void()> action) {
  if (!context || !action) return;
  switch (loginState_) {
    case LoginState::kSucceeded:
      RunAfterLogin(context, std::move(action));
      break;
    case LoginState::kPending:
      afterLogin_.push_back({context, std::move(action)});
      break;
    case LoginState::kFailed:
      break;  // nothing opens for a user who did not log in
  }
}

void PasswordCommands::RunAfterLogin(QObject* context, std::function<void()> action) {
  // From the event loop: the login runs inside the window's start, which
  // must finish before a recording opens in it.
  QMetaObject::invokeMethod(context, std::move(action), Qt::QueuedConnection);
}

// The stored password is read afresh for each recording, so a value changed in the store since the
// last open is picked up.
int PasswordCommands::UpdateLock(bool hasRecordingPassword, const QString& recordingPassword) {
  const QString stored = user_ ? user_->GetString(kPasswordSection, kOptionCamValue) : QString();
  return UpdateOptionCameraLock(state_, stored, hasRecordingPassword, recordingPassword);
}

// True without a dialog when there is nothing to guard: no host, no active playback, or a lock
// other than locked.
bool PasswordCommands::UnlockOptionCamera(int controlNumber) {
  if (!host_ || !UnlockNeeded(state_, host_->RecordingOpen(),
                              playback::RunningOrPaused(host_->Playback().State())))
    return true;
  // Must be read before Pause, which would hide whether playback was running. A recording that was
  // already paused stays paused at the end.
  const bool wasRunning = host_->Playback().State() == playback::PlayState::kRunning;
  host_->Playback().Pause();
  CInitsetDlg dlg(app_, user_, host_->DialogParent());
  if (!dlg.LoadNamedSkin("INITSET")) {
    EndPlayer();
    return false;
  }
  // The password asked for is the open recording's own, not the stored option-camera one.
  dlg.SetExpected(state_.recordingPassword, QString());
  dlg.SetMode(kModeUnlock);
  const bool ok = RunInitsetDialog(dlg) == 1;
  if (ok) {
    MarkUnlocked(state_);
    // The layout gets the new lock before the opened look is shown, so that the look is built with
    // the rear picture released.
    host_->SetLock(state_.lock);
    if (controlNumber == kCmdFrontShowsRear || controlNumber == kCmdRearShowsRear)
      host_->ShowOpened(wasRunning);
  }
  // Reached after a cancel too, so refusing the unlock does not leave a running recording stopped.
  if (wasRunning) host_->Playback().Play();
  return ok;
}

void PasswordCommands::ChangePasswords() {
  if (!host_ ||
      !PlaybackActive(host_->RecordingOpen(), playback::RunningOrPaused(host_->Playback().State())))
    return;
  const bool wasRunning = host_->Playback().State() == playback::PlayState::kRunning;
  host_->Playback().Pause();
  CInitsetDlg dlg(app_, user_, host_->DialogParent());
  if (!dlg.LoadNamedSkin("PASSCHANGE")) {
    EndPlayer();
    return;
  }
  // Stays empty without a volume source, and FinishPasswordChange then writes no card file.
  QString cardFile;
  if (volumes_) FindDashcamCard(*volumes_, &cardFile);
  dlg.SetExpected(state_.loginPassword, state_.optionCamPassword);
  dlg.SetMode(kModeChange);
  // A cancel, or a missing store, skips the whole block and goes straight to resuming playback.
  if (RunInitsetDialog(dlg) == 1 && user_) {
    QString error;
    // Three outcomes besides success of the card: no value when there was no card, and two
    // failures, each of which reports and returns with playback still paused.
    const std::optional<CardFileResult> written =
        FinishPasswordChange(state_, *user_, cardFile, &error);
    if (written == CardFileResult::kWriteFailed) {
      // The passwords stay changed; the card keeps its old file. The command
      // ends here, playback stays paused.
      ReportFileError(host_->DialogParent(),
                      QCoreApplication::translate(
                          "Torvane", "SDカードのパスワードファイルを書き込めませんでした。\n") +
                          cardFile + QStringLiteral("\n") + error);
      return;
    }
    if (written == CardFileResult::kUnsuitablePassword) {
      ReportFileError(
          host_->DialogParent(),
          QCoreApplication::translate("Torvane", "このパスワードはSDカードに書き込めません。\n") +
              cardFile);
      return;
    }
    // A change that went through is confirmed; the card's file is named
    // when it was written too.
    const bool cardWritten = written == CardFileResult::kWritten;
    ShowPassingNotice(
        host_->DialogParent(),
        cardWritten
            ? QCoreApplication::translate("Torvane", "パスワードを変更しました。SDカードの") +
                  QDir::toNativeSeparators(cardFile) +
                  QCoreApplication::translate("Torvane", " も書き換えました。")
            : QCoreApplication::translate("Torvane", "パスワードを変更しました。"));
  }
  if (wasRunning) host_->Playback().Play();
}

}  // namespace device
