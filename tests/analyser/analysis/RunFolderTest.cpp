// A run's own folder, its observer, the failures it reports, the all-or-none
// export and the shared event-file reader.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

#include "analyser/analysis/AnalysisRun.h"
#include "analyser/analysis/EventFiles.h"
#include "analyser/analysis/ExportTab.h"
#include "platform/TextFile8.h"
#include "tests/analyser/analysis/TestLogs.h"
#include "tests/support/TestSupport.h"
#include "tools/drive-log-sim/DriveLogSim.h"

using namespace analysis;

namespace {

// A week of simulated logs of both kinds.
struct Week {
  // Declared before logs and work because their initialisers call dir.file; members are built in
  // declaration order, so moving it below them would use an unbuilt object.
  vxtest::TempDir dir;
  QString logs = dir.file(QStringLiteral("logs"));
  QString work = dir.file(QStringLiteral("work"));
  // Generates the logs for days days from 1 March 2014, together with the expected event files
  // that some tests compare against. A constructor cannot use ASSERT, so a failed generation marks
  // the test as failed but the test body still runs.
  Week(int days = 7) {
    drivelogsim::Options o;
    o.from = QDate(2014, 3, 1);
    o.days = days;
    QString error;
    EXPECT_TRUE(drivelogsim::Generate(o, logs, nullptr, &error)) << error.toStdString();
  }
  // The kind goes straight into CSV_File: 1 reads the .csv logs and 0 the .gps logs of the same
  // simulated days.
  AnalysisSettings Settings(int kind = 1) const {
    AnalysisSettings s;
    s.DataPath = logs;
    s.CSV_File = kind;
    return s;
  }
  // Asks for the whole of March however few days were generated, so the number of log files
  // decides how many days come back. The bridge is local to each call and nothing in Week changes,
  // which lets two threads call this on one Week.
  AnalysisResult Run(RunObserver* observer = nullptr, int kind = 1) const {
    NativeMapBridge bridge;
    return RunAnalysis(Settings(kind), QDate(2014, 3, 1), QDate(2014, 3, 31), bridge, work,
                       observer);
  }
};

// Notes each file as it starts and can ask for cancellation after a chosen number of them. With
// cancelAfterFiles left at -1 it never cancels.
struct Recorder : RunObserver {
  std::vector<std::pair<int, int>> started;
  QStringList names;
  int cancelAfterFiles = -1;
  int polls = 0;
  void FileStarted(int index, int count, const QString& fileName) override {
    started.emplace_back(index, count);
    names << fileName;
  }
  bool Cancelled() override {
    ++polls;
    // Compares with the files started, not finished: with a limit of 2 the answer turns true at
    // the first poll after the second FileStarted.
    return cancelAfterFiles >= 0 && int(started.size()) >= cancelAfterFiles;
  }
};

}  // namespace

TEST(RunObserver, ReportsEveryFileAndTheResultCarriesNamesAndSegments) {
  Week w;
  Recorder rec;
  const AnalysisResult r = w.Run(&rec);
  ASSERT_TRUE(r.hadData);
  ASSERT_EQ(rec.started.size(), 7u);
  // The index counts from 0 while the count stays the total, so the calls run from (0, 7) to (6,
  // 7).
  for (int i = 0; i < 7; ++i) EXPECT_EQ(rec.started[size_t(i)], std::make_pair(i, 7));
  EXPECT_EQ(rec.names.front(), QStringLiteral("20140301.csv"));
  // There must be at least one poll per file; the exact number is left open so that the run may
  // poll more often.
  EXPECT_GE(rec.polls, 7);
  // The result keeps the names without their extension, unlike the name passed to the observer.
  ASSERT_EQ(r.logFileNames.size(), 7u);
  EXPECT_EQ(r.logFileNames.front(), "20140301");
  EXPECT_EQ(r.logFileNames.back(), "20140307");
  ASSERT_EQ(r.daySegments.size(), r.rows.size());
  // The segment count matches the route file's highest segment number.
  for (size_t day = 0; day < r.rows.size(); ++day) {
    std::vector<std::string> route;
    ASSERT_TRUE(platform::ReadLines8(TempFiles::RouteFileIn(r.TempFolder(), int(day)), route));
    int highest = 0;
    // The segment number is the field after the last comma, so a line ending in ",3" gives 3. An
    // empty route file would leave highest at 0.
    for (const auto& l : route) highest = std::max(highest, std::stoi(l.substr(l.rfind(',') + 1)));
    EXPECT_EQ(r.daySegments[day], highest) << day;
  }
}

