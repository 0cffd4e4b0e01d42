/*
 * Runs one analysis from start to end: RunAnalysis finds the period's logs, creates the run's own
 * folder, feeds each log line by line to one AnalysisEngine and copies the engine's tables into
 * the result. The engine is driven in a fixed order, StartRun once, then BeginFile, ParseLogLine
 * and EndFile per log, and FinishDistances before the tables are read. Failure, cancellation and
 * the cap on days all end in the same AnalysisResult, told apart by its flags. AnalysedSpanText
 * later words the cap for the user.
 */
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
  // Built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on a
  // literal + temporary string here.
  const std::string quoted = '"' + path.toStdString() + '"';
  std::string reason;
  QFileInfo info(path);
  if (!info.exists()) return reason.append("the folder ").append(quoted).append(" does not exist");
  if (!info.isDir()) return reason.append(quoted).append(" is not a folder");
  // A folder can exist and still refuse to be listed, so it is really opened here; errno then
  // gives the reason.
  DIR* dir = ::opendir(EncodedPath(path).c_str());
  if (!dir)
    return reason.append("cannot read the folder ")
        .append(quoted)
        .append(": ")
        .append(std::strerror(errno));
  ::closedir(dir);
  return reason;
}

// Only the first eight characters count, so "20140131_2" gives 2014-01-31. A shorter or undated
// name gives an invalid QDate, which the caller has to test.
QDate DateOfName(const QString& name) {
  return QDate::fromString(name.left(8), QStringLiteral("yyyyMMdd"));
}

// The last day a capped run read: the date of the last file read, or the
// day before the first one left out when that name is no date.
QDate LastDayRead(const std::vector<LogFileName>& files, int firstLeftOut, const QDate& from,
                  const QDate& to) {
  // With firstLeftOut 31 the last file read is files[30]; named "20140131", it gives 2014-01-31.
  // At 0 nothing was read and there is no such name to look at.
  if (firstLeftOut > 0) {
    const QDate last = DateOfName(files[size_t(firstLeftOut - 1)].name);
    if (last.isValid() && last >= from && last <= to) return last;
  }
  // If files[30] has no usable date but files[31] is "20140205", the answer is 2014-02-04. The
  // test against from is strict so that the day before cannot fall ahead of the period. When
  // firstLeftOut equals the file count, this step is skipped.
  if (size_t(firstLeftOut) < files.size()) {
    const QDate next = DateOfName(files[size_t(firstLeftOut)].name);
    if (next.isValid() && next > from && next <= to) return next.addDays(-1);
  }
  return to;
}

