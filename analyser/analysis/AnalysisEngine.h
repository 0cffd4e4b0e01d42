#pragma once
// The per-sample machinery of one run: every accepted sample pair goes to the
// detectors (parking, sudden acceleration and braking, over-speed) and the
// trip tracker; event lines are appended to the run folder's files in batches.

#include <QString>
#include <array>
#include <cstdint>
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

}  // namespace analysis