TEST(RunObserver, CancelEndsTheRunWithoutDataAndRemovesItsFolder) {
  Week w;
  Recorder rec;
  // The limit is met while the second of seven files is being handled, so the third must not
  // start.
  rec.cancelAfterFiles = 2;
  const AnalysisResult r = w.Run(&rec);
  EXPECT_TRUE(r.cancelled);
  // Cancelling is reported apart from failing: only the cancelled flag is set, and the two days
  // begun are not handed back as partial data.
  EXPECT_FALSE(r.failed);
  EXPECT_FALSE(r.hadData);
  EXPECT_TRUE(r.rows.empty());
  EXPECT_EQ(rec.started.size(), 2u);
  EXPECT_FALSE(r.folder);
  EXPECT_FALSE(QDir(TempFiles::Folder(w.work)).exists());
}

// A result shares ownership of its run's folder, so the folder lives as long as the result does.
// The inner block ends both results, and the checks after it see what is left on disk.
TEST(RunFolder, EachRunHasItsOwnFolderAndItGoesWithTheResult) {
  Week w;
  QString first;
  {
    const AnalysisResult a = w.Run();
    const AnalysisResult b = w.Run();
    ASSERT_FALSE(a.TempFolder().isEmpty());
    EXPECT_NE(a.TempFolder(), b.TempFolder());
    EXPECT_EQ(vxtest::ReadFileBytes(a.TempFolder() + QStringLiteral("/Park.txt")),
              vxtest::ReadFileBytes(b.TempFolder() + QStringLiteral("/Park.txt")));
    // Copied out because the path is needed after the result that supplied it is gone.
    first = a.TempFolder();
    // Another window opening clears "Temp", but a folder in use stays.
    TempFiles::Clear(w.work);
    EXPECT_TRUE(QFile::exists(first + QStringLiteral("/Park.txt")));
  }
  EXPECT_FALSE(QDir(first).exists());
  // With both run folders gone the shared parent is empty, and the last one out removes it too.
  EXPECT_FALSE(QDir(TempFiles::Folder(w.work)).exists());
}

// Runs that start while another on the same working folder ends: the one
// that ends removes "Temp" when it is empty, which may fall between the
// starting run's making of "Temp" and of its own folder inside.
TEST(RunFolder, ARunStartingAsAnotherEndsStillGetsItsFolder) {
  vxtest::TempDir dir;
  const QString work = dir.path();
  std::atomic<int> failed{0};
  std::string firstError;
  std::mutex errorMutex;
  auto churn = [&] {
    // Each pass drops its folder at the closing brace, so three threads keep creating and removing
    // under one parent. The many repeats make it likely that a removal falls inside another
    // thread's creation.
    for (int i = 0; i < 400; ++i) {
      std::string error;
      std::shared_ptr<RunFolder> folder = RunFolder::Create(work, error);
      if (!folder) {
        failed.fetch_add(1);
        // The counter is atomic but the string is not, so the lock guards it. Just the first error
        // is kept, as one is enough to explain the failure.
        std::lock_guard<std::mutex> lock(errorMutex);
        if (firstError.empty()) firstError = error;
      }
    }
  };
  std::thread a(churn), b(churn), c(churn);
  a.join();
  b.join();
  c.join();
  // firstError is read without the lock, which is sound because all three threads have been
  // joined.
  EXPECT_EQ(failed.load(), 0) << firstError;
  EXPECT_FALSE(QDir(TempFiles::Folder(work)).exists());
}

