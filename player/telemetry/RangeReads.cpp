#include "player/telemetry/RangeReads.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <memory>

namespace telemetry {
namespace {

// Ranges a thread takes at once: enough that taking them costs little beside
// their reads, few enough that the loader seldom waits for a run.
constexpr size_t kRun = 16;
// A woken thread waits this long for its list, then sleeps again.
constexpr int64_t kListWaitNs = 500000;
// The buffer kept for the next load at most; a larger one is given back.
constexpr size_t kKeptBuffer = 4u << 20;
// Spins before a wait sleeps: a run is read in microseconds.
constexpr int kSpins = 4000;

// A run's flag.
enum : uint32_t { kFree, kClaimed, kWaited, kDone, kCut };
// The load's state, as the threads see it.
enum : uint32_t { kIdle, kWaiting, kListed, kOver };

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "a futex word is a plain 32-bit atomic");

void FutexWait(std::atomic<uint32_t>* word, uint32_t value) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, value, nullptr,
            nullptr, 0);
}

void FutexWake(std::atomic<uint32_t>* word, int n) {
  ::syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, n, nullptr, nullptr,
            0);
}

inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

int64_t NowNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

uint64_t ReadRange(int fd, char* to, uint64_t at, uint64_t length) {
  uint64_t got = 0;
  while (got < length) {
    const ssize_t n = ::pread(fd, to + got, length - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<uint64_t>(n);
  }
  return got;
}

// The process's threads and the load they serve. Whoever holds `busy` alone
// changes the fields that are not atomic, and only while no thread is inside
// the load (`active` 0) or, for the list, before publishing it (`state`).
struct Pool {
  std::atomic<bool> busy{false};
  int helpers = 0;  // threads made
  // Bumped for each load; the threads sleep on it between loads.
  std::atomic<uint32_t> generation{0};
  std::atomic<uint32_t> state{kIdle};
  std::atomic<uint32_t> active{0};  // threads inside the load
  // The load: the file, and once listed, the ranges in runs.
  int fd = -1;
  char path[40] = {};
  RangeReads::Held* held = nullptr;
  size_t count = 0;
  size_t runs = 0;
  std::atomic<size_t> nextRun{0};
  std::unique_ptr<std::atomic<uint32_t>[]> flags;
  size_t flagCapacity = 0;
  char* buffer = nullptr;
  size_t capacity = 0;
};

// Never destroyed: the threads still sleep in it while the process exits.
// The threads and the fork handler reach it through this pointer, not
// through ThePool(): a fork while another thread is still inside ThePool()'s
// first call would leave the child's handler waiting on its start-up guard.
Pool* gPool = nullptr;

Pool& ThePool() {
  static Pool* pool = [] {
    gPool = new Pool;
    // A child made by fork() has none of its parent's threads: its loads
    // start again without them instead of waiting for threads that are not
    // there.
    ::pthread_atfork(nullptr, nullptr, [] {
      gPool->helpers = 0;
      gPool->active.store(0);
      gPool->state.store(kIdle);
      gPool->busy.store(false);
    });
    return gPool;
  }();
  return *pool;
}

void ReadRun(Pool& p, size_t run, int fd) {
  const size_t end = std::min(p.count, (run + 1) * kRun);
  for (size_t k = run * kRun; k < end; ++k) {
    RangeReads::Held& h = p.held[k];
    h.got = ReadRange(fd, p.buffer + h.offset, h.at, h.length);
  }
}

// One thread's part of a load: its own descriptor of the file (threads
// sharing one would all count the same reference on every read), a short
// wait for the list, then runs until none is left.
void Work(Pool& p) {
  const int own = ::open(p.path, O_RDONLY | O_CLOEXEC);
  const int fd = own >= 0 ? own : p.fd;
  uint32_t s = p.state.load(std::memory_order_acquire);
  if (s == kWaiting) {
    const int64_t until = NowNs() + kListWaitNs;
    for (int i = 1; (s = p.state.load(std::memory_order_acquire)) == kWaiting; ++i) {
      Pause();
      if (i % 64 == 0 && NowNs() > until) break;
    }
  }
  if (s == kListed) {
    for (;;) {
      const size_t run = p.nextRun.fetch_add(1, std::memory_order_relaxed);
      if (run >= p.runs) break;
      uint32_t f = kFree;
      if (!p.flags[run].compare_exchange_strong(f, kClaimed, std::memory_order_acq_rel,
                                                std::memory_order_relaxed))
        continue;  // the loader's own, or cut off
      ReadRun(p, run, fd);
      if (p.flags[run].exchange(kDone, std::memory_order_acq_rel) == kWaited)
        FutexWake(&p.flags[run], INT_MAX);
    }
  }
  if (own >= 0) ::close(own);
}

struct Start {
  uint32_t seen;  // the generation before the load the thread was made for
  cpu_set_t allowed;
};

void* Helper(void* arg) {
  std::unique_ptr<Start> start(static_cast<Start*>(arg));
  ::sched_setaffinity(0, sizeof start->allowed, &start->allowed);
  uint32_t seen = start->seen;
  start.reset();
  Pool& p = *gPool;
  for (;;) {
    const uint32_t g = p.generation.load(std::memory_order_acquire);
    if (g == seen) {
      FutexWait(&p.generation, g);
      continue;
    }
    seen = g;
    // Counted in before looking: a load is let go only once no thread is
    // inside, so a thread that woke late either finds no load going on or is
    // waited for. The load it then serves is the one whose state it saw (the
    // next one's state is set before its generation): the file and the list
    // are read only after that.
    p.active.fetch_add(1);
    const uint32_t s = p.state.load();
    if (p.generation.load() == g && (s == kWaiting || s == kListed)) Work(p);
    if (p.active.fetch_sub(1) == 1) FutexWake(&p.active, INT_MAX);
  }
  return nullptr;
}

bool MakeHelper(Pool& p, const cpu_set_t& allowed) {
  auto start = std::make_unique<Start>();
  start->seen = p.generation.load();
  start->allowed = allowed;
  pthread_attr_t attr;
  if (::pthread_attr_init(&attr) != 0) return false;
  ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  ::pthread_attr_setstacksize(&attr, std::max<size_t>(PTHREAD_STACK_MIN, 128 * 1024));
  // Started off its maker's CPU: queued behind the thread that goes on
  // loading, it would start only once the load is done. It widens its mask
  // back once running.
  cpu_set_t away = allowed;
  const int cpu = ::sched_getcpu();
  if (cpu >= 0 && CPU_ISSET(cpu, &away) && CPU_COUNT(&away) > 1) CPU_CLR(cpu, &away);
  ::pthread_attr_setaffinity_np(&attr, sizeof away, &away);
  // The process's signals stay with its own threads.
  sigset_t all, old;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &old);
  pthread_t thread;
  const int rc = ::pthread_create(&thread, &attr, Helper, start.get());
  ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
  ::pthread_attr_destroy(&attr);
  if (rc != 0) return false;
  start.release();  // the thread's now
  return true;
}

}  // namespace

