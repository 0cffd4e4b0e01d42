#pragma once
// The analyser's command line, one parser for every way the program starts:
//   Verdo_Vavud [--data DIR] [--kind gps|csv] [--from DAY] [--to DAY] [--workdir DIR]
//       the window, opened on DIR (its period set to the latest month with logs)
//   Verdo_Vavud --analyse --data DIR --kind gps|csv --from YYYY-MM-DD --to YYYY-MM-DD
//               [--settings FILE] [--workdir DIR] [--export DIR] [--json] [--pdf FILE]
//       the run without a window; with --pdf the report is drawn off screen.
// The command-line run does what the window does after a run (the trip table
// and report rows moved by the display time offset, then the score and the
// driving time, then the exports) and prints the results as text or as one
// JSON object. Any option not listed (a misspelt "--analyze") is refused with
// the usage and exit code 2 before anything starts.

#include <QDate>
#include <QString>
#include <QStringList>
#include <string>

namespace analysis {

// Exit codes of the command-line run.
enum CommandLineExit { kExitOk = 0, kExitBadArguments = 2, kExitNoLogs = 3, kExitCannotWrite = 4 };

// What the arguments asked for. Empty texts: not given.
struct CommandLineOptions {
  bool analyse = false;  // --analyse: no window (or the report off screen)
  bool json = false;
  QString data, kind, from, to, settingsFile, workdir, exportDir, pdf;
};

// Parses the arguments (without the program name). Qt's own window options
// (-platform X, -style X, -reverse …) are let through for the window. False,
// with why set, for an unknown option, a missing value, an option that only
// the command-line run takes given without --analyse, or a value that is
// plainly wrong (kind, dates). The run's own needs are checked by
// CheckRunOptions.
bool ParseCommandLine(const QStringList& args, CommandLineOptions& options, std::string& why);

// For --analyse: the folder, kind and dates are all there and valid; from and
// to receive the dates. False with why set otherwise.
bool CheckRunOptions(const CommandLineOptions& options, QDate& from, QDate& to, std::string& why);

// True when the arguments ask for the command-line run without a report.
bool WantsCommandLineRun(const CommandLineOptions& options);

// Where the criteria (VerdoVavud.ini) and the window's options live when no
// --workdir is given: <XDG config home>/Verdo_Vavud.
QString SettingsFolder();
// Where the runs' working files ("Temp") go when no --workdir is given:
// <XDG cache home>/Verdo_Vavud.
QString CacheFolder();
// The folder that held both before: <XDG data home>/Verdo_Vavud.
QString DefaultWorkFolder();
// Moves the settings files found in the old folder to the settings folder,
// once: a file already in the settings folder is kept and the old one left
// alone. False, with why, when a file could not be moved (it stays where it
// was and is still read from there on the next start).
bool MoveOldSettings(std::string& why);

// Runs with the arguments (without the program name); what it prints goes to
// out and err. Returns the exit code.
int RunCommandLine(const QStringList& args, std::string& out, std::string& err);

// The usage text: every option with its meaning.
std::string CommandLineUsage();

// The message for refused arguments: the reason, then the usage.
std::string BadArgumentsText(const std::string& why);

}  // namespace analysis
