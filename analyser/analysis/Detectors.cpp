// The engine's detectors: parking, sudden acceleration and braking (one rule),
// over-speed.
#include <cstdio>

#include "analyser/analysis/AnalysisEngine.h"

namespace analysis {

void AnalysisEngine::ParkingDetector(bool forced) {
  const int64_t v = forced ? 0 : Kmh(*current_);
  if (!inParking_) {
    if (v >= settings_.ParkingSpeed) return;
    if (SecondsOfDay(current_->time) - SecondsOfDay(previous_->time) < stopSeconds_) {
      evStartDate_ = previous_->date;
      evStartTime_ = previous_->time;
      ResolvePosition(*previous_);
      evLatitude_ = previous_->latitude;
      evLongitude_ = previous_->longitude;
      inParking_ = true;
    }
    dayState_ = 0;
    tLast_ = 0;
    dRun_ = 0;
    return;
  }
  const int64_t t0 = SecondsOfDay(evStartTime_);
  const std::string day =
      previous_->date.size() >= 8 ? previous_->date.substr(6, 2) : std::string();
  if (dayState_ == 0) {
    dayOfMonth_ = day;
    dayState_ = 1;
  } else if (dayState_ == 1 && day != dayOfMonth_) {
    dayOfMonth_ = day;
    dayState_ = 2;
  }
  const int64_t t1 = SecondsOfDay(previous_->time);
  int64_t end;
  if (dayState_ == 2) {
    end = tLast_ + t1;
  } else {
    end = t1;
    tLast_ = t1;
    dRun_ = t1 - t0;
  }
  if (v < settings_.ParkingSpeed && !forced) return;
  inParking_ = false;
  if (end - t0 > stopSeconds_) {
    evEndDate_ = previous_->date;
    evEndTime_ = previous_->time;
    WriteParkingEvent();
  }
}

void AnalysisEngine::WriteParkingEvent() {
  int64_t d;
  if (dayState_ == 2) {
    d = SecondsOfDay(evEndTime_) + dRun_;
  } else {
    d = SecondsOfDay(evEndTime_) - SecondsOfDay(evStartTime_);
    if (d < 0) d += 86400;
  }
  counters_.parkingSeconds += d;
  std::string duration;
  if (d == 0) {
    duration = "00:00:00";
  } else {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", (long long)(d / 3600),
                  (long long)(d % 3600 / 60), (long long)(d % 60));
    duration = buf;
  }
  Append(parkPath_, evStartDate_ + ',' + evEndDate_ + ',' + evStartTime_ + ',' + evEndTime_ + ',' +
                        duration + ',' + evLatitude_ + ',' + evLongitude_);
  counters_.parkingCount += 1;
}

void AnalysisEngine::EndParking() {
  ParkingDetector(true);  // the previous sample is the file's last one
}

namespace {
// Only pairs whose seconds' units digits differ by exactly one are compared,
// so a ten-second boundary (…9 → …0) never shows a sudden change. The rule
// looks at the digits alone, in either direction.
bool UnitsDigitsConsecutive(const std::string& prev, const std::string& cur) {
  if (prev.size() <= 5 || cur.size() <= 5) return false;
  const int d = int(static_cast<unsigned char>(cur[5])) - int(static_cast<unsigned char>(prev[5]));
  return d == 1 || d == -1;
}

int BandOf(int64_t diff, int64_t threshold) {
  if (diff < threshold + 5) return 0;
  if (diff < threshold + 10) return 1;
  if (diff < threshold + 15) return 2;
  return 3;
}
}  // namespace

// Sudden acceleration and sudden braking are one rule with the speeds taken in
// opposite order: a whole-km/h change above the threshold and at most 30 km/h
// (larger jumps are measurement faults), between samples one second apart.
void AnalysisEngine::SuddenChange(VavudSample& from, VavudSample& to, int64_t threshold,
                                  const std::string& path, int64_t& count, int64_t& dayCount,
                                  std::array<int64_t, 4>& bands) {
  if (!UnitsDigitsConsecutive(previous_->time, current_->time)) return;
  const double factor = kind_ == LogKind::Gps ? 1.852 : 1.0;
  const int64_t diff = TruncateToWhole((SpeedNumber(to) - SpeedNumber(from)) * factor);
  if (!(diff > threshold && diff <= 30)) return;
  ResolvePosition(*previous_);
  Append(path, previous_->date + ',' + previous_->time + ',' + FormatInt(diff) + ',' +
                   previous_->latitude + ',' + previous_->longitude);
  count += 1;
  dayCount += 1;
  bands[size_t(BandOf(diff, threshold))] += 1;
}

void AnalysisEngine::AccelerationDetector() {
  SuddenChange(*previous_, *current_, settings_.UpSpeed, accelPath_, counters_.accelerationCount,
               dayAccelerations_, counters_.accelerationBands);
}

void AnalysisEngine::BrakingDetector() {
  SuddenChange(*current_, *previous_, settings_.DownSpeed, decelPath_, counters_.brakingCount,
               dayBrakings_, counters_.brakingBands);
}

void AnalysisEngine::OverspeedDetector() {
  const int code = current_->overspeedCode;
  auto line = [&](char letter, VavudSample& s) {
    ResolvePosition(s);
    return letter + s.date + ',' + s.time + ',' + FormatInt(Kmh(s)) + ',' + s.latitude + ',' +
           s.longitude;
  };
  if (code == 2 || code == 3) {
    if (code == overspeedRun_) return;
    if (overspeedRun_ != 0) Append(overspeedPath_, line('E', *previous_));
    Append(overspeedPath_, line('S', *current_));
    overspeedRun_ = code;
    counters_.overspeedLines += 1;
  } else if (overspeedRun_ != 0) {
    Append(overspeedPath_, line('E', *previous_));
    overspeedRun_ = 0;
    counters_.overspeedLines += 1;
  }
}

}  // namespace analysis
