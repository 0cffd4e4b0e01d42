#pragma once
// The trip tracker of a run: each log file with data is one trip, from its
// first accepted sample to its last. It keeps a route point every ten samples
// and at both ends, appends them in batches of at most 100 to the day's route
// file, has the bridge measure the steps between them (one batch call per
// file) and makes the day's report row. An ignition-off gap starts a new
// segment of the route; the step across it is not measured.
//
// Not thread-safe: owned by one AnalysisEngine on the run's thread.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analyser/analysis/MapScriptBridge.h"
#include "analyser/analysis/VavudSample.h"

namespace analysis {

struct Trip {
  std::string startDate, startTime, startLatitude, startLongitude, startPosition;
  std::string endDate, endTime, endLatitude, endLongitude, endPosition;
  std::string distance;     // "%.2f" km, the running total of the day
  double distanceKm = 0.0;  // the number `distance` shows (0 while it is empty)
  // Sets both forms from a text of the "%.2f" kind.
  void SetDistance(std::string text);
};

struct ReportRow {
  std::string startDate, startTime, endDate, endTime;
  std::string distance, averageSpeed, accelerations, brakings;
};

// A route point with the speed there, for drawing a day's route by speed.
struct SpeedPoint {
  float latitude = 0, longitude = 0;
  int16_t kmh = 0;
  int16_t segment = 0;
};

// What the engine counted of a file's day, for its report row.
struct DayFigures {
  int64_t speedSum = 0, speedCount = 0;  // the whole km/h of the speed changes
  int64_t accelerations = 0, brakings = 0;
};

class TripTracker {
 public:
  // The route files go into folder; distances are asked of bridge, which must
  // outlive the tracker.
  TripTracker(LogKind kind, QString folder, MapScriptBridge& bridge);
  TripTracker(const TripTracker&) = delete;
  TripTracker& operator=(const TripTracker&) = delete;

  // Forgets every trip, row and day of an earlier run.
  void StartRun();
  // A new file: per-file state reset, the day's two empty route files made.
  // False when they cannot be made.
  bool BeginFile();

  // An accepted sample was parsed; every tenth one is due as a route point.
  void CountSample() { ++samplesSinceRoutePoint_; }
  bool RoutePointDue() const { return samplesSinceRoutePoint_ >= 10; }

  // The file's first accepted sample starts its trip.
  void OpenTrip(VavudSample& first);
  void AddRoutePoint(VavudSample& s);
  // An ignition-off gap: the route so far is flushed, a new segment begins.
  void RouteBreak();
  // The file's last accepted sample ends its trip; its distance is measured
  // (or asked for, with deferral) and added to the day's.
  void CloseTrip(VavudSample& last);
  // Hands the batch's points to the route file and keeps their steps for
  // ResolveDistances; each flush keeps its own rounding.
  void FlushRoute();
  void ResolveDistances();
  // With deferral the figures asked for at each close are filled in here.
  void FinishDistances();
  // The day's report row from the closed trip and the engine's figures.
  void MakeReportRow(const DayFigures& day);

  void SetDeferDistances(bool on) { deferDistances_ = on; }
  void SetKeepSpeedPoints(bool on) { keepSpeedPoints_ = on; }

  const std::vector<Trip>& Trips() const { return trips_; }
  std::vector<Trip>& Trips() { return trips_; }
  const std::vector<ReportRow>& Rows() const { return rows_; }
  std::vector<ReportRow>& Rows() { return rows_; }
  const std::vector<std::vector<SpeedPoint>>& DaySpeedPoints() const { return daySpeedPoints_; }
  const std::vector<int>& DaySegments() const { return daySegments_; }
  int DayIndex() const { return dayIndex_; }
  int SegmentNumber() const { return segment_; }
  double DayDistance() const { return dayDistance_; }
  bool WriteFailed() const { return writeFailed_; }
  // The system's error number of the first failed write (0 when unknown).
  int WriteError() const { return writeError_; }

 private:
  void KeepSpeedPoint(VavudSample& s);
  Trip& CurrentTrip();

  LogKind kind_;
  QString folder_;
  MapScriptBridge& bridge_;
  std::string routePath_;

  int64_t samplesSinceRoutePoint_ = 0;
  int segment_ = 0;
  double dayDistance_ = 0.0;
  // The route points not yet flushed (latitude, longitude texts).
  std::vector<std::pair<std::string, std::string>> batch_;
  // Steps waiting for the bridge, and where each flush's steps end.
  std::vector<std::vector<std::string>> pendingSteps_;
  std::vector<size_t> pendingFlushEnds_;
  struct PendingFile {
    size_t trip = 0, day = 0;
    std::vector<size_t> flushEnds;
    MapScriptBridge::PendingValues values;
  };
  std::vector<PendingFile> pendingFiles_;
  bool deferDistances_ = false;
  bool keepSpeedPoints_ = false;
  void WriteFailure(int err) {
    if (!writeFailed_) writeError_ = err;
    writeFailed_ = true;
  }
  bool writeFailed_ = false;
  int writeError_ = 0;

  std::vector<Trip> trips_;
  int tripCount_ = 0;
  std::vector<ReportRow> rows_;
  int dayIndex_ = 0;
  std::vector<int> daySegments_;
  std::vector<std::vector<SpeedPoint>> daySpeedPoints_;
};

}  // namespace analysis
