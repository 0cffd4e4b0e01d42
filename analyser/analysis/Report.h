#pragma once
// The driving report's statistics, the eco score and its grade, the driving
// time, the score-sheet texts and the display time offset the result tabs
// apply to the trip table and the report rows.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "analyser/analysis/AnalysisRun.h"
#include "analyser/analysis/AnalysisSettings.h"
#include "analyser/analysis/EventFiles.h"

namespace analysis {

// Hours the tabs move every shown date and time by: GPS logs are in UTC and
// are shown 4 hours earlier; CSV logs are shown as logged.
int DisplayOffsetHours(LogKind kind);
// Moves an eight-digit date and a time field (HH first) by whole hours, with
// the Gregorian month lengths; minutes, seconds and the fraction stay. Texts
// that are not a date and a time are left as they are.
void ShiftDateTime(std::string& date, std::string& time, int hours);
// What the travel-log and driving-report tabs do when they fill: the trip
// table and the report rows hold the moved values afterwards.
void ApplyDisplayOffset(AnalysisResult& result);
// What the event tabs do with their own copies of the event lines of a run
// over logs of `kind`.
void ApplyDisplayOffset(LogKind kind, ParkEvent& event);
void ApplyDisplayOffset(LogKind kind, PointEvent& event);

struct ReportStatistics {
  double totalDistance = 0.0;
  int64_t averageSpeed = 0;
  int64_t totalAccelerations = 0;
  int64_t totalBrakings = 0;
};
ReportStatistics ComputeReportStatistics(const std::vector<ReportRow>& rows);

struct ScoreResult {
  double accelerationPenalty = 0.0;
  double brakingPenalty = 0.0;
  double parkingPenalty = 0.0;
  int64_t parkingUnits = 0;  // k
  int score = 0;
  char grade = 'F';
};
// UnitOfDistance 0 means no normalisation: F = 1.
ScoreResult ComputeScore(const AnalysisSettings& settings, const ReportStatistics& stats,
                         const EventCounters& c);
char GradeOf(int score);

// Sum of every row's span (end − start, a day added when the end date is
// later), as "%02d:%02d:%02d".
std::string DrivingTime(const std::vector<ReportRow>& rows);

// The score sheet's texts, in the order the sheet shows them.
std::vector<std::string> ScoreSheetTexts(const AnalysisSettings& settings,
                                         const AnalysisResult& result,
                                         const ReportStatistics& stats, const ScoreResult& score,
                                         const std::string& drivingTime);

}  // namespace analysis