TEST(RunFolder, TwoRunsAtOnceBothMatchTheExpectedEvents) {
  Week w;
  const QString expected = w.logs + QStringLiteral("/expected/csv/");
  // How the two runs overlap depends on scheduling, so the comparison is repeated to try several
  // interleavings.
  for (int attempt = 0; attempt < 3; ++attempt) {
    // Each thread assigns its own result and neither is read before both joins. They are declared
    // outside the threads so that the folders still exist when the files are compared.
    AnalysisResult a, b;
    std::thread t1([&] { a = w.Run(); });
    std::thread t2([&] { b = w.Run(); });
    t1.join();
    t2.join();
    for (const AnalysisResult* r : {&a, &b})
      for (const char* name : {TempFiles::kPark, TempFiles::kAccel, TempFiles::kDecel}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(vxtest::ReadFileBytes(r->TempFolder() + u'/' + QLatin1String(name)),
                  vxtest::ReadFileBytes(expected + QLatin1String(name)));
      }
  }
}

TEST(RunFolder, ARunThatCannotWriteItsFilesFailsNamingTheFolderAndTheReason) {
  {
    SCOPED_TRACE("a plain file where \"Temp\" should be");
    Week w(2);
    QDir().mkpath(w.work);
    // The file takes the very path the run needs as a directory, so creating a folder beneath it
    // fails with ENOTDIR, the reason expected at the end of the message.
    ASSERT_TRUE(vxtest::WriteFileBytes(TempFiles::Folder(w.work), "not a folder"));
    const AnalysisResult r = w.Run();
    EXPECT_TRUE(r.failed);
    EXPECT_FALSE(r.hadData);
    EXPECT_TRUE(r.trips.empty());
    EXPECT_EQ(r.message, "Cannot write the analysis files in \"" +
                             QDir::toNativeSeparators(TempFiles::Folder(w.work)).toStdString() +
                             "\".\n" + std::strerror(ENOTDIR));
  }
  {
    // Every file may hold 512 bytes (the run's lock file fits): the first
    // longer batch of events or route points fails part-way, and the
    // message gives the system's reason.
    SCOPED_TRACE("a file size limit");
    // The logs must be generated before the limit is lowered, or the generator's own writes would
    // be cut short.
    Week w(2);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process. When it is ignored, the write that passes
    // the limit returns EFBIG instead, which the run can report.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    // Only the soft limit is lowered; the hard limit stays, so the process may raise the soft one
    // again afterwards.
    limit.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    const AnalysisResult r = w.Run();
    // Both settings belong to the whole process, so they are put back before the checks and before
    // later tests write files.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_TRUE(r.failed);
    EXPECT_FALSE(r.hadData);
    EXPECT_EQ(r.message, "Cannot write the analysis files in \"" +
                             QDir::toNativeSeparators(TempFiles::Folder(w.work)).toStdString() +
                             "\".\n" + std::strerror(EFBIG));
  }
}

TEST(RunAnalysis, AMissingLogFolderGivesTheNoFileMessageAndItsReason) {
  vxtest::TempDir dir;
  AnalysisSettings s;
  s.DataPath = dir.file(QStringLiteral("gone"));
  // Kind 0 is why the message names ".gps".
  s.CSV_File = 0;
  NativeMapBridge bridge;
  const AnalysisResult r =
      RunAnalysis(s, QDate(2014, 3, 1), QDate(2014, 3, 2), bridge, dir.file("work"));
  EXPECT_EQ(r.message, "Cannot find \".gps\" file.");
  EXPECT_NE(r.reason.find("does not exist"), std::string::npos) << r.reason;
  // Finding no logs is not a failure in the sense of failed, which the tests above see set when
  // the run cannot write its files.
  EXPECT_FALSE(r.failed);
}

TEST(ExportAll, WritesAllSix) {
  Week w(3);
  const AnalysisResult r = w.Run();
  ASSERT_TRUE(r.hadData);
  NativeMapBridge bridge;
  const QDate a(2014, 3, 1), b(2014, 3, 31);
  vxtest::TempDir out;
  std::string error;
  ASSERT_TRUE(ExportAll(out.path(), a, b, r, w.work, bridge, error)) << error;
  // Hidden files are listed as well, so a temporary file left behind by the export would make the
  // count exceed six.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 6);
  for (int tab = 0; tab < 6; ++tab)
    EXPECT_EQ(vxtest::ReadFileBytes(out.file(ExportFileName(tab, a, b))),
              ExportBytes(tab, r, w.work, bridge));
}

