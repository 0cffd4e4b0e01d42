// Reads made ahead by the process's reading threads: every held byte is the
// file's own, a read the held ranges do not cover is refused (the reader then
// reads it itself), a range running past the end is held as far as the file
// goes, one load has the threads at a time, loads on several threads never
// see each other's bytes, and a forked child reads without its parent's
// threads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "player/telemetry/RangeReads.h"
#include "tests/support/TestSupport.h"

namespace telemetry {
namespace {

// A file of 1 MB whose bytes depend on their place and on `seed`, so that
// bytes of another place or another file show.
struct DataFile {
  std::string content;
  int fd = -1;
  DataFile(const vxtest::TempDir& dir, const char* name, unsigned seed) {
    content.resize(1 << 20);
    for (size_t i = 0; i < content.size(); ++i)
      content[i] = static_cast<char>(((i * 7919) >> 3) ^ (seed * 131));
    const QString path = dir.file(QString::fromLatin1(name));
    if (!vxtest::WriteFileBytes(path, content)) return;
    fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
  }
  ~DataFile() {
    if (fd >= 0) ::close(fd);
  }
};

// 600 ranges of 100 bytes every 1500 bytes from `first`, the last one
// running 50 bytes past the end of the file.
std::vector<RangeReads::Range> SpreadRanges(size_t fileSize, uint64_t first = 1000) {
  std::vector<RangeReads::Range> ranges;
  for (uint64_t at = first; at + 1500 < fileSize; at += 1500) ranges.push_back({at, 100});
  ranges.push_back({fileSize - 50, 100});
  return ranges;
}

uint64_t HeldBytes(const std::vector<RangeReads::Range>& ranges, size_t fileSize) {
  uint64_t n = 0;
  for (const RangeReads::Range& r : ranges) n += std::min<uint64_t>(r.length, fileSize - r.at);
  return n;
}

// Whether every range is held with the file's bytes.
bool HoldsAll(RangeReads& reads, const std::vector<RangeReads::Range>& ranges,
              const std::string& content) {
  for (const RangeReads::Range& r : ranges) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(r.length, content.size() - r.at));
    size_t available = 0;
    const char* p = reads.Find(r.at, n, &available);
    if (p == nullptr || std::string(p, n) != content.substr(r.at, n)) return false;
  }
  return true;
}

#define SKIP_ON_ONE_CPU(ranges)                    \
  if (RangeReads::ThreadsFor((ranges).size()) < 2) \
  GTEST_SKIP() << "one CPU: ranges are never read ahead here"

TEST(RangeReads, HoldsTheFileBytesOfEveryRangeAndNothingElse) {
  vxtest::TempDir dir;
  DataFile file(dir, "data.bin", 1);
  ASSERT_GE(file.fd, 0);
  const std::string& content = file.content;
  const std::vector<RangeReads::Range> ranges = SpreadRanges(content.size());
  ASSERT_GE(ranges.size(), RangeReads::kMinRanges);
  SKIP_ON_ONE_CPU(ranges);

  RangeReads reads;
  uint64_t bytesRead = 0;
  ASSERT_TRUE(reads.Read(file.fd, ranges, &bytesRead));
  size_t available = 0;
  const struct {
    uint64_t at;
    size_t n;
    bool held;
    size_t available;  // when held
  } cases[] = {
      {1000, 100, true, 100},                // a whole range
      {1000 + 1500 * 7 + 30, 70, true, 70},  // the end of one
      {1000 + 1500 * 7 + 30, 71, false, 0},  // one byte past it
      {1000 + 1500 * 7 + 100, 1, false, 0},  // between two ranges
      {999, 1, false, 0},                    // before the first
      {content.size() - 50, 50, true, 50},   // the last, as far as the file goes
      {content.size() - 50, 51, false, 0},   // past the file's end
      {1000 + 1500 * 300, 100, true, 100},   // back in the middle after the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    const char* p = reads.Find(c.at, c.n, &available);
    ASSERT_EQ(p != nullptr, c.held);
    if (!c.held) continue;
    EXPECT_EQ(available, c.available);
    EXPECT_EQ(std::string(p, c.n), content.substr(c.at, c.n));
  }
  EXPECT_TRUE(HoldsAll(reads, ranges, content));
  // Every range has been asked for: every byte read is counted, once.
  EXPECT_EQ(bytesRead, HeldBytes(ranges, content.size()));
  reads.Clear();
  EXPECT_EQ(bytesRead, HeldBytes(ranges, content.size()));
  EXPECT_EQ(reads.Find(1000, 1, &available), nullptr);
}

