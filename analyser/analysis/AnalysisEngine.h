#pragma once
// The per-sample machinery of one run: every accepted sample pair goes to the
// detectors (parking, sudden acceleration and braking, over-speed) and the
// trip tracker; the engine writes the detectors' event lines to the run
// folder's four event files, in batches, and counts them.

#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analyser/analysis/AnalysisSettings.h"
#include "analyser/analysis/Detectors.h"
#include "analyser/analysis/MapScriptBridge.h"
#include "analyser/analysis/TextRules.h"
#include "analyser/analysis/TripTracker.h"
#include "analyser/analysis/VavudSample.h"

namespace analysis {

struct EventCounters {
  int64_t parkingCount = 0;
  int64_t accelerationCount = 0;
  int64_t brakingCount = 0;
  std::array<int64_t, 4> accelerationBands{};
  std::array<int64_t, 4> brakingBands{};
  int64_t overspeedLines = 0;
  int64_t parkingSeconds = 0;
};

// The event lines an engine wrote since they were last taken, per event file,
// byte for byte as they landed in the files.
struct EventText {
  std::string park, overspeed, accel, decel;
};

// The per-sample machinery of one run. RunAnalysis drives it file by file;
// tests drive it line by line. Not thread-safe: one thread at a time.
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
  // Keeps a copy of every event line that lands in a file, so whoever shows
  // the events can take them from memory (TakeEventText) instead of reading
  // the files back.
  void SetKeepEventText(bool on) { keepEventText_ = on; }
  EventText TakeEventText() { return std::exchange(keptText_, EventText()); }

  // The steps, callable on their own.
  void ProcessSamplePair();
  void EndParking();
  void OpenTrip() { trips_.OpenTrip(*previous_); }
  void AddRoutePoint() { trips_.AddRoutePoint(*current_); }
  void RouteBreak() { trips_.RouteBreak(); }
  void CloseTrip() { trips_.CloseTrip(*previous_); }
  // Hands the flushed batches' steps to the bridge and adds them to the
  // trip. The distances of a file are collected until its trip closes, so a
  // whole file costs one batch call on the bridge.
  void FlushRoute() { trips_.FlushRoute(); }
  void ResolveDistances() { trips_.ResolveDistances(); }
  void MakeReportRow() { trips_.MakeReportRow(day_); }
  // With deferral on, a file's distances are only asked for when its trip
  // closes and filled into its trip and report row by FinishDistances, so
  // the page measures one file while the run reads the next. The figures are
  // the same either way.
  void SetDeferDistances(bool on) { trips_.SetDeferDistances(on); }
  // Keeps every route point with its speed, per day (DaySpeedPoints).
  void SetKeepSpeedPoints(bool on) { trips_.SetKeepSpeedPoints(on); }
  const std::vector<std::vector<SpeedPoint>>& DaySpeedPoints() const {
    return trips_.DaySpeedPoints();
  }
  void FinishDistances() { trips_.FinishDistances(); }

  const std::vector<Trip>& Trips() const { return trips_.Trips(); }
  std::vector<Trip>& Trips() { return trips_.Trips(); }
  const std::vector<ReportRow>& Rows() const { return trips_.Rows(); }
  std::vector<ReportRow>& Rows() { return trips_.Rows(); }
  const EventCounters& Counters() const { return counters_; }
  int DayIndex() const { return trips_.DayIndex(); }
  bool HaveData() const { return haveData_; }
  int SegmentNumber() const { return trips_.SegmentNumber(); }
  double DayDistance() const { return trips_.DayDistance(); }
  const VavudSample& Previous() {
    ResolvePosition(*previous_);
    return *previous_;
  }
  // The segment number each day ended with, by day index.
  const std::vector<int>& DaySegments() const { return trips_.DaySegments(); }
  // A line that could not be written to an event or route file.
  bool WriteFailed() const { return writeFailed_ || trips_.WriteFailed(); }
  // The system's error number of the first failed write (0 when unknown).
  int WriteError() const { return writeError_ ? writeError_ : trips_.WriteError(); }
  const QString& Folder() const { return folder_; }

 private:
  void SuddenChange(const SuddenChangeDetector& detector, const std::string& path, int64_t& count,
                    int64_t& dayCount, std::array<int64_t, 4>& bands);
  void Overspeed();
  void WriteParkingEvent(const ParkingEvent& e);
  int64_t Kmh(VavudSample& s) const { return WholeKmhOnce(kind_, s); }
  void Append(const std::string& path, const std::string& line);
  struct EventBatch {
    const std::string* path;  // one of the four event paths below
    std::string text;         // whole lines, each ended by CR LF
  };
  static constexpr size_t kEventBatchBytes = 64 * 1024;
  void WriteBatch(EventBatch& batch);
  std::vector<EventBatch> eventBatches_;
  bool keepEventText_ = false;
  EventText keptText_;

  AnalysisSettings settings_;
  LogKind kind_;
  QString folder_;
  int64_t stopSeconds_;
  std::string parkPath_, overspeedPath_, accelPath_, decelPath_;

  // The run's two samples: each line is parsed over the older one, which
  // then becomes the current sample, and the pair swaps once it has been
  // looked at (no copying of the fields from line to line).
  VavudSample samples_[2];
  VavudSample* previous_ = &samples_[0];
  VavudSample* current_ = &samples_[1];
  bool firstSample_ = true, haveData_ = false;

  ParkingDetector parking_;
  SuddenChangeDetector acceleration_, braking_;
  OverspeedDetector overspeed_;
  TripTracker trips_;

  DayFigures day_;
  void WriteFailure(int err);
  bool writeFailed_ = false;
  int writeError_ = 0;
  EventCounters counters_;
};

}  // namespace analysis
