// Torvane, the dashcam recording player.
//
// Start-up: one player per user, the settings store, the skin pack with its
// description and pictures, then the main window, run modally; the program
// ends when it closes. Every start-up failure after the command line ends
// the program silently (the message texts live in the pack that may be what
// failed). A refused login ends it with code 18. An unknown option prints the
// usage and ends with code 2.
//
//   Torvane [RECORDING|FOLDER]   a recording is played, a folder listed,
//                                both only after the login succeeded
//   Torvane --open-at SECONDS RECORDING
//                                the recording is played from SECONDS; with a
//                                player already running, that one is asked
//                                to do it and this start ends with code 0
#include <unistd.h>

#include <QApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/BugReportLog.h"
#include "platform/Language.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"
#include "platform/StandardOptions.h"
#include "platform/Volumes.h"
#include "player/app/OpenAtRequest.h"
#include "player/app/PlayerServices.h"
#include "player/app/PlayerStartup.h"
#include "player/device/Passwords.h"
#include "player/mainwnd/MainKeys.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/playback/PlaybackEngine.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"

namespace {

constexpr const char* kUsage =
    "Usage: Torvane [RECORDING|FOLDER]\n       Torvane --open-at SECONDS RECORDING";

constexpr const char* kHelp =
    "Usage: Torvane [RECORDING|FOLDER]\n"
    "       Torvane --open-at SECONDS RECORDING\n"
    "Plays the front and rear recordings of the dashcam's SD card with their map,\n"
    "speed and G-sensor read-outs. A RECORDING is played and a FOLDER listed (the\n"
    "root of a removable volume as the card) once the login has succeeded.\n"
    "  --open-at SECONDS RECORDING  plays RECORDING from SECONDS after the login;\n"
    "                     with a player already running, that player is asked to\n"
    "                     (the recording must lie on a card or in a folder it was\n"
    "                     given) and this start ends at once\n"
    "\n"
    "Keys (in the main window, whatever has focus; a key acts only when its\n"
    "command is available):\n"
    "  Space              play / pause\n"
    "  Left / Right       skip back / forward\n"
    "  , / .              one frame back / forward (playback stays paused)\n"
    "  Up / Down          volume up / down\n"
    "  PageUp / PageDown  previous / next recording\n"
    "  Home / End         start / end of the recording\n"
    "  [ / ]              slower / faster, along the rate slider's steps\n"
    "  N / Shift+N        next / previous event (the time slider's ticks)\n"
    "  I / O              the export range's start / end at the playback position\n"
    "                     (the export dialog and the evidence pack take it)\n"
    "  Esc                clear the export range\n"
    "  M                  mute\n"
    "  F11                maximise / restore\n"
    "  F1                 the key table\n"
    "  Ctrl+E             the evidence pack of the current recording (of the\n"
    "                     marked range when there is one)\n"
    "  Tab / Shift+Tab    move the focus; Space or Enter presses a focused button\n"
    "\n"
    "Environment:\n"
    "  QT_LOGGING_RULES             traces, e.g. \"vx.*=true\" (silent by default;\n"
    "                               \"qt.webengine*=true\" for the map's browser engine)\n"
    "  VX_INTERNET=on|off           overrides the system's network state for the map\n"
    "  VX_SIMULATED_VOLUMES=FILE    a simulated volume list (FOLDER TAB removable|fixed\n"
    "                               TAB LABEL per line), for tests\n"
    "  VX_AUDIO_OUTPUT=SINK[,SINK]  the audio outputs tried in turn (GStreamer names)\n"
    "  QT_QUICK_BACKEND=NAME        a Qt Quick backend other than \"software\" draws the\n"
    "                               map through the GPU (OpenGL); unset, the map draws\n"
    "                               in software and the player loads no OpenGL\n"
    "  QTWEBENGINE_DISABLE_SANDBOX=1  needed to run as root (the map's browser engine\n"
    "                               refuses to start otherwise); better run as a user\n"
    "\n"
    "Settings:\n"
    "  $XDG_CONFIG_HOME/VOZeriv Viewer/Torvane.ini   (default ~/.config/...): the\n"
    "      login and recording passwords (hashed), the last folders, the speed unit\n"
    "  $XDG_CONFIG_HOME/VOZeriv Viewer/Platform.ini: sections Volumes, Network\n"
    "  /etc/xdg/VOZeriv Viewer/Torvane.ini, section Installation: AnalyserLocations,\n"
    "      AnalyserInstaller, DefaultLoginPassword";

// The map's browser engine ends the whole program, without a word, when it
// starts as root with its sandbox on. Saying why before any window is made is
// the user's only clue.
bool RootWithoutSandboxSwitch() {
  if (::geteuid() != 0) return false;
  const char* off = std::getenv("QTWEBENGINE_DISABLE_SANDBOX");
  return !off || !*off || std::string(off) == "0";
}

// The browser engine prints its set-up (tens of lines at every start) and
// the map page's console through Qt's logging. Rules given here rank below
// QT_LOGGING_RULES, so a user who asks for them still gets them.
void QuietBrowserEngine() {
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webengine*=false\njs=false"));
}

// Plays the requested recording from its position: the window's own open
// (its folder listed, the file played) and the time slider's own seek.
void OpenAt(mainwnd::CTorvaneDlg& window, const app::OpenAtRequest& request) {
  if (!window.OpenDroppedFile(request.file)) return;
  mainwnd::IEngine& engine = static_cast<mainwnd::IMainWindow&>(window).Playback();
  const std::chrono::milliseconds duration = engine.Duration();
  if (duration <= std::chrono::milliseconds(0)) return;
  const std::chrono::milliseconds at = std::min(request.at, duration);
  window.Commands().SliderMoved(mainwnd::key::kSliderTime, at.count());
}

// The folders a handed-over recording may lie in: the removable volumes (the
// card) and the folder or recording's folder this player was started on.
QStringList AllowedRoots(const platform::VolumeSource& volumes, const QString& given) {
  QStringList roots;
  for (const platform::VolumeInfo& v : volumes.List())
    if (v.removable) roots << QString::fromStdString(v.root);
  if (!given.isEmpty()) {
    const QFileInfo info(given);
    roots << (info.isDir() ? info.absoluteFilePath() : info.absolutePath());
  }
  return roots;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto code = platform::HandleStandardOptions(argc, argv, "Torvane", VX_VERSION, kHelp))
    return *code;
  if (auto code =
          platform::RejectUnknownOptions(argc, argv, "Torvane", kUsage, {app::kOpenAtOption}))
    return *code;
  if (RootWithoutSandboxSwitch()) {
    std::fprintf(stderr,
                 "Torvane: run as an ordinary user; as root the map's browser engine starts only "
                 "with QTWEBENGINE_DISABLE_SANDBOX=1 set.\n");
    return 1;
  }
  QuietBrowserEngine();
  // No OpenGL unless QT_QUICK_BACKEND has the map drawn through the GPU:
  // nothing else in the program uses it, and loading it (a software
  // rasteriser and its compiler on a display without a GPU) costs some
  // 50–70 MB.
  const bool graphicsSet = app::SetGraphicsAttributes();
  QApplication qapp(argc, argv);
  app::ForgetGraphicsEnvironment(graphicsSet);
  // The desktop entry's name: the shell matches the window to its entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("Torvane"));
  platform::StartBugReportLog(QStringLiteral("Torvane"));

