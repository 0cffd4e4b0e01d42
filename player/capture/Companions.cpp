/*
 * Starts the companion programs and runs the exit command, putting its questions through Ask on
 * the host's window. LaunchAnalyser falls through from the stored path to the default locations
 * and then to the user, and stores a path only once that program has started. The settings tool is
 * different: it is held in settingsTool_ so that EndSettingsTool can end it later.
 * InstallationCompanionSetup supplies the locations, installer and readme that these steps use.
 */
#include "player/capture/Companions.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "platform/Volumes.h"
#include "player/device/DashcamCard.h"
#include "player/device/NotifyDlg.h"
#include "player/device/ShowMessage.h"
#include "player/mainwnd/MainWindowInterfaces.h"

namespace capture {

namespace {
QWidget* WindowOf(mainwnd::IMainWindow* host) { return host ? host->DialogParent() : nullptr; }

// The analyser opens on the card's drive logs ("<card>/logs") when a card
// with that folder is mounted; it is read only, nothing is made on the card.
QStringList AnalyserArguments(const platform::VolumeSource* volumes) {
  // With no arguments the analyser is still started, just without "--data".
  if (!volumes) return {};
  for (const platform::VolumeInfo& v : volumes->List()) {
    if (!v.removable || v.label != device::kCardLabel) continue;
    // The root is joined without a separator, so it has to end in "/".
    const QString logs = QString::fromStdString(v.root) + QStringLiteral("logs");
    if (QFileInfo(logs).isDir()) return {QStringLiteral("--data"), logs};
    break;  // only the first card counts, as for the card's other uses
  }
  return {};
}
}  // namespace

CompanionSetup InstallationCompanionSetup(const platform::SettingsStore& installation,
                                          const QString& programFolder) {
  CompanionSetup s;
  s.programFolder = programFolder;
  const QString locations = installation.GetString(kCompanionSection, kAnalyserLocationsValue);
  // A configured list replaces both defaults rather than adding to them. Empty parts are skipped,
  // so "a;;b;" gives a and b.
  if (!locations.isEmpty()) {
    for (const QString& l : locations.split(u';', Qt::SkipEmptyParts)) s.analyserLocations << l;
  } else {
    s.analyserLocations << programFolder + u'/' + QLatin1String(kAnalyserProgram)
                        << QStringLiteral(VX_INSTALL_PREFIX "/bin/") +
                               QLatin1String(kAnalyserProgram);
  }
  s.installer = installation.GetString(kCompanionSection, kAnalyserInstallerValue);
  s.readme = platform::SuiteFoldersFor(programFolder).docs + QStringLiteral("/README.md");
  return s;
}

QString RunOpenFileDialog(QWidget* parent, const QStringList& nameFilters, int selectedFilter) {
  QFileDialog dlg(parent, QCoreApplication::translate("Torvane", "運転分析プログラムの場所"));
  dlg.setAcceptMode(QFileDialog::AcceptOpen);
  dlg.setFileMode(QFileDialog::ExistingFile);
  dlg.setNameFilters(nameFilters);
  // An index outside the list leaves the dialog on its own initial filter.
  if (selectedFilter >= 0 && selectedFilter < nameFilters.size())
    dlg.selectNameFilter(nameFilters.at(selectedFilter));
  dlg.setOption(QFileDialog::ReadOnly, false);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return {};
  return dlg.selectedFiles().first();
}

Companions::Companions(const skin::ApplicationDescription& app, platform::SettingsStore* user,
                       std::shared_ptr<const platform::VolumeSource> volumes, CompanionSetup setup)
    : app_(app),
      user_(user),
      volumes_(std::move(volumes)),
      setup_(std::move(setup)),
      openDialog_(RunOpenFileDialog),
      openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

// The host is looked up at each call, so one set after construction is used; without a host the
// message has no parent window.
int Companions::Ask(const char* key, int form, int defaultResult) {
  return device::ShowMessageByKey(app_, skin::SkinKey(key), form, WindowOf(host_), defaultResult);
}

QString Companions::LaunchAnalyser() {
  // Without a user store the search begins at the default locations, and a program chosen below is
  // not remembered.
  const QString stored = user_ ? user_->GetString(kAnalyserSection, kAnalyserPathValue) : QString();
  const QStringList args = AnalyserArguments(volumes_.get());
  if (!stored.isEmpty() && platform::StartDetached(stored, args)) return stored;
  // A stored path that failed stays in the store.
  for (const QString& location : setup_.analyserLocations)
    if (platform::StartDetached(location, args, QFileInfo(location).absolutePath()))
      return location;

  // Only kNo leads to the install question; any other answer goes on to the file dialog. The
  // install question is the reverse: anything but kYes ends the command.
  if (Ask("question-verdo-program", device::CNotifyDlg::kQuestion, device::CNotifyDlg::kYes) ==
      device::CNotifyDlg::kNo) {
    if (Ask("question-verdo-install", device::CNotifyDlg::kQuestion, device::CNotifyDlg::kNo) !=
        device::CNotifyDlg::kYes)
      return {};
    if (!setup_.installer.isEmpty()) {
      // The window does not respond until the installer has ended.
      platform::StartAndWait(setup_.installer, {}, 1000);
    } else if (openUrl_) {
      // The fragment is set separately because fromLocalFile would take a "#" in the path as part
      // of the file name.
      QUrl url = QUrl::fromLocalFile(setup_.readme);
      url.setFragment(QStringLiteral("installing"));
      openUrl_(url);
    }
    // The analyser is not started after an install; the next command searches for it again from
    // the top.
    return {};
  }
  const QStringList filters = {
      QStringLiteral("All Files (*)"),
      QStringLiteral("Verdo_Vavud (%1)").arg(QLatin1String(kAnalyserProgram))};
  // Index 1 preselects the analyser's own filter, the second in the list.
  const QString chosen = openDialog_ ? openDialog_(WindowOf(host_), filters, 1) : QString();
  if (chosen.isEmpty()) {
    Ask("question-verdo-cancel", device::CNotifyDlg::kNotice, device::CNotifyDlg::kOk);
    return {};
  }
  // The "All Files" filter lets the user pick anything, so the name is checked before the program
  // is run.
  if (QFileInfo(chosen).fileName() != QLatin1String(kAnalyserProgram)) {
    Ask("error-verdo-path", device::CNotifyDlg::kNotice, device::CNotifyDlg::kOk);
    return {};
  }
  if (!platform::StartDetached(chosen, args)) {
    Ask("error-verdo-program", device::CNotifyDlg::kNotice, device::CNotifyDlg::kOk);
    return {};
  }
  // Written last, so a program that did not start never replaces the stored path. The next launch
  // tries this one first.
  if (user_) user_->WriteString(kAnalyserSection, kAnalyserPathValue, chosen);
  return chosen;
}

bool Companions::LaunchSettingsTool() {
  QString cardFile;
  // The volume list is tested first because FindDashcamCard is given a reference to it.
  if (!volumes_ || !device::FindDashcamCard(*volumes_, &cardFile)) {
    Ask("question-dedicate-disk", device::CNotifyDlg::kNotice, device::CNotifyDlg::kOk);
    return false;
  }
  // The tool finds the card on its own; it is given nothing.
  const QString program = setup_.programFolder + u'/' + QLatin1String(kSettingsToolProgram);
  return settingsTool_.Start(program, {}, setup_.programFolder);
}

bool Companions::ExitPlayer() {
  if (Ask("question-want-quit", device::CNotifyDlg::kConfirmation, device::CNotifyDlg::kOk) !=
      device::CNotifyDlg::kOk)
    return false;
  // Playback is stopped and the recording closed before the window is ended. Without a host there
  // is nothing to end, yet the result is still true.
  if (host_) {
    host_->StopAndClose();
    host_->EndWindow(1);
  }
  return true;
}

void Companions::EndSettingsTool() { settingsTool_.Terminate(); }

}  // namespace capture
