#pragma once
// The command-line tools' shared pieces (export-clip, evidence-pack): a time
// in seconds as an option's value, the usage printed for a wrong command
// line, and Ctrl+C or a TERM signal turned into a flag a long job polls, so
// that it can remove what it had begun instead of leaving it half written.
//
// Threads: CatchInterrupts installs signal handlers for the whole process;
// Interrupted may be read from any thread.

#include <string>

namespace toolcli {

// A whole or decimal number of seconds, 0 or more, nothing after it.
bool ParseSeconds(const char* text, double* seconds);

// The --from/--to range of a command line, as far as it was given.
struct TimeRange {
  double from = 0, to = 0;
  bool hasFrom = false, hasTo = false;
  // Both given, and --to does not lie after --from.
  bool Backwards() const { return hasFrom && hasTo && to <= from; }
};

// A --from or --to option and its value, at argv[*index]: kNotARange for any
// other argument; kTaken with `range` set and *index moved onto the value;
// kWrong with `why` set when the value is missing or not seconds.
enum class RangeOption { kNotARange, kTaken, kWrong };
RangeOption TakeRangeOption(int argc, char** argv, int* index, TimeRange* range, std::string* why);

// Prints `usage` and "PROGRAM: WHY" on stderr; returns 2, the tools' exit
// code for a wrong command line.
int UsageError(const char* program, const char* usage, const std::string& why);

// SIGINT and SIGTERM set the flag Interrupted reads instead of ending the
// process.
void CatchInterrupts();
bool Interrupted();

}  // namespace toolcli
