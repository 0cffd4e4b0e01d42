// Loading a recording's telemetry the way the player does (stream source +
// CTextData::Load) beside two peers measured in the same run: reading the
// whole file once (cat) and ffprobe extracting the same text track. Prints
// time (median of the runs, warm cache) and bytes read for each, and the
// ratios against the targets. The whole recording-info process is timed beside
// ffprobe as well, for the tool a user starts.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "player/telemetry/StreamSource.h"
#include "player/telemetry/TextData.h"

using telemetry::CTextData;
using telemetry::StreamSource;

namespace {

using Clock = std::chrono::steady_clock;

struct Measure {
  double ms = 0;
  unsigned long long bytes = 0;
};

unsigned long long ReadChars(const std::string& ioPath) {
  std::ifstream io(ioPath);
  std::string key;
  unsigned long long value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// Runs a peer with its output thrown away; its bytes read come from its
// /proc entry while it is still a zombie (waited for with WNOWAIT).
Measure RunPeer(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  Measure m;
  auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    std::exit(1);
  }
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
  m.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  m.bytes = ReadChars("/proc/" + std::to_string(pid) + "/io");
  int status = 0;
  waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
  return m;
}

Measure LoadOurs(const std::string& file, size_t* lines, unsigned long long* sourceBytes) {
  unsigned long long before = ReadChars("/proc/self/io");
  auto start = Clock::now();
  StreamSource source;
  source.SetOption(false);
  if (!source.Load(file)) {
    std::fprintf(stderr, "cannot open %s\n", file.c_str());
    std::exit(1);
  }
  CTextData data;
  data.Load(source);
  Measure m;
  m.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  m.bytes = ReadChars("/proc/self/io") - before;
  *lines = data.GSensorCount() + data.GpsCount();
  *sourceBytes = source.BytesRead();
  return m;
}

Measure Median(std::vector<Measure> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const Measure& a, const Measure& b) { return a.ms < b.ms; });
  return runs[runs.size() / 2];
}

// The load at most this share of reading the whole file once.
constexpr double kCatTarget = 0.05;

double Mb(unsigned long long b) { return static_cast<double>(b) / (1024.0 * 1024.0); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_telemetry_load FILE [RUNS]\n");
    return 2;
  }
  const std::string file = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::ifstream f(file, std::ios::binary | std::ios::ate);
  const auto size = static_cast<unsigned long long>(f.tellg());

  RunPeer({"cat", file});  // warm the cache
  std::vector<Measure> ours, cat, probe, tool;
  // The whole tool as a user starts it (process start, dynamic loading, the
  // load and the printing), beside ffprobe printing the same track's packets.
  const char* binDir = std::getenv("VX_BENCH_BIN");
  const std::string info = std::string(binDir ? binDir : ".") + "/recording-info";
  size_t lines = 0;
  unsigned long long sourceBytes = 0;
  for (int i = 0; i < runs; ++i) {
    ours.push_back(LoadOurs(file, &lines, &sourceBytes));
    cat.push_back(RunPeer({"cat", file}));
    probe.push_back(RunPeer({"ffprobe", "-v", "error", "-select_streams", "s:0", "-show_packets",
                             "-show_data", "-of", "compact", file}));
    tool.push_back(RunPeer({info, "--telemetry", file}));
  }
  // The first load in this process also starts the reading threads a load
  // of many separate reads shares; the median is of loads that find them.
  const Measure firstLoad = ours.front();
  Measure o = Median(ours), c = Median(cat), p = Median(probe), t = Median(tool);
  std::printf("file %s: %.1f MB, %zu telemetry records, median of %d runs, warm cache\n",
              file.c_str(), Mb(size), lines, runs);
  std::printf("  %-34s %9.2f ms %10.2f MB read (%.2f MB through the demuxer)\n",
              "ours: load the telemetry", o.ms, Mb(o.bytes), Mb(sourceBytes));
  std::printf("  %-34s %9.2f ms\n", "ours: the process's first load", firstLoad.ms);
  std::printf("  %-34s %9.2f ms %10.2f MB read\n", "cat FILE > /dev/null", c.ms, Mb(c.bytes));
  std::printf("  %-34s %9.2f ms %10.2f MB read\n", "ffprobe: text track packets", p.ms,
              Mb(p.bytes));
  std::printf("  %-34s %9.2f ms\n", "recording-info --telemetry FILE", t.ms);
  double timeRatio = o.ms / c.ms;
  double byteRatio = static_cast<double>(o.bytes) / static_cast<double>(p.bytes);
  std::printf("  time ours/cat      %.3f (target <= %.2f: %s)\n", timeRatio, kCatTarget,
              timeRatio <= kCatTarget ? "met" : "NOT met");
  std::printf("  time ours/ffprobe  %.3f\n", o.ms / p.ms);
  const double toolRatio = t.ms / p.ms;
  std::printf("  process recording-info/ffprobe %.3f (target <= 0.30: %s)\n", toolRatio,
              toolRatio <= 0.30 ? "met" : "NOT met");
  std::printf("  bytes ours/ffprobe %.4f (target < 1: %s)\n", byteRatio,
              byteRatio < 1.0 ? "met" : "NOT met");
  return 0;
}
