#include "analyser/analysis/RunFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "analyser/analysis/AnalysisLog.h"

namespace analysis {

std::string EncodedPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool CreateEmptyFile(const QString& path, int* error) {
  const int fd = ::open(EncodedPath(path).c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0 || ::close(fd) != 0) {
    const int err = errno;
    qCWarning(lcAnalysis) << "cannot create" << path << ":" << std::strerror(err);
    if (error) *error = err;
    return false;
  }
  return true;
}

namespace {
// Why a folder cannot be made or used: the system's reason.
std::string FolderFailure(const QString& folder) {
  const std::string path = EncodedPath(folder);
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) return std::strerror(S_ISDIR(st.st_mode) ? EACCES : ENOTDIR);
  if (::mkdir(path.c_str(), 0777) != 0) return std::strerror(errno);
  ::rmdir(path.c_str());
  return std::strerror(ENOENT);
}
}  // namespace

namespace {
// Six letters and digits, as QTemporaryDir would pick.
QString RandomName() {
  static constexpr char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  QString name;
  for (int i = 0; i < 6; ++i)
    name += QLatin1Char(kChars[QRandomGenerator::global()->bounded(int(sizeof kChars - 1))]);
  return name;
}

std::string TwoDigits(int v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", v);
  return buf;
}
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
  auto fail = [&](const QString& folder, const std::string& why) {
    error = "Cannot write the analysis files in \"" +
            QDir::toNativeSeparators(folder).toStdString() + "\".\n" + why;
    qCWarning(lcAnalysis) << "cannot use" << folder << ":" << why.c_str();
    return std::shared_ptr<RunFolder>();
  };
  // The run folder's lock is taken before the folder exists: another run
  // clearing left-overs (TempFiles::Clear) takes a run folder whose lock it
  // can take for a dead run's, and would otherwise remove a folder made a
  // moment ago whose lock was not yet taken. A fresh random name is tried
  // until one is free. Another run on the same working folder that ends just
  // now removes "Temp" while it is empty, which may fall between its making
  // here and the lock's: both are then tried again (a bounded number of
  // times, each a few system calls, so a folder that truly cannot be made
  // still fails at once).
  constexpr int kAttempts = 20;
  QString path;
  std::unique_ptr<Lock> lock;
  for (int attempt = 1;; ++attempt) {
    const bool made = QDir().mkpath(temp) && QFileInfo(temp).isDir();
    std::string why = made ? std::string() : FolderFailure(temp);
    if (made) {
      path = temp + u'/' + QLatin1String(TempFiles::kRunPrefix) + RandomName();
      lock = std::make_unique<Lock>(path + QStringLiteral(".lock"));
      if (lock->file.tryLock(0)) {
        if (::mkdir(EncodedPath(path).c_str(), 0700) == 0) break;
        why = std::strerror(errno);
        lock->file.unlock();
      } else if (lock->file.error() == QLockFile::PermissionError) {
        return fail(temp, std::strerror(EACCES));
      } else {
        why = "the run's lock file cannot be written";
      }
    }
    if (attempt == kAttempts) return fail(temp, why);
  }
  return std::shared_ptr<RunFolder>(new RunFolder(path, std::move(lock)));
}

}  // namespace analysis
