#pragma once
// Many small reads of one file, done up front and side by side. A recording
// whose telemetry lines lie one by one between the video frames needs one
// read per line, some two thousand for three minutes; each costs the kernel's
// page-cache lookup and a cold copy, time spent waiting on memory, which a
// few threads can wait out together. The readers then take their bytes from
// here, and read for themselves whatever is not here.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace telemetry {

class RangeReads {
 public:
  struct Range {
    uint64_t at = 0;
    uint64_t length = 0;
  };
  // Fewer ranges than this are read by the caller as it goes: starting the
  // threads would cost more than it saves.
  static constexpr size_t kMinRanges = 256;
  // At most this many bytes are held (an hour of lines at 10 Hz takes some
  // 5 MB); a longer file is read as it goes.
  static constexpr uint64_t kMaxBytes = 16u << 20;

  // Reads the ranges (sorted by start, not overlapping) of `fd`, with as many
  // threads as the CPUs this process may use allow (at most kMaxThreads).
  // False, with nothing held, when there are too few or too many bytes to be
  // worth it or only one CPU. A range that cannot be read whole is held as
  // far as it was read; every byte read is added to *bytesRead.
  bool Read(int fd, std::vector<Range> ranges, uint64_t* bytesRead);
  // The held bytes from `at` to the end of the range that holds [at, at + n),
  // and their number in *available; null when no range holds them all.
  const char* Find(uint64_t at, size_t n, size_t* available) const;
  void Clear();

  static constexpr int kMaxThreads = 4;
  // The threads a read of this many ranges would use here (1: none).
  static int ThreadsFor(size_t ranges);

 private:
  struct Held {
    uint64_t at;
    uint64_t length;  // as read
    uint64_t offset;  // in bytes_
  };
  std::vector<Held> held_;
  std::string bytes_;
};

}  // namespace telemetry
