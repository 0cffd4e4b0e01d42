// The analyser's windows as a module the program Verdo_Vavud loads only when
// it shows them (or draws a report off screen): the browser engine they use
// is a hundred megabytes of libraries that a command-line analysis never
// needs, so that run starts and stays small.
#include "analyser/ui/WindowMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QRadioButton>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "analyser/analysis/CommandLine.h"
#include "analyser/ui/Explorer.h"
#include "analyser/ui/LogDays.h"
#include "analyser/ui/PdfReport.h"
#include "analyser/ui/SuiteTheme.h"
#include "analyser/ui/VerdoVavudDlg.h"
#include "platform/Language.h"
#include "platform/WidgetTranslation.h"

namespace {

bool AsksForPdf(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--pdf") == 0) return true;
  return false;
}

int Finish(int code, const std::string& out, const std::string& err) {
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}

// The window opened on what the command line handed over: a log folder (the
// player passes the card's), its kind and period.
void Preset(analysisui::CVerdo_VavudDlg& window, const analysis::CommandLineOptions& o) {
  // For this session only: the saved settings keep their own.
  if (!o.kind.isEmpty()) window.SetLogKindForRun(o.kind == QStringLiteral("gps") ? 0 : 1);
  const QDate from = QDate::fromString(o.from, QStringLiteral("yyyy-MM-dd"));
  const QDate to = QDate::fromString(o.to, QStringLiteral("yyyy-MM-dd"));
  if (!o.data.isEmpty()) {
    const QString folder = QDir(o.data).absolutePath();
    window.UseDataPathForRun(folder);
    if (!from.isValid() && !to.isValid()) {
      // The latest month that has logs of the window's kind, else of the other.
      int kind = window.Settings().CSV_File;
      analysisui::LogMonth month = analysisui::LatestLogMonth(folder, kind);
      if (!month.valid && o.kind.isEmpty()) {
        month = analysisui::LatestLogMonth(folder, 1 - kind);
        if (month.valid) window.SetLogKindForRun(1 - kind);
      }
      if (month.valid) {
        window.FromPicker()->setDate(month.first);
        window.ToPicker()->setDate(month.last);
      }
    }
  } else {
    window.LookForCardWhenEmpty();
  }
  if (from.isValid()) window.FromPicker()->setDate(from);
  if (to.isValid()) window.ToPicker()->setDate(to);
}

}  // namespace

extern "C" int VerdoVavudWindowMain(int argc, char** argv) {
  if (AsksForPdf(argc, argv)) {
    // A report in batch: the window is drawn off screen, no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    analysis::CommandLineOptions options;
    std::string out, err;
    if (!analysis::ParseCommandLine(args, options, err))
      return Finish(analysis::kExitBadArguments, out, analysis::BadArgumentsText(err));
    const int code = analysisui::RunPdfReport(options, out, err);
    return Finish(code, out, err);
  }
  // The map pages' browser shares its drawing context with the window.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  analysisui::ApplySuiteTheme(app);
  // The desktop entry's name: the shell matches the window to its entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("Verdo_Vavud"));
  // The suite's language: the analyser's texts are English; in Japanese its
  // windows take their texts from its catalog when shown, and Qt's own
  // dialogs (file choice, print, message buttons) follow.
  const platform::Language language = platform::ChosenLanguage(platform::Language::kEnglish);
  if (language == platform::Language::kJapanese) {
    platform::InstallTranslations(language, "Verdo_Vavud");
    platform::TranslateWidgetsOnShow("Verdo_Vavud");
  }
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  analysis::CommandLineOptions options;
  std::string why;
  if (!analysis::ParseCommandLine(args, options, why))
    return Finish(analysis::kExitBadArguments, std::string(), analysis::BadArgumentsText(why));
  QString workdir, tempRoot;
  analysisui::ChooseFolders(options, workdir, tempRoot);
  analysisui::CVerdo_VavudDlg window(workdir, analysisui::CExplorer::PageFolder(), nullptr,
                                     tempRoot);
  Preset(window, options);
  window.show();
  window.exec();
  return 0;
}
