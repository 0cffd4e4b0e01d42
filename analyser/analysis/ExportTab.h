#pragma once
// The six CSV exports of the result tabs: travel log, parking/stopping, over
// speed, sudden acceleration, sudden braking and driving report.
//
// The files are Windows-1252 text with CR LF line ends and no quoting, laid
// out with fixed runs of empty columns that spreadsheets users rely on. The
// travel log's start and end markers ┏ and ┗ have no Windows-1252 form; each
// is written as the one byte '+' (the plain corner box drawing falls back
// to), so every other byte of the layout stays where it belongs and the file
// remains pure Windows-1252.

#include <QDate>
#include <QString>
#include <string>

#include "analyser/analysis/AnalysisRun.h"
#include "analyser/analysis/MapScriptBridge.h"

namespace analysis {

inline constexpr char kTripStartMarkerByte = '+';
inline constexpr char kTripEndMarkerByte = '+';

// The file name of a tab's export for the two dates ("TravelLog_2014-03-01~2014-03-31.csv").
QString ExportFileName(int tabIndex, const QDate& from, const QDate& to);

// The bytes of a tab's export, from the run's result (already moved by the
// display time offset) and the event files under workdir's "Temp". Empty for
// tab 6 and any other index.
std::string ExportBytes(int tabIndex, const AnalysisResult& result, const QString& workdir,
                        MapScriptBridge& bridge);

// Exports into one folder take turns: each holds a lock on the folder (an
// flock on the folder itself, nothing added to it) while it puts its files in
// place, and waits up to 30 seconds for another export to end first. Staged
// files are hidden beside their targets as ".NAME.part-PID-RANDOM", created
// anew by each run; those a process that is gone left behind (a kill, a
// crash) are removed by the next export into the folder.
//
// Error texts name what failed on their first line and give the system's
// reason ("No space left on device", "Permission denied") on a second.

// Writes the export of the tab into folder. Nothing is written when the run
// made no trip, for tab 6 (the score sheet) or when the file cannot be
// created; the file appears whole or not at all. Returns the file's path, or
// an empty text when nothing was written (error, when given, says why unless
// there was simply nothing to export).
QString ExportTab(int tabIndex, const QString& folder, const QDate& from, const QDate& to,
                  const AnalysisResult& result, const QString& workdir, MapScriptBridge& bridge,
                  std::string* error = nullptr);

// All six exports into folder, or none: each is written in full under a
// name of this run's own, and the six are renamed to their names only when
// all are complete, with the folder's lock held. False (error says why,
// nothing new left in folder) when the run made no trip, a file cannot be
// written or another export kept the folder longer than the wait. The six
// renames are six steps: only a rename failing between them (all six files
// are whole and beside their names by then, and a folder in the way was
// refused before anything was written) could leave the earlier ones in place.
bool ExportAll(const QString& folder, const QDate& from, const QDate& to,
               const AnalysisResult& result, const QString& workdir, MapScriptBridge& bridge,
               std::string& error);

}  // namespace analysis
