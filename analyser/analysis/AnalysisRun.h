#pragma once
// The analysis run: finds the period's drive logs, reads them in order, hands
// every sample pair to the detectors and the trip tracker, writes the events
// to the files under "Temp" in the working folder and makes one report row per
// day with data.

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analyser/analysis/AnalysisSettings.h"
#include "analyser/analysis/MapScriptBridge.h"
#include "analyser/analysis/TextRules.h"
#include "analyser/analysis/VavudSample.h"

namespace analysis {

struct Trip {
  std::string startDate, startTime, startLatitude, startLongitude, startPosition;
  std::string endDate, endTime, endLatitude, endLongitude, endPosition;
  std::string distance;  // "%.2f" km, the running total of the day
};

struct ReportRow {
  std::string startDate, startTime, endDate, endTime;
  std::string distance, averageSpeed, accelerations, brakings;
};

struct EventCounters {
  int64_t parkingCount = 0;
  int64_t accelerationCount = 0;
  int64_t brakingCount = 0;
  std::array<int64_t, 4> accelerationBands{};
  std::array<int64_t, 4> brakingBands{};
  int64_t overspeedLines = 0;
  int64_t parkingSeconds = 0;
};

// A route point with the speed there, for drawing a day's route by speed.
struct SpeedPoint {
  float latitude = 0, longitude = 0;
  int16_t kmh = 0;
  int16_t segment = 0;
};

struct HeadingTexts {
  std::string travelLog, parking, acceleration, braking, report, period;
};

// The event files of a run, below the working folder's "Temp".
struct TempFiles {
  static constexpr const char* kFolder = "Temp";
  static constexpr const char* kPark = "Park.txt";
  static constexpr const char* kOverspeed = "Overspeed.txt";
  static constexpr const char* kAccel = "Accel.txt";
  static constexpr const char* kDecel = "Decel.txt";
  static constexpr const char* kRunPrefix = "run-";
  static QString Folder(const QString& workdir);
  static QString RouteFile(const QString& workdir, int dayIndex);
  static QString RemovedRouteFile(const QString& workdir, int dayIndex);
  // The same names inside a given folder (a run's own folder).
  static QString RouteFileIn(const QString& folder, int dayIndex);
  static QString RemovedRouteFileIn(const QString& folder, int dayIndex);
  // Removes the files a run writes, the run folders no live process holds,
  // and "Temp" itself when that leaves it empty; nothing else is touched.
  static void Clear(const QString& workdir);
};

// A run's own folder, "Temp/run-XXXXXX" below the working folder, so two runs
// at once (two windows, a window and the command line) never share event
// files. A lock file beside it ("run-XXXXXX.lock") tells TempFiles::Clear of
// another process that the folder is in use. The folder, its files and the
// lock go when the last owner lets go of the object. Not thread-safe; one
// owner thread at a time.
class RunFolder {
 public:
  // Creates the folder; null when it cannot, with error naming the folder.
  static std::shared_ptr<RunFolder> Create(const QString& workdir, std::string& error);
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const QString& Path() const { return path_; }

 private:
  struct Lock;
  RunFolder(QString path, std::unique_ptr<Lock> lock);
  QString path_;
  std::unique_ptr<Lock> lock_;
};

// What a run tells whoever started it, and how it is stopped. Every call comes
// from the run's own thread (a worker thread when a window runs it).
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // Before the file is opened: its 0-based index among count files.
  virtual void FileStarted(int index, int count, const QString& fileName) {}
  // Polled before every file and every few thousand lines; true ends the run
  // at once (its result is marked cancelled and carries no data).
  virtual bool Cancelled() { return false; }
};

struct LogFileName {
  QString name;      // without extension, at most 14 characters
  QString fileName;  // as found in the folder
};

// The period's logs of the kind (0 "*.gps", 1 "*.csv"; any other kind finds
// nothing): names from ≤ name ≤ to (eight-digit dates, compared as text),
// at most 100, sorted.
std::vector<LogFileName> FindLogFiles(int logKind, const QString& dataPath, const std::string& from,
                                      const std::string& to);

// The heading texts of a run.
HeadingTexts MakeHeadingTexts(const AnalysisSettings& s, const QDate& from, const QDate& to);

