#pragma once
// --version and --help for the suite's programs, answered before any window
// or display is needed, and the refusal of options a program does not know.

#include <initializer_list>
#include <optional>
#include <string>

namespace platform {

// When argv holds --version or --help, prints the answer to standard output
// and returns the exit code (0); otherwise returns nothing and the program
// goes on. helpText is printed after the usage line; a helpText that starts
// with "Usage:" is the usage and is printed instead of the generic line.
std::optional<int> HandleStandardOptions(int argc, char** argv, const std::string& programName,
                                         const std::string& version, const std::string& helpText);

// The options every Qt program takes from its command line, with the ones
// that take a value ("-platform offscreen"): a program passes them on.
bool IsToolkitOption(const char* arg, bool* takesValue);

// When argv holds an option (an argument starting with '-', up to a "--")
// that is neither --help, -h, --version, a toolkit option nor one of
// `ownOptions`, prints "<program>: unknown option '<arg>'" and `usage` to
// standard error and returns the exit code 2; otherwise returns nothing.
std::optional<int> RejectUnknownOptions(int argc, char** argv, const std::string& programName,
                                        const std::string& usage,
                                        std::initializer_list<const char*> ownOptions = {});

}  // namespace platform
