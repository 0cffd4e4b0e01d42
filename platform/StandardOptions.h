#pragma once
// --version and --help for the suite's programs, answered before any window
// or display is needed.

#include <optional>
#include <string>

namespace platform {

// When argv holds --version or --help, prints the answer to standard output
// and returns the exit code (0); otherwise returns nothing and the program
// goes on. helpText is printed after the usage line.
std::optional<int> HandleStandardOptions(int argc, char** argv, const std::string& programName,
                                         const std::string& version, const std::string& helpText);

}  // namespace platform
