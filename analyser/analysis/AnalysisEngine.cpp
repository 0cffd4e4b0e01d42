#include "analyser/analysis/AnalysisEngine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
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
      stopSeconds_(settings.StopSeconds()),
      parking_(settings.ParkingSpeed, stopSeconds_),
      acceleration_(SpeedChange::Acceleration, settings.UpSpeed),
      braking_(SpeedChange::Braking, settings.DownSpeed),
      trips_(kind, folder_, bridge) {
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
    WriteFailure(errno);
    batch.text.clear();
    return;
  }
  struct stat st {};
  const bool sized = ::fstat(fd, &st) == 0;
  size_t done = 0;
  int err = 0;
  while (done < batch.text.size()) {
    const ssize_t n = ::write(fd, batch.text.data() + done, batch.text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += size_t(n);
  }
  if (done < batch.text.size()) {
    if (!writeFailed_)
      qCWarning(lcAnalysis) << "cannot write" << batch.path->c_str() << std::strerror(err);
    WriteFailure(err);
    if (sized && ::ftruncate(fd, st.st_size) != 0) {
      // Nothing more can be done about a file that can be neither written nor cut.
    }
  }
  const bool landed = done == batch.text.size();
  if (::close(fd) != 0 && !writeFailed_) {
    qCWarning(lcAnalysis) << "cannot write" << batch.path->c_str() << std::strerror(errno);
    WriteFailure(errno);
  }
  if (keepEventText_ && landed) {
    std::string& kept = batch.path == &parkPath_        ? keptText_.park
                        : batch.path == &overspeedPath_ ? keptText_.overspeed
                        : batch.path == &accelPath_     ? keptText_.accel
                                                        : keptText_.decel;
    kept += batch.text;
  }
  batch.text.clear();
}

void AnalysisEngine::WriteFailure(int err) {
  if (!writeFailed_) writeError_ = err;
  writeFailed_ = true;
}

void AnalysisEngine::FlushEvents() {
  for (EventBatch& b : eventBatches_) WriteBatch(b);
}

AnalysisEngine::~AnalysisEngine() { FlushEvents(); }

bool AnalysisEngine::StartRun() {
  for (EventBatch& b : eventBatches_) b.text.clear();  // the files start empty
  keptText_ = EventText();
  counters_ = EventCounters();
  trips_.StartRun();
  writeFailed_ = false;
  writeError_ = 0;
  int err = 0;
  bool ok = QDir().mkpath(folder_) && QFileInfo(folder_).isDir();
  if (!ok) err = QFileInfo(folder_).exists() ? ENOTDIR : EACCES;
  for (const char* name :
       {TempFiles::kPark, TempFiles::kOverspeed, TempFiles::kAccel, TempFiles::kDecel})
    ok = CreateEmptyFile(folder_ + u'/' + QLatin1String(name), err ? nullptr : &err) && ok;
  if (!ok) WriteFailure(err);
  return ok;
}

bool AnalysisEngine::BeginFile() {
  FlushEvents();
  overspeed_.Reset();
  parking_.Reset();
  day_ = DayFigures();
  firstSample_ = true;
  haveData_ = false;
  return trips_.BeginFile();
}

int AnalysisEngine::ParseLogLine(std::string_view line) {
  // Parsed straight into the sample it becomes, reusing the fields' storage
  // from line to line; a line that does not parse leaves the sample as it was.
  if (!ParseSampleLineDeferred(kind_, line, firstSample_ ? *previous_ : *current_)) return 0;
  trips_.CountSample();
  if (firstSample_) {
    OpenTrip();
    day_.speedSum += Kmh(*previous_);
    day_.speedCount += 1;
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
    CloseTrip();
    if (parking_.InParking()) EndParking();
    MakeReportRow();
  }
  FlushEvents();
}

void AnalysisEngine::ProcessSamplePair() {
  // The ignition-off gap: a pair at least the stop time apart runs no
  // detector and breaks the route.
  int64_t g = SecondsOfDay(current_->time) - SecondsOfDay(previous_->time);
  if (g < 0) g = current_->date > previous_->date ? g + 86400 : 0;
  if (g >= stopSeconds_) {
    RouteBreak();
    return;
  }
  if (trips_.RoutePointDue()) AddRoutePoint();
  if (parking_.Step(*previous_, *current_, Kmh(*current_))) WriteParkingEvent(parking_.Event());
  SuddenChange(acceleration_, accelPath_, counters_.accelerationCount, day_.accelerations,
               counters_.accelerationBands);
  Overspeed();
  SuddenChange(braking_, decelPath_, counters_.brakingCount, day_.brakings, counters_.brakingBands);
  // Speed changes feed the day's average.
  const int64_t cur = Kmh(*current_);
  if (cur != Kmh(*previous_)) {
    day_.speedSum += cur;
    day_.speedCount += 1;
  }
}

void AnalysisEngine::EndParking() {
  // The previous sample is the file's last one.
  if (parking_.End(*previous_, *current_)) WriteParkingEvent(parking_.Event());
}

void AnalysisEngine::WriteParkingEvent(const ParkingEvent& e) {
  const int64_t d = e.seconds;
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
  Append(parkPath_, e.startDate + ',' + e.endDate + ',' + e.startTime + ',' + e.endTime + ',' +
                        duration + ',' + e.latitude + ',' + e.longitude);
  counters_.parkingCount += 1;
}

// The sudden-change rule on the pair, the seconds' units digits taken from
// the time texts (HHMMSS…); an event is written at the previous sample.
void AnalysisEngine::SuddenChange(const SuddenChangeDetector& detector, const std::string& path,
                                  int64_t& count, int64_t& dayCount,
                                  std::array<int64_t, 4>& bands) {
  const std::string& prev = previous_->time;
  const std::string& cur = current_->time;
  if (prev.size() <= 5 || cur.size() <= 5) return;
  if (!SuddenChangeDetector::Compared(static_cast<unsigned char>(prev[5]),
                                      static_cast<unsigned char>(cur[5])))
    return;
  const double toKmh = kind_ == LogKind::Gps ? 1.852 : 1.0;
  const std::optional<int64_t> change =
      detector.Change(SpeedNumber(*previous_), SpeedNumber(*current_), toKmh);
  if (!change) return;
  ResolvePosition(*previous_);
  Append(path, previous_->date + ',' + previous_->time + ',' + FormatInt(*change) + ',' +
                   previous_->latitude + ',' + previous_->longitude);
  count += 1;
  dayCount += 1;
  bands[size_t(detector.BandOf(*change))] += 1;
}

void AnalysisEngine::Overspeed() {
  const OverspeedDetector::Lines lines = overspeed_.Step(current_->overspeedCode);
  if (!lines.Any()) return;
  auto line = [&](char letter, VavudSample& s) {
    ResolvePosition(s);
    return letter + s.date + ',' + s.time + ',' + FormatInt(Kmh(s)) + ',' + s.latitude + ',' +
           s.longitude;
  };
  if (lines.endAtPrevious) Append(overspeedPath_, line('E', *previous_));
  if (lines.startAtCurrent) Append(overspeedPath_, line('S', *current_));
  counters_.overspeedLines += 1;
}

}  // namespace analysis
