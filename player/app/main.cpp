// Torvane, the dashcam recording player.
//
// Start-up: one player per user, the settings store, the codec settings,
// the skin pack with its description and pictures, then the main window,
// run modally; the program ends when it closes. Every start-up failure ends
// the program silently (the message texts live in the pack that may be
// what failed). A refused login ends it with code 18.
//
//   Torvane [RECORDING|FOLDER]   a recording is played, a folder listed
#include <QApplication>
#include <QFileInfo>

#include "platform/BugReportLog.h"
#include "platform/Language.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "platform/StandardOptions.h"
#include "platform/Volumes.h"
#include "player/app/PlayerServices.h"
#include "player/app/PlayerStartup.h"
#include "player/device/Passwords.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/playback/PlaybackEngine.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"

int main(int argc, char** argv) {
  if (auto code = platform::HandleStandardOptions(
          argc, argv, "Torvane", VX_VERSION,
          "Plays the front and rear recordings of the dashcam's SD card with their map,\n"
          "speed and G-sensor read-outs.\n\n"
          "Usage: Torvane [RECORDING|FOLDER]"))
    return *code;
  // The map's browser engine shares the window's graphics context when
  // QT_QUICK_BACKEND has it drawn through the GPU (the map control draws in
  // software otherwise).
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication qapp(argc, argv);
  // The desktop entry's name: the shell matches the window to its entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("Torvane"));
  platform::StartBugReportLog(QStringLiteral("Torvane"));

  // One player per user: a second start brings the running one forward and ends.
  platform::SingleInstance instance(QString::fromLatin1(app::kInstanceName));
  switch (instance.Acquire()) {
    case platform::SingleInstance::Result::AnotherRunning:
      return 0;
    case platform::SingleInstance::Result::Failed:
      return 1;
    case platform::SingleInstance::Result::First:
      break;
  }
  // The decoders load while the skin, the login and the window are made.
  playback::PlaybackEngine::PrepareDecoders();

  platform::SettingsStore settings =
      platform::SettingsStore::ForUser(QString::fromLatin1(app::kCompany), platform::ProgramName());
  platform::SettingsStore codec = app::CodecSettings();
  app::ForceCodecSettings(&codec);

  // The language of every text: the pack of that language, Qt's own dialogs
  // and the window's own tooltips and names (their sources are Japanese).
  const platform::Language language = platform::ChosenLanguage();
  const bool english = language == platform::Language::kEnglish;
  platform::InstallTranslations(language, english ? "Torvane" : nullptr);

  skin::ApplicationDescription description;
  const char* mainSkin = nullptr;
  if (app::LoadPlayerResources(platform::DataFolder(), &description, &mainSkin,
                               english ? app::kEnglishPackFile : skin::SkinPack::kFileName) !=
      app::ResourceResult::kOk)
    return 1;

  int result = 1;
  {
    std::shared_ptr<platform::VolumeSource> volumes(platform::DefaultVolumeSource());
    // The installation's settings: the default login password (stored
    // hashed at the first start) and the companion programs' places.
    const platform::SettingsStore installation = platform::SettingsStore::ForSystem(
        QString::fromLatin1(app::kCompany), platform::ProgramName());
    // Declared before the window: it ends the settings tool when the window goes.
    app::PlayerServices services(
        description, &settings, volumes, device::DefaultLoginPassword(installation),
        capture::InstallationCompanionSetup(installation, platform::ProgramFolder()));
    mainwnd::CTorvaneDlg window(description, &settings, volumes);
    services.Install(window);
    skin::SkinFontDefaults fonts{description.DefaultFontFace(), description.DefaultFontSize()};
    if (window.LoadSkin(mainSkin, fonts)) {
      QObject::connect(&instance, &platform::SingleInstance::ActivationRequested, &window,
                       [&window] {
                         if (window.isMinimized()) window.showNormal();
                         window.raise();
                         window.activateWindow();
                       });
      // A recording or folder named on the command line is opened as soon
      // as the window runs.
      // The root of a removable volume is listed as a card (its category
      // tabs, and its removal resets the window); any other folder as a
      // browsed one.
      const QStringList args = qapp.arguments();
      if (args.size() > 1) {
        const QString target = QFileInfo(args.at(1)).absoluteFilePath();
        QString cardRoot;
        for (const platform::VolumeInfo& v : volumes->List())
          if (v.removable && QFileInfo(QString::fromStdString(v.root)) == QFileInfo(target))
            cardRoot = QString::fromStdString(v.root);
        QMetaObject::invokeMethod(
            &window,
            [&window, target, cardRoot] {
              if (!cardRoot.isEmpty())
                window.ShowCard(cardRoot);
              else if (QFileInfo(target).isDir())
                window.ShowFolder(target);
              else
                window.OpenDroppedFile(target);
            },
            Qt::QueuedConnection);
      }
      result = window.exec();
    }
  }
  skin::ImageCache::Destroy();
  return result == 18 ? 18 : 0;
}
