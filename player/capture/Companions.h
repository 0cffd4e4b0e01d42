#pragma once
// Starting the suite's other programs and the exit command:
//   - the driving analyser (command 1013): the stored "File_Path" first, then
//     the installation's default locations, then the questions that let the
//     user locate it or install it;
//   - the settings tool (command 1001): only while the dashcam's card is
//     present, from the player's program folder with that folder as working
//     folder; its process is kept and ended when the main window goes;
//   - the exit command (1012): "question-want-quit", then playback stopped,
//     the recording closed and the main window ended.
// No arguments are passed to either program.
//
// User-interface thread only. The installer wait blocks the window (it looks
// at the installer once a second until it ends). The description, the store,
// the volume list and the host outlive the object.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/ProcessLauncher.h"

class QUrl;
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

namespace capture {

inline constexpr const char* kAnalyserSection = "Verdo_Driver_Data";
inline constexpr const char* kAnalyserPathValue = "File_Path";
// The analyser's program file name, compared exactly (letter case too).
inline constexpr const char* kAnalyserProgram = "Verdo_Vavud";
inline constexpr const char* kSettingsToolProgram = "Setting_2CH_k7qx";

// Where the installation keeps the companions' settings (machine-wide store,
// section "Installation"):
//   "AnalyserLocations"  the analyser's default program files, separated by
//                        ";" (default: the player's program folder, then the
//                        install prefix's bin/);
//   "AnalyserInstaller"  the analyser's installer program (default: none; the
//                        install question then opens the README's
//                        installation section in the desktop's browser).
inline constexpr const char* kCompanionSection = "Installation";
inline constexpr const char* kAnalyserLocationsValue = "AnalyserLocations";
inline constexpr const char* kAnalyserInstallerValue = "AnalyserInstaller";

struct CompanionSetup {
  QString programFolder;          // the player's own folder (no trailing "/")
  QStringList analyserLocations;  // default analyser program files, in order
  QString installer;              // empty: none
  QString readme;                 // the README opened when there is no installer
};

// The setup of this installation from the machine-wide store.
CompanionSetup InstallationCompanionSetup(const platform::SettingsStore& installation,
                                          const QString& programFolder);

// The open-file dialog of the analyser's location: the chosen file or empty.
using OpenFileDialog =
    std::function<QString(QWidget* parent, const QStringList& nameFilters, int selectedFilter)>;
QString RunOpenFileDialog(QWidget* parent, const QStringList& nameFilters, int selectedFilter);
using UrlOpener = std::function<bool(const QUrl& url)>;

class Companions {
 public:
  Companions(const skin::ApplicationDescription& app, platform::SettingsStore* user,
             std::shared_ptr<const platform::VolumeSource> volumes, CompanionSetup setup);

  void SetHost(mainwnd::IMainWindow* host) { host_ = host; }
  void SetOpenFileDialog(OpenFileDialog dialog) { openDialog_ = std::move(dialog); }
  void SetUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

  // Command 1013. Returns the program file that was started, or empty.
  QString LaunchAnalyser();
  // Command 1001. True when the settings tool was started.
  bool LaunchSettingsTool();
  // Command 1012. True when the player is ending.
  bool ExitPlayer();
  // The main window is being destroyed: the kept settings tool is ended,
  // whether it still runs or not.
  void EndSettingsTool();
  platform::KeptProcess& SettingsTool() { return settingsTool_; }

 private:
  int Ask(const char* key, int form, int defaultResult);

  const skin::ApplicationDescription& app_;
  platform::SettingsStore* user_;
  std::shared_ptr<const platform::VolumeSource> volumes_;
  CompanionSetup setup_;
  mainwnd::IMainWindow* host_ = nullptr;
  OpenFileDialog openDialog_;
  UrlOpener openUrl_;
  platform::KeptProcess settingsTool_;
};

}  // namespace capture
