/*
 * Turns the rows and counters of a run into the figures and texts of the score sheet, and moves
 * dates and times by the display offset. ComputeReportStatistics reduces the rows to totals,
 * ComputeScore turns these and the event counters into penalties and a grade, and ScoreSheetTexts
 * formats both together with the text from DrivingTime. The functions share no state, but
 * ApplyDisplayOffset changes its argument in place, so a second call on the same GPS data moves it
 * again.
 */
#include "analyser/analysis/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analyser/analysis/TextRules.h"

namespace analysis {

int DisplayOffsetHours(LogKind kind) { return kind == LogKind::Gps ? -4 : 0; }

namespace {

// The length is tested first, so the loop stays inside the text; characters after the first n are
// not looked at.
bool AllDigits(const std::string& s, size_t n) {
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m indexes the table and must be 1 to 12; ShiftDateTime checks or wraps the month before each
// call.
int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

// Works on numbers and writes back only at the end, so every early return leaves both texts
// untouched. Example: "20240301" and "013000" moved by -4 give hour -3, which becomes 21 on day 0,
// hence the last day of February: "20240229" and "213000".
void ShiftDateTime(std::string& date, std::string& time, int hours) {
  if (hours == 0 || date.size() != 8 || !AllDigits(date, 8) || !AllDigits(time, 2)) return;
  int y = std::stoi(date.substr(0, 4)), m = std::stoi(date.substr(4, 2)),
      d = std::stoi(date.substr(6, 2));
  int h = (time[0] - '0') * 10 + (time[1] - '0');
  if (m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m) || h > 23) return;
  h += hours;
  while (h < 0) {
    h += 24;
    if (--d < 1) {
      if (--m < 1) {
        m = 12;
        --y;
      }
      // Read after month and year have settled, because the length needed is that of the month
      // just entered.
      d = DaysInMonth(y, m);
    }
  }
  while (h > 23) {
    h -= 24;
    if (++d > DaysInMonth(y, m)) {
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  // A year outside 0 to 9999 would no longer fit the eight-digit date.
  if (y < 0 || y > 9999) return;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  date = buf;
  time[0] = char('0' + h / 10);
  time[1] = char('0' + h % 10);
}

void ApplyDisplayOffset(AnalysisResult& result) {
  const int hours = DisplayOffsetHours(result.kind);
  for (Trip& t : result.trips) {
    ShiftDateTime(t.startDate, t.startTime, hours);
    ShiftDateTime(t.endDate, t.endTime, hours);
  }
  for (ReportRow& r : result.rows) {
    ShiftDateTime(r.startDate, r.startTime, hours);
    ShiftDateTime(r.endDate, r.endTime, hours);
  }
}

void ApplyDisplayOffset(LogKind kind, ParkEvent& event) {
  const int hours = DisplayOffsetHours(kind);
  ShiftDateTime(event.startDate, event.startTime, hours);
  ShiftDateTime(event.endDate, event.endTime, hours);
}

void ApplyDisplayOffset(LogKind kind, PointEvent& event) {
  ShiftDateTime(event.date, event.time, DisplayOffsetHours(kind));
}

// The average is the plain mean of the rows' whole speeds, not weighted by distance, and drops the
// fraction: 40 and 45 give 42.
ReportStatistics ComputeReportStatistics(const std::vector<ReportRow>& rows) {
  ReportStatistics s;
  int64_t speedSum = 0;
  for (const ReportRow& r : rows) {
    s.totalDistance += ParseNumber(r.distance);
    speedSum += ParseDecimalInt(r.averageSpeed);
    s.totalAccelerations += ParseDecimalInt(r.accelerations);
    s.totalBrakings += ParseDecimalInt(r.brakings);
  }
  s.averageSpeed = rows.empty() ? 0 : speedSum / int64_t(rows.size());
  return s;
}

// The bounds are exclusive: 90 is a B and 60 is an F.
char GradeOf(int score) {
  if (score > 90) return 'A';
  if (score > 80) return 'B';
  if (score > 70) return 'C';
  if (score > 60) return 'D';
  return 'F';
}

// Example: 200 km with a unit of 100 gives f = 2; acceleration bands {4, 2, 0, 1} weigh 30 and
// cost 15 points; 1500 parking seconds at 600 per unit make 2 units and cost 2.5. With no braking,
// 82.5 is cut to 82, a B.
ScoreResult ComputeScore(const AnalysisSettings& settings, const ReportStatistics& stats,
                         const EventCounters& c) {
  ScoreResult r;
  double f = 1.0;
  if (settings.UnitOfDistance != 0)
    f = std::max(stats.totalDistance / double(settings.UnitOfDistance), 1.0);
  // std::max lets a not-a-number first argument through, and an infinite f would cancel the
  // penalties.
  if (!std::isfinite(f)) f = 1.0;
  auto weighted = [](const std::array<int64_t, 4>& b) {
    return 2.5 * double(b[0]) + 5.0 * double(b[1]) + 7.5 * double(b[2]) + 10.0 * double(b[3]);
  };
  r.accelerationPenalty = std::min(weighted(c.accelerationBands) / f, 100.0);
  r.brakingPenalty = std::min(weighted(c.brakingBands) / f, 100.0);
  const int64_t t = settings.StopSeconds();
  // t > 0 also guards the division below, which counts whole units only.
  if (settings.StopingFlag != 0 && t > 0) {
    r.parkingUnits = c.parkingSeconds / t;
    r.parkingPenalty = std::min(2.5 * double(r.parkingUnits) / f, 100.0);
  }
  // Each penalty is capped at 100, so their sum can take this down to -200 before the clamp.
  const double raw =
      std::trunc(100.0 - r.accelerationPenalty - r.brakingPenalty - r.parkingPenalty);
  r.score = int(std::clamp(raw, 0.0, 100.0));
  r.grade = GradeOf(r.score);
  return r;
}

// Example: 235000 to 001000 on the next date is -85200 s, plus 86400 gives 1200 s, "00:20:00".
std::string DrivingTime(const std::vector<ReportRow>& rows) {
  int64_t total = 0;
  // Reads the two digits at i; a field too short to hold them counts as 0.
  auto part = [](const std::string& t, size_t i) -> int64_t {
    return i + 1 < t.size() ? int64_t(t[i] - '0') * 10 + (t[i + 1] - '0') : 0;
  };
  for (const ReportRow& r : rows) {
    int64_t span = (part(r.endTime, 0) - part(r.startTime, 0)) * 3600 +
                   (part(r.endTime, 2) - part(r.startTime, 2)) * 60 +
                   (part(r.endTime, 4) - part(r.startTime, 4));
    if (r.endDate > r.startDate) span += 86400;
    total += span;
  }
  // Hours are not wrapped at 24 and may take more than two digits: 100 hours print as "100:00:00".
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", (long long)(total / 3600),
                (long long)(total % 3600 / 60), (long long)(total % 60));
  return buf;
}

std::vector<std::string> ScoreSheetTexts(const AnalysisSettings& settings,
                                         const AnalysisResult& result,
                                         const ReportStatistics& stats, const ScoreResult& score,
                                         const std::string& drivingTime) {
  std::vector<std::string> out;
  char buf[512];
  // Every line is formatted into the same buf, so it is copied out before the next one overwrites
  // it; a failed format adds no line.
  auto add = [&](int n) {
    if (n >= 0) out.emplace_back(buf);
  };
  const auto& c = result.counters;
  add(std::snprintf(buf, sizeof buf, "- Period : %s", result.headings.period.c_str()));
  add(std::snprintf(buf, sizeof buf, "- Driving time : %s", drivingTime.c_str()));
  // With the flag off ComputeScore leaves the parking penalty at 0, so only the count is shown;
  // the line keeps its place either way.
  if (settings.StopingFlag != 0)
    add(std::snprintf(buf, sizeof buf, "- Parking/Stopping : %lld th,   Penalty: %s Points",
                      (long long)c.parkingCount, FormatFixed(score.parkingPenalty, 1).c_str()));
  else
    add(std::snprintf(buf, sizeof buf, "- Parking/Stopping : %lld th", (long long)c.parkingCount));
  // This total is summed from the rows, while the penalty and the four band lines below come from
  // the run's counters.
  add(std::snprintf(buf, sizeof buf, "- Sudden acceleration : %lld th,   Penalty: %s Points",
                    (long long)stats.totalAccelerations,
                    FormatFixed(score.accelerationPenalty, 1).c_str()));
  add(std::snprintf(buf, sizeof buf, "- Below default acceleration speed + 2.5 Km/h : %lld th",
                    (long long)c.accelerationBands[0]));
  add(std::snprintf(buf, sizeof buf, "- Below default acceleration speed + 5 Km/h : %lld th",
                    (long long)c.accelerationBands[1]));
  add(std::snprintf(buf, sizeof buf, "- Below default acceleration speed + 7.5 Km/h : %lld th",
                    (long long)c.accelerationBands[2]));
  add(std::snprintf(buf, sizeof buf, "- Default acceleration speed + 7.5 Km/h and above : %lld th",
                    (long long)c.accelerationBands[3]));
  add(std::snprintf(buf, sizeof buf, "- Sudden braking : %lld th,   Penalty: %s Points",
                    (long long)stats.totalBrakings, FormatFixed(score.brakingPenalty, 1).c_str()));
  add(std::snprintf(buf, sizeof buf, "- Below default braking speed + 5 Km/h : %lld th",
                    (long long)c.brakingBands[0]));
  add(std::snprintf(buf, sizeof buf, "- Below default braking speed + 10 Km/h : %lld th",
                    (long long)c.brakingBands[1]));
  add(std::snprintf(buf, sizeof buf, "- Below default braking speed + 15 Km/h : %lld th",
                    (long long)c.brakingBands[2]));
  add(std::snprintf(buf, sizeof buf, "- Default braking speed + 15 Km/h and above : %lld th",
                    (long long)c.brakingBands[3]));
  add(std::snprintf(buf, sizeof buf, "- Driving distance : %s Km",
                    FormatFixed(stats.totalDistance, 2).c_str()));
  return out;
}

}  // namespace analysis
