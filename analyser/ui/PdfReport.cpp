/*
 * Makes the PDF report without a user: RunPdfReport() checks the options, sets up the folders
 * through ChooseFolders(), drives the window through one run and writes what it shows. The order
 * matters, since bad options must stop it before a folder is made or a window opened. Failures
 * append a line to err and return their own exit code.
 */
#include "analyser/ui/PdfReport.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>

#include "analyser/ui/Explorer.h"
#include "analyser/ui/ReportPdf.h"
#include "analyser/ui/TabPages.h"
#include "analyser/ui/VerdoVavudDlg.h"

namespace analysisui {

void ChooseFolders(const analysis::CommandLineOptions& o, QString& settingsFolder,
                   QString& tempRoot) {
  if (!o.workdir.isEmpty()) {
    settingsFolder = tempRoot = QDir(o.workdir).absolutePath();
  } else {
    std::string why;
    const bool moved = analysis::MoveOldSettings(why);
    // The new folder is used unless the move failed and it holds no settings file; then the old
    // work folder serves.
    settingsFolder = analysis::SettingsFolder();
    // A file that could not be moved is still read where it is.
    if (!moved && !QFileInfo::exists(settingsFolder + QStringLiteral("/VerdoVavud.ini")))
      settingsFolder = analysis::DefaultWorkFolder();
    tempRoot = analysis::CacheFolder();
  }
  QDir().mkpath(settingsFolder);
  QDir().mkpath(tempRoot);
}

int RunPdfReport(const analysis::CommandLineOptions& o, std::string& out, std::string& err) {
  QDate fromDate, toDate;
  std::string why;
  if (!analysis::CheckRunOptions(o, fromDate, toDate, why)) {
    err += analysis::BadArgumentsText(why);
    return analysis::kExitBadArguments;
  }
  if (o.json || !o.exportDir.isEmpty() || !o.settingsFile.isEmpty()) {
    err += analysis::BadArgumentsText(
        "--pdf takes the criteria of the working folder and goes without --json, --export and "
        "--settings");
    return analysis::kExitBadArguments;
  }
  if (!QFileInfo(o.data).isDir()) {
    err += "Verdo_Vavud: the log folder \"" + o.data.toStdString() + "\" does not exist\n";
    return analysis::kExitBadArguments;
  }
  QString workdir, tempRoot;
  ChooseFolders(o, workdir, tempRoot);
  // ChooseFolders() does not report a failed mkpath(), so the result is tested here.
  if (!QFileInfo(workdir).isDir() || !QFileInfo(tempRoot).isDir()) {
    err += "Verdo_Vavud: cannot create the working folder \"" + tempRoot.toStdString() + "\"\n";
    return analysis::kExitCannotWrite;
  }

  CVerdo_VavudDlg dlg(workdir, analysisui::CExplorer::PageFolder(), nullptr, tempRoot);
  dlg.SetShowMessages(false);
  dlg.show();
  // The folder and the kind are this run's: nothing goes to the settings file.
  if (!dlg.UseDataPathForRun(QDir(o.data).absolutePath())) {
    err += "Verdo_Vavud: the log folder's name cannot be used: \"" + o.data.toStdString() + "\"\n";
    return analysis::kExitBadArguments;
  }
  const int kind = o.kind == QStringLiteral("gps") ? 0 : 1;
  // The setting and both radio buttons are set together so that they agree on the kind: 0 for
  // "gps", 1 for anything else.
  dlg.Settings().CSV_File = kind;
  dlg.findChild<QRadioButton*>(QStringLiteral("1021"))->setChecked(kind == 0);
  dlg.findChild<QRadioButton*>(QStringLiteral("1022"))->setChecked(kind == 1);
  dlg.FromPicker()->setDate(fromDate);
  dlg.ToPicker()->setDate(toDate);
  for (int i = 0; i < 6; ++i) dlg.ListPage(i)->Map()->WaitLoaded();
  bool finished = false;
  // Connected before RunAnalysis(), so a run that finishes inside that call is noticed too: the
  // flag is then already set and the loop below is skipped. Otherwise the loop keeps handling
  // events, which the run needs to get its page calls answered on this thread.
  QObject::connect(&dlg, &CVerdo_VavudDlg::runFinished, [&] { finished = true; });
  dlg.RunAnalysis();
  while (!finished) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  if (!dlg.Shown()) {
    err += (dlg.LastMessage().isEmpty() ? QStringLiteral("No usable log line in the period.")
                                        : dlg.LastMessage())
               .toStdString() +
           "\n";
    return analysis::kExitNoLogs;
  }
  // The content points at the window's own chart, so dlg has to live until the report is written.
  const ReportContent content = CollectReport(dlg, true);
  if (!WriteReportPdf(content, o.pdf, why)) {
    err += "Verdo_Vavud: " + why + "\n";
    return analysis::kExitCannotWrite;
  }
  out += "wrote " + o.pdf.toStdString() + "\n";
  return analysis::kExitOk;
}

}  // namespace analysisui
