#include "analyser/analysis/AnalysisRun.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "analyser/analysis/AnalysisLog.h"
#include "analyser/analysis/TextRules.h"
#include "platform/TextFile8.h"

namespace analysis {

// Silent by default: only critical messages pass unless the rules ask.
Q_LOGGING_CATEGORY(lcAnalysis, "vx.analysis", QtCriticalMsg)

namespace {

std::string Encoded(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Creates (or truncates to) an empty file. False when it cannot be created.
bool CreateEmpty(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    qCWarning(lcAnalysis) << "cannot create" << path << ":" << f.errorString();
    return false;
  }
  f.close();
  return true;
}

std::string TwoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}

// Reads a file line by line with a bounded buffer, so a month of logs never
// sits in memory. Lines end at LF with one CR before it dropped; a last line
// without a line end counts. A line longer than kMaxLine cannot be a log line
// and is passed on cut to kMaxLine (it is rejected by the parser or read by
// its first tokens, like any other line). A line that lies whole in the
// buffer is handed out where it lies; only one that straddles two reads is
// put together in a string of its own.
class LineReader {
 public:
  static constexpr size_t kMaxLine = 1 << 24;
  explicit LineReader(std::FILE* f) : f_(f), buf_(1 << 20) {}
  // The view stays valid until the next call.
  bool Next(std::string_view& line) {
    if (pos_ < len_) {
      const char* start = buf_.data() + pos_;
      if (const void* nl = std::memchr(start, '\n', len_ - pos_)) {
        const size_t take = size_t(static_cast<const char*>(nl) - start);
        pos_ += take + 1;
        line = Trimmed(std::string_view(start, take));
        return true;
      }
    }
    // The line runs past the buffer (or the buffer is used up).
    carry_.clear();
    bool any = false;
    for (;;) {
      if (pos_ == len_) {
        len_ = std::fread(buf_.data(), 1, buf_.size(), f_);
        pos_ = 0;
        if (len_ == 0) {
          if (!any) return false;
          break;
        }
      }
      any = true;
      const char* start = buf_.data() + pos_;
      const void* nl = std::memchr(start, '\n', len_ - pos_);
      const size_t take = nl ? size_t(static_cast<const char*>(nl) - start) : len_ - pos_;
      if (nl && carry_.empty()) {
        // The whole line is in the fresh buffer.
        pos_ += take + 1;
        line = Trimmed(std::string_view(start, std::min(take, kMaxLine)));
        return true;
      }
      if (carry_.size() < kMaxLine) carry_.append(start, std::min(take, kMaxLine - carry_.size()));
      pos_ += take;
      if (nl) {
        ++pos_;
        break;
      }
    }
    line = Trimmed(carry_);
    return true;
  }

