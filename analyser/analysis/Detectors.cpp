/*
 * Finds sudden speed changes in a plain series of samples, and follows one stop at a time through
 * the sample pairs of a log. The series search keeps nothing between calls, while the parking part
 * depends on order: a reset for a new log, then the pairs in sequence, then a forced look at the
 * end. The length of a stop relies on the day state and first-day run left behind by those looks.
 */
#include "analyser/analysis/Detectors.h"

#include "analyser/analysis/TextRules.h"

namespace analysis {

// ------------------------------------------------------------ sudden change

int SuddenChangeDetector::BandOf(int64_t changeKmh) const {
  // With a threshold of 10, a change of 14 is band 0, 15 is band 1, 20 is band 2, and 25 or more
  // is band 3.
  if (changeKmh < threshold_ + 5) return 0;
  if (changeKmh < threshold_ + 10) return 1;
  if (changeKmh < threshold_ + 15) return 2;
  return 3;
}

std::vector<SuddenChangeEvent> FindSuddenChanges(const std::vector<SpeedSample>& samples,
                                                 const SuddenChangeThresholds& thresholds) {
  std::vector<SuddenChangeEvent> out;
  const SuddenChangeDetector detectors[2] = {
      {SpeedChange::Acceleration, thresholds.accelerationKmh},
      {SpeedChange::Braking, thresholds.brakingKmh}};
  // The second modulo keeps the digit in 0-9 for negative times too: -3 gives 7.
  auto units = [](int64_t second) { return int(((second % 10) + 10) % 10); };
  size_t previous = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    const SpeedSample& a = samples[previous];
    const SpeedSample& b = samples[i];
    if (b.second < a.second) continue;  // out of order: dropped
    const size_t earlier = previous;
    // Moves on before the gap and digit checks, so a pair they skip still supplies the next pair's
    // earlier sample.
    previous = i;
    if (b.second - a.second >= thresholds.gapSeconds) continue;
    if (!SuddenChangeDetector::Compared(units(a.second), units(b.second))) continue;
    for (const SuddenChangeDetector& d : detectors)
      if (const std::optional<int64_t> change = d.Change(a.kmh, b.kmh, 1.0))
        out.push_back({earlier, d.Direction(), *change, d.BandOf(*change)});
  }
  return out;
}

// ------------------------------------------------------------ parking

void ParkingDetector::Reset() {
  inParking_ = false;
  dayState_ = 0;
  dayOfMonth_.clear();
  tLast_ = dRun_ = 0;
}

bool ParkingDetector::Look(VavudSample& previous, const VavudSample& current, int64_t v,
                           bool forced) {
  if (!inParking_) {
    if (v >= parkingSpeed_) return false;
    if (SecondsOfDay(current.time) - SecondsOfDay(previous.time) < stopSeconds_) {
      event_.startDate = previous.date;
      event_.startTime = previous.time;
      ResolvePosition(previous);
      event_.latitude = previous.latitude;
      event_.longitude = previous.longitude;
      inParking_ = true;
    }
    dayState_ = 0;
    tLast_ = 0;
    dRun_ = 0;
    return false;
  }
  const int64_t t0 = SecondsOfDay(event_.startTime);
  const std::string day = previous.date.size() >= 8 ? previous.date.substr(6, 2) : std::string();
  if (dayState_ == 0) {
    dayOfMonth_ = day;
    dayState_ = 1;
  } else if (dayState_ == 1 && day != dayOfMonth_) {
    dayOfMonth_ = day;
    dayState_ = 2;
  }
  const int64_t t1 = SecondsOfDay(previous.time);
  int64_t end;
  if (dayState_ == 2) {
    // Start 23:50:00, last first-day sample 23:59:59, now 00:04:59: 86399 + 299 - 85800 gives 898
    // s, the same as Length gets from 299 + 599.
    end = tLast_ + t1;
  } else {
    end = t1;
    tLast_ = t1;
    dRun_ = t1 - t0;
  }
  if (v < parkingSpeed_ && !forced) return false;
  inParking_ = false;
  // The stop must be strictly longer: with a stop time of 300, one of exactly 300 s is discarded.
  if (end - t0 <= stopSeconds_) return false;
  event_.endDate = previous.date;
  event_.endTime = previous.time;
  event_.seconds = Length();
  return true;
}

// The event's length: past midnight the first day's run plus the time on
// the next day; else end minus start, a start after the end being the day
// before.
int64_t ParkingDetector::Length() const {
  if (dayState_ == 2) return SecondsOfDay(event_.endTime) + dRun_;
  int64_t d = SecondsOfDay(event_.endTime) - SecondsOfDay(event_.startTime);
  if (d < 0) d += 86400;
  return d;
}

}  // namespace analysis
