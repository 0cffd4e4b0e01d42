// The analyser's windows as a module the program Verdo_Vavud loads only when
// it shows them (or draws a report off screen): the browser engine they use
// is a hundred megabytes of libraries that a command-line analysis never
// needs, so that run starts and stays small.
#include "analyser/ui/WindowMain.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <clocale>
#include <cstdio>

#include "analyser/analysis/CommandLine.h"
#include "analyser/ui/Explorer.h"
#include "analyser/ui/PdfReport.h"
#include "analyser/ui/VerdoVavudDlg.h"
#include "platform/Language.h"

extern "C" int VerdoVavudWindowMain(int argc, char** argv) {
  if (analysisui::WantsPdfReport(argc, argv)) {
    // A report in batch: the window is drawn off screen, no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    std::string out, err;
    const int code = analysisui::RunPdfReport(args, out, err);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fwrite(err.data(), 1, err.size(), stderr);
    return code;
  }
  // The map pages' browser shares its drawing context with the window.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  // The desktop entry's name: the shell matches the window to its entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("Verdo_Vavud"));
  // Qt's own dialogs (file choice, print, message buttons) in the suite's language.
  platform::InstallTranslations(platform::ChosenLanguage(), nullptr);
  const QString workdir = analysis::DefaultWorkFolder();
  QDir().mkpath(workdir);
  analysisui::CVerdo_VavudDlg window(workdir, analysisui::CExplorer::PageFolder());
  window.show();
  window.exec();
  return 0;
}
