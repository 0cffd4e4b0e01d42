#pragma once
// The commands of the player that the main window hands on: the passwords
// (login, lock, unlock, change), still capture and clip export, the
// companion programs and the exit command. Install() gives them to a window
// (they act on it through its mainwnd::IMainWindow); the object must
// outlive that window (its destruction ends the settings tool the player
// started).
//
// User-interface thread only.

#include <QString>
#include <memory>

#include "player/capture/CaptureCommands.h"
#include "player/capture/Companions.h"
#include "player/device/PasswordCommands.h"

namespace mainwnd {
class CTorvaneDlg;
}

namespace app {

class PlayerServices {
 public:
  // `user` is the player's settings store; `setup` the companions' places.
  PlayerServices(const skin::ApplicationDescription& app, platform::SettingsStore* user,
                 std::shared_ptr<const platform::VolumeSource> volumes,
                 const QString& defaultLoginPassword, capture::CompanionSetup setup);

  // Gives the window its commands and ends the kept settings tool when the
  // window is destroyed.
  void Install(mainwnd::CTorvaneDlg& window);

  device::PasswordCommands& Passwords() { return passwords_; }
  capture::CaptureCommands& Capture() { return capture_; }
  capture::Companions& Companions() { return companions_; }

 private:
  // The overlay text for the picture shown now: the window's telemetry at
  // the engine's position; empty without a window or telemetry.
  QString OverlayTextNow() const;

  mainwnd::CTorvaneDlg* window_ = nullptr;
  device::PasswordCommands passwords_;
  capture::CaptureCommands capture_;
  capture::Companions companions_;
};

}  // namespace app
