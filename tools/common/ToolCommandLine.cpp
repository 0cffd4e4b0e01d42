/*
 * Checks time arguments strictly, reports usage errors and turns two signals into one atomic flag
 * that, once set, stays set.
 */
#include "tools/common/ToolCommandLine.h"

#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace toolcli {

namespace {
std::atomic<bool> gInterrupted{false};
void OnInterrupt(int) { gInterrupted = true; }
}  // namespace

bool ParseSeconds(const char* text, double* seconds) {
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  // Empty text leaves end at its terminator, so it needs its own test; errno catches overflow such
  // as 1e999, and isfinite refuses the words inf and nan that strtod accepts.
  if (!*text || *end != '\0' || errno != 0 || !std::isfinite(v) || v < 0) return false;
  *seconds = v;
  return true;
}

RangeOption TakeRangeOption(int argc, char** argv, int* index, TimeRange* range, std::string* why) {
  const std::string a = argv[*index];
  if (a != "--from" && a != "--to") return RangeOption::kNotARange;
  double v = 0;
  if (*index + 1 >= argc || !ParseSeconds(argv[*index + 1], &v)) {
    *why = a + " needs a time in seconds (0 or more)";
    return RangeOption::kWrong;
  }
  ++*index;
  if (a == "--from") {
    range->from = v;
    range->hasFrom = true;
  } else {
    range->to = v;
    range->hasTo = true;
  }
  return RangeOption::kTaken;
}

int UsageError(const char* program, const char* usage, const std::string& why) {
  std::fputs(usage, stderr);
  std::fprintf(stderr, "%s: %s\n", program, why.c_str());
  return 2;
}

void CatchInterrupts() {
  // Zeroed flags leave SA_RESTART off, so a blocking call can return early with EINTR and let the
  // job poll the flag.
  struct sigaction sa {};
  sa.sa_handler = &OnInterrupt;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

bool Interrupted() { return gInterrupted.load(); }

}  // namespace toolcli
