#include "player/telemetry/RangeReads.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

namespace telemetry {

int RangeReads::ThreadsFor(size_t ranges) {
  if (ranges < kMinRanges) return 1;
  cpu_set_t set;
  CPU_ZERO(&set);
  int cpus = 1;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  return std::clamp(cpus, 1, kMaxThreads);
}

bool RangeReads::Read(int fd, std::vector<Range> ranges, uint64_t* bytesRead) {
  Clear();
  const int threads = ThreadsFor(ranges.size());
  if (threads < 2) return false;
  uint64_t total = 0;
  for (const Range& r : ranges) {
    if (r.length > kMaxBytes || total + r.length > kMaxBytes) return false;
    total += r.length;
  }
  held_.resize(ranges.size());
  bytes_.resize(static_cast<size_t>(total));
  uint64_t offset = 0;
  for (size_t i = 0; i < ranges.size(); ++i) {
    held_[i] = {ranges[i].at, ranges[i].length, offset};
    offset += ranges[i].length;
  }
  // Each thread reads one run of ranges and notes how far each one came; the
  // calling thread only waits, so a thread the scheduler puts on its CPU
  // runs at once.
  std::vector<uint64_t> read(static_cast<size_t>(threads), 0);
  auto work = [&](int k) {
    const size_t from = held_.size() * static_cast<size_t>(k) / static_cast<size_t>(threads);
    const size_t to = held_.size() * static_cast<size_t>(k + 1) / static_cast<size_t>(threads);
    for (size_t i = from; i < to; ++i) {
      Held& h = held_[i];
      uint64_t got = 0;
      while (got < h.length) {
        const ssize_t n = ::pread(fd, bytes_.data() + h.offset + got, h.length - got,
                                  static_cast<off_t>(h.at + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<uint64_t>(n);
      }
      h.length = got;
      read[static_cast<size_t>(k)] += got;
    }
  };
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(threads));
  std::vector<int> leftOver;
  for (int k = 0; k < threads; ++k) {
    try {
      pool.emplace_back(work, k);
    } catch (const std::system_error&) {
      leftOver.push_back(k);  // no thread to be had: read here instead
    }
  }
  for (int k : leftOver) work(k);
  for (std::thread& t : pool) t.join();
  for (uint64_t n : read) *bytesRead += n;
  return true;
}

const char* RangeReads::Find(uint64_t at, size_t n, size_t* available) const {
  // The last range starting at or before `at`.
  auto it = std::upper_bound(held_.begin(), held_.end(), at,
                             [](uint64_t value, const Held& h) { return value < h.at; });
  if (it == held_.begin()) return nullptr;
  --it;
  const uint64_t into = at - it->at;
  if (into > it->length || n > it->length - into) return nullptr;
  *available = static_cast<size_t>(it->length - into);
  return bytes_.data() + it->offset + into;
}

void RangeReads::Clear() {
  held_.clear();
  bytes_.clear();
  bytes_.shrink_to_fit();
}

}  // namespace telemetry
