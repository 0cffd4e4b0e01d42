// Building the playlist of a card with 100 000 recordings (count pass, scan
// pass with each file's size and date, sort, rows) beside the peer
// `find DIR -name '*.mp4' | sort` on the same tree, measured in the same run,
// warm cache and (as root) cold cache. Prints the medians and the ratio.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/recordings/Playlist.h"
#include "player/skin/ApplicationDescription.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes the playlist's calls and does nothing with them, so the measured time holds no drawing;
// the row count comes from Playlist::RowCount.
class CountingView : public recordings::PlaylistView {
 public:
  void SetRedraw(bool) override {}
  void SelectOnly(int) override {}
  int FirstSelectedRow() const override { return -1; }
  void SetHotItem(int) override {}
  void SetSelectionMark(int) override {}
  void EnsureVisible(int) override {}
};

// The NORMAL folder and the mp4 extension have to agree with the tree MakeTree builds and with
// what the peer's find searches for.
const char* const kDescription =
    "<application><essential><brand>B</brand><models><model>M</model></models>"
    "<font size=\"9\">Arial</font><extension>mp4|MP4|mkv|MKV|avi|AVI|mov|MOV</extension>"
    "<path><script>s</script><image>i</image><map>m.html</map>"
    "<config>SETTING/HX_Setting.cfg</config><time>SETTING/TimeSet.txt</time></path>"
    "<sdcard><dir id=\"normal\">NORMAL</dir></sdcard></essential><scripts/></application>";

// The product is both the expected row count and the modulus of the name shuffle in MakeTree. A
// tree already marked complete is reused after a change here, so the row check in main fails until
// that tree is deleted.
constexpr int kFolders = 100, kPerFolder = 1000;

bool MakeTree(const QString& root) {
  // The marker is created last, so a tree left half made by an interrupted run has none and is
  // built anew.
  const QString marker = root + "/complete";
  if (QFile::exists(marker)) return true;
  std::printf("making %d recordings below %s ...\n", kFolders * kPerFolder, qPrintable(root));
  // Without the marker everything below root is deleted, so DATA_DIR has to be a folder kept for
  // this bench.
  QDir(root).removeRecursively();
  for (int d = 0; d < kFolders; ++d) {
    const QString folder = root + QString::asprintf("/NORMAL/%03d", d);
    if (!QDir().mkpath(folder)) return false;
    for (int i = 0; i < kPerFolder; ++i) {
      // Names in shuffled key order, as a camera's clock leaves them after
      // folders were copied together.
      const int n = (d * kPerFolder + i) * 7919 % (kFolders * kPerFolder);
      // 7919 shares no factor with 100 000, so n takes each value from 0 to 99 999 once. With d =
      // 0 and i = 1, n is 7919 and the name NORM140104_021159.mp4. Values 86 400 apart get the
      // same time of day but differ in the first field (1 against 3), so names stay unique.
      const QString name = QString::asprintf("NORM14%02d%02d_%02d%02d%02d.mp4", 1 + n / 40000,
                                             1 + n / 2000 % 20, n / 3600 % 24, n / 60 % 60, n % 60);
      QFile f(folder + '/' + name);
      if (!f.open(QIODevice::WriteOnly)) return false;
      f.write("x", 1);
    }
    // Other files a card holds beside the recordings.
    QFile(folder + "/index.dat").open(QIODevice::WriteOnly);
    QFile(folder + "/thumb.jpg").open(QIODevice::WriteOnly);
  }
  QFile m(marker);
  return m.open(QIODevice::WriteOnly);
}

bool DropCaches() {
  ::sync();
  // The sync has to come before this: the kernel drops only clean pages, and data not yet written
  // out would stay cached.
  const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY);
  if (fd < 0) return false;
  // Writing 3 drops the page cache and also the directory entries and inodes, which a walk over
  // many small files depends on.
  const bool ok = ::write(fd, "3", 1) == 1;
  ::close(fd);
  return ok;
}

