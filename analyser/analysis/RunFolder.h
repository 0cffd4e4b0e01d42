#pragma once
// Where a run keeps its event and route files: "Temp" below the working
// folder, a run's own folder inside it, and their clearing.

#include <QString>
#include <memory>
#include <string>

namespace analysis {

// A path as the file system spells it (the local 8-bit encoding).
std::string EncodedPath(const QString& path);
// Creates (or truncates to) an empty file. False when it cannot be created,
// with the system's error number in *error when given.
bool CreateEmptyFile(const QString& path, int* error = nullptr);

// The event files of a run, below the working folder's "Temp".
struct TempFiles {
  static constexpr const char* kFolder = "Temp";
  static constexpr const char* kPark = "Park.txt";
  static constexpr const char* kOverspeed = "Overspeed.txt";
  static constexpr const char* kAccel = "Accel.txt";
  static constexpr const char* kDecel = "Decel.txt";
  static constexpr const char* kRunPrefix = "run-";
  static QString Folder(const QString& workdir);
  static QString RouteFile(const QString& workdir, int dayIndex);
  static QString RemovedRouteFile(const QString& workdir, int dayIndex);
  // The same names inside a given folder (a run's own folder).
  static QString RouteFileIn(const QString& folder, int dayIndex);
  static QString RemovedRouteFileIn(const QString& folder, int dayIndex);
  // Removes the files a run writes, the run folders no live process holds,
  // and "Temp" itself when that leaves it empty; nothing else is touched.
  static void Clear(const QString& workdir);
};

// A run's own folder, "Temp/run-XXXXXX" below the working folder, so two runs
// at once (two windows, a window and the command line) never share event
// files. A lock file beside it ("run-XXXXXX.lock") tells TempFiles::Clear of
// another process that the folder is in use. The folder, its files and the
// lock go when the last owner lets go of the object. Not thread-safe; one
// owner thread at a time.
class RunFolder {
 public:
  // Creates the folder; null when it cannot, with error naming the folder on
  // its first line and the system's reason on a second.
  static std::shared_ptr<RunFolder> Create(const QString& workdir, std::string& error);
  ~RunFolder();
  RunFolder(const RunFolder&) = delete;
  RunFolder& operator=(const RunFolder&) = delete;
  const QString& Path() const { return path_; }

 private:
  struct Lock;
  RunFolder(QString path, std::unique_ptr<Lock> lock);
  QString path_;
  std::unique_ptr<Lock> lock_;
};

}  // namespace analysis
