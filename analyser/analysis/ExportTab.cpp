#include "analyser/analysis/ExportTab.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "analyser/analysis/AnalysisLog.h"
#include "analyser/analysis/EventFiles.h"
#include "analyser/analysis/Report.h"
#include "analyser/analysis/TextRules.h"
#include "platform/TextFile8.h"

namespace analysis {

namespace {

const char* const kNames[6] = {"TravelLog",          "ParkingStopping", "OverSpeed",
                               "SuddenAcceleration", "SuddenBraking",   "DrivingReport"};

char At(const std::string& s, size_t i) { return i < s.size() ? s[i] : ' '; }

std::string DashedDate(const std::string& d) {  // YYYY-MM-DD
  return std::string{At(d, 0), At(d, 1), At(d, 2), At(d, 3), '-',
                     At(d, 4), At(d, 5), '-',      At(d, 6), At(d, 7)};
}

std::string ColonTime(const std::string& t) {  // HH:MM:SS
  return std::string{At(t, 0), At(t, 1), ':', At(t, 2), At(t, 3), ':', At(t, 4), At(t, 5)};
}

// The address text of a position from the page's answer; the coordinates
// when the page has none.
std::string AddressText(const std::string& result, const std::string& lat, const std::string& lon) {
  if (result.empty() || result == lat || result == lon)
    return "Latitude(" + lat + "), Longitude(" + lon + ")";
  // The page answers in UTF-8; the file carries Windows-1252.
  return platform::ToWindows1252(QString::fromUtf8(result.data(), qsizetype(result.size())));
}

// The addresses of many positions: one getAddress call each (with the two
// texts, as CallScript passes them), asked of the page in one batch, so an
// export of thousands of rows is not thousands of round trips.
template <class Event>
std::vector<std::string> Addresses(MapScriptBridge& bridge, MapHost host,
                                   const std::vector<Event>& events) {
  std::vector<std::vector<std::string>> args;
  args.reserve(events.size());
  for (const Event& e : events) args.push_back({e.latitude, e.longitude});
  std::vector<ScriptValue> values;
  if (!args.empty()) values = bridge.InvokeBatch(host, "getAddress", args);
  std::vector<std::string> out;
  out.reserve(events.size());
  for (size_t i = 0; i < events.size(); ++i)
    out.push_back(AddressText(i < values.size() ? ScriptResultText(values[i]) : std::string(),
                              events[i].latitude, events[i].longitude));
  return out;
}

}  // namespace

QString ExportFileName(int tabIndex, const QDate& from, const QDate& to) {
  if (tabIndex < 0 || tabIndex > 5) return QString();
  return QLatin1String(kNames[tabIndex]) + u'_' + from.toString(QStringLiteral("yyyy-MM-dd")) +
         u'~' + to.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".csv");
}

