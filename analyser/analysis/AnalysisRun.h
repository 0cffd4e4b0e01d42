#pragma once
// The analysis run: finds the period's drive logs, reads them in order, hands
// every sample pair to the detectors and the trip tracker, writes the events
// to the files under "Temp" in the working folder and makes one report row per
// day with data.

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analyser/analysis/AnalysisSettings.h"
#include "analyser/analysis/MapScriptBridge.h"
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
  static QString Folder(const QString& workdir);
  static QString RouteFile(const QString& workdir, int dayIndex);
  static QString RemovedRouteFile(const QString& workdir, int dayIndex);
  // Removes the files a run writes (and the folder when that leaves it
  // empty); nothing else in the folder is touched.
  static void Clear(const QString& workdir);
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
  AnalysisEngine(const AnalysisSettings& settings, LogKind kind, QString workdir,
                 MapScriptBridge& bridge);
  // Writes the event lines still held back.
  ~AnalysisEngine();
  AnalysisEngine(const AnalysisEngine&) = delete;
  AnalysisEngine& operator=(const AnalysisEngine&) = delete;

  // Resets every counter and table, creates "Temp" and the four empty event files.
  void StartRun();
  // Resets the per-file state and creates the day's empty route files.
  void BeginFile();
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
  void FlushRoute();
  void MakeReportRow();

  const std::vector<Trip>& Trips() const { return trips_; }
  std::vector<Trip>& Trips() { return trips_; }
  const std::vector<ReportRow>& Rows() const { return rows_; }
  std::vector<ReportRow>& Rows() { return rows_; }
  const EventCounters& Counters() const { return counters_; }
  int DayIndex() const { return dayIndex_; }
  bool HaveData() const { return haveData_; }
  int SegmentNumber() const { return segment_; }
  double DayDistance() const { return dayDistance_; }
  const VavudSample& Previous() const { return previous_; }

 private:
  void ParkingDetector(bool forced);
  void AccelerationDetector();
  void BrakingDetector();
  void SuddenChange(const VavudSample& from, const VavudSample& to, int64_t threshold,
                    const std::string& path, int64_t& count, int64_t& dayCount,
                    std::array<int64_t, 4>& bands);
  void OverspeedDetector();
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
  QString workdir_;
  MapScriptBridge& bridge_;
  int64_t stopSeconds_;
  std::string parkPath_, overspeedPath_, accelPath_, decelPath_, routePath_;

  VavudSample previous_, current_;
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

  std::vector<Trip> trips_;
  int tripCount_ = 0;
  std::vector<ReportRow> rows_;
  int dayIndex_ = 0;
  EventCounters counters_;
};

struct AnalysisResult {
  bool ran = false;  // false: no log folder chosen, nothing was done
  int filesFound = 0;
  std::string message;   // set when no log file was found
  bool hadData = false;  // at least one file had a usable line
  LogKind kind = LogKind::Csv;
  HeadingTexts headings;
  std::vector<Trip> trips;
  std::vector<ReportRow> rows;
  EventCounters counters;
};

// The run for the settings (DataPath, CSV_File and the criteria) and the
// period, with "Temp" below workdir. The trips and rows are as the run made
// them (before the display time offset).
AnalysisResult RunAnalysis(const AnalysisSettings& settings, const QDate& from, const QDate& to,
                           MapScriptBridge& bridge, const QString& workdir);

}  // namespace analysis