 private:
  static std::string_view Trimmed(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
  }
  std::FILE* f_;
  std::vector<char> buf_;
  std::string carry_;
  size_t pos_ = 0, len_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- Temp files

QString TempFiles::Folder(const QString& workdir) {
  return workdir + u'/' + QLatin1String(kFolder);
}

QString TempFiles::RouteFileIn(const QString& folder, int dayIndex) {
  return folder + QStringLiteral("/TourReportLatLng_") +
         QString::fromStdString(TwoDigits(dayIndex)) + QStringLiteral(".txt");
}

QString TempFiles::RemovedRouteFileIn(const QString& folder, int dayIndex) {
  return folder + QStringLiteral("/TourReportRemoveLatLng_") +
         QString::fromStdString(TwoDigits(dayIndex)) + QStringLiteral(".txt");
}

QString TempFiles::RouteFile(const QString& workdir, int dayIndex) {
  return RouteFileIn(Folder(workdir), dayIndex);
}

QString TempFiles::RemovedRouteFile(const QString& workdir, int dayIndex) {
  return RemovedRouteFileIn(Folder(workdir), dayIndex);
}

namespace {
// The files a run writes into a folder.
void RemoveRunFiles(const QString& folder) {
  for (const char* name :
       {TempFiles::kPark, TempFiles::kOverspeed, TempFiles::kAccel, TempFiles::kDecel})
    QFile::remove(folder + u'/' + QLatin1String(name));
  for (int day = 0; day < 100; ++day) {
    QFile::remove(TempFiles::RouteFileIn(folder, day));
    QFile::remove(TempFiles::RemovedRouteFileIn(folder, day));
  }
}
}  // namespace

void TempFiles::Clear(const QString& workdir) {
  const QString folder = Folder(workdir);
  QDir dir(folder);
  if (!dir.exists()) return;
  RemoveRunFiles(folder);
  // Run folders whose lock no live process holds are left-overs.
  const QString prefix = QLatin1String(kRunPrefix);
  for (const QString& name : dir.entryList({prefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot)) {
    QLockFile lock(folder + u'/' + name + QStringLiteral(".lock"));
    if (!lock.tryLock(0)) continue;  // another window or command line uses it
    const QString run = folder + u'/' + name;
    RemoveRunFiles(run);
    QDir().rmdir(run);
    lock.unlock();
  }
  QDir().rmdir(folder);  // only when empty
}

// ---------------------------------------------------------------- run folder

struct RunFolder::Lock {
  explicit Lock(const QString& path) : file(path) {}
  QLockFile file;
};

RunFolder::RunFolder(QString path, std::unique_ptr<Lock> lock)
    : path_(std::move(path)), lock_(std::move(lock)) {}

RunFolder::~RunFolder() {
  RemoveRunFiles(path_);
  QDir().rmdir(path_);
  if (lock_) lock_->file.unlock();
  QDir().rmdir(QFileInfo(path_).path());  // "Temp", only when empty
}

std::shared_ptr<RunFolder> RunFolder::Create(const QString& workdir, std::string& error) {
  const QString temp = TempFiles::Folder(workdir);
  auto fail = [&](const QString& folder, const QString& why) {
    error = "Cannot write the analysis files in \"" +
            QDir::toNativeSeparators(folder).toStdString() + "\".";
    qCWarning(lcAnalysis) << "cannot use" << folder << ":" << why;
    return std::shared_ptr<RunFolder>();
  };
  // QTemporaryDir picks a fresh name atomically; the folder is kept (and
  // removed by the destructor) rather than by QTemporaryDir. Another run on
  // the same working folder that ends just now removes "Temp" while it is
  // empty, which may fall between its making here and the run folder's: both
  // are then tried again (a bounded number of times, each a few system
  // calls, so a folder that truly cannot be made still fails at once).
  constexpr int kAttempts = 20;
  std::optional<QTemporaryDir> dir;
  for (int attempt = 1;; ++attempt) {
    const bool made = QDir().mkpath(temp) && QFileInfo(temp).isDir();
    if (made) {
      dir.emplace(temp + u'/' + QLatin1String(TempFiles::kRunPrefix) + QStringLiteral("XXXXXX"));
      if (dir->isValid()) break;
    }
    if (attempt == kAttempts)
      return fail(temp, made ? dir->errorString() : QStringLiteral("the folder cannot be created"));
  }
  dir->setAutoRemove(false);
  auto lock = std::make_unique<Lock>(dir->path() + QStringLiteral(".lock"));
  if (!lock->file.tryLock(0)) {
    QDir().rmdir(dir->path());
    return fail(temp, QStringLiteral("the lock file cannot be written"));
  }
  return std::shared_ptr<RunFolder>(new RunFolder(dir->path(), std::move(lock)));
}

QString AnalysisResult::TempFolder() const { return folder ? folder->Path() : QString(); }

// ---------------------------------------------------------------- file search

std::vector<LogFileName> FindLogFiles(int logKind, const QString& dataPath, const std::string& from,
                                      const std::string& to) {
  std::vector<LogFileName> out;
  QString ext;
  if (logKind == 0)
    ext = QStringLiteral(".gps");
  else if (logKind == 1)
    ext = QStringLiteral(".csv");
  else
    return out;
  // Cards are FAT volumes whose short names may show in capitals, so the
  // extension is matched without regard to case, as the card's own system does.
  QDir dir(dataPath);
  const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  const QString qFrom = QString::fromStdString(from), qTo = QString::fromStdString(to);
  for (const QString& entry : entries) {
    if (entry.size() <= ext.size() || !entry.endsWith(ext, Qt::CaseInsensitive)) continue;
    const QString name = entry.left(entry.size() - ext.size());
    if (name.size() > 14) continue;
    if (QString::compare(qFrom, name, Qt::CaseSensitive) > 0 ||
        QString::compare(name, qTo, Qt::CaseSensitive) > 0)
      continue;
    if (out.size() >= 100) break;
    out.push_back({name, entry});
  }
  std::sort(out.begin(), out.end(), [](const LogFileName& a, const LogFileName& b) {
    return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
  });
  return out;
}

HeadingTexts MakeHeadingTexts(const AnalysisSettings& s, const QDate& from, const QDate& to) {
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  char buf[256];
  HeadingTexts h;
  std::snprintf(buf, sizeof buf,
                "Criteria : Where ignition has been turned off for %d minutes %d seconds or more",
                s.ParkingMinute, s.ParkingSecond);
  h.travelLog = buf;
  std::snprintf(buf, sizeof buf, "Criteria : Stopped for %d minutes %d seconds or more",
                s.ParkingMinute, s.ParkingSecond);
  h.parking = buf;
  std::snprintf(buf, sizeof buf, "Criteria : Difference in speed due to sudden acceleration %dKm",
                s.UpSpeed);
  h.acceleration = buf;
  std::snprintf(buf, sizeof buf, "Criteria : Difference in speed due to sudden braking %dKm",
                s.DownSpeed);
  h.braking = buf;
  h.report = "Criteria : A daily basis";
  const std::string f = from.toString(QStringLiteral("yyyyMMdd")).toStdString();
  const std::string t = to.toString(QStringLiteral("yyyyMMdd")).toStdString();
  if (f.size() == 8 && t.size() == 8) {
    std::snprintf(buf, sizeof buf,
                  "Date and time : %c%c%c%c-%c%c-%c%c(%s) ~ %c%c%c%c-%c%c-%c%c(%s)", f[0], f[1],
                  f[2], f[3], f[4], f[5], f[6], f[7], kDays[from.dayOfWeek() % 7], t[0], t[1], t[2],
                  t[3], t[4], t[5], t[6], t[7], kDays[to.dayOfWeek() % 7]);
    h.period = buf;
  }
  return h;
}

// ---------------------------------------------------------------- engine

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
  parkPath_ = Encoded(folder_ + u'/' + QLatin1String(TempFiles::kPark));
  overspeedPath_ = Encoded(folder_ + u'/' + QLatin1String(TempFiles::kOverspeed));
  accelPath_ = Encoded(folder_ + u'/' + QLatin1String(TempFiles::kAccel));
  decelPath_ = Encoded(folder_ + u'/' + QLatin1String(TempFiles::kDecel));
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
    ok = CreateEmpty(folder_ + u'/' + QLatin1String(name)) && ok;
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
  const bool route = CreateEmpty(TempFiles::RouteFileIn(folder_, dayIndex_));
  const bool removed = CreateEmpty(TempFiles::RemovedRouteFileIn(folder_, dayIndex_));
  const bool ok = route && removed;
  routePath_ = Encoded(TempFiles::RouteFileIn(folder_, dayIndex_));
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

// ---------------------------------------------------------------- trips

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

// ---------------------------------------------------------------- run

namespace {
// Why a log folder gives no file: the system's own reason, or empty when the
// folder reads fine (it simply holds no log of the period).
std::string FolderReason(const QString& path) {
  QFileInfo info(path);
  if (!info.exists()) return "the folder \"" + path.toStdString() + "\" does not exist";
  if (!info.isDir()) return "\"" + path.toStdString() + "\" is not a folder";
  DIR* dir = ::opendir(Encoded(path).c_str());
  if (!dir) return "cannot read the folder \"" + path.toStdString() + "\": " + std::strerror(errno);
  ::closedir(dir);
  return std::string();
}

void Fail(AnalysisResult& result, const std::string& message) {
  result.failed = true;
  result.message = message;
  result.hadData = false;
  result.trips.clear();
  result.rows.clear();
  result.daySegments.clear();
  result.folder.reset();
}
}  // namespace

AnalysisResult RunAnalysis(const AnalysisSettings& settings, const QDate& from, const QDate& to,
                           MapScriptBridge& bridge, const QString& workdir, RunObserver* observer,
                           RunOptions options) {
  AnalysisResult result;
  if (settings.DataPath.isEmpty()) return result;
  result.ran = true;
  result.kind = settings.CSV_File == 0 ? LogKind::Gps : LogKind::Csv;
  result.headings = MakeHeadingTexts(settings, from, to);
  const std::string f = from.toString(QStringLiteral("yyyyMMdd")).toStdString();
  const std::string t = to.toString(QStringLiteral("yyyyMMdd")).toStdString();
  const std::vector<LogFileName> files = FindLogFiles(settings.CSV_File, settings.DataPath, f, t);
  result.filesFound = int(files.size());
  for (const LogFileName& file : files) result.logFileNames.push_back(file.name.toStdString());
  if (files.empty()) {
    if (settings.CSV_File == 0)
      result.message = "Cannot find \".gps\" file.";
    else if (settings.CSV_File == 1)
      result.message = "Cannot find \".csv\" file.";
    else
      result.message = "Not support file ext";
    result.reason = FolderReason(settings.DataPath);
    if (!result.reason.empty()) qCWarning(lcAnalysis) << result.reason.c_str();
    return result;
  }
  std::string error;
  result.folder = RunFolder::Create(workdir, error);
  if (!result.folder) {
    Fail(result, error);
    return result;
  }
  AnalysisEngine engine(settings, result.kind, AnalysisEngine::IntoFolder{result.folder->Path()},
                        bridge);
  auto cannotWrite = [&] {
    Fail(result, "Cannot write the analysis files in \"" +
                     QDir::toNativeSeparators(TempFiles::Folder(workdir)).toStdString() + "\".");
    result.reason = "writing below \"" + TempFiles::Folder(workdir).toStdString() + "\" failed";
    return result;
  };
  if (!engine.StartRun()) return cannotWrite();
  engine.SetDeferDistances(options.deferDistances);
  engine.SetKeepSpeedPoints(options.keepSpeedPoints);
  auto cancelled = [&] {
    if (!observer || !observer->Cancelled()) return false;
    result.cancelled = true;
    Fail(result, std::string());
    result.failed = false;
    return true;
  };
  std::string_view line;
  const int count = int(files.size());
  for (int index = 0; index < count; ++index) {
    const LogFileName& file = files[size_t(index)];
    if (engine.DayIndex() >= 31) break;
    if (cancelled()) return result;
    if (observer) observer->FileStarted(index, count, file.fileName);
    if (!engine.BeginFile()) return cannotWrite();
    std::FILE* fp = std::fopen(Encoded(settings.DataPath + u'/' + file.fileName).c_str(), "rb");
    if (!fp) {
      qCWarning(lcAnalysis) << "cannot open" << file.fileName << std::strerror(errno);
      continue;
    }
    LineReader reader(fp);
    int sinceCheck = 0;
    bool stop = false;
    while (reader.Next(line)) {
      if (++sinceCheck >= 4096) {
        sinceCheck = 0;
        if (cancelled()) {
          stop = true;
          break;
        }
      }
      if (line.size() < 12) continue;
      engine.ParseLogLine(line);
    }
    if (stop) {
      std::fclose(fp);
      return result;
    }
    engine.EndFile();
    std::fclose(fp);
    if (engine.WriteFailed()) return cannotWrite();
  }
  engine.FinishDistances();
  if (cancelled()) return result;
  result.hadData = engine.DayIndex() > 0;
  result.trips = engine.Trips();
  result.trips.resize(std::min(result.trips.size(), size_t(engine.DayIndex())));
  result.rows = engine.Rows();
  result.counters = engine.Counters();
  result.daySegments = engine.DaySegments();
  result.daySpeedPoints = engine.DaySpeedPoints();
  result.daySpeedPoints.resize(std::min(result.daySpeedPoints.size(), result.rows.size()));
  return result;
}

}  // namespace analysis
