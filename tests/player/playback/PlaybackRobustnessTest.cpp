// Long-haul checks of the engine: repeated open/close leaves nothing behind,
// and damaged recordings end safely.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstdio>
#include <random>

#include "player/playback/MediaGraph.h"
#include "player/playback/PlaybackEngine.h"
#include "tests/player/playback/PlaybackTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace playback;
using vxtest::Media;
using vxtest::Rig;

namespace {
int CountEntries(const char* dir) {
  return static_cast<int>(
      QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}
int EnvInt(const char* name, int fallback) {
  bool ok = false;
  int v = qEnvironmentVariableIntValue(name, &ok);
  return ok ? v : fallback;
}
}  // namespace

TEST(PlaybackRobustness, OpenCloseCyclesLeaveNothingBehind) {
  Rig rig;
  // Warm up: the first opens load plugins and start the framework's shared
  // thread pools, which live as long as the process.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
    rig.engine.Play();
    rig.engine.Close();
  }
  const int fds = CountEntries("/proc/self/fd");
  const int threads = CountEntries("/proc/self/task");
  const int cycles = EnvInt("VX_PLAYBACK_CYCLES", 100);
  int maxThreads = threads;
  for (int i = 0; i < cycles; ++i) {
    ASSERT_TRUE(rig.engine.Open(Media(i % 2 ? "two.mp4" : "pcm.mkv"))) << i;
    ASSERT_EQ(rig.engine.GetStreamCount(), 2);
    if (i % 10 == 0) rig.engine.Play();
    maxThreads = std::max(maxThreads, CountEntries("/proc/self/task"));
    rig.engine.Close();
    ASSERT_EQ(MediaGraph::LivePipelines(), 0) << "cycle " << i;
    ASSERT_EQ(MediaGraph::LiveElements(), 0) << "cycle " << i;
  }
  // Streaming threads go back to the framework's pool when their pipeline is
  // released; give idle pool threads a moment to end.
  vxtest::PollUntil([&] { return CountEntries("/proc/self/task") <= threads; }, 3000);
  const int fdsAfter = CountEntries("/proc/self/fd");
  const int threadsAfter = CountEntries("/proc/self/task");
  std::printf(
      "open/close cycles: %d; pipelines alive after: %d; elements alive after: %d; fds %d -> %d; "
      "threads %d -> %d (max %d while open)\n",
      cycles, MediaGraph::LivePipelines(), MediaGraph::LiveElements(), fds, fdsAfter, threads,
      threadsAfter, maxThreads);
  EXPECT_EQ(fdsAfter, fds);
  EXPECT_LE(threadsAfter, threads);
}

TEST(PlaybackRobustness, ByteCorruptedCopiesOpenAndCloseSafely) {
  const std::string original = vxtest::ReadFileBytes(Media("two.mp4"));
  ASSERT_GT(original.size(), 1000u);
  vxtest::TempDir dir;
  std::mt19937 random(20261218);
  const int copies = EnvInt("VX_PLAYBACK_CORRUPT_COPIES", 500);
  int opened = 0, played = 0;
  Rig rig;
  for (int i = 0; i < copies; ++i) {
    std::string bytes = original;
    // Damage: a few flipped bytes anywhere (the container's index included),
    // a burst over one region, or a cut at a random length.
    switch (i % 3) {
      case 0: {
        int n = 1 + static_cast<int>(random() % 16);
        for (int k = 0; k < n; ++k)
          bytes[random() % bytes.size()] ^= static_cast<char>(1 + random() % 255);
        break;
      }
      case 1: {
        size_t at = random() % bytes.size();
        size_t len = std::min<size_t>(bytes.size() - at, 1 + random() % 512);
        for (size_t k = 0; k < len; ++k) bytes[at + k] = static_cast<char>(random());
        break;
      }
      default:
        bytes.resize(random() % bytes.size());
    }
    QString path = dir.file(QString("copy%1.mp4").arg(i % 4));
    ASSERT_TRUE(vxtest::WriteFileBytes(path, bytes));
    if (rig.engine.Open(path)) {
      ++opened;
      QImage picture;
      rig.engine.GrabFrame(0, &picture);
      rig.engine.GrabFrame(1, &picture);
      if (vxtest::WholeMs(rig.engine.GetDuration()) > 0 && i % 10 == 0) {
        ++played;
        rig.engine.SeekTo(std::chrono::milliseconds(1500));
        rig.engine.Play();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        rig.engine.GetPosition().count();
      }
    }
    rig.engine.Close();
    ASSERT_EQ(MediaGraph::LivePipelines(), 0) << "copy " << i;
    ASSERT_EQ(MediaGraph::LiveElements(), 0) << "copy " << i;
  }
  std::printf("corrupted copies: %d, opened: %d, played: %d\n", copies, opened, played);
  EXPECT_GT(opened, 0);
}
