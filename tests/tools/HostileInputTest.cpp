// make-recording, make-demo-card and vxpack against hostile inputs: FIFOs and
// folders where files should be, and a disk that fills up during a write
// (a file size limit, which makes writes beyond it fail as a full disk does).
// Nothing may wait for ever, and nothing may leave a half-written file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

struct ToolRun {
  bool hung = false;
  int code = -1;
  std::string err;
};

// Runs a tool with a bound on its time and, when fileLimitKb > 0, on the size
// of every file it writes (SIGXFSZ ignored, so the write fails with EFBIG).
ToolRun RunTool(const std::string& program, std::vector<std::string> args, long fileLimitKb = 0,
                int seconds = 30) {
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string errPath;
  const int errFd = vxtest::MakeTempFile("vx-hostile-err", &errPath);
  const int nullFd = open("/dev/null", O_WRONLY);
  const pid_t pid = fork();
  if (pid == 0) {
    if (fileLimitKb > 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{rlim_t(fileLimitKb) * 1024, rlim_t(fileLimitKb) * 1024};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    dup2(nullFd, 1);
    dup2(errFd, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  ToolRun r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      r.hung = true;
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!r.hung && WIFEXITED(status)) r.code = WEXITSTATUS(status);
  close(errFd);
  close(nullFd);
  r.err = vxtest::ReadFileBytes(QString::fromStdString(errPath));
  unlink(errPath.c_str());
  return r;
}

const std::string kMakeRecording = VX_BIN_DIR "/make-recording";
const std::string kMakeDemoCard = VX_BIN_DIR "/make-demo-card";
const std::string kVxpack = VX_BIN_DIR "/vxpack";
const std::string kPack = VX_BIN_DIR "/VXUDE.PACK";

// Every file below `folder` (FIFOs and other special files included).
QStringList FilesBelow(const QString& folder) {
  QStringList out;
  QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(folder).relativeFilePath(it.next());
  out.sort();
  return out;
}

// The temporary files a writer leaves behind when it gives up half-way.
QStringList Leftovers(const QString& folder) {
  QStringList out;
  for (const QString& f : FilesBelow(folder))
    if (f.contains(QLatin1String(".part")) || f.contains(QLatin1String(".tmp")) ||
        QFileInfo(f).fileName().startsWith(u'.'))
      out << f;
  return out;
}

TEST(HostileInput, FifosAndFoldersAreRefusedWithoutWaiting) {
  vxtest::TempDir dir;
  const std::string fifo = dir.file("fifo").toStdString();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = dir.file("folder").toStdString();
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
  // A pack source whose manifest names the FIFO, and one whose manifest is one.
  const QString src = dir.file("src");
  ASSERT_TRUE(QDir().mkpath(src));
  ASSERT_TRUE(vxtest::WriteFileBytes(src + "/pack.manifest", "text a.xml\nimage fifo\n"));
  ASSERT_TRUE(vxtest::WriteFileBytes(src + "/a.xml", "<a/>"));
  ASSERT_EQ(mkfifo((src + "/fifo").toLocal8Bit().constData(), 0600), 0);
  const QString fifoManifest = dir.file("src2");
  ASSERT_TRUE(QDir().mkpath(fifoManifest));
  ASSERT_EQ(mkfifo((fifoManifest + "/pack.manifest").toLocal8Bit().constData(), 0600), 0);

  const std::string out = dir.file("out.mp4").toStdString();
  const std::string pack = dir.file("out.PACK").toStdString();
  struct Case {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    std::string output;
  } cases[] = {
      {"lines file", kMakeRecording, {"-o", out, "--pattern", "--lines", fifo}, out},
      {"NMEA log", kMakeRecording, {"-o", out, "--pattern", "--nmea", fifo}, out},
      {"G-sensor CSV", kMakeRecording, {"-o", out, "--pattern", "--gsensor", folder}, out},
      {"front video", kMakeRecording, {"-o", out, "--front", fifo}, out},
      {"rear video", kMakeRecording, {"-o", out, "--pattern", "--rear", fifo}, out},
      {"audio", kMakeRecording, {"-o", out, "--pattern", "--audio", fifo}, out},
      {"pack to list", kVxpack, {"list", fifo}, ""},
      {"pack to extract", kVxpack, {"extract", fifo, dir.file("ex").toStdString()}, ""},
      {"pack entry", kVxpack, {"build", src.toStdString(), "-o", pack}, pack},
      {"pack manifest", kVxpack, {"build", fifoManifest.toStdString(), "-o", pack}, pack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToolRun r = RunTool(c.program, c.args, 0, 20);
    ASSERT_FALSE(r.hung) << "waited for a writer on the FIFO";
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
    if (!c.output.empty()) {
      EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(c.output)));
    }
  }
  EXPECT_TRUE(Leftovers(dir.path()).isEmpty()) << Leftovers(dir.path()).join(' ').toStdString();

  // A file nobody may read is refused with the system's reason (root reads
  // everything, so only other users can see this case).
  if (geteuid() != 0) {
    const std::string locked = dir.file("locked.txt").toStdString();
    ASSERT_TRUE(vxtest::WriteFileBytes(QString::fromStdString(locked), "0\tMx\n"));
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"-o", out, "--pattern", "--lines", locked},
          std::vector<std::string>{"-o", out, "--front", locked}}) {
      const ToolRun r = RunTool(kMakeRecording, args, 0, 20);
      EXPECT_EQ(r.code, 2);
      EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
    }
  }
}

