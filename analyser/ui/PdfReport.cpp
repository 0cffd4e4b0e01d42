/*
 * Runs a complete analysis through the real window without a user and prints two of its tabs to a
 * PDF. Arguments are checked in full before the window is built, so a bad command line ends early
 * with a message and exit code. Then the window gets its folder, kind and dates, the maps load,
 * the analysis runs while events are pumped, and two snapshots go to the printer. That order
 * matters: each step uses the state left by the one before.
 */
#include "analyser/ui/PdfReport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QTabWidget>
#include <cstring>

#include "analyser/analysis/CommandLine.h"
#include "analyser/ui/Explorer.h"
#include "analyser/ui/HelperPrint.h"
#include "analyser/ui/TabPages.h"
#include "analyser/ui/TabVerdoVavudIndexDlg.h"
#include "analyser/ui/VerdoVavudDlg.h"

namespace analysisui {

// The flags may come in any order, but both must be present; argv[0] is skipped as the program
// name.
bool WantsPdfReport(int argc, char** argv) {
  bool analyse = false, pdf = false;
  for (int i = 1; i < argc; ++i) {
    analyse = analyse || std::strcmp(argv[i], "--analyse") == 0;
    pdf = pdf || std::strcmp(argv[i], "--pdf") == 0;
  }
  return analyse && pdf;
}

int RunPdfReport(const QStringList& args, std::string& out, std::string& err) {
  QString data, kind, from, to, workdir, pdf, tab = QStringLiteral("0");
  auto bad = [&](const std::string& why) {
    err += "Verdo_Vavud: " + why + "\n" + analysis::CommandLineUsage() +
           "  --pdf FILE       print the tab (--tab 0-5, default 0) and the score sheet to FILE\n";
    return int(analysis::kExitBadArguments);
  };
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    // Takes the next argument and moves i past it. An argument starting with two dashes is refused
    // as a value, so "--data --kind gps" reports that --data needs one instead of using "--kind"
    // as the folder.
    auto value = [&](QString& into) {
      if (i + 1 >= args.size() || args[i + 1].startsWith(QStringLiteral("--"))) return false;
      into = args[++i];
      return true;
    };
    bool ok = true;
    if (a == QStringLiteral("--analyse"))
      continue;
    else if (a == QStringLiteral("--data"))
      ok = value(data);
    else if (a == QStringLiteral("--kind"))
      ok = value(kind);
    else if (a == QStringLiteral("--from"))
      ok = value(from);
    else if (a == QStringLiteral("--to"))
      ok = value(to);
    else if (a == QStringLiteral("--workdir"))
      ok = value(workdir);
    else if (a == QStringLiteral("--pdf"))
      ok = value(pdf);
    else if (a == QStringLiteral("--tab"))
      ok = value(tab);
    else
      return bad("unknown argument \"" + a.toStdString() + "\" with --pdf");
    if (!ok) return bad(a.toStdString() + " needs a value");
  }
  if (data.isEmpty() || pdf.isEmpty()) return bad("--data DIR and --pdf FILE are needed");
  if (kind != QStringLiteral("gps") && kind != QStringLiteral("csv"))
    return bad("--kind must be gps or csv");
  // An omitted date leaves an empty string, which parses to an invalid QDate, so it ends in the
  // same message as a malformed one.
  const QDate fromDate = QDate::fromString(from, QStringLiteral("yyyy-MM-dd"));
  const QDate toDate = QDate::fromString(to, QStringLiteral("yyyy-MM-dd"));
  if (!fromDate.isValid() || !toDate.isValid()) return bad("--from and --to must be YYYY-MM-DD");
  bool tabOk = false;
  const int tabIndex = tab.toInt(&tabOk);
  if (!tabOk || tabIndex < 0 || tabIndex > 5) return bad("--tab must be 0 to 5");
  if (!QFileInfo(data).isDir()) {
    err += "Verdo_Vavud: the log folder \"" + data.toStdString() + "\" does not exist\n";
    return analysis::kExitBadArguments;
  }
  if (workdir.isEmpty()) workdir = analysis::DefaultWorkFolder();
  workdir = QDir(workdir).absolutePath();
  if (!QDir().mkpath(workdir)) {
    err += "Verdo_Vavud: cannot create the working folder \"" + workdir.toStdString() + "\"\n";
    return analysis::kExitCannotWrite;
  }

  CVerdo_VavudDlg dlg(workdir, analysisui::CExplorer::PageFolder());
  // Nobody is there to answer a message; the text is read from LastMessage after the run instead.
  dlg.SetShowMessages(false);
  dlg.show();
  dlg.SetDataPath(QDir(data).absolutePath());
  // The kind is chosen for this run only; the settings file keeps its own.
  dlg.Settings().CSV_File = kind == QStringLiteral("gps") ? 0 : 1;
  // Setting the field does not move the window's two choice buttons, so they are set to match it:
  // 1021 for gps, 1022 for csv.
  dlg.findChild<QWidget*>(QStringLiteral("1021"))
      ->setProperty("checked", dlg.Settings().CSV_File == 0);
  dlg.findChild<QWidget*>(QStringLiteral("1022"))
      ->setProperty("checked", dlg.Settings().CSV_File == 1);
  dlg.FromPicker()->setDate(fromDate);
  dlg.ToPicker()->setDate(toDate);
  // The run calls scripts in these pages, so their maps are awaited first.
  for (int i = 0; i < 6; ++i) dlg.ListPage(i)->Map()->WaitLoaded();
  bool finished = false;
  // Connected before the run starts, so that a run ending inside RunAnalysis is noticed too and
  // the loop below does not wait forever.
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
  std::vector<QImage> pages;
  dlg.Tabs()->setCurrentIndex(tabIndex);
  // Let the page draw the moved map before the picture is taken.
  for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  pages.push_back(CHelperPrint::Snapshot(&dlg));
  // Index 6 is the score sheet, which follows the six list pages 0 to 5.
  dlg.Tabs()->setCurrentIndex(6);
  QCoreApplication::processEvents();
  pages.push_back(CHelperPrint::Snapshot(&dlg));
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(pdf);
  // The printer opens its file when drawing begins, so an unwritable path shows up here and not at
  // setOutputFileName.
  if (!CHelperPrint::PrintSnapshots(pages, printer)) {
    err += "Verdo_Vavud: cannot write \"" + pdf.toStdString() + "\"\n";
    return analysis::kExitCannotWrite;
  }
  out += "wrote " + pdf.toStdString() + "\n";
  return analysis::kExitOk;
}

}  // namespace analysisui
