/*
 * Limits a decoder's thread count by picture size and by the CPUs the process may use.
 */
#include "player/playback/DecoderThreads.h"

#include <sched.h>

#include <algorithm>

namespace playback {

int DecoderThreads(int width, int height, int allowedCpus) {
  // Widened before multiplying, so large dimensions cannot overflow an int.
  const long long pixels = static_cast<long long>(width) * height;
  const int wanted = pixels <= 1280LL * 720 ? 2 : 4;
  return std::max(1, std::min(wanted, allowedCpus));
}

int AllowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // On failure, one CPU is assumed.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

}  // namespace playback