  // --open-at SECONDS RECORDING: checked before anything is asked of a
  // running player, so a wrong pair fails here with the usage.
  bool openAtGiven = false;
  QString openAtWhy;
  const std::optional<app::OpenAtRequest> openAt =
      app::FindOpenAtArguments(qapp.arguments(), &openAtGiven, &openAtWhy);
  if (openAtGiven && !openAt) {
    std::fprintf(stderr, "Torvane: %s\n%s\n", qPrintable(openAtWhy), kUsage);
    return 2;
  }

  // One player per user: a second start brings the running one forward (and
  // hands it the recording to open) and ends.
  platform::SingleInstance instance(QString::fromLatin1(app::kInstanceName));
  switch (
      instance.Acquire(openAt ? app::FormatOpenAt(openAt->file, double(openAt->at.count()) / 1000.0)
                              : QByteArray())) {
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
      // A recording or folder named on the command line is opened once the
      // login has succeeded (never before: nothing plays, sounds or is
      // listed behind the password dialog, and a cancelled login opens
      // nothing). The root of a removable volume is listed as a card (its
      // category tabs, and its removal resets the window); any other folder
      // as a browsed one.
      const QStringList args = qapp.arguments();
      QString given;
      for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String(app::kOpenAtOption)) {
          i += 2;  // its SECONDS and RECORDING
          continue;
        }
        if (!args.at(i).startsWith(u'-') || args.at(i) == QLatin1String("-")) {
          given = args.at(i);
          break;
        }
      }
      // A recording another start hands over: checked, then opened after the
      // login like one named on the command line.
      const QString startedOn = openAt ? openAt->file : given;
      QObject::connect(&instance, &platform::SingleInstance::RequestReceived, &window,
                       [&window, &services, volumes, startedOn](const QByteArray& line) {
                         QString why;
                         const std::optional<app::OpenAtRequest> request =
                             app::ParseOpenAt(line, AllowedRoots(*volumes, startedOn), &why);
                         if (!request) {
                           qWarning("Torvane: a handed-over request was refused: %s",
                                    qPrintable(why));
                           return;
                         }
                         services.Passwords().AfterLogin(
                             &window, [&window, r = *request] { OpenAt(window, r); });
                       });
      if (openAt)
        services.Passwords().AfterLogin(&window, [&window, r = *openAt] { OpenAt(window, r); });
      if (!given.isEmpty() && !openAt) {
        const QString target = QFileInfo(given).absoluteFilePath();
        QString cardRoot;
        for (const platform::VolumeInfo& v : volumes->List())
          if (v.removable && QFileInfo(QString::fromStdString(v.root)) == QFileInfo(target))
            cardRoot = QString::fromStdString(v.root);
        services.Passwords().AfterLogin(&window, [&window, target, cardRoot] {
          if (!cardRoot.isEmpty())
            window.ShowCard(cardRoot);
          else if (QFileInfo(target).isDir())
            window.ShowFolder(target);
          else
            window.OpenDroppedFile(target);
        });
      }
      result = window.exec();
    }
  }
  skin::ImageCache::Destroy();
  return result == 18 ? 18 : 0;
}