// The per-sample machinery of one run. RunAnalysis drives it file by file;
// tests drive it line by line.
class AnalysisEngine {
 public:
  // The event and route files go to workdir's "Temp".
  AnalysisEngine(const AnalysisSettings& settings, LogKind kind, QString workdir,
                 MapScriptBridge& bridge);
  // The event and route files go straight into folder (a run's own folder).
  struct IntoFolder {
    QString folder;
  };
  AnalysisEngine(const AnalysisSettings& settings, LogKind kind, IntoFolder folder,
                 MapScriptBridge& bridge);
  // Writes the event lines still held back.
  ~AnalysisEngine();
  AnalysisEngine(const AnalysisEngine&) = delete;
  AnalysisEngine& operator=(const AnalysisEngine&) = delete;

  // Resets every counter and table, creates the folder and the four empty
  // event files. False when the folder or a file cannot be written.
  bool StartRun();
  // Resets the per-file state and creates the day's empty route files.
  // False when they cannot be written.
  bool BeginFile();
  // One line of the file (without its line end): 1 when it became the new
  // (or first) sample, 0 when it was rejected.
  int ParseLogLine(std::string_view line);
  // End of the file: when it had data, closes the trip, ends an open parking
  // event and makes the day's report row. The file's event lines are in the
  // event files when it returns.
  void EndFile();
  // Appends the event lines held back so far to their files (EndFile, the
  // next BeginFile and the destructor do it too).
  void FlushEvents();

  // The steps, callable on their own.
  void ProcessSamplePair();
  void EndParking();
  void OpenTrip();
  void AddRoutePoint();
  void RouteBreak();
  void CloseTrip();
  // Hands the flushed batches' steps to the bridge and adds them to the
  // trip. The distances of a file are collected until its trip closes, so a
  // whole file costs one batch call on the bridge.
  void FlushRoute();
  void ResolveDistances();
  void MakeReportRow();
  // With deferral on, a file's distances are only asked for when its trip
  // closes and filled into its trip and report row by FinishDistances, so
  // the page measures one file while the run reads the next. The figures are
  // the same either way.
  void SetDeferDistances(bool on) { deferDistances_ = on; }
  // Keeps every route point with its speed, per day (DaySpeedPoints).
  void SetKeepSpeedPoints(bool on) { keepSpeedPoints_ = on; }
  const std::vector<std::vector<SpeedPoint>>& DaySpeedPoints() const { return daySpeedPoints_; }
  void FinishDistances();

  const std::vector<Trip>& Trips() const { return trips_; }
  std::vector<Trip>& Trips() { return trips_; }
  const std::vector<ReportRow>& Rows() const { return rows_; }
  std::vector<ReportRow>& Rows() { return rows_; }
  const EventCounters& Counters() const { return counters_; }
  int DayIndex() const { return dayIndex_; }
  bool HaveData() const { return haveData_; }
  int SegmentNumber() const { return segment_; }
  double DayDistance() const { return dayDistance_; }
  const VavudSample& Previous() {
    ResolvePosition(*previous_);
    return *previous_;
  }
  // The segment number each day ended with, by day index.
  const std::vector<int>& DaySegments() const { return daySegments_; }
  // A line that could not be written to an event or route file.
  bool WriteFailed() const { return writeFailed_; }
  const QString& Folder() const { return folder_; }

 private:
  void ParkingDetector(bool forced);
  void AccelerationDetector();
  void BrakingDetector();
  void SuddenChange(VavudSample& from, VavudSample& to, int64_t threshold, const std::string& path,
                    int64_t& count, int64_t& dayCount, std::array<int64_t, 4>& bands);
  void OverspeedDetector();
  // WholeKmh of a run's sample, its speed read once.
  int64_t Kmh(VavudSample& s) const {
    const double v = SpeedNumber(s);
    return TruncateToWhole(kind_ == LogKind::Gps ? v * 1.852 : v);
  }
  void WriteParkingEvent();
  void Append(const std::string& path, const std::string& line);
  struct EventBatch {
    const std::string* path;  // one of the four event paths below
    std::string text;         // whole lines, each ended by CR LF
  };
  static constexpr size_t kEventBatchBytes = 64 * 1024;
  void WriteBatch(EventBatch& batch);
  std::vector<EventBatch> eventBatches_;

