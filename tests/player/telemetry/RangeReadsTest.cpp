// Reads made ahead, side by side: every held byte is the file's own, a read
// the held ranges do not cover is refused (the reader then reads it itself),
// and a range running past the end is held as far as the file goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "player/telemetry/RangeReads.h"
#include "tests/support/TestSupport.h"

namespace telemetry {
namespace {

TEST(RangeReads, HoldsTheFileBytesOfEveryRangeAndNothingElse) {
  vxtest::TempDir dir;
  std::string content(1 << 20, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>((i * 7919) >> 3);
  const QString path = dir.file(QStringLiteral("data.bin"));
  ASSERT_TRUE(vxtest::WriteFileBytes(path, content));
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);

  // 600 ranges of 100 bytes every 1500 bytes, the last one running 50 bytes
  // past the end of the file.
  std::vector<RangeReads::Range> ranges;
  for (uint64_t at = 1000; at + 1500 < content.size(); at += 1500) ranges.push_back({at, 100});
  ranges.push_back({content.size() - 50, 100});
  ASSERT_GE(ranges.size(), RangeReads::kMinRanges);
  if (RangeReads::ThreadsFor(ranges.size()) < 2)
    GTEST_SKIP() << "one CPU: ranges are never read ahead here";

  RangeReads reads;
  uint64_t bytesRead = 0;
  ASSERT_TRUE(reads.Read(fd, ranges, &bytesRead));
  EXPECT_EQ(bytesRead, (ranges.size() - 1) * 100 + 50);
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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    const char* p = reads.Find(c.at, c.n, &available);
    ASSERT_EQ(p != nullptr, c.held);
    if (!c.held) continue;
    EXPECT_EQ(available, c.available);
    EXPECT_EQ(std::string(p, c.n), content.substr(c.at, c.n));
  }
  // Every range, byte for byte.
  for (const RangeReads::Range& r : ranges) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(r.length, content.size() - r.at));
    const char* p = reads.Find(r.at, n, &available);
    ASSERT_NE(p, nullptr) << r.at;
    ASSERT_EQ(std::string(p, n), content.substr(r.at, n)) << r.at;
  }
  reads.Clear();
  EXPECT_EQ(reads.Find(1000, 1, &available), nullptr);
  ::close(fd);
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
    huge.push_back({k * (RangeReads::kMaxBytes / 64), RangeReads::kMaxBytes / 64});
  EXPECT_FALSE(reads.Read(fd, huge, &bytesRead));
  EXPECT_EQ(bytesRead, 0u);
  EXPECT_EQ(reads.Find(0, 1, &available), nullptr);
  ::close(fd);
}

}  // namespace
}  // namespace telemetry
