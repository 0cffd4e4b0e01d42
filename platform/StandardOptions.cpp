/*
 * Walks the arguments from index 1 and answers the first option it recognises, so "--help
 * --version" prints only the help. Matches are exact, and other arguments are passed over without
 * complaint, which leaves them to the caller.
 */
#include "platform/StandardOptions.h"

#include <cstdio>
#include <cstring>

namespace platform {

std::optional<int> HandleStandardOptions(int argc, char** argv, const std::string& programName,
                                         const std::string& version, const std::string& helpText) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", programName.c_str(), version.c_str());
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::printf(
          "Usage: %s [options]\n%s\n  --help     show this help and exit\n"
          "  --version  show the version and exit\n",
          programName.c_str(), helpText.c_str());
      return 0;
    }
  }
  return std::nullopt;
}

}  // namespace platform
