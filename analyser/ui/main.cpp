// Verdo_Vavud, the driving analyser. A command-line analysis runs here with
// the analysis core alone; the windows (and the off-screen report) live in a
// module loaded only for them.
#include <dlfcn.h>

#include <QCoreApplication>
#include <QFile>
#include <clocale>
#include <cstdio>

#include "analyser/analysis/CommandLine.h"
#include "analyser/ui/WindowMain.h"
#include "platform/BugReportLog.h"
#include "platform/ProgramFolder.h"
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

// Loads the window module from the suite's module folder (beside the program
// in the build tree) and runs it.
int RunWindows(int argc, char** argv) {
  const QByteArray path =
      QFile::encodeName(platform::ModuleFolder() + u'/' + QLatin1String(kVerdoWindowModule));
  void* module = ::dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
  auto* entry =
      module ? reinterpret_cast<int (*)(int, char**)>(::dlsym(module, kVerdoWindowEntry)) : nullptr;
  if (!entry) {
    std::fprintf(stderr, "Verdo_Vavud: the window module %s cannot be loaded: %s\n",
                 path.constData(), ::dlerror());
    return 1;
  }
  // The module stays loaded to the end: its objects are destroyed at exit.
  return entry(argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
  if (auto code = platform::HandleStandardOptions(
          argc, argv, "Verdo_Vavud", VX_VERSION,
          // The usage first: it is the help's own "Usage:" line.
          analysis::CommandLineUsage() +
              "\nAnalyses the dashcam's daily drive logs: travel log, stops, over-speed,\n"
              "sudden acceleration and braking, daily report and eco score.\n"))
    return *code;
  platform::StartBugReportLog(QStringLiteral("Verdo_Vavud"));
  // Every start is checked here, before a window or display is needed: a
  // misspelt option is refused rather than opening the window.
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  analysis::CommandLineOptions options;
  std::string why;
  if (!analysis::ParseCommandLine(args, options, why)) {
    const std::string text = analysis::BadArgumentsText(why);
    std::fwrite(text.data(), 1, text.size(), stderr);
    return analysis::kExitBadArguments;
  }
  if (analysis::WantsCommandLineRun(options)) return RunFromCommandLine(argc, argv);
  return RunWindows(argc, argv);
}
