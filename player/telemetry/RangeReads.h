#pragma once
// Many small reads of one file, done side by side. A recording whose
// telemetry lines lie one by one between the video frames needs one read per
// line, some two thousand for three minutes; each costs the kernel's
// page-cache lookup and a cold copy, time spent waiting on memory, which a
// few threads can wait out together.
//
// The threads belong to the process and sleep between loads, so only the
// first load in a process pays for making them. A load wakes them as soon as
// it knows it will have many reads (Prepare), hands them the list (Read) and
// goes on at once: they read the list in runs, in file order, while the
// loader takes its bytes run by run (Find), reading for itself a run no
// thread has taken yet. One load has the threads at a time; another one
// meanwhile reads as it goes.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace telemetry {

class RangeReads {
 public:
  struct Range {
    uint64_t at = 0;
    uint64_t length = 0;
  };
  // Fewer ranges than this are read by the caller as it goes: waking the
  // threads would cost more than it saves.
  static constexpr size_t kMinRanges = 64;
  // At most this many bytes are held (an hour of lines at 10 Hz takes some
  // 5 MB); a longer file is read as it goes.
  static constexpr uint64_t kMaxBytes = 16u << 20;
  // Threads taking part in one load, the loading thread included.
  static constexpr int kMaxThreads = 8;
  // The threads a read of this many ranges would use here (1: none): as many
  // as the CPUs this process may use, at most kMaxThreads.
  static int ThreadsFor(size_t ranges);

  RangeReads() = default;
  ~RangeReads();
  RangeReads(const RangeReads&) = delete;
  RangeReads& operator=(const RangeReads&) = delete;

  // Wakes the threads for a read of about `ranges` ranges of `fd` to come,
  // so they are ready when the list is. Nothing happens when there are too
  // few ranges, only one CPU, or another load has the threads.
  void Prepare(int fd, size_t ranges);
  // Hands the ranges (sorted by start, not overlapping) of `fd` to the
  // threads and returns at once; what was held before is let go. False, with
  // nothing held, when there are too few ranges or too many bytes to be worth
  // it, only one CPU, or another load has the threads. A range that cannot be
  // read whole is held as far as it was read. The bytes of a run of ranges
  // are added to *bytesRead when the run is first asked for, those of runs
  // read but never asked for at Clear(); a run nobody took by then is not
  // read at all.
  bool Read(int fd, std::vector<Range> ranges, uint64_t* bytesRead);
  // The held bytes from `at` to the end of the range that holds [at, at + n),
  // and their number in *available; null when no range holds them all. Waits
  // for the run that holds them, or reads it here when no thread has taken
  // it. The bytes stay valid until Clear() or the next Read().
  const char* Find(uint64_t at, size_t n, size_t* available);
  // Lets the threads go (waiting for those still reading) and drops what is
  // held.
  void Clear();

  // A held range, as the threads fill it in. Public only for the threads.
  struct Held {
    uint64_t at;
    uint64_t length;  // as asked
    uint64_t got;     // as read
    uint64_t offset;  // in the pool's buffer
  };

 private:
  enum class State { kNone, kPrepared, kListed };
  // Takes the threads for `fd`; false when another load has them.
  bool Acquire(int fd, int threads);
  // Whether the threads were woken for this very file (a descriptor's number
  // may be used again for another).
  bool PreparedFor(int fd) const;
  void Await(size_t run);

  State state_ = State::kNone;
  int fd_ = -1;
  uint64_t device_ = 0;
  uint64_t inode_ = 0;
  uint64_t* bytesRead_ = nullptr;
  std::vector<Held> held_;
  std::vector<uint8_t> counted_;  // per run: its bytes are in *bytesRead_
  size_t cursor_ = 0;             // the range Find found last
  const char* bytes_ = nullptr;
};

}  // namespace telemetry