double RunPeer(const std::string& root) {
  const std::string cmd = "find '" + root + "' -name '*.mp4' | sort > /dev/null";
  std::vector<char*> argv = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                             const_cast<char*>(cmd.c_str()), nullptr};
  // The peer's time runs until waitpid returns, so it includes starting the shell, find and sort.
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, argv.data(), environ) != 0) std::exit(1);
  int status = 0;
  waitpid(pid, &status, 0);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "peer failed\n");
    std::exit(1);
  }
  return ms;
}

double RunOurs(const skin::ApplicationDescription& app, const QString& root, size_t* rows) {
  // View and playlist are made anew for each run and before the clock starts, so no rows carry
  // over and only ShowCard is timed.
  CountingView view;
  recordings::Playlist playlist(app, view);
  const auto start = Clock::now();
  playlist.ShowCard(root + '/');
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  *rows = size_t(playlist.RowCount());
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // For an even count this is the upper of the two middle values; v must not be empty.
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_playlist DATA_DIR [RUNS]\n");
    return 2;
  }
  const QString root = QString::fromLocal8Bit(argv[1]);
  // atoi gives 0 for text that is no number; raising it to 1 keeps the vectors passed to Median
  // from being empty.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  if (!MakeTree(root)) {
    std::fprintf(stderr, "cannot make the tree\n");
    return 1;
  }
  skin::ApplicationDescription app;
  if (!app.LoadText(kDescription, nullptr, "/opt")) return 1;
  const std::string peerRoot = root.toStdString() + "/NORMAL";

  size_t rows = 0;
  RunOurs(app, root, &rows);  // warm the cache
  RunPeer(peerRoot);
  std::vector<double> ours, peer;
  for (int i = 0; i < runs; ++i) {
    ours.push_back(RunOurs(app, root, &rows));
    peer.push_back(RunPeer(peerRoot));
  }
  // A playlist that missed files would have done less work than the peer, so no ratio is printed
  // for it.
  if (rows != size_t(kFolders * kPerFolder)) {
    std::fprintf(stderr, "the playlist has %zu rows, expected %d\n", rows, kFolders * kPerFolder);
    return 1;
  }
  std::printf("playlist of %zu recordings, warm cache (median of %d):\n", rows, runs);
  std::printf("  Playlist (count + scan + sort + rows) %8.1f ms\n", Median(ours));
  std::printf("  find -name '*.mp4' | sort             %8.1f ms\n", Median(peer));
  std::printf("  ratio %.2f (target <= 1.5)\n", Median(ours) / Median(peer));

  // This first call only finds out whether the caches can be dropped; the loop below drops them
  // again before every timed run.
  if (!DropCaches()) {
    std::printf("cold cache: skipped (cannot write /proc/sys/vm/drop_caches; run as root)\n");
    return 0;
  }
  // Other work on the machine makes cold reads vary more than warm ones:
  // as many runs, taking turns at going first.
  const int coldRuns = runs;
  std::vector<double> oursCold, peerCold;
  for (int i = 0; i < coldRuns; ++i) {
    for (int turn = 0; turn < 2; ++turn) {
      DropCaches();
      // Even i runs the playlist first, odd i the peer: i = 0 gives ours, peer and i = 1 gives
      // peer, ours. Each side still gets coldRuns times.
      if ((turn + i) % 2 == 0)
        oursCold.push_back(RunOurs(app, root, &rows));
      else
        peerCold.push_back(RunPeer(peerRoot));
    }
  }
  std::printf("cold cache (caches dropped before each run, median of %d):\n", coldRuns);
  std::printf("  Playlist (count + scan + sort + rows) %8.1f ms\n", Median(oursCold));
  std::printf("  find -name '*.mp4' | sort             %8.1f ms\n", Median(peerCold));
  std::printf("  ratio %.2f (target <= 1.5)\n", Median(oursCold) / Median(peerCold));
  return 0;
}
