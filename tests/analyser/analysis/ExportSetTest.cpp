// The six exports as one set: all or none when a file cannot be written, two
// exports into one folder at once (threads and real processes) never leave a
// mix of both runs' files, and what a killed export left behind is removed by
// the next one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <array>
#include <atomic>
#include <thread>

#include "analyser/analysis/AnalysisRun.h"
#include "analyser/analysis/ExportTab.h"
#include "tests/support/TestSupport.h"
#include "tools/drive-log-sim/DriveLogSim.h"

using namespace analysis;

namespace {

const QDate kFrom(2014, 3, 1), kTo(2014, 3, 31);

// A few simulated days analysed, with the seed telling two runs' figures apart.
struct Analysed {
  vxtest::TempDir dir;
  QString logs = dir.file(QStringLiteral("logs"));
  QString work = dir.file(QStringLiteral("work"));
  AnalysisResult result;
  explicit Analysed(uint32_t seed, int days = 3) {
    drivelogsim::Options o;
    o.from = kFrom;
    o.days = days;
    o.seed = seed;
    QString error;
    EXPECT_TRUE(drivelogsim::Generate(o, logs, nullptr, &error)) << error.toStdString();
    AnalysisSettings s;
    s.DataPath = logs;
    s.CSV_File = 1;
    NativeMapBridge bridge;
    result = RunAnalysis(s, kFrom, kTo, bridge, work);
    EXPECT_TRUE(result.hadData);
  }
  std::array<std::string, 6> Set() const {
    NativeMapBridge bridge;
    std::array<std::string, 6> out;
    for (int tab = 0; tab < 6; ++tab) out[size_t(tab)] = ExportBytes(tab, result, work, bridge);
    return out;
  }
};

std::array<std::string, 6> SetIn(const QString& folder) {
  std::array<std::string, 6> out;
  for (int tab = 0; tab < 6; ++tab)
    out[size_t(tab)] = vxtest::ReadFileBytes(folder + u'/' + ExportFileName(tab, kFrom, kTo));
  return out;
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void WriteOldSet(const QString& folder) {
  for (int tab = 0; tab < 6; ++tab)
    ASSERT_TRUE(vxtest::WriteFileBytes(folder + u'/' + ExportFileName(tab, kFrom, kTo), "old"));
}

}  // namespace

// A file that cannot be written, before staging (a folder in the way of a
// name) or half-way through the six (a file size limit that only the larger
// exports pass): the old files stay whole, nothing else is left, and the
// message names the file and gives the system's reason on a second line.
TEST(ExportSet, AFileThatCannotBeWrittenLeavesTheOldSetWhole) {
  const Analysed run(1);
  const std::array<std::string, 6> set = run.Set();

  {
    SCOPED_TRACE("a folder in the way");
    vxtest::TempDir out;
    WriteOldSet(out.path());
    ASSERT_TRUE(QFile::remove(out.file(ExportFileName(4, kFrom, kTo))));
    ASSERT_TRUE(QDir().mkpath(out.file(ExportFileName(4, kFrom, kTo))));
    NativeMapBridge bridge;
    std::string error;
    EXPECT_FALSE(ExportAll(out.path(), kFrom, kTo, run.result, run.work, bridge, error));
    EXPECT_EQ(error, "cannot write " + ExportFileName(4, kFrom, kTo).toStdString() + " into \"" +
                         out.path().toStdString() + "\".\n" + std::strerror(EISDIR));
    for (int tab : {0, 1, 2, 3, 5})
      EXPECT_EQ(vxtest::ReadFileBytes(out.file(ExportFileName(tab, kFrom, kTo))), "old") << tab;
    EXPECT_EQ(Entries(out.path()).size(), 6);
  }

  {
    SCOPED_TRACE("a file size limit");
    // The first export larger than every one before it fails part-way.
    size_t k = 1, largest = set[0].size();
    while (k < 6 && set[k].size() <= largest) largest = std::max(largest, set[k++].size());
    ASSERT_LT(k, 6u) << "the exports' sizes leave no file to fail";
    vxtest::TempDir out;
    WriteOldSet(out.path());
    NativeMapBridge bridge;
    std::string error;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    rlimit limit = old;
    limit.rlim_cur = rlim_t(largest);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool ok = ExportAll(out.path(), kFrom, kTo, run.result, run.work, bridge, error);
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "cannot write " + ExportFileName(int(k), kFrom, kTo).toStdString() +
                         " into \"" + out.path().toStdString() + "\".\n" + std::strerror(EFBIG));
    EXPECT_EQ(SetIn(out.path()),
              (std::array<std::string, 6>{"old", "old", "old", "old", "old", "old"}));
    EXPECT_EQ(Entries(out.path()).size(), 6) << Entries(out.path()).join(u' ').toStdString();
  }
}

