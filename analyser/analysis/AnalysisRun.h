#pragma once
// The analysis run: finds the period's drive logs, reads them in order, hands
// every sample pair to the detectors and the trip tracker, writes the events
// to the files under "Temp" in the working folder and makes one report row per
// day with data.

#include <QDate>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "analyser/analysis/AnalysisEngine.h"
#include "analyser/analysis/AnalysisSettings.h"
#include "analyser/analysis/Headings.h"
#include "analyser/analysis/LogFiles.h"
#include "analyser/analysis/MapScriptBridge.h"
#include "analyser/analysis/RunFolder.h"

namespace analysis {

// What a run tells whoever started it, and how it is stopped. Every call comes
// from the run's own thread (a worker thread when a window runs it).
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // Before the file is opened: its 0-based index among count files.
  virtual void FileStarted(int index, int count, const QString& fileName) {}
  // Polled before every file and every few thousand lines; true ends the run
  // at once (its result is marked cancelled and carries no data).
  virtual bool Cancelled() { return false; }
  // After each log file, when RunOptions::handOverEvents is set: the event
  // lines the file added to the four event files, exactly as written.
  virtual void EventsWritten(EventText text) {}
};

// A run reads at most this many days' log files (files with a usable line);
// the period's later files are left out, and the result says so.
inline constexpr int kMaxAnalysedDays = 31;

// Which part of the period a run analysed: the whole period, or from its
// first day to the day of the last log file read when the period held more
// than kMaxAnalysedDays days of logs.
struct AnalysedSpan {
  QDate from, to;       // the days analysed (the period's own when not capped)
  bool capped = false;  // later log files of the period were left out
  int filesLeft = 0;    // how many
};

struct AnalysisResult {
  bool ran = false;  // false: no log folder chosen, nothing was done
  int filesFound = 0;
  // Set when no log file was found or the run could not write its files: the
  // text for the user's message box.
  std::string message;
  // Why, when the cause is known (an unreadable folder, a failed write), for
  // the command line and the log.
  std::string reason;
  bool failed = false;     // the run could not write its event files
  bool cancelled = false;  // the observer stopped it
  bool hadData = false;    // at least one file had a usable line
  LogKind kind = LogKind::Csv;
  HeadingTexts headings;
  std::vector<Trip> trips;
  std::vector<ReportRow> rows;
  EventCounters counters;
  // The period's log file names (without extension), days without data
  // included: the chart's x labels.
  std::vector<std::string> logFileNames;
  // Per day index, the segment number the day ended with (its route has
  // that many ignition-off gaps, one polyline more).
  std::vector<int> daySegments;
  // Per day index, the route points with their speeds, when asked for
  // (RunOptions::keepSpeedPoints).
  std::vector<std::vector<SpeedPoint>> daySpeedPoints;
  // The part of the period analysed (set when the run read its files).
  AnalysedSpan analysed;
  // The run's own folder with its event and route files; they stay as long
  // as a result refers to it.
  std::shared_ptr<RunFolder> folder;
  QString TempFolder() const;
};

// The run for the settings (DataPath, CSV_File and the criteria) and the
// period, in its own folder below workdir's "Temp". The trips and rows are as
// the run made them (before the display time offset). Runs on the calling
// thread; bridge and observer are called from it. observer may be null.
struct RunOptions {
  bool keepSpeedPoints = false;  // fill AnalysisResult::daySpeedPoints
  // Ask for each file's distances without waiting and collect them at the
  // run's end (AnalysisEngine::SetDeferDistances): worth it when the bridge
  // answers later (a page on another thread), a waste of memory otherwise.
  bool deferDistances = false;
  // Hand each file's event lines to the observer (RunObserver::EventsWritten).
  bool handOverEvents = false;
};
// The sentence for a capped run, for the command line and the window's
// period label: "Analysed 2014-01-01 ~ 2014-01-31 of the period
// 2014-01-01 ~ 2014-12-31 (at most 31 days of logs at a time; 334 log files
// left out)". Empty when the whole period was analysed.
std::string AnalysedSpanText(const AnalysisResult& result, const QDate& periodFrom,
                             const QDate& periodTo);

AnalysisResult RunAnalysis(const AnalysisSettings& settings, const QDate& from, const QDate& to,
                           MapScriptBridge& bridge, const QString& workdir,
                           RunObserver* observer = nullptr, RunOptions options = {});

}  // namespace analysis