int RangeReads::ThreadsFor(size_t ranges) {
  if (ranges < kMinRanges) return 1;
  cpu_set_t set;
  CPU_ZERO(&set);
  int cpus = 1;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) cpus = CPU_COUNT(&set);
  return std::clamp(cpus, 1, kMaxThreads);
}

RangeReads::~RangeReads() { Clear(); }

bool RangeReads::Acquire(int fd, int threads) {
  Pool& p = ThePool();
  bool expected = false;
  if (!p.busy.compare_exchange_strong(expected, true, std::memory_order_acquire)) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    p.busy.store(false, std::memory_order_release);
    return false;
  }
  fd_ = fd;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  p.fd = fd;
  std::snprintf(p.path, sizeof p.path, "/proc/self/fd/%d", fd);
  if (p.helpers < threads - 1) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
      while (p.helpers < threads - 1 && MakeHelper(p, allowed)) ++p.helpers;
  }
  p.state.store(kWaiting, std::memory_order_release);
  p.generation.store(p.generation.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  FutexWake(&p.generation, threads - 1);
  state_ = State::kPrepared;
  return true;
}

bool RangeReads::PreparedFor(int fd) const {
  struct stat st {};
  return fd == fd_ && ::fstat(fd, &st) == 0 && st.st_dev == device_ && st.st_ino == inode_;
}

void RangeReads::Prepare(int fd, size_t ranges) {
  if (state_ != State::kNone) {
    if (state_ == State::kPrepared && PreparedFor(fd)) return;
    Clear();
  }
  const int threads = ThreadsFor(ranges);
  if (threads >= 2) Acquire(fd, threads);
}

bool RangeReads::Read(int fd, std::vector<Range> ranges, uint64_t* bytesRead) {
  // Threads woken for another file, or a list handed out before, are let go
  // first: they may still be writing into the held bytes.
  if (state_ == State::kListed || (state_ == State::kPrepared && !PreparedFor(fd))) Clear();
  const int threads = ThreadsFor(ranges.size());
  uint64_t total = 0;
  bool fits = threads >= 2;
  for (const Range& r : ranges) {
    if (r.length > kMaxBytes || total + r.length > kMaxBytes) {
      fits = false;
      break;
    }
    total += r.length;
  }
  if (!fits) {
    Clear();
    return false;
  }
  if (state_ == State::kNone && !Acquire(fd, threads)) return false;
  Pool& p = ThePool();
  if (total > p.capacity) {
    if (p.buffer) ::munmap(p.buffer, p.capacity);
    p.buffer = nullptr;
    p.capacity = 0;
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const size_t size = (static_cast<size_t>(total) + page - 1) / page * page;
    // Mapped in whole at once: the threads writing into fresh pages would
    // otherwise queue on one page-table lock, fault by fault.
    void* m = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (m == MAP_FAILED) {
      Clear();
      return false;
    }
    p.buffer = static_cast<char*>(m);
    p.capacity = size;
  }
  held_.resize(ranges.size());
  uint64_t offset = 0;
  for (size_t i = 0; i < ranges.size(); ++i) {
    held_[i] = {ranges[i].at, ranges[i].length, 0, offset};
    offset += ranges[i].length;
  }
  const size_t runs = (held_.size() + kRun - 1) / kRun;
  if (runs > p.flagCapacity) {
    p.flags = std::make_unique<std::atomic<uint32_t>[]>(runs);
    p.flagCapacity = runs;
  }
  for (size_t r = 0; r < runs; ++r) p.flags[r].store(kFree, std::memory_order_relaxed);
  counted_.assign(runs, 0);
  p.held = held_.data();
  p.count = held_.size();
  p.runs = runs;
  p.nextRun.store(0, std::memory_order_relaxed);
  bytes_ = p.buffer;
  bytesRead_ = bytesRead;
  cursor_ = 0;
  p.state.store(kListed, std::memory_order_release);
  state_ = State::kListed;
  return true;
}