// Two exports of different runs into one folder at the same moment, 50
// times: they take turns, so the folder ends with one run's six files, never
// a mix, and nothing staged is left.
TEST(ExportSet, TwoExportsIntoOneFolderAtOnceFromTwoThreads) {
  const Analysed a(1), b(2);
  const std::array<std::string, 6> setA = a.Set(), setB = b.Set();
  ASSERT_NE(setA, setB);
  vxtest::TempDir out;
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    std::atomic<int> ready{0};
    bool okA = false, okB = false;
    std::string errorA, errorB;
    auto exporter = [&](const Analysed& run, bool& ok, std::string& error) {
      NativeMapBridge bridge;
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      ok = ExportAll(out.path(), kFrom, kTo, run.result, run.work, bridge, error);
    };
    std::thread ta(exporter, std::cref(a), std::ref(okA), std::ref(errorA));
    std::thread tb(exporter, std::cref(b), std::ref(okB), std::ref(errorB));
    ta.join();
    tb.join();
    EXPECT_TRUE(okA) << errorA;
    EXPECT_TRUE(okB) << errorB;
    const std::array<std::string, 6> got = SetIn(out.path());
    EXPECT_TRUE(got == setA || got == setB) << "a mixed set";
    EXPECT_EQ(Entries(out.path()).size(), 6) << Entries(out.path()).join(u' ').toStdString();
    if (HasFailure()) break;
  }
}

// The same with the real program, two processes at once: each either
// exports its whole set or is refused before it writes anything.
TEST(ExportSet, TwoProgramsExportingIntoOneFolderAtOnce) {
  const Analysed a(1, 2), b(2, 2);
  const QString program = vxtest::BinDir() + QStringLiteral("/Verdo_Vavud");
  vxtest::TempDir out, work;
  auto args = [&](const Analysed& run, const QString& workdir) {
    return QStringList{QStringLiteral("--analyse"),
                       QStringLiteral("--data"),
                       run.logs,
                       QStringLiteral("--kind"),
                       QStringLiteral("csv"),
                       QStringLiteral("--from"),
                       QStringLiteral("2014-03-01"),
                       QStringLiteral("--to"),
                       QStringLiteral("2014-03-31"),
                       QStringLiteral("--workdir"),
                       workdir,
                       QStringLiteral("--export"),
                       out.path()};
  };
  // Each program's set alone first.
  std::array<std::string, 6> sets[2];
  for (int i = 0; i < 2; ++i) {
    QProcess p;
    p.start(program, args(i == 0 ? a : b, work.file(QStringLiteral("solo"))));
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    sets[i] = SetIn(out.path());
  }
  ASSERT_NE(sets[0], sets[1]);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    QProcess pa, pb;
    pa.start(program, args(a, work.file(QStringLiteral("a"))));
    pb.start(program, args(b, work.file(QStringLiteral("b"))));
    ASSERT_TRUE(pa.waitForFinished(60000));
    ASSERT_TRUE(pb.waitForFinished(60000));
    for (QProcess* p : {&pa, &pb}) {
      const std::string err = p->readAllStandardError().toStdString();
      // Refused: the program says so and exits 4.
      if (p->exitCode() != 0) {
        EXPECT_EQ(p->exitCode(), 4) << err;
        EXPECT_NE(err.find("another export"), std::string::npos) << err;
      }
    }
    const std::array<std::string, 6> got = SetIn(out.path());
    EXPECT_TRUE(got == sets[0] || got == sets[1]) << "a mixed set";
    EXPECT_EQ(Entries(out.path()).size(), 6) << Entries(out.path()).join(u' ').toStdString();
    if (HasFailure()) break;
  }
}

