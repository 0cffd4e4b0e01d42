/*
 * Scans the raw argument array with plain C string calls, so it can run before an application
 * object exists. One function answers help and version requests, another refuses options nobody
 * claims, and that one asks IsToolkitOption about arguments the program does not list itself. Both
 * scanners return an empty optional for "go on" and an exit code for "stop now".
 */
#include "platform/StandardOptions.h"

#include <cstdio>
#include <cstring>

namespace platform {

// The first match wins, so "--help --version" prints only the help. A caller must test whether a
// value is present, not the number, because the exit code 0 also means stop.
std::optional<int> HandleStandardOptions(int argc, char** argv, const std::string& programName,
                                         const std::string& version, const std::string& helpText) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("%s %s\n", programName.c_str(), version.c_str());
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      // A help text that brings its own usage line is printed as it stands,
      // so the usage is not given twice.
      if (helpText.rfind("Usage:", 0) == 0) {
        std::printf(
            "%s\n  --help     show this help and exit\n"
            "  --version  show the version and exit\n",
            helpText.c_str());
        return 0;
      }
      std::printf(
          "Usage: %s [options]\n%s\n  --help     show this help and exit\n"
          "  --version  show the version and exit\n",
          programName.c_str(), helpText.c_str());
      return 0;
    }
  }
  return std::nullopt;
}

// takesValue becomes true only when the value is the next argument. It is left unset when the
// result is false, so a caller should initialise it.
bool IsToolkitOption(const char* arg, bool* takesValue) {
  // QGuiApplication's and QApplication's own options (see their manuals).
  static const char* const kWithValue[] = {"-platform",
                                           "-platformpluginpath",
                                           "-platformtheme",
                                           "-plugin",
                                           "-qwindowgeometry",
                                           "-qwindowicon",
                                           "-qwindowtitle",
                                           "-display",
                                           "-geometry",
                                           "-title",
                                           "-name",
                                           "-session",
                                           "-style",
                                           "-stylesheet",
                                           "-qmljsdebugger"};
  static const char* const kAlone[] = {"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};
  // Qt reads them with one dash or two.
  const char* name = arg;
  // Dropping one dash lets a single table serve both forms: "--platform" is compared as
  // "-platform".
  if (name[0] == '-' && name[1] == '-') ++name;
  for (const char* o : kWithValue)
    if (std::strcmp(name, o) == 0) {
      *takesValue = true;
      return true;
    }
  // "-style=fusion" carries its value.
  for (const char* o : kWithValue) {
    const size_t n = std::strlen(o);
    // The '=' check stops a short name from claiming a longer one: "-platformtheme=x" matches the
    // 9 characters of "-platform", but the next one is 't', so the search goes on.
    if (std::strncmp(name, o, n) == 0 && name[n] == '=') {
      *takesValue = false;
      return true;
    }
  }
  for (const char* o : kAlone)
    if (std::strcmp(name, o) == 0) {
      *takesValue = false;
      return true;
    }
  return false;
}

std::optional<int> RejectUnknownOptions(int argc, char** argv, const std::string& programName,
                                        const std::string& usage,
                                        std::initializer_list<const char*> ownOptions) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) break;
    // A lone "-" and anything not starting with '-' are names, not options.
    if (arg[0] != '-' || arg[1] == '\0') continue;
    bool known = std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0 ||
                 std::strcmp(arg, "--version") == 0;
    for (const char* own : ownOptions) known = known || std::strcmp(arg, own) == 0;
    bool takesValue = false;
    // A program's own option comes first, so one that shares a toolkit name never swallows the
    // next argument.
    if (!known && IsToolkitOption(arg, &takesValue)) {
      known = true;
      // Steps over the value, which could itself start with '-' and be refused. If the option came
      // last, the loop simply ends.
      if (takesValue) ++i;
    }
    if (!known) {
      std::fprintf(stderr, "%s: unknown option '%s'\n%s\n", programName.c_str(), arg,
                   usage.c_str());
      return 2;
    }
  }
  return std::nullopt;
}

}  // namespace platform
