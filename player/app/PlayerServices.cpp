#include "player/app/PlayerServices.h"

#include <algorithm>

#include "player/capture/TelemetryOverlay.h"
#include "player/mainwnd/TorvaneDlg.h"

namespace app {

QWidget* MainWindowHost::Window() { return window_; }

QString MainWindowHost::RecordingPath() const {
  return window_ ? window_->Playlist().CurrentPath() : QString();
}

int MainWindowHost::EngineState() const { return window_ ? window_->Engine().State() : -1; }

void MainWindowHost::Pause() {
  if (window_) window_->Engine().Pause();
}

void MainWindowHost::Play() {
  if (window_) window_->Engine().Play();
}

bool MainWindowHost::GrabFrame(int channel, QImage* picture) {
  return window_ && window_->Engine().GrabFrame(channel, picture);
}

int MainWindowHost::StreamCount() const { return window_ ? window_->Engine().GetStreamCount() : 0; }

void MainWindowHost::ApplyLayout(int command) {
  if (window_) window_->Layout().Apply(command);
}

void MainWindowHost::SetLock(int lock) {
  if (window_) window_->Layout().SetLock(lock);
}

int MainWindowHost::CurrentIndex() const {
  return window_ ? window_->Playlist().CurrentIndex() : -1;
}

QString MainWindowHost::CurrentRowPath() const {
  return window_ ? window_->Playlist().PathAt(window_->Playlist().CurrentIndex()) : QString();
}

void MainWindowHost::StopAndClose() {
  if (window_) window_->Commands().StopPlayback();
}

QString MainWindowHost::OverlayTextNow() {
  if (!window_) return {};
  const telemetry::CTextData& data = window_->TextData();
  if (data.GpsCount() == 0) return {};
  // The engine's position is in 100 ns units.
  const int64_t ms = std::max<int64_t>(0, window_->Engine().GetPosition() / 10000);
  return capture::OverlayText(data, uint32_t(ms));
}

void MainWindowHost::EndWindow(int result) {
  if (!window_) return;
  // Ended from the event loop, after the command that asked for it returns.
  QMetaObject::invokeMethod(
      window_, [w = window_, result] { w->done(result); }, Qt::QueuedConnection);
}

PlayerServices::PlayerServices(const skin::ApplicationDescription& app,
                               platform::SettingsStore* user,
                               std::shared_ptr<const platform::VolumeSource> volumes,
                               const QString& defaultLoginPassword, capture::CompanionSetup setup)
    : passwords_(app, user, volumes, defaultLoginPassword),
      capture_(app, &host_),
      companions_(app, user, volumes, std::move(setup)) {
  passwords_.SetHost(&host_);
  companions_.SetHost(&host_);
  capture_.SetOverlayExporter(capture::OverlayExportWithProgress());
  capture_.SetSettings(user);
  // An export killed with the player leaves its hidden temporary file in the
  // folder it wrote to; the last export folder is cleared of such files now.
  capture_.RemoveStaleExportFiles();
  capture_.SetOverlayText([this] { return host_.OverlayTextNow(); });
}

void PlayerServices::Install(mainwnd::CTorvaneDlg& window) {
  host_.SetWindow(&window);
  mainwnd::MainWindowServices s;
  s.login = [this](QWidget* parent) { return passwords_.LoginAtStartup(parent); };
  s.updateLock = [this](bool hasText, const QString& text) {
    return int32_t(passwords_.UpdateLock(hasText, text));
  };
  s.unlockRear = [this](int number) { return passwords_.UnlockOptionCamera(number); };
  s.command = [this](int number) { Command(number); };
  window.SetServices(std::move(s));
  QObject::connect(&window, &QObject::destroyed, [this] {
    host_.SetWindow(nullptr);
    companions_.EndSettingsTool();
  });
}

void PlayerServices::Command(int controlNumber) {
  switch (controlNumber) {
    case mainwnd::kCtlSetting:
      companions_.LaunchSettingsTool();
      break;
    case mainwnd::kCtlCapture:
      capture_.CaptureStill();
      break;
    case mainwnd::kCtlExit:
      companions_.ExitPlayer();
      break;
    case mainwnd::kCtlVerdo:
      companions_.LaunchAnalyser();
      break;
    case mainwnd::kCtlPassword:
      passwords_.ChangePasswords();
      break;
    case mainwnd::kCtlSave:
      capture_.ExportClip();
      break;
    default:
      break;
  }
}

}  // namespace app
