#pragma once
// The parts of the player that the main window reaches through its
// MainWindowServices: the passwords (login, lock, unlock, change), still
// capture and clip export, the companion programs and the exit command.
// Install() plugs them into a window; the object must outlive that window
// (its destruction ends the settings tool the player started).
//
// User-interface thread only.

#include <QString>
#include <memory>

#include "player/capture/CaptureCommands.h"
#include "player/capture/Companions.h"
#include "player/device/PasswordCommands.h"
#include "player/device/PlayerHost.h"

namespace mainwnd {
class CTorvaneDlg;
}

namespace app {

// The device::PlayerHost of the player's main window.
class MainWindowHost : public device::PlayerHost {
 public:
  void SetWindow(mainwnd::CTorvaneDlg* window) { window_ = window; }
  QWidget* Window() override;
  QString RecordingPath() const override;
  playback::PlayState EngineState() const override;
  void Pause() override;
  void Play() override;
  bool GrabFrame(int channel, QImage* picture) override;
  int StreamCount() const override;
  void ShowOpened() override;
  void SetLock(int lock) override;
  int CurrentIndex() const override;
  QString CurrentRowPath() const override;
  void StopAndClose() override;
  void EndWindow(int result) override;
  // The overlay text for the picture shown now: the window's telemetry at
  // the engine's position; empty without a window or telemetry.
  QString OverlayTextNow();

 private:
  mainwnd::CTorvaneDlg* window_ = nullptr;
};

class PlayerServices {
 public:
  // `user` is the player's settings store; `setup` the companions' places.
  PlayerServices(const skin::ApplicationDescription& app, platform::SettingsStore* user,
                 std::shared_ptr<const platform::VolumeSource> volumes,
                 const QString& defaultLoginPassword, capture::CompanionSetup setup);

  // Sets the window's services and ends the kept settings tool when the
  // window is destroyed.
  void Install(mainwnd::CTorvaneDlg& window);
  // The commands the window hands on (1001, 1003, 1012, 1013, 1034, 1045).
  void Command(int controlNumber);

  device::PasswordCommands& Passwords() { return passwords_; }
  capture::CaptureCommands& Capture() { return capture_; }
  capture::Companions& Companions() { return companions_; }

 private:
  MainWindowHost host_;
  device::PasswordCommands passwords_;
  capture::CaptureCommands capture_;
  capture::Companions companions_;
};

}  // namespace app