  AnalysisSettings settings_;
  LogKind kind_;
  QString folder_;
  MapScriptBridge& bridge_;
  int64_t stopSeconds_;
  std::string parkPath_, overspeedPath_, accelPath_, decelPath_, routePath_;

  // The run's two samples: each line is parsed over the older one, which
  // then becomes the current sample, and the pair swaps once it has been
  // looked at (no copying of the fields from line to line).
  VavudSample samples_[2];
  VavudSample* previous_ = &samples_[0];
  VavudSample* current_ = &samples_[1];
  bool firstSample_ = true, endOfFile_ = false, haveData_ = false;
  int64_t samplesSinceRoutePoint_ = 0;

  // parking state
  bool inParking_ = false;
  std::string evStartDate_, evStartTime_, evLatitude_, evLongitude_, evEndDate_, evEndTime_;
  int dayState_ = 0;
  std::string dayOfMonth_;
  int64_t tLast_ = 0, dRun_ = 0;
  // over-speed state: 0 none, else the run's code
  int overspeedRun_ = 0;

  // day state
  int64_t daySpeedSum_ = 0, daySpeedCount_ = 0, dayAccelerations_ = 0, dayBrakings_ = 0;
  double dayDistance_ = 0.0;
  int segment_ = 0;
  std::vector<std::pair<std::string, std::string>> batch_;
  // Steps waiting for the bridge, and where each flush's steps end.
  std::vector<std::vector<std::string>> pendingSteps_;
  std::vector<size_t> pendingFlushEnds_;
  std::vector<int> daySegments_;
  bool writeFailed_ = false;
  struct PendingFile {
    size_t trip = 0, day = 0;
    std::vector<size_t> flushEnds;
    MapScriptBridge::PendingValues values;
  };
  bool deferDistances_ = false;
  bool keepSpeedPoints_ = false;
  std::vector<std::vector<SpeedPoint>> daySpeedPoints_;
  void KeepSpeedPoint(VavudSample& s);
  std::vector<PendingFile> pendingFiles_;

  std::vector<Trip> trips_;
  int tripCount_ = 0;
  std::vector<ReportRow> rows_;
  int dayIndex_ = 0;
  EventCounters counters_;
};

struct AnalysisResult {
  bool ran = false;  // false: no log folder chosen, nothing was done
  int filesFound = 0;
  // Set when no log file was found or the run could not write its files: the
  // text for the user's message box.
  std::string message;
  // Why, when the cause is known (an unreadable folder, a failed write), for
  // the command line and the log.
  std::string reason;
  bool failed = false;     // the run could not write its event files
  bool cancelled = false;  // the observer stopped it
  bool hadData = false;    // at least one file had a usable line
  LogKind kind = LogKind::Csv;
  HeadingTexts headings;
  std::vector<Trip> trips;
  std::vector<ReportRow> rows;
  EventCounters counters;
  // The period's log file names (without extension), days without data
  // included: the chart's x labels.
  std::vector<std::string> logFileNames;
  // Per day index, the segment number the day ended with (its route has
  // that many ignition-off gaps, one polyline more).
  std::vector<int> daySegments;
  // Per day index, the route points with their speeds, when asked for
  // (RunOptions::keepSpeedPoints).
  std::vector<std::vector<SpeedPoint>> daySpeedPoints;
  // The run's own folder with its event and route files; they stay as long
  // as a result refers to it.
  std::shared_ptr<RunFolder> folder;
  QString TempFolder() const;
};

// The run for the settings (DataPath, CSV_File and the criteria) and the
// period, in its own folder below workdir's "Temp". The trips and rows are as
// the run made them (before the display time offset). Runs on the calling
// thread; bridge and observer are called from it. observer may be null.
struct RunOptions {
  bool keepSpeedPoints = false;  // fill AnalysisResult::daySpeedPoints
  // Ask for each file's distances without waiting and collect them at the
  // run's end (AnalysisEngine::SetDeferDistances): worth it when the bridge
  // answers later (a page on another thread), a waste of memory otherwise.
  bool deferDistances = false;
};
AnalysisResult RunAnalysis(const AnalysisSettings& settings, const QDate& from, const QDate& to,
                           MapScriptBridge& bridge, const QString& workdir,
                           RunObserver* observer = nullptr, RunOptions options = {});

}  // namespace analysis