TEST(RangeReads, TooFewOrTooManyBytesAreNotReadAhead) {
  vxtest::TempDir dir;
  const QString path = dir.file(QStringLiteral("small.bin"));
  ASSERT_TRUE(vxtest::WriteFileBytes(path, std::string(4096, 'x')));
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  RangeReads reads;
  uint64_t bytesRead = 0;
  size_t available = 0;
  // Too few to be worth threads.
  EXPECT_FALSE(reads.Read(fd, {{0, 10}, {100, 10}}, &bytesRead));
  // More bytes than are held at once.
  std::vector<RangeReads::Range> huge;
  for (uint64_t k = 0; k < RangeReads::kMinRanges; ++k)
    huge.push_back({k * (RangeReads::kMaxBytes / 32), RangeReads::kMaxBytes / 32});
  EXPECT_FALSE(reads.Read(fd, huge, &bytesRead));
  EXPECT_EQ(bytesRead, 0u);
  EXPECT_EQ(reads.Find(0, 1, &available), nullptr);
  ::close(fd);
}

TEST(RangeReads, OneLoadAtATimeHasTheThreads) {
  vxtest::TempDir dir;
  DataFile file(dir, "data.bin", 2);
  ASSERT_GE(file.fd, 0);
  const std::string& content = file.content;
  const std::vector<RangeReads::Range> ranges = SpreadRanges(content.size());
  SKIP_ON_ONE_CPU(ranges);
  uint64_t first = 0, second = 0;
  size_t available = 0;

  // A second load while the first holds the threads is refused (its reader
  // reads as it goes) and has them once the first lets go.
  {
    RangeReads a, b;
    ASSERT_TRUE(a.Read(file.fd, ranges, &first));
    EXPECT_FALSE(b.Read(file.fd, ranges, &second));
    EXPECT_EQ(b.Find(ranges[0].at, 1, &available), nullptr);
    EXPECT_TRUE(HoldsAll(a, ranges, content));
    a.Clear();
    ASSERT_TRUE(b.Read(file.fd, ranges, &second));
    EXPECT_TRUE(HoldsAll(b, ranges, content));
  }
  // The same when the first has only woken them, and when it is given back
  // by its destructor.
  {
    RangeReads b;
    {
      RangeReads a;
      a.Prepare(file.fd, ranges.size());
      EXPECT_FALSE(b.Read(file.fd, ranges, &second));
    }
    ASSERT_TRUE(b.Read(file.fd, ranges, &second));
    EXPECT_TRUE(HoldsAll(b, ranges, content));
  }
  // Too few ranges take no thread: a load beside them still has them.
  {
    RangeReads a, b;
    a.Prepare(file.fd, RangeReads::kMinRanges - 1);
    EXPECT_FALSE(a.Read(file.fd, {ranges.begin(), ranges.begin() + 10}, &first));
    ASSERT_TRUE(b.Read(file.fd, ranges, &second));
    EXPECT_TRUE(HoldsAll(b, ranges, content));
  }
  // A load given back before anything was asked for counts the bytes of the
  // ranges the threads did read, whole, and never more than there are.
  for (int round = 0; round < 20; ++round) {
    RangeReads a;
    uint64_t counted = 0;
    std::vector<RangeReads::Range> whole(ranges.begin(), ranges.end() - 1);  // 100 bytes each
    ASSERT_TRUE(a.Read(file.fd, whole, &counted));
    if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(200));
    a.Clear();
    EXPECT_EQ(counted % 100, 0u);
    EXPECT_LE(counted, HeldBytes(whole, content.size()));
  }
}

