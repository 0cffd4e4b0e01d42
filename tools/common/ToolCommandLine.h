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

// Prints `usage` and "PROGRAM: WHY" on stderr; returns 2, the tools' exit
// code for a wrong command line.
int UsageError(const char* program, const char* usage, const std::string& why);

// SIGINT and SIGTERM set the flag Interrupted reads instead of ending the
// process.
void CatchInterrupts();
bool Interrupted();

}  // namespace toolcli