// An export killed after staging its files leaves them behind; the next
// export into the folder removes them (and the fixed-name staged files of
// earlier versions), keeps those of a live process and anything not an
// export's.
TEST(ExportSet, StagedFilesOfAKilledExportAreRemovedByTheNext) {
  const Analysed run(1);
  vxtest::TempDir out;
  const std::string folder = QFile::encodeName(out.path()).toStdString();
  const std::string travel = ExportFileName(0, kFrom, kTo).toStdString();
  const std::string braking =
      ExportFileName(4, QDate(2014, 1, 1), QDate(2014, 1, 31)).toStdString();

  // A child that stages a file under its own id and is killed with SIGKILL.
  std::string killed;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string name = folder + "/." + travel + ".part-" + std::to_string(getpid()) + "-1f2e";
    FILE* f = fopen(name.c_str(), "wb");
    if (f) fputs("half an export", f);
    if (f) fclose(f);
    raise(SIGKILL);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  killed = "." + travel + ".part-" + std::to_string(child) + "-1f2e";
  ASSERT_TRUE(QFile::exists(out.file(QString::fromStdString(killed))));

  // PID 1 is always alive; the others are not exports' names.
  const std::string live = "." + braking + ".part-1-abcd";
  const std::string oldFixed = "." + travel + ".part";
  const std::string clip = ".20140301_101500_F.mp4.part-" + std::to_string(child) + "-1";
  const std::string notHex = "." + travel + ".part-" + std::to_string(child) + "-xyz";
  for (const std::string& name : {live, oldFixed, clip, notHex})
    ASSERT_TRUE(vxtest::WriteFileBytes(out.file(QString::fromStdString(name)), "x"));

  NativeMapBridge bridge;
  std::string error;
  ASSERT_TRUE(ExportAll(out.path(), kFrom, kTo, run.result, run.work, bridge, error)) << error;
  const QStringList entries = Entries(out.path());
  EXPECT_FALSE(entries.contains(QString::fromStdString(killed)));
  EXPECT_FALSE(entries.contains(QString::fromStdString(oldFixed)));
  EXPECT_TRUE(entries.contains(QString::fromStdString(live)));
  EXPECT_TRUE(entries.contains(QString::fromStdString(clip)));
  EXPECT_TRUE(entries.contains(QString::fromStdString(notHex)));
  EXPECT_EQ(entries.size(), 6 + 3) << entries.join(u' ').toStdString();
  EXPECT_EQ(SetIn(out.path()), run.Set());
}

// One tab's export takes the folder's turn too, and says why it failed.
TEST(ExportSet, OneTabExportGivesItsReason) {
  const Analysed run(1);
  vxtest::TempDir out;
  NativeMapBridge bridge;
  std::string error;
  EXPECT_EQ(ExportTab(0, out.path(), kFrom, kTo, run.result, run.work, bridge, &error),
            out.file(ExportFileName(0, kFrom, kTo)));
  EXPECT_EQ(error, "");
  ASSERT_TRUE(QDir().mkpath(out.file(ExportFileName(1, kFrom, kTo))));
  EXPECT_EQ(ExportTab(1, out.path(), kFrom, kTo, run.result, run.work, bridge, &error), QString());
  EXPECT_EQ(error, "cannot write " + ExportFileName(1, kFrom, kTo).toStdString() + " into \"" +
                       out.path().toStdString() + "\".\n" + std::strerror(EISDIR));
  const std::string missing = out.file(QStringLiteral("missing")).toStdString();
  EXPECT_EQ(ExportTab(0, out.file(QStringLiteral("missing")), kFrom, kTo, run.result, run.work,
                      bridge, &error),
            QString());
  EXPECT_EQ(error, "cannot use the folder \"" + missing + "\".\n" + std::strerror(ENOENT));
}
