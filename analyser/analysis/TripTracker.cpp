// The engine's trip tracker: a file's trip, its route points and distance, the
// day's report row.
#include <algorithm>
#include <cstdio>

#include "analyser/analysis/AnalysisEngine.h"
#include "analyser/analysis/AnalysisLog.h"

namespace analysis {

void AnalysisEngine::OpenTrip() {
  if (size_t(tripCount_) >= trips_.size()) trips_.resize(size_t(tripCount_) + 1);
  Trip& t = trips_[size_t(tripCount_)];
  t = Trip();
  ResolvePosition(*previous_);
  t.startDate = previous_->date;
  t.startTime = previous_->time;
  t.startLatitude = previous_->latitude;
  t.startLongitude = previous_->longitude;
  t.startPosition = previous_->latitude + ',' + previous_->longitude;
  batch_.clear();
  batch_.emplace_back(previous_->latitude, previous_->longitude);
  KeepSpeedPoint(*previous_);
  samplesSinceRoutePoint_ = 0;
}

void AnalysisEngine::KeepSpeedPoint(VavudSample& s) {
  if (!keepSpeedPoints_) return;
  ResolvePosition(s);
  if (size_t(dayIndex_) >= daySpeedPoints_.size()) daySpeedPoints_.resize(size_t(dayIndex_) + 1);
  SpeedPoint p;
  p.latitude = float(ParseNumber(s.latitude));
  p.longitude = float(ParseNumber(s.longitude));
  p.kmh = int16_t(std::clamp<int64_t>(Kmh(s), -32768, 32767));
  p.segment = int16_t(std::min(segment_, 32767));
  daySpeedPoints_[size_t(dayIndex_)].push_back(p);
}

void AnalysisEngine::AddRoutePoint() {
  ResolvePosition(*current_);
  KeepSpeedPoint(*current_);
  batch_.emplace_back(current_->latitude, current_->longitude);
  if (batch_.size() >= 100) FlushRoute();
  samplesSinceRoutePoint_ = 0;
}

void AnalysisEngine::RouteBreak() {
  FlushRoute();
  segment_ += 1;
  samplesSinceRoutePoint_ = 0;
}

void AnalysisEngine::CloseTrip() {
  if (size_t(tripCount_) >= trips_.size()) trips_.resize(size_t(tripCount_) + 1);
  Trip& t = trips_[size_t(tripCount_)];
  // The end is the file's last accepted sample.
  ResolvePosition(*previous_);
  t.endDate = previous_->date;
  t.endTime = previous_->time;
  t.endLatitude = previous_->latitude;
  t.endLongitude = previous_->longitude;
  t.endPosition = previous_->latitude + ',' + previous_->longitude;
  batch_.emplace_back(previous_->latitude, previous_->longitude);
  KeepSpeedPoint(*previous_);
  FlushRoute();
  ResolveDistances();
  samplesSinceRoutePoint_ = 0;
  dayDistance_ += ParseNumber(t.distance);
  tripCount_ += 1;
  if (tripCount_ >= 100) tripCount_ = 0;
}

void AnalysisEngine::FlushRoute() {
  // The steps (point i to i + 1) wait for ResolveDistances; each flush keeps
  // its own rounding, as if it had been measured at once.
  for (size_t i = 0; i + 1 < batch_.size(); ++i)
    pendingSteps_.push_back(
        {batch_[i].first, batch_[i].second, batch_[i + 1].first, batch_[i + 1].second});
  pendingFlushEnds_.push_back(pendingSteps_.size());
  if (!batch_.empty()) {
    std::string text;
    const std::string seg = FormatInt(segment_);
    for (const auto& p : batch_) text += p.first + ',' + p.second + ',' + seg + "\r\n";
    std::FILE* f = std::fopen(routePath_.c_str(), "ab");
    const bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f && std::fclose(f) != 0) writeFailed_ = true;
    if (!ok) {
      if (!writeFailed_) qCWarning(lcAnalysis) << "cannot write" << routePath_.c_str();
      writeFailed_ = true;
    }
  }
  batch_.clear();
}

namespace {
// A trip's distance from its flushes' steps: each flush rounded on its own.
std::string TripDistance(const std::string& before, const std::vector<size_t>& flushEnds,
                         const std::vector<ScriptValue>& values) {
  std::string distance = before;
  size_t k = 0;
  for (const size_t end : flushEnds) {
    double sum = 0.0;
    for (; k < end; ++k) sum += k < values.size() ? ParseNumber(ScriptResultText(values[k])) : 0.0;
    distance = FormatFixed(sum + ParseNumber(distance), 2);
  }
  return distance;
}
}  // namespace

void AnalysisEngine::ResolveDistances() {
  if (pendingFlushEnds_.empty()) return;
  if (size_t(tripCount_) >= trips_.size()) trips_.resize(size_t(tripCount_) + 1);
  Trip& t = trips_[size_t(tripCount_)];
  if (deferDistances_) {
    PendingFile file;
    file.trip = size_t(tripCount_);
    file.day = size_t(dayIndex_);
    file.flushEnds = std::move(pendingFlushEnds_);
    if (!pendingSteps_.empty())
      file.values = bridge_.InvokeBatchLater(MapHost::TravelLog, "getDistance", pendingSteps_);
    pendingFiles_.push_back(std::move(file));
  } else {
    std::vector<ScriptValue> values;
    if (!pendingSteps_.empty())
      values = bridge_.InvokeBatch(MapHost::TravelLog, "getDistance", pendingSteps_);
    t.distance = TripDistance(t.distance, pendingFlushEnds_, values);
  }
  pendingSteps_.clear();
  pendingFlushEnds_.clear();
}

void AnalysisEngine::FinishDistances() {
  for (PendingFile& file : pendingFiles_) {
    const std::vector<ScriptValue> values =
        file.values ? file.values() : std::vector<ScriptValue>();
    if (file.trip >= trips_.size()) continue;
    Trip& t = trips_[file.trip];
    t.distance = TripDistance(t.distance, file.flushEnds, values);
    // The file's day had this one trip: its distance is the day's.
    if (file.day < rows_.size()) rows_[file.day].distance = FormatFixed(ParseNumber(t.distance), 2);
  }
  pendingFiles_.clear();
}

void AnalysisEngine::MakeReportRow() {
  const Trip& t = trips_[size_t(tripCount_ == 0 ? trips_.size() - 1 : tripCount_ - 1)];
  ReportRow r;
  r.startDate = t.startDate;
  r.startTime = t.startTime;
  r.endDate = t.endDate;
  r.endTime = t.endTime;
  r.distance = FormatFixed(dayDistance_, 2);
  r.averageSpeed = FormatInt(daySpeedCount_ > 0 ? daySpeedSum_ / daySpeedCount_ : 0);
  r.accelerations = FormatInt(dayAccelerations_);
  r.brakings = FormatInt(dayBrakings_);
  if (size_t(dayIndex_) >= rows_.size()) rows_.resize(size_t(dayIndex_) + 1);
  rows_[size_t(dayIndex_)] = r;
  if (size_t(dayIndex_) >= daySegments_.size()) daySegments_.resize(size_t(dayIndex_) + 1);
  daySegments_[size_t(dayIndex_)] = segment_;
  dayIndex_ += 1;
  if (dayIndex_ >= 100) dayIndex_ = 0;
}

}  // namespace analysis