std::string ExportBytes(int tabIndex, const AnalysisResult& result, const QString& workdir,
                        MapScriptBridge& bridge) {
  std::string out;
  auto line = [&](const std::string& s) {
    out += s;
    out += "\r\n";
  };
  // The run's own folder; a result made by hand (tests) reads workdir's "Temp".
  const QString folder =
      result.TempFolder().isEmpty() ? TempFiles::Folder(workdir) : result.TempFolder();
  switch (tabIndex) {
    case 0: {
      line(",,,,,[ Travel Log ]");
      line("");
      line("Date,,Time,,Address,,,,,,Distance");
      line("");
      double total = 0.0;
      for (const Trip& t : result.trips) {
        line(std::string(1, kTripStartMarkerByte) + DashedDate(t.startDate) + ",," +
             ColonTime(t.startTime) + ",," + t.startPosition + ",,,,,,");
        line(std::string(1, kTripEndMarkerByte) + DashedDate(t.endDate) + ",," +
             ColonTime(t.endTime) + ",," + t.endPosition + ",,,,,," + t.distance);
        total += t.distanceKm;
      }
      line("");
      out += ",,,,,,,,,Total : ," + FormatFixed(total, 2);
      break;
    }
    case 1: {
      line(",,,,,[ Parking / Stopping ]");
      line("");
      line("Start,,End,,Location,,,,,,Time");
      line("");
      std::vector<ParkEvent> events;
      ReadParkEvents(folder, events);
      const std::vector<std::string> addresses = Addresses(bridge, MapHost::Parking, events);
      for (size_t i = 0; i < events.size(); ++i) {
        const ParkEvent& e = events[i];
        auto stamp = [](const std::string& d, const std::string& t) {
          return std::string{At(d, 4), At(d, 5), At(d, 6), At(d, 7), ' '} + ColonTime(t);
        };
        line(stamp(e.startDate, e.startTime) + ",," + stamp(e.endDate, e.endTime) + ",," +
             addresses[i] + ",,,,,," +
             (e.duration == "00:00:00" ? std::string("Stopping") : e.duration));
      }
      break;
    }
    case 2: {
      line(",,,,,[ Over Speed ]");
      line("");
      line("Date,,Time,,Location,,,,,,Speed");
      line("");
      std::vector<PointEvent> events;
      ReadPointEvents(folder, TempFiles::kOverspeed, events);
      const std::vector<std::string> addresses = Addresses(bridge, MapHost::OverSpeed, events);
      for (size_t i = 0; i < events.size(); ++i)
        line(DashedDate(events[i].date) + ",," + ColonTime(events[i].time) + ",," + addresses[i] +
             ",,,,,," + events[i].value);
      break;
    }
    case 3:
    case 4: {
      line(tabIndex == 3 ? ",,,,,[ Sudden Acceleration ]" : ",,,,,[ Sudden Braking ]");
      line("");
      line("Date,,Time,,Location,,,,,,Speed difference");
      line("");
      const MapHost host = tabIndex == 3 ? MapHost::Acceleration : MapHost::Braking;
      std::vector<PointEvent> events;
      ReadPointEvents(folder, tabIndex == 3 ? TempFiles::kAccel : TempFiles::kDecel, events);
      const std::vector<std::string> addresses = Addresses(bridge, host, events);
      for (size_t i = 0; i < events.size(); ++i)
        line(DashedDate(events[i].date) + ",," + ColonTime(events[i].time) + ",," + addresses[i] +
             ",,,,,," + events[i].value);
      break;
    }
    case 5: {
      line(",,,,,[ Driving Report ]");
      line("");
      line(
          "Start,,End,,Distance,,Average speed,,Number of sudden accelerations,,Number of sudden "
          "braking");
      line("");
      auto stamp = [](const std::string& d, const std::string& t) {
        return std::string{At(d, 4), At(d, 5), '-', At(d, 6), At(d, 7), ' '} + ColonTime(t);
      };
      for (const ReportRow& r : result.rows)
        line(stamp(r.startDate, r.startTime) + ",," + stamp(r.endDate, r.endTime) + ",," +
             r.distance + ",," + r.averageSpeed + ",," + r.accelerations + ",," + r.brakings +
             ",,");
      line("");
      const ReportStatistics s = ComputeReportStatistics(result.rows);
      out += "Statistics,,,,,," + FormatFixed(s.totalDistance, 2) + ",," +
             FormatInt(s.averageSpeed) + ",," + FormatInt(s.totalAccelerations) + ",," +
             FormatInt(s.totalBrakings);
      break;
    }
    default:
      return std::string();
  }
  return out;
}

namespace {

// ---------------------------------------------------------------- staging

// Staged exports are hidden beside their targets as ".NAME.part-PID-RANDOM":
// unique per run (created with O_EXCL), and the PID tells a later export
// whether the run that left one is still alive.
constexpr const char kPartMarker[] = ".part-";

std::string Reason(int err) { return std::strerror(err); }

std::string CannotWrite(const QString& name, const QString& folder, const std::string& why) {
  return "cannot write " + name.toStdString() + " into \"" +
         QDir::toNativeSeparators(folder).toStdString() + "\".\n" + why;
}

QString StagedName(const QString& finalName) {
  const quint64 random = QRandomGenerator::system()->generate64();
  return u'.' + finalName + QLatin1String(kPartMarker) + QString::number(qint64(::getpid())) +
         u'-' + QString::number(random, 16);
}

// Creates path (which must not exist) and writes bytes to it, flushed to the
// disk. False with errno's reason; nothing is left behind then.
bool WriteNewFile(const std::string& path, const std::string& bytes, std::string& why) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    why = Reason(errno);
    return false;
  }
  size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += size_t(n);
  }
  if (err == 0 && ::fdatasync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) {
    ::unlink(path.c_str());
    why = Reason(err);
    return false;
  }
  return true;
}

