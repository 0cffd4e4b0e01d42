/*
 * Owns the command objects behind the main window and ties them to it. The constructor prepares
 * them without a window; Install() then gives each one the window as its host and hands them to
 * the window. When the window is destroyed those pointers are cleared again.
 */
#include "player/app/PlayerServices.h"

#include <algorithm>

#include "player/capture/TelemetryOverlay.h"
#include "player/mainwnd/TorvaneDlg.h"

namespace app {

QString PlayerServices::OverlayTextNow() const {
  if (!window_) return {};
  const telemetry::CTextData& data = window_->TextData();
  if (data.GpsCount() == 0) return {};
  const auto at =
      std::chrono::duration_cast<std::chrono::milliseconds>(window_->Engine().GetPosition());
  // A negative position is raised to 0 before the cast, as -5 would otherwise turn into
  // 4294967291.
  return capture::OverlayText(data, uint32_t(std::max<int64_t>(0, at.count())));
}

PlayerServices::PlayerServices(const skin::ApplicationDescription& app,
                               platform::SettingsStore* user,
                               std::shared_ptr<const platform::VolumeSource> volumes,
                               const QString& defaultLoginPassword, capture::CompanionSetup setup)
    : passwords_(app, user, volumes, defaultLoginPassword),
      capture_(app, nullptr),
      companions_(app, user, volumes, std::move(setup)) {
  capture_.SetOverlayExporter(capture::OverlayExportWithProgress());
  capture_.SetClipExporter(capture::ClipExportWithProgress());
  capture_.SetSettings(user);
  // An export killed with the player leaves its hidden temporary file in the
  // folder it wrote to; the last export folder is cleared of such files now.
  capture_.RemoveStaleExportFiles();
  // The callback keeps `this` and looks at window_ when it is called, so it may be set before
  // Install().
  capture_.SetOverlayText([this] { return OverlayTextNow(); });
}

void PlayerServices::Install(mainwnd::CTorvaneDlg& window) {
  window_ = &window;
  passwords_.SetHost(&window);
  capture_.SetHost(&window);
  companions_.SetHost(&window);
  window.SetCommands(&passwords_, &capture_, &companions_);
  // destroyed is emitted from the QObject destructor, when the dialog's own part is already gone,
  // so the handler only drops pointers to it. The hosts are cleared before the settings tool is
  // ended.
  QObject::connect(&window, &QObject::destroyed, [this] {
    window_ = nullptr;
    passwords_.SetHost(nullptr);
    capture_.SetHost(nullptr);
    companions_.SetHost(nullptr);
    companions_.EndSettingsTool();
  });
}

}  // namespace app