// Drops the tables and the hold on the run folder, so no half-made data reaches the caller. The
// kind, headings and file names stay.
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
  // The only return with ran still false: no folder was chosen, which is not reported as an error.
  if (settings.DataPath.isEmpty()) return result;
  result.ran = true;
  result.kind = settings.CSV_File == 0 ? LogKind::Gps : LogKind::Csv;
  result.headings = MakeHeadingTexts(settings, from, to);
  const std::string f = from.toString(QStringLiteral("yyyyMMdd")).toStdString();
  const std::string t = to.toString(QStringLiteral("yyyyMMdd")).toStdString();
  int inPeriod = 0;
  const std::vector<LogFileName> files =
      FindLogFiles(settings.CSV_File, settings.DataPath, f, t, &inPeriod);
  result.filesFound = int(files.size());
  for (const LogFileName& file : files) result.logFileNames.push_back(file.name.toStdString());
  // Finding no log is not a failure: failed stays false, and the message alone tells the caller.
  // The reason is filled only when the folder itself is the cause.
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
  // Used for every write failure from StartRun on. The engine keeps the first error number, so the
  // text names the original cause even if later writes failed differently.
  auto cannotWrite = [&] {
    const int err = engine.WriteError();
    const std::string why = err ? std::strerror(err) : "a write failed";
    Fail(result, "Cannot write the analysis files in \"" +
                     QDir::toNativeSeparators(TempFiles::Folder(workdir)).toStdString() + "\".\n" +
                     why);
    result.reason = "writing below \"" + TempFiles::Folder(workdir).toStdString() + "\" failed";
    return result;
  };
  if (!engine.StartRun()) return cannotWrite();
  engine.SetDeferDistances(options.deferDistances);
  engine.SetKeepSpeedPoints(options.keepSpeedPoints);
  // Requiring an observer here lets the loop below call EventsWritten without testing the pointer
  // again.
  const bool handOver = options.handOverEvents && observer;
  engine.SetKeepEventText(handOver);
  // Fail clears the data but also marks the result as failed, so the flag is taken back: a
  // cancelled run has no message and is no error.
  auto cancelled = [&] {
    if (!observer || !observer->Cancelled()) return false;
    result.cancelled = true;
    Fail(result, std::string());
    result.failed = false;
    return true;
  };
  result.analysed.from = from;
  result.analysed.to = to;
  std::string_view line;
  const int count = int(files.size());
  for (int index = 0; index < count; ++index) {
    const LogFileName& file = files[size_t(index)];
    // The cap counts days in the engine, not files opened, so logs without a usable line do not
    // use it up.
    if (engine.DayIndex() >= kMaxAnalysedDays) {
      // The cap: the rest of the period is left out, and the result says
      // which part was analysed.
      result.analysed.capped = true;
      // inPeriod counts the whole period's logs, which can be more than files holds. With 365 logs
      // and a stop at index 31, 365 - 31 = 334 are left out.
      result.analysed.filesLeft = inPeriod - index;
      result.analysed.to = LastDayRead(files, index, from, to);
      break;
    }
    if (cancelled()) return result;
    if (observer) observer->FileStarted(index, count, file.fileName);
    if (!engine.BeginFile()) return cannotWrite();
    std::FILE* fp = std::fopen(EncodedPath(settings.DataPath + u'/' + file.fileName).c_str(), "rb");
    if (!fp) {
      qCWarning(lcAnalysis) << "cannot open" << file.fileName << std::strerror(errno);
      // An unreadable log is skipped with a warning and the run goes on; EndFile is not called for
      // it.
      continue;
    }
    LineReader reader(fp);
    int sinceCheck = 0;
    bool stop = false;
    while (reader.Next(line)) {
      // The observer is asked once per 4096 lines, which keeps polling cheap and still stops a
      // long file soon. The stop flag takes control out of the loop so that the file is closed
      // before returning.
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
    // Tested after EndFile, which flushes the held-back event lines, so a failed write of this
    // file is seen before its events are handed over.
    if (engine.WriteFailed()) return cannotWrite();
    if (handOver) observer->EventsWritten(engine.TakeEventText());
  }
  if (!result.analysed.capped && inPeriod > count) {
    // The period holds more logs than are looked for at once.
    result.analysed.capped = true;
    result.analysed.filesLeft = inPeriod - count;
    result.analysed.to = LastDayRead(files, count, from, to);
  }
  // Deferred distances are filled into trips and rows only here, so this must come before they are
  // copied into the result.
  engine.FinishDistances();
  if (cancelled()) return result;
  result.hadData = engine.DayIndex() > 0;
  result.trips = engine.Trips();
  // The min lets resize only shorten the list to the days with data, never pad it with empty
  // trips.
  result.trips.resize(std::min(result.trips.size(), size_t(engine.DayIndex())));
  result.rows = engine.Rows();
  result.counters = engine.Counters();
  result.daySegments = engine.DaySegments();
  result.daySpeedPoints = engine.DaySpeedPoints();
  result.daySpeedPoints.resize(std::min(result.daySpeedPoints.size(), result.rows.size()));
  return result;
}
std::string AnalysedSpanText(const AnalysisResult& result, const QDate& periodFrom,
                             const QDate& periodTo) {
  // An empty text means the whole period was analysed, so callers can use it as the test for a
  // capped run.
  if (!result.analysed.capped) return std::string();
  auto day = [](const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); };
  return "Analysed " + day(result.analysed.from) + " ~ " + day(result.analysed.to) +
         " of the period " + day(periodFrom) + " ~ " + day(periodTo) + " (at most " +
         std::to_string(kMaxAnalysedDays) + " days of logs at a time; " +
         std::to_string(result.analysed.filesLeft) +
         (result.analysed.filesLeft == 1 ? " log file" : " log files") + " left out)";
}

}  // namespace analysis