TEST(HostileInput, AFullDiskLeavesNoHalfFile) {
  vxtest::TempDir dir;
  // make-recording: a five-second noisy pattern is far beyond 20 KB.
  const QString rec = dir.file("rec.mp4");
  ToolRun r =
      RunTool(kMakeRecording,
              {"-o", rec.toStdString(), "--pattern", "640x360", "--noise", "--duration", "5"}, 20);
  ASSERT_FALSE(r.hung);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  EXPECT_FALSE(QFileInfo::exists(rec));

  // vxpack: the entries of the shipped pack, rebuilt over an existing pack,
  // extracted and previewed, each against a limit below their sizes.
  const QString src = dir.file("src");
  ASSERT_EQ(RunTool(kVxpack, {"extract", kPack, src.toStdString()}).code, 0);
  const QString pack = dir.file("small.PACK");
  ASSERT_TRUE(vxtest::WriteFileBytes(pack, "the pack before"));
  r = RunTool(kVxpack, {"build", src.toStdString(), "-o", pack.toStdString()}, 64);
  ASSERT_FALSE(r.hung);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("cannot write " + pack.toStdString() + ": File too large"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(vxtest::ReadFileBytes(pack), "the pack before") << "the target stays as it was";

  const QString ex = dir.file("ex");
  r = RunTool(kVxpack, {"extract", kPack, ex.toStdString()}, 8);
  ASSERT_FALSE(r.hung);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
  const QStringList written = FilesBelow(ex);
  EXPECT_FALSE(written.isEmpty()) << "the small entries fit";
  for (const QString& f : written) {
    if (f == QLatin1String("pack.manifest")) continue;
    EXPECT_EQ(vxtest::ReadFileBytes(ex + u'/' + f), vxtest::ReadFileBytes(src + u'/' + f))
        << f.toStdString() << " is whole";
  }
  EXPECT_LT(written.size(), FilesBelow(src).size()) << "the large entries did not fit";

  const QString png = dir.file("preview.png");
  r = RunTool(kVxpack, {"preview", kPack, "MAIN", "0", "-o", png.toStdString()}, 8);
  ASSERT_FALSE(r.hung);
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(QFileInfo::exists(png));
  EXPECT_TRUE(Leftovers(dir.path()).isEmpty()) << Leftovers(dir.path()).join(' ').toStdString();
}

// The demo card writes the same bytes at every run: on a disk that fills up,
// every file it leaves is whole (byte for byte the full run's), none is half.
TEST(HostileInput, DemoCardOnAFullDiskWritesWholeFilesOrNone) {
  vxtest::TempDir dir;
  const QString full = dir.file("full");
  ASSERT_EQ(RunTool(kMakeDemoCard, {full.toStdString(), "--fps", "2"}, 0, 120).code, 0);
  const QStringList all = FilesBelow(full);
  // 1000 KB: the logs fit, the recordings (about 1.5 MB) do not; 150 KB:
  // the logs (about 180 KB a day) do not either.
  for (long limitKb : {1000L, 150L}) {
    SCOPED_TRACE(limitKb);
    const QString card = dir.file(QStringLiteral("card%1").arg(limitKb));
    const ToolRun r = RunTool(kMakeDemoCard, {card.toStdString(), "--fps", "2"}, limitKb, 120);
    ASSERT_FALSE(r.hung);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    const QStringList left = FilesBelow(card);
    EXPECT_LT(left.size(), all.size());
    for (const QString& f : left) {
      ASSERT_TRUE(all.contains(f)) << f.toStdString();
      EXPECT_EQ(QFileInfo(card + u'/' + f).size(), QFileInfo(full + u'/' + f).size())
          << f.toStdString() << " is half-written";
      EXPECT_EQ(vxtest::ReadFileBytes(card + u'/' + f), vxtest::ReadFileBytes(full + u'/' + f))
          << f.toStdString();
    }
    EXPECT_TRUE(Leftovers(card).isEmpty()) << Leftovers(card).join(' ').toStdString();
  }
}

}  // namespace
