#include "analyser/analysis/AnalysisEngine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "analyser/analysis/AnalysisLog.h"
#include "analyser/analysis/RunFolder.h"

namespace analysis {

AnalysisEngine::AnalysisEngine(const AnalysisSettings& settings, LogKind kind, QString workdir,
                               MapScriptBridge& bridge)
    : AnalysisEngine(settings, kind, IntoFolder{TempFiles::Folder(workdir)}, bridge) {}

AnalysisEngine::AnalysisEngine(const AnalysisSettings& settings, LogKind kind, IntoFolder folder,
                               MapScriptBridge& bridge)
    : settings_(settings),
      kind_(kind),
      folder_(std::move(folder.folder)),
      bridge_(bridge),
      stopSeconds_(settings.StopSeconds()) {
  parkPath_ = EncodedPath(folder_ + u'/' + QLatin1String(TempFiles::kPark));
  overspeedPath_ = EncodedPath(folder_ + u'/' + QLatin1String(TempFiles::kOverspeed));
  accelPath_ = EncodedPath(folder_ + u'/' + QLatin1String(TempFiles::kAccel));
  decelPath_ = EncodedPath(folder_ + u'/' + QLatin1String(TempFiles::kDecel));
}

// Event lines are kept per event file and appended in batches: at the end of
// every log file, and whenever a file's batch grows past kEventBatchBytes.
void AnalysisEngine::Append(const std::string& path, const std::string& line) {
  EventBatch* batch = nullptr;
  for (EventBatch& b : eventBatches_)
    if (b.path == &path) batch = &b;
  if (!batch) batch = &eventBatches_.emplace_back(EventBatch{&path, {}});
  batch->text.append(line);
  batch->text.append("\r\n", 2);
  if (batch->text.size() >= kEventBatchBytes) WriteBatch(*batch);
}

// One open, one write and one close per batch. The batch lands whole or not
// at all: a write that fails part-way is cut back to the file's old end, so
// the file never holds a broken line. A file that cannot be written loses the
// batch and marks the run as failed; the counters are kept regardless.
void AnalysisEngine::WriteBatch(EventBatch& batch) {
  if (batch.text.empty()) return;
  const int fd = ::open(batch.path->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    if (!writeFailed_)
      qCWarning(lcAnalysis) << "cannot open" << batch.path->c_str() << std::strerror(errno);
    writeFailed_ = true;
    batch.text.clear();
    return;
  }
  struct stat st {};
  const bool sized = ::fstat(fd, &st) == 0;
  size_t done = 0;
  while (done < batch.text.size()) {
    const ssize_t n = ::write(fd, batch.text.data() + done, batch.text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  if (done < batch.text.size()) {
    if (!writeFailed_)
      qCWarning(lcAnalysis) << "cannot write" << batch.path->c_str() << std::strerror(errno);
    writeFailed_ = true;
    if (sized && ::ftruncate(fd, st.st_size) != 0) {
      // Nothing more can be done about a file that can be neither written nor cut.
    }
  }
  if (::close(fd) != 0 && !writeFailed_) {
    qCWarning(lcAnalysis) << "cannot write" << batch.path->c_str() << std::strerror(errno);
    writeFailed_ = true;
  }
  batch.text.clear();
}

void AnalysisEngine::FlushEvents() {
  for (EventBatch& b : eventBatches_) WriteBatch(b);
}

AnalysisEngine::~AnalysisEngine() { FlushEvents(); }

bool AnalysisEngine::StartRun() {
  for (EventBatch& b : eventBatches_) b.text.clear();  // the files start empty
  counters_ = EventCounters();
  trips_.clear();
  tripCount_ = 0;
  rows_.clear();
  dayIndex_ = 0;
  daySegments_.clear();
  daySpeedPoints_.clear();
  writeFailed_ = false;
  bool ok = QDir().mkpath(folder_) && QFileInfo(folder_).isDir();
  for (const char* name :
       {TempFiles::kPark, TempFiles::kOverspeed, TempFiles::kAccel, TempFiles::kDecel})
    ok = CreateEmptyFile(folder_ + u'/' + QLatin1String(name)) && ok;
  if (!ok) writeFailed_ = true;
  return ok;
}

bool AnalysisEngine::BeginFile() {
  FlushEvents();
  overspeedRun_ = 0;
  inParking_ = false;
  dayState_ = 0;
  dayOfMonth_.clear();
  tLast_ = dRun_ = 0;
  dayDistance_ = 0.0;
  daySpeedSum_ = daySpeedCount_ = dayAccelerations_ = dayBrakings_ = 0;
  batch_.clear();
  pendingSteps_.clear();
  pendingFlushEnds_.clear();
  samplesSinceRoutePoint_ = 0;
  segment_ = 0;
  firstSample_ = true;
  endOfFile_ = false;
  haveData_ = false;
  // Both route files are made, even when the first fails.
  const bool route = CreateEmptyFile(TempFiles::RouteFileIn(folder_, dayIndex_));
  const bool removed = CreateEmptyFile(TempFiles::RemovedRouteFileIn(folder_, dayIndex_));
  const bool ok = route && removed;
  routePath_ = EncodedPath(TempFiles::RouteFileIn(folder_, dayIndex_));
  if (!ok) writeFailed_ = true;
  return ok;
}

int AnalysisEngine::ParseLogLine(std::string_view line) {
  // Parsed straight into the sample it becomes, reusing the fields' storage
  // from line to line; a line that does not parse leaves the sample as it was.
  if (!ParseSampleLineDeferred(kind_, line, firstSample_ ? *previous_ : *current_)) return 0;
  ++samplesSinceRoutePoint_;
  if (firstSample_) {
    OpenTrip();
    daySpeedSum_ += Kmh(*previous_);
    daySpeedCount_ += 1;
    firstSample_ = false;
    haveData_ = true;
    return 1;
  }
  if (current_->date < previous_->date ||
      (current_->date == previous_->date && current_->time < previous_->time))
    return 0;  // earlier than its predecessor: dropped, the previous sample stays
  ProcessSamplePair();
  std::swap(previous_, current_);
  return 1;
}

void AnalysisEngine::EndFile() {
  if (haveData_) {
    endOfFile_ = true;
    CloseTrip();
    if (inParking_) EndParking();
    MakeReportRow();
    endOfFile_ = false;
  }
  FlushEvents();
}

void AnalysisEngine::ProcessSamplePair() {
  // 1. The ignition-off gap: a pair at least T apart runs no detector.
  int64_t g = SecondsOfDay(current_->time) - SecondsOfDay(previous_->time);
  if (g < 0) g = current_->date > previous_->date ? g + 86400 : 0;
  if (g >= stopSeconds_) {
    RouteBreak();
    return;
  }
  // 2. Route point every ten parsed lines.
  if (samplesSinceRoutePoint_ >= 10) AddRoutePoint();
  ParkingDetector(false);
  AccelerationDetector();
  OverspeedDetector();
  BrakingDetector();
  // 7. Speed changes feed the day's average.
  const int64_t cur = Kmh(*current_);
  if (cur != Kmh(*previous_)) {
    daySpeedSum_ += cur;
    daySpeedCount_ += 1;
  }
}

}  // namespace analysis