TEST(EventFiles, ReaderSplitsMarkersAndSkipsShortLines) {
  vxtest::TempDir dir;
  // Two good lines surround one with just two fields. The marker is split off, so "S20140305"
  // becomes marker 'S' and date "20140305".
  ASSERT_TRUE(vxtest::WriteFileBytes(dir.file("Overspeed.txt"),
                                     "S20140305,101500.00,95,37.5854,127.0250\r\nbad,"
                                     "line\r\nE20140305,101530.00,90,37.6,127.1\r\n"));
  ASSERT_TRUE(vxtest::WriteFileBytes(
      dir.file("Park.txt"), "20140305,20140305,081002.00,083147.00,00:21:45,37.5854,127.0250\r\n"));
  std::vector<PointEvent> over;
  ASSERT_TRUE(ReadPointEvents(dir.path(), TempFiles::kOverspeed, over));
  ASSERT_EQ(over.size(), 2u);
  EXPECT_EQ(over[0].marker, 'S');
  EXPECT_EQ(over[0].date, "20140305");
  EXPECT_EQ(over[1].marker, 'E');
  EXPECT_EQ(over[1].value, "90");
  EXPECT_EQ(over[1].longitude, "127.1");
  std::vector<ParkEvent> park;
  ASSERT_TRUE(ReadParkEvents(dir.path(), park));
  ASSERT_EQ(park.size(), 1u);
  EXPECT_EQ(park[0].duration, "00:21:45");
  EXPECT_EQ(park[0].endTime, "083147.00");
  std::vector<PointEvent> none;
  // No Accel.txt was written here: a file that is not there gives false and leaves the list empty.
  EXPECT_FALSE(ReadPointEvents(dir.path(), TempFiles::kAccel, none));
  EXPECT_TRUE(none.empty());
}

TEST(EventFiles, BytesAndFilesGiveTheSameEventsWhateverTheLineEnds) {
  const std::string over = "S20140305,101500.00,95,37.5854,127.0250";
  const std::string end = "E20140305,101530.00,90,37.6,127.1";
  const struct {
    const char* what;
    std::string bytes;
    // The number of events expected from both readers. The line ",,," has four empty fields and
    // "E1,2" has two; both are dropped, which leaves 2.
    size_t events;
  } cases[] = {
      {"CR LF", over + "\r\n" + end + "\r\n", 2},
      {"LF only", over + "\n" + end + "\n", 2},
      {"last line without an end", over + "\r\n" + end, 2},
      {"last line ending in CR", over + "\r\n" + end + "\r", 2},
      {"empty and short lines between", over + "\r\n\r\n,,,\r\nE1,2\r\n" + end + "\r\n", 2},
      {"nothing", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vxtest::TempDir dir;
    ASSERT_TRUE(vxtest::WriteFileBytes(dir.file("Overspeed.txt"), c.bytes));
    std::vector<PointEvent> fromFile, fromBytes;
    ASSERT_TRUE(ReadPointEvents(dir.path(), TempFiles::kOverspeed, fromFile));
    ParsePointEvents(c.bytes, true, fromBytes);
    // Both sizes are asserted before the loop, since it indexes both lists up to the expected
    // count.
    ASSERT_EQ(fromFile.size(), c.events);
    ASSERT_EQ(fromBytes.size(), c.events);
    for (size_t i = 0; i < c.events; ++i) {
      EXPECT_EQ(fromBytes[i].marker, fromFile[i].marker);
      EXPECT_EQ(fromBytes[i].date, fromFile[i].date);
      EXPECT_EQ(fromBytes[i].time, fromFile[i].time);
      EXPECT_EQ(fromBytes[i].value, fromFile[i].value);
      EXPECT_EQ(fromBytes[i].latitude, fromFile[i].latitude);
      EXPECT_EQ(fromBytes[i].longitude, fromFile[i].longitude);
    }
    if (c.events == 2) {
      // No CR is left on the last field.
      EXPECT_EQ(fromFile[1].longitude, "127.1");
    }
  }
  // Bytes are appended to what is there (a run hands a file at a time).
  std::vector<ParkEvent> park;
  const std::string stop = "20140305,20140305,081002.00,083147.00,00:21:45,37.5854,127.0250\r\n";
  ParseParkEvents(stop, park);
  // Parsing the same line again gives two events, not one, so the caller must clear the list if it
  // wants a fresh start.
  ParseParkEvents(stop, park);
  ASSERT_EQ(park.size(), 2u);
  EXPECT_EQ(park[1].longitude, "127.0250");
}

TEST(RunAnalysis, ALogFolderThatVanishesDuringTheRunEndsWithTheDaysRead) {
  Week w;
  struct Vanish : RunObserver {
    QString folder;
    void FileStarted(int index, int, const QString&) override {
      // Index 2 is the third file: the folder disappears as that file starts, so only the days at
      // index 0 and 1 have been read and two rows remain.
      if (index == 2) QDir(folder).removeRecursively();
    }
  } vanish;
  vanish.folder = w.logs;
  const AnalysisResult r = w.Run(&vanish);
  EXPECT_TRUE(r.hadData);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.logFileNames.size(), 7u);  // the chart still labels the period's files
}

