// The export copy of a 2 GB recording (capture::CopyFileWhole: chunks,
// progress, flushed, renamed into place) beside cp on the same disk, measured
// in the same run, alternating. Prints the median throughputs and ratios
// against cp + sync of its copy (the same guarantee as ours: on the device
// when it ends), against cp alone (its copy may still be only in memory when
// it ends) and against dd writing past the cache (the device's own speed).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "player/capture/ClipCopy.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr long long kSize = 2LL << 30;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) std::exit(1);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", argv[0]);
    std::exit(1);
  }
}

bool MakeSource(const std::string& path) {
  if (QFile(QString::fromStdString(path)).size() == kSize) return true;
  std::printf("making a 2 GB recording at %s ...\n", path.c_str());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::vector<unsigned> block((8 << 20) / sizeof(unsigned));
  std::mt19937 rng(11);
  for (long long done = 0; done < kSize; done += 8 << 20) {
    for (unsigned& v : block) v = rng();
    if (::write(fd, block.data(), 8 << 20) != 8 << 20) return false;
  }
  ::fsync(fd);
  return ::close(fd) == 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_clip_copy DATA_DIR [RUNS]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string src = dir + "/source.mp4", ours = dir + "/ours.mp4", peer = dir + "/cp.mp4";
  if (!MakeSource(src)) return 1;
  const QString qsrc = QString::fromStdString(src), qours = QString::fromStdString(ours);
  // Warm the source into the cache so both read it from memory.
  {
    QFile f(qsrc);
    if (!f.open(QIODevice::ReadOnly)) return 1;
    while (!f.read(8 << 20).isEmpty()) {
    }
  }
  std::vector<double> oursS, cpS, cpSyncS, directS;
  for (int i = 0; i < runs; ++i) {
    ::unlink(ours.c_str());
    ::unlink(peer.c_str());
    ::sync();  // every run starts with nothing waiting to be written
    auto t = Clock::now();
    QString error;
    if (capture::CopyFileWhole(
            qsrc, qours, [](long long, long long) { return true; }, &error) !=
        capture::CopyResult::kDone) {
      std::fprintf(stderr, "our copy failed: %s\n", qPrintable(error));
      return 1;
    }
    oursS.push_back(Seconds(t));
    ::unlink(ours.c_str());
    ::sync();
    t = Clock::now();
    Run({"cp", src, peer});
    cpS.push_back(Seconds(t));
    Run({"sync", peer});  // coreutils sync with a file: fsync of that file
    cpSyncS.push_back(Seconds(t));
    ::unlink(peer.c_str());
    ::sync();
    // The device's own write speed, past the cache: what any copy that ends
    // on the device is bounded by.
    t = Clock::now();
    Run({"dd", "if=" + src, "of=" + peer, "bs=8M", "oflag=direct", "status=none"});
    directS.push_back(Seconds(t));
  }
  ::unlink(ours.c_str());
  ::unlink(peer.c_str());
  const double gb = double(kSize) / (1 << 30);
  const double o = gb / Median(oursS), c = gb / Median(cpS), cs = gb / Median(cpSyncS);
  std::printf("copy of a 2 GB recording on the same disk (median of %d):\n", runs);
  std::printf("  ours (chunks, progress, flushed, renamed) %6.2f GB/s  (%.2f s)\n", o,
              Median(oursS));
  std::printf("  cp                                        %6.2f GB/s  (%.2f s)\n", c, Median(cpS));
  std::printf("  cp + sync of the copy                     %6.2f GB/s  (%.2f s)\n", cs,
              Median(cpSyncS));
  const double d = gb / Median(directS);
  std::printf("  dd oflag=direct (the device's own speed)  %6.2f GB/s  (%.2f s)\n", d,
              Median(directS));
  std::printf(
      "  ratio to cp + sync %.2f (the same guarantee: target >= 0.9), to cp alone %.2f (its copy "
      "is still in memory), to the device's speed %.2f\n",
      o / cs, o / c, o / d);
  return 0;
}