// Whether the process is gone. A process of another user still counts as
// alive (EPERM).
bool ProcessGone(long pid) { return pid > 0 && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

// One of the six exports' names staged by a run: the process's id, or 0
// for the fixed ".NAME.part" of earlier versions, -1 for any other name.
long StagedBy(const std::string& entry) {
  if (entry.size() < 2 || entry[0] != '.') return -1;
  bool ours = false;
  for (const char* name : kNames) {
    const size_t n = std::strlen(name);
    if (entry.compare(1, n, name) == 0 && entry.size() > n + 1 && entry[n + 1] == '_') ours = true;
  }
  if (!ours) return -1;
  const size_t csv = entry.find(".csv.part");
  if (csv == std::string::npos) return -1;
  const std::string_view tail = std::string_view(entry).substr(csv + 5);  // "part…"
  if (tail == "part") return 0;
  if (tail.substr(0, 5) != "part-") return -1;
  const std::string_view rest = tail.substr(5);
  const size_t dash = rest.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return -1;
  long pid = 0;
  for (const char c : rest.substr(0, dash)) {
    if (c < '0' || c > '9' || pid > 99999999) return -1;
    pid = pid * 10 + (c - '0');
  }
  for (const char c : rest.substr(dash + 1))
    if (!std::isxdigit(static_cast<unsigned char>(c))) return -1;
  return pid;
}

// The folder's export lock: an flock on the folder itself, so nothing is
// added to it. Exports into one folder hold it while they clear stale staged
// files and rename theirs, one run after the other. Unlocked on destruction.
class FolderLock {
 public:
  explicit FolderLock(const QString& folder) {
    fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) error_ = errno;
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing drops the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  // Waits up to timeoutMs for another export into the folder to end. False
  // (Error() says why: EWOULDBLOCK when it was still busy) when not held.
  bool Acquire(int timeoutMs) {
    if (fd_ < 0) return false;
    for (int waited = 0;; waited += kPollMs) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return true;
      if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) {
        // A file system without locks (some network and FUSE ones): the
        // export goes ahead unguarded rather than not at all.
        qCInfo(lcAnalysis) << "no lock on the export folder:" << std::strerror(errno);
        return true;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) break;
      if (waited >= timeoutMs) break;
      ::usleep(kPollMs * 1000);
    }
    error_ = errno;
    return false;
  }
  int Fd() const { return fd_; }
  int Error() const { return error_; }

 private:
  static constexpr int kPollMs = 5;
  int fd_ = -1;
  int error_ = 0;
};

constexpr int kLockWaitMs = 30000;

std::string LockFailure(const QString& folder, const FolderLock& lock) {
  if (lock.Error() == EWOULDBLOCK)
    return "another export into \"" + QDir::toNativeSeparators(folder).toStdString() +
           "\" is still under way.";
  return "cannot use the folder \"" + QDir::toNativeSeparators(folder).toStdString() + "\".\n" +
         Reason(lock.Error());
}

// Removes the staged exports of runs that are gone (killed, crashed), with
// the folder's lock held. A live run's staged files stay.
void RemoveStaleStaged(const FolderLock& lock) {
  const int dupFd = ::dup(lock.Fd());
  if (dupFd < 0) return;
  DIR* dir = ::fdopendir(dupFd);
  if (!dir) {
    ::close(dupFd);
    return;
  }
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(dir)) {
    const long pid = StagedBy(e->d_name);
    if (pid == 0 || (pid > 0 && pid != long(::getpid()) && ProcessGone(pid)))
      stale.emplace_back(e->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : stale) {
    if (::unlinkat(lock.Fd(), name.c_str(), 0) == 0)
      qCInfo(lcAnalysis) << "removed the stale staged export" << name.c_str();
  }
}