TEST(RunAnalysis, SpeedPointsFollowTheRouteFilesWhenAskedFor) {
  Week w(3);
  NativeMapBridge bridge;
  RunOptions options;
  options.keepSpeedPoints = true;
  const AnalysisResult r = RunAnalysis(w.Settings(0), QDate(2014, 3, 1), QDate(2014, 3, 31), bridge,
                                       w.work, nullptr, options);
  ASSERT_EQ(r.daySpeedPoints.size(), 3u);
  for (size_t day = 0; day < 3; ++day) {
    std::vector<std::string> route;
    ASSERT_TRUE(platform::ReadLines8(TempFiles::RouteFileIn(r.TempFolder(), int(day)), route));
    // One speed point is kept per route line, so the two lists can be matched by index.
    ASSERT_EQ(r.daySpeedPoints[day].size(), route.size()) << day;
    const std::string& last = route.back();
    EXPECT_EQ(r.daySpeedPoints[day].back().segment, std::stoi(last.substr(last.rfind(',') + 1)));
    // std::stod stops at the first comma, so it reads the latitude that begins the line. The
    // tolerance allows for the file's rounded text.
    EXPECT_NEAR(r.daySpeedPoints[day].front().latitude, std::stod(route.front()), 1e-4);
  }
  // Not asked for: none kept.
  EXPECT_TRUE(w.Run(nullptr, 0).daySpeedPoints.empty());
}

// Runs each kind once with deferDistances and once without. When the distances are worked out must
// not change the trips or rows that the caller receives.
TEST(RunAnalysis, DeferredDistancesGiveTheSameTripsAndRows) {
  Week w;
  NativeMapBridge bridge;
  RunOptions deferred;
  deferred.deferDistances = true;
  for (int kind : {0, 1}) {
    const AnalysisResult a = RunAnalysis(w.Settings(kind), QDate(2014, 3, 1), QDate(2014, 3, 31),
                                         bridge, w.work, nullptr, deferred);
    const AnalysisResult b = w.Run(nullptr, kind);
    ASSERT_EQ(a.trips.size(), 7u);
    ASSERT_EQ(a.rows.size(), b.rows.size());
    for (size_t i = 0; i < a.trips.size(); ++i) {
      EXPECT_EQ(a.trips[i].distance, b.trips[i].distance) << kind << " " << i;
      EXPECT_EQ(a.rows[i].distance, b.rows[i].distance) << kind << " " << i;
      // Equality alone would also hold if both runs left every distance at zero, so a real value
      // is required.
      EXPECT_NE(a.rows[i].distance, "0.00");
    }
  }
}
