#include "analyser/analysis/TripTracker.h"

#include <algorithm>
#include <cstdio>

#include "analyser/analysis/AnalysisLog.h"
#include "analyser/analysis/RunFolder.h"
#include "analyser/analysis/TextRules.h"

namespace analysis {

void Trip::SetDistance(std::string text) {
  distanceKm = ParseNumber(text);
  distance = std::move(text);
}

TripTracker::TripTracker(LogKind kind, QString folder, MapScriptBridge& bridge)
    : kind_(kind), folder_(std::move(folder)), bridge_(bridge) {}

void TripTracker::StartRun() {
  trips_.clear();
  tripCount_ = 0;
  rows_.clear();
  dayIndex_ = 0;
  daySegments_.clear();
  daySpeedPoints_.clear();
  writeFailed_ = false;
  writeError_ = 0;
}

bool TripTracker::BeginFile() {
  dayDistance_ = 0.0;
  batch_.clear();
  pendingSteps_.clear();
  pendingFlushEnds_.clear();
  samplesSinceRoutePoint_ = 0;
  segment_ = 0;
  // Both route files are made, even when the first fails.
  int err = 0;
  const bool route = CreateEmptyFile(TempFiles::RouteFileIn(folder_, dayIndex_), &err);
  const bool removed =
      CreateEmptyFile(TempFiles::RemovedRouteFileIn(folder_, dayIndex_), err ? nullptr : &err);
  routePath_ = EncodedPath(TempFiles::RouteFileIn(folder_, dayIndex_));
  const bool ok = route && removed;
  if (!ok) WriteFailure(err);
  return ok;
}

Trip& TripTracker::CurrentTrip() {
  if (size_t(tripCount_) >= trips_.size()) trips_.resize(size_t(tripCount_) + 1);
  return trips_[size_t(tripCount_)];
}

void TripTracker::OpenTrip(VavudSample& first) {
  Trip& t = CurrentTrip();
  t = Trip();
  ResolvePosition(first);
  t.startDate = first.date;
  t.startTime = first.time;
  t.startLatitude = first.latitude;
  t.startLongitude = first.longitude;
  t.startPosition = first.latitude + ',' + first.longitude;
  batch_.clear();
  batch_.emplace_back(first.latitude, first.longitude);
  KeepSpeedPoint(first);
  samplesSinceRoutePoint_ = 0;
}

void TripTracker::KeepSpeedPoint(VavudSample& s) {
  if (!keepSpeedPoints_) return;
  ResolvePosition(s);
  if (size_t(dayIndex_) >= daySpeedPoints_.size()) daySpeedPoints_.resize(size_t(dayIndex_) + 1);
  SpeedPoint p;
  p.latitude = float(ParseNumber(s.latitude));
  p.longitude = float(ParseNumber(s.longitude));
  p.kmh = int16_t(std::clamp<int64_t>(WholeKmhOnce(kind_, s), -32768, 32767));
  p.segment = int16_t(std::min(segment_, 32767));
  daySpeedPoints_[size_t(dayIndex_)].push_back(p);
}

void TripTracker::AddRoutePoint(VavudSample& s) {
  ResolvePosition(s);
  KeepSpeedPoint(s);
  batch_.emplace_back(s.latitude, s.longitude);
  if (batch_.size() >= 100) FlushRoute();
  samplesSinceRoutePoint_ = 0;
}

void TripTracker::RouteBreak() {
  FlushRoute();
  segment_ += 1;
  samplesSinceRoutePoint_ = 0;
}

void TripTracker::CloseTrip(VavudSample& last) {
  Trip& t = CurrentTrip();
  // The end is the file's last accepted sample.
  ResolvePosition(last);
  t.endDate = last.date;
  t.endTime = last.time;
  t.endLatitude = last.latitude;
  t.endLongitude = last.longitude;
  t.endPosition = last.latitude + ',' + last.longitude;
  batch_.emplace_back(last.latitude, last.longitude);
  KeepSpeedPoint(last);
  FlushRoute();
  ResolveDistances();
  samplesSinceRoutePoint_ = 0;
  dayDistance_ += t.distanceKm;
  tripCount_ += 1;
  if (tripCount_ >= 100) tripCount_ = 0;
}

void TripTracker::FlushRoute() {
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
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    int err = ok ? 0 : errno;
    if (f && std::fclose(f) != 0 && ok) {
      ok = false;
      err = errno;
    }
    if (!ok) {
      if (!writeFailed_) qCWarning(lcAnalysis) << "cannot write" << routePath_.c_str();
      WriteFailure(err);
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

void TripTracker::ResolveDistances() {
  if (pendingFlushEnds_.empty()) return;
  Trip& t = CurrentTrip();
  if (deferDistances_) {
    PendingFile file;
    file.trip = size_t(tripCount_);
    file.day = size_t(dayIndex_);
    file.flushEnds = std::move(pendingFlushEnds_);
    if (!pendingSteps_.empty())
      file.values =
          bridge_.InvokeBatchLater(MapHost::TravelLog, "getDistance", std::move(pendingSteps_));
    pendingFiles_.push_back(std::move(file));
  } else {
    std::vector<ScriptValue> values;
    if (!pendingSteps_.empty())
      values = bridge_.InvokeBatch(MapHost::TravelLog, "getDistance", pendingSteps_);
    t.SetDistance(TripDistance(t.distance, pendingFlushEnds_, values));
  }
  pendingSteps_.clear();
  pendingFlushEnds_.clear();
}

void TripTracker::FinishDistances() {
  for (PendingFile& file : pendingFiles_) {
    const std::vector<ScriptValue> values =
        file.values ? file.values() : std::vector<ScriptValue>();
    if (file.trip >= trips_.size()) continue;
    Trip& t = trips_[file.trip];
    t.SetDistance(TripDistance(t.distance, file.flushEnds, values));
    // The file's day had this one trip: its distance is the day's.
    if (file.day < rows_.size()) rows_[file.day].distance = FormatFixed(t.distanceKm, 2);
  }
  pendingFiles_.clear();
}

void TripTracker::MakeReportRow(const DayFigures& day) {
  const Trip& t = trips_[size_t(tripCount_ == 0 ? trips_.size() - 1 : tripCount_ - 1)];
  ReportRow r;
  r.startDate = t.startDate;
  r.startTime = t.startTime;
  r.endDate = t.endDate;
  r.endTime = t.endTime;
  r.distance = FormatFixed(dayDistance_, 2);
  r.averageSpeed = FormatInt(day.speedCount > 0 ? day.speedSum / day.speedCount : 0);
  r.accelerations = FormatInt(day.accelerations);
  r.brakings = FormatInt(day.brakings);
  if (size_t(dayIndex_) >= rows_.size()) rows_.resize(size_t(dayIndex_) + 1);
  rows_[size_t(dayIndex_)] = r;
  if (size_t(dayIndex_) >= daySegments_.size()) daySegments_.resize(size_t(dayIndex_) + 1);
  daySegments_[size_t(dayIndex_)] = segment_;
  dayIndex_ += 1;
  if (dayIndex_ >= 100) dayIndex_ = 0;
}

}  // namespace analysis
