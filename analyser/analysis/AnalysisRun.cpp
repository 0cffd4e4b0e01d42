#include "analyser/analysis/AnalysisRun.h"

#include <dirent.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "analyser/analysis/AnalysisLog.h"
#include "analyser/analysis/LineReader.h"

namespace analysis {

// Silent by default: only critical messages pass unless the rules ask.
Q_LOGGING_CATEGORY(lcAnalysis, "vx.analysis", QtCriticalMsg)

QString AnalysisResult::TempFolder() const { return folder ? folder->Path() : QString(); }

namespace {
// Why a log folder gives no file: the system's own reason, or empty when the
// folder reads fine (it simply holds no log of the period).
std::string FolderReason(const QString& path) {
  QFileInfo info(path);
  if (!info.exists()) return "the folder \"" + path.toStdString() + "\" does not exist";
  if (!info.isDir()) {
    // Appended, not `"\"" + ...`: GCC 12 at -O3 takes that operator+ for an
    // overlapping copy (-Wrestrict) and fails Release builds with -Werror.
    std::string quoted(1, '"');
    quoted += path.toStdString();
    return quoted + "\" is not a folder";
  }
  DIR* dir = ::opendir(EncodedPath(path).c_str());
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
    std::FILE* fp = std::fopen(EncodedPath(settings.DataPath + u'/' + file.fileName).c_str(), "rb");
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
