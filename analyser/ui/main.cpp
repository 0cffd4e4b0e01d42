// Verdo_Vavud, the driving analyser.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <clocale>
#include <cstdio>

#include "analyser/analysis/CommandLine.h"
#include "analyser/ui/Explorer.h"
#include "analyser/ui/PdfReport.h"
#include "analyser/ui/VerdoVavudDlg.h"
#include "platform/StandardOptions.h"

namespace {

// The command-line run needs no display: a core application is enough.
int RunFromCommandLine(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  QStringList args = QCoreApplication::arguments();
  args.removeFirst();
  std::string out, err;
  const int code = analysis::RunCommandLine(args, out, err);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fwrite(err.data(), 1, err.size(), stderr);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  if (auto code = platform::HandleStandardOptions(
          argc, argv, "Verdo_Vavud", VX_VERSION,
          "Analyses the dashcam's daily drive logs: travel log, stops, over-speed,\n"
          "sudden acceleration and braking, daily report and eco score.\n\n" +
              analysis::CommandLineUsage()))
    return *code;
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
  if (analysis::WantsCommandLineRun(argc, argv)) return RunFromCommandLine(argc, argv);
  // The map pages' browser shares its drawing context with the window.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  const QString workdir = analysis::DefaultWorkFolder();
  QDir().mkpath(workdir);
  analysisui::CVerdo_VavudDlg window(workdir, analysisui::CExplorer::PageFolder());
  window.show();
  window.exec();
  return 0;
}
