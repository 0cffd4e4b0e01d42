#pragma once
// The analyser's command-line run:
//   Verdo_Vavud --analyse --data DIR --kind gps|csv --from YYYY-MM-DD --to YYYY-MM-DD
//               [--settings FILE] [--workdir DIR] [--export DIR] [--json]
// It does what the window does after a run (the trip table and report rows
// moved by the display time offset, then the score and the driving time, then
// the exports) and prints the results as text or as one JSON object.

#include <QString>
#include <QStringList>
#include <string>

namespace analysis {

// Exit codes of the command-line run.
enum CommandLineExit { kExitOk = 0, kExitBadArguments = 2, kExitNoLogs = 3, kExitCannotWrite = 4 };

// True when the arguments ask for the command-line run.
bool WantsCommandLineRun(int argc, char** argv);

// The working folder when none is given: <XDG data home>/Verdo_Vavud.
QString DefaultWorkFolder();

// Runs with the arguments (without the program name); what it prints goes to
// out and err. Returns the exit code.
int RunCommandLine(const QStringList& args, std::string& out, std::string& err);

// The usage text.
std::string CommandLineUsage();

}  // namespace analysis