TEST(RangeReads, AReadOfAnotherFileThanPreparedHoldsItsOwnBytes) {
  vxtest::TempDir dir;
  DataFile one(dir, "one.bin", 3), two(dir, "two.bin", 4);
  ASSERT_GE(one.fd, 0);
  ASSERT_GE(two.fd, 0);
  const std::vector<RangeReads::Range> ranges = SpreadRanges(one.content.size());
  SKIP_ON_ONE_CPU(ranges);
  uint64_t bytesRead = 0;
  // Woken for one file, given another.
  {
    RangeReads reads;
    reads.Prepare(one.fd, ranges.size());
    ASSERT_TRUE(reads.Read(two.fd, ranges, &bytesRead));
    EXPECT_TRUE(HoldsAll(reads, ranges, two.content));
  }
  // Woken for one file under a descriptor number that then names another:
  // the threads must not read the first one.
  for (int round = 0; round < 30; ++round) {
    const int fd = ::dup(one.fd);
    ASSERT_GE(fd, 0);
    RangeReads reads;
    reads.Prepare(fd, ranges.size());
    if (round % 3) std::this_thread::sleep_for(std::chrono::microseconds(50 * round));
    ASSERT_EQ(::dup2(two.fd, fd), fd);
    ASSERT_TRUE(reads.Read(fd, ranges, &bytesRead));
    EXPECT_TRUE(HoldsAll(reads, ranges, two.content)) << "round " << round;
    reads.Clear();
    ::close(fd);
  }
  // A second read without a Clear() drops the first read's bytes.
  {
    RangeReads reads;
    ASSERT_TRUE(reads.Read(one.fd, ranges, &bytesRead));
    const std::vector<RangeReads::Range> later = SpreadRanges(two.content.size(), 1200);
    ASSERT_TRUE(reads.Read(two.fd, later, &bytesRead));
    EXPECT_TRUE(HoldsAll(reads, later, two.content));
    size_t available = 0;
    EXPECT_EQ(reads.Find(ranges[5].at, 1, &available), nullptr);
  }
}

TEST(RangeReads, LoadsOnSeveralThreadsKeepTheirOwnBytes) {
  vxtest::TempDir dir;
  std::vector<std::unique_ptr<DataFile>> files;
  for (unsigned k = 0; k < 4; ++k) {
    // Appending to a named string instead of `"f" + std::to_string(k)`: GCC 12
    // at -O3 inlines that operator+ into a memcpy it wrongly reports as
    // overlapping (-Wrestrict), which fails Release builds with -Werror.
    std::string name(1, 'f');
    name += std::to_string(k);
    files.push_back(std::make_unique<DataFile>(dir, name.c_str(), 10 + k));
    ASSERT_GE(files.back()->fd, 0);
  }
  const std::vector<RangeReads::Range> ranges = SpreadRanges(files[0]->content.size());
  SKIP_ON_ONE_CPU(ranges);
  std::atomic<int> wrong{0}, withThreads{0};
  auto load = [&](size_t k) {
    const DataFile& f = *files[k];
    for (int i = 0; i < 40; ++i) {
      uint64_t bytesRead = 0;
      RangeReads reads;
      if (i % 2) reads.Prepare(f.fd, ranges.size());
      if (!reads.Read(f.fd, ranges, &bytesRead)) {
        // Another load has the threads: this one reads as it goes.
        size_t available = 0;
        if (reads.Find(ranges[0].at, 1, &available) != nullptr) ++wrong;
        continue;
      }
      ++withThreads;
      // Asked for in part, then given back by Clear() or the destructor.
      const std::vector<RangeReads::Range> part(ranges.begin(),
                                                ranges.begin() + 1 + (i * 37) % ranges.size());
      if (!HoldsAll(reads, part, f.content)) ++wrong;
      if (i % 3) reads.Clear();
    }
  };
  std::vector<std::thread> threads;
  for (size_t k = 0; k < files.size(); ++k) threads.emplace_back(load, k);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GT(withThreads.load(), 0);
}

TEST(RangeReads, AForkedChildReadsWithoutItsParentsThreads) {
  vxtest::TempDir dir;
  DataFile file(dir, "data.bin", 5);
  ASSERT_GE(file.fd, 0);
  const std::vector<RangeReads::Range> ranges = SpreadRanges(file.content.size());
  SKIP_ON_ONE_CPU(ranges);
  // The parent forks while one of its loads holds the threads.
  RangeReads parents;
  uint64_t parentsBytes = 0;
  ASSERT_TRUE(parents.Read(file.fd, ranges, &parentsBytes));
  size_t available = 0;
  ASSERT_NE(parents.Find(ranges[3].at, 1, &available), nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(10);  // a child waiting for threads it does not have dies
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) {
      RangeReads reads;
      uint64_t bytesRead = 0;
      ok = reads.Read(file.fd, ranges, &bytesRead) && HoldsAll(reads, ranges, file.content);
      reads.Clear();
      ok = ok && bytesRead == HeldBytes(ranges, file.content.size());
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child was killed by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's loads had no threads or wrong bytes";
  // The parent's load goes on as before.
  EXPECT_TRUE(HoldsAll(parents, ranges, file.content));
}

}  // namespace
}  // namespace telemetry