void RangeReads::Await(size_t run) {
  Pool& p = ThePool();
  std::atomic<uint32_t>& flag = p.flags[run];
  uint32_t f = kFree;
  if (flag.compare_exchange_strong(f, kClaimed, std::memory_order_acq_rel,
                                   std::memory_order_acquire)) {
    // No thread has come to it yet: read here rather than wait.
    ReadRun(p, run, fd_);
    flag.store(kDone, std::memory_order_release);
  } else {
    for (int i = 0; (f = flag.load(std::memory_order_acquire)) != kDone; ++i) {
      if (i < kSpins) {
        Pause();
        continue;
      }
      if (f == kClaimed && !flag.compare_exchange_strong(f, kWaited, std::memory_order_acq_rel,
                                                         std::memory_order_acquire))
        continue;
      FutexWait(&flag, kWaited);
    }
  }
  counted_[run] = 1;
  const size_t end = std::min(held_.size(), (run + 1) * kRun);
  for (size_t k = run * kRun; k < end; ++k) *bytesRead_ += held_[k].got;
}

const char* RangeReads::Find(uint64_t at, size_t n, size_t* available) {
  if (state_ != State::kListed || held_.empty()) return nullptr;
  // The loader asks in file order: the range found last or the next one.
  auto holdsStart = [&](size_t i) {
    return held_[i].at <= at && (i + 1 == held_.size() || held_[i + 1].at > at);
  };
  size_t i = cursor_;
  if (!holdsStart(i)) {
    if (i + 1 < held_.size() && holdsStart(i + 1)) {
      ++i;
    } else {
      auto it = std::upper_bound(held_.begin(), held_.end(), at,
                                 [](uint64_t value, const Held& h) { return value < h.at; });
      if (it == held_.begin()) return nullptr;
      i = static_cast<size_t>(it - held_.begin()) - 1;
    }
  }
  cursor_ = i;
  const Held& h = held_[i];
  if (at - h.at >= h.length) return nullptr;  // between two ranges: nothing to wait for
  if (!counted_[i / kRun]) Await(i / kRun);
  const uint64_t into = at - h.at;
  if (into > h.got || n > h.got - into) return nullptr;
  *available = static_cast<size_t>(h.got - into);
  return bytes_ + h.offset + into;
}

void RangeReads::Clear() {
  if (state_ == State::kNone) return;
  Pool& p = ThePool();
  const size_t runs = counted_.size();
  const bool listed = state_ == State::kListed;
  // Runs nobody has taken are not read at all.
  if (listed)
    for (size_t r = 0; r < runs; ++r) {
      uint32_t f = kFree;
      p.flags[r].compare_exchange_strong(f, kCut, std::memory_order_relaxed);
    }
  p.state.store(kOver);
  for (int i = 0;; ++i) {
    const uint32_t a = p.active.load();
    if (a == 0) break;
    if (i < kSpins) {
      Pause();
      continue;
    }
    FutexWait(&p.active, a);
  }
  if (listed)
    for (size_t r = 0; r < runs; ++r) {
      if (counted_[r] || p.flags[r].load(std::memory_order_acquire) != kDone) continue;
      const size_t end = std::min(held_.size(), (r + 1) * kRun);
      for (size_t k = r * kRun; k < end; ++k) *bytesRead_ += held_[k].got;
    }
  if (p.capacity > kKeptBuffer) {
    ::munmap(p.buffer, p.capacity);
    p.buffer = nullptr;
    p.capacity = 0;
  }
  held_.clear();
  counted_.clear();
  bytes_ = nullptr;
  bytesRead_ = nullptr;
  cursor_ = 0;
  fd_ = -1;
  p.held = nullptr;
  p.count = p.runs = 0;
  p.state.store(kIdle, std::memory_order_relaxed);
  p.busy.store(false, std::memory_order_release);
  state_ = State::kNone;
}

}  // namespace telemetry
