#pragma once
// The password commands of the main window: the login at start-up, the
// option-camera lock of each recording opened, the unlock asked before a view
// command shows the rear picture, and the password change (command 1034)
// with the card password file written after every successful change.
//
// The object keeps the window's password state (PasswordState) for the
// window's whole life. A missing or unusable password skin ends the player
// with code 18 (the login returns false; the other commands end the window).
//
// User-interface thread only; the dialogs are modal, and the login check
// hashes the entry (tens of milliseconds). The description, the store, the
// volume list and the host outlive the object.

#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "player/device/Passwords.h"

class QWidget;

namespace platform {
class SettingsStore;
class VolumeSource;
}  // namespace platform
namespace skin {
class ApplicationDescription;
}

namespace mainwnd {
class IMainWindow;
}

namespace device {

// The exit code of a player whose login did not succeed.
inline constexpr int kLoginRefusedExitCode = 18;

class PasswordCommands {
 public:
  // Reads the login value (storing the default's hash when it is empty, see
  // EnsureLoginPassword) and the option-camera password from `user`.
  PasswordCommands(const skin::ApplicationDescription& app, platform::SettingsStore* user,
                   std::shared_ptr<const platform::VolumeSource> volumes,
                   const QString& defaultLoginPassword);

  // The window the commands act on; set once it exists.
  void SetHost(mainwnd::IMainWindow* host) { host_ = host; }

  // Asks for the login password (mode 1); true when it was entered. False
  // for a cancel or a missing skin: the player ends with code 18.
  bool LoginAtStartup(QWidget* parent);
  // What the user asked for before the login (a recording or folder named on
  // the command line, dropped, or handed over) waits for it: `action` runs
  // from the event loop right after a successful login, or from the event
  // loop at once when the login has already succeeded; after a cancelled or
  // refused login it never runs. `context` (the window) must live until it
  // runs; its destruction drops the action.
  void AfterLogin(QObject* context, std::function<void()> action);
  bool LoggedIn() const { return loginState_ == LoginState::kSucceeded; }
  // After every successful open: the lock of the new recording (the window
  // hands it to its layout).
  int UpdateLock(bool hasRecordingPassword, const QString& recordingPassword);
  // Before the view commands 1032, 1033 and 1048. True: the command goes on
  // (for 1033 and 1048 the open look has been shown again after an unlock).
  // False: it is not carried out (the window sets its toggle back).
  bool UnlockOptionCamera(int controlNumber);
  // Command 1034.
  void ChangePasswords();

  const PasswordState& State() const { return state_; }

 private:
  void EndPlayer();
  void RunAfterLogin(QObject* context, std::function<void()> action);

  enum class LoginState { kPending, kSucceeded, kFailed };
  LoginState loginState_ = LoginState::kPending;
  struct Waiting {
    QPointer<QObject> context;
    std::function<void()> action;
  };
  std::vector<Waiting> afterLogin_;

  const skin::ApplicationDescription& app_;
  platform::SettingsStore* user_;
  std::shared_ptr<const platform::VolumeSource> volumes_;
  mainwnd::IMainWindow* host_ = nullptr;
  PasswordState state_;
};

}  // namespace device