// A final name that is a folder cannot take an export; anything else there
// (a file, a link) is replaced by the rename.
bool FinalNameUsable(const QString& path, std::string& why) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return true;  // not there yet
  if (S_ISDIR(st.st_mode)) {
    why = Reason(EISDIR);
    return false;
  }
  return true;
}

}  // namespace

QString ExportTab(int tabIndex, const QString& folder, const QDate& from, const QDate& to,
                  const AnalysisResult& result, const QString& workdir, MapScriptBridge& bridge,
                  std::string* error) {
  if (tabIndex < 0 || tabIndex > 5 || result.trips.empty()) return QString();
  const QString name = ExportFileName(tabIndex, from, to);
  const QString path = folder + u'/' + name;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    qCWarning(lcAnalysis) << why.c_str();
    return QString();
  };
  // The bytes first: the page's look-ups may take a while, and the folder's
  // lock is only held for the write.
  const std::string bytes = ExportBytes(tabIndex, result, workdir, bridge);
  std::string why;
  if (!FinalNameUsable(path, why)) return fail(CannotWrite(name, folder, why));
  FolderLock lock(folder);
  if (!lock.Acquire(kLockWaitMs)) return fail(LockFailure(folder, lock));
  RemoveStaleStaged(lock);
  QString reason;
  if (!platform::WriteFileAtomic(path, bytes, &reason))
    return fail(CannotWrite(name, folder, reason.toStdString()));
  return path;
}

bool ExportAll(const QString& folder, const QDate& from, const QDate& to,
               const AnalysisResult& result, const QString& workdir, MapScriptBridge& bridge,
               std::string& error) {
  if (result.trips.empty()) {
    error = "the run made no trip";
    return false;
  }
  // Every file is written whole under a name of this run's own first; only
  // when all six are on disk are they renamed, one run after the other under
  // the folder's lock, so neither a full disk nor a second export into the
  // same folder ever leaves a mix of two runs' files.
  struct Staged {
    QString name, temp;
  };
  std::vector<Staged> staged;
  auto dropStaged = [&] {
    for (const Staged& s : staged) ::unlink(QFile::encodeName(folder + u'/' + s.temp).constData());
  };
  auto fail = [&](const std::string& why) {
    error = why;
    qCWarning(lcAnalysis) << error.c_str();
    dropStaged();
    return false;
  };
  for (int tab = 0; tab < 6; ++tab) {
    const QString name = ExportFileName(tab, from, to);
    std::string why;
    if (!FinalNameUsable(folder + u'/' + name, why)) return fail(CannotWrite(name, folder, why));
  }
  for (int tab = 0; tab < 6; ++tab) {
    const QString name = ExportFileName(tab, from, to);
    const QString temp = StagedName(name);
    std::string why;
    if (!WriteNewFile(QFile::encodeName(folder + u'/' + temp).toStdString(),
                      ExportBytes(tab, result, workdir, bridge), why))
      return fail(CannotWrite(name, folder, why));
    staged.push_back({name, temp});
  }
  FolderLock lock(folder);
  if (!lock.Acquire(kLockWaitMs)) return fail(LockFailure(folder, lock));
  RemoveStaleStaged(lock);
  for (size_t i = 0; i < staged.size(); ++i) {
    // renameat(2) replaces an existing file (or a link, not what it points
    // to) in one step.
    const QByteArray temp = QFile::encodeName(staged[i].temp);
    const QByteArray name = QFile::encodeName(staged[i].name);
    if (::renameat(lock.Fd(), temp.constData(), lock.Fd(), name.constData()) != 0) {
      const int err = errno;
      staged.erase(staged.begin(), staged.begin() + std::ptrdiff_t(i));  // already in place
      return fail("cannot rename into \"" +
                  QDir::toNativeSeparators(folder + u'/' + staged.front().name).toStdString() +
                  "\".\n" + Reason(err));
    }
  }
  if (::fsync(lock.Fd()) != 0) {
    // The names are in place; a folder that cannot be synced keeps them as
    // the system writes them back.
  }
  return true;
}

}  // namespace analysis
