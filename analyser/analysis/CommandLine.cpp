/*
 * Carries out a complete analysis from program arguments, collecting its output and errors in
 * strings and returning an exit code. ParseCommandLine checks the form of the arguments,
 * CheckRunOptions then demands what a run without a window needs, and RunCommandLine chooses the
 * folders, loads the criteria, calls RunAnalysis and turns the result into a score, optional CSV
 * reports and text or JSON. Old settings files are moved before the settings folder is chosen,
 * because that choice depends on where the files now lie. The Temp folder is cleared before the
 * run and again on every way out after it.
 */
#include "analyser/analysis/CommandLine.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

#include "analyser/analysis/AnalysisRun.h"
#include "analyser/analysis/ExportTab.h"
#include "analyser/analysis/Report.h"
#include "analyser/analysis/TextRules.h"
#include "platform/SettingsStore.h"
#include "platform/StandardOptions.h"

namespace analysis {

// A PDF request is kept out because RunCommandLine refuses it.
bool WantsCommandLineRun(const CommandLineOptions& options) {
  return options.analyse && options.pdf.isEmpty();
}

// Also the place where MoveOldSettings looks for old settings files, and the fallback for the
// criteria when SettingsFolder holds none.
QString DefaultWorkFolder() { return platform::UserDataHome() + QStringLiteral("/Verdo_Vavud"); }

QString SettingsFolder() { return platform::UserConfigHome() + QStringLiteral("/Verdo_Vavud"); }

QString CacheFolder() {
  QString home = qEnvironmentVariable("XDG_CACHE_HOME");
  // The XDG rules accept only absolute paths here, so a value such as "cache" is ignored and
  // ~/.cache is used, as if the variable were unset.
  if (home.isEmpty() || !QDir::isAbsolutePath(home))
    home = QDir::homePath() + QStringLiteral("/.cache");
  return home + QStringLiteral("/Verdo_Vavud");
}

// Each file is handled on its own: one that cannot be moved stays where it was, and the other is
// still tried. A file already at the new place wins and is never overwritten, so calling this at
// every start is harmless. When both fail, why names the last one.
bool MoveOldSettings(std::string& why) {
  const QString from = DefaultWorkFolder(), to = SettingsFolder();
  bool ok = true;
  for (const char* name : {"VerdoVavud.ini", "VerdoVavudOptions.ini"}) {
    const QString old = from + u'/' + QLatin1String(name), now = to + u'/' + QLatin1String(name);
    const QFileInfo oldInfo(old);
    // isFile follows links, so a symbolic link needs its own test; a linked settings file is left
    // in place.
    if (!oldInfo.isFile() || oldInfo.isSymLink() || QFileInfo::exists(now)) continue;
    // A copy first, the old file removed only once the copy is whole.
    if (!QDir().mkpath(to) || !QFile::copy(old, now + QStringLiteral(".part")) ||
        !QFile::rename(now + QStringLiteral(".part"), now)) {
      // The copy grows under the .part name, so a broken one never appears as the real settings
      // file. Removing it matters for the next attempt too, since QFile::copy refuses to overwrite
      // an existing file.
      QFile::remove(now + QStringLiteral(".part"));
      why = "cannot move \"" + old.toStdString() + "\" to \"" + to.toStdString() + "\"";
      ok = false;
      continue;
    }
    QFile::remove(old);
  }
  return ok;
}

// The two default folders are inserted when the text is built, so the help shows the paths that
// apply to this user and environment.
std::string CommandLineUsage() {
  return "Usage: Verdo_Vavud [--data DIR] [--kind gps|csv] [--from YYYY-MM-DD] [--to YYYY-MM-DD]\n"
         "                   [--workdir DIR]\n"
         "       Verdo_Vavud --analyse --data DIR --kind gps|csv --from YYYY-MM-DD --to "
         "YYYY-MM-DD\n"
         "                   [--settings FILE] [--workdir DIR] [--export DIR] [--json] [--pdf "
         "FILE]\n"
         "Without --analyse the window opens; --data, --kind, --from and --to preset it\n"
         "(with --data alone the period is the latest month that has logs).\n"
         "  --analyse        analyse without the window and print the results\n"
         "  --data DIR       folder of the daily drive logs\n"
         "  --kind gps|csv   GPS sentence logs (*.gps) or CSV logs (*.csv)\n"
         "  --from, --to     the period, both days included\n"
         "  --settings FILE  analysis criteria (default: VerdoVavud.ini in the working folder)\n"
         "  --workdir DIR    working folder for VerdoVavud.ini and Temp (default: the\n"
         "                   criteria in " +
         SettingsFolder().toStdString() + ",\n                   Temp in " +
         CacheFolder().toStdString() +
         ")\n"
         "  --export DIR     write the six CSV reports into DIR\n"
         "  --json           print one JSON object instead of text\n"
         "  --pdf FILE       write the report to FILE as PDF (title page with the period,\n"
         "                   criteria and score, every list, the chart and the maps);\n"
         "                   needs no display and leaves the saved settings as they are\n";
}

// For mistakes in the arguments only, as the whole usage text follows the reason. Failures of a
// run are reported in one or two lines without it.
std::string BadArgumentsText(const std::string& why) {
  return "Verdo_Vavud: " + why + "\n" + CommandLineUsage();
}

namespace {

// Gives an invalid date for an empty text as well as for an impossible day such as 2014-02-30, so
// one isValid test covers both.
QDate Day(const QString& text) { return QDate::fromString(text, QStringLiteral("yyyy-MM-dd")); }

}  // namespace

// Expects args without the program name, because the loop starts at 0 and refuses whatever it does
// not know. Missing options are no error here, since the window can start with none of them. On
// false, why is set and o may be partly filled.
bool ParseCommandLine(const QStringList& args, CommandLineOptions& o, std::string& why) {
  o = CommandLineOptions{};
  struct Valued {
    const char* name;
    QString CommandLineOptions::*into;
    bool runOnly;  // meaningful only with --analyse
  };
  // Each row ties an option to the field that receives its value, so another option with a text
  // value needs a row here and a field, but no new branch in the loop.
  static const Valued kValued[] = {
      {"--data", &CommandLineOptions::data, false},
      {"--kind", &CommandLineOptions::kind, false},
      {"--from", &CommandLineOptions::from, false},
      {"--to", &CommandLineOptions::to, false},
      {"--workdir", &CommandLineOptions::workdir, false},
      {"--settings", &CommandLineOptions::settingsFile, true},
      {"--export", &CommandLineOptions::exportDir, true},
      {"--pdf", &CommandLineOptions::pdf, true},
  };
  std::string runOnly;  // the first option given that needs --analyse
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    if (a == QStringLiteral("--analyse")) {
      o.analyse = true;
      continue;
    }
    if (a == QStringLiteral("--json")) {
      o.json = true;
      if (runOnly.empty()) runOnly = "--json";
      continue;
    }
    const Valued* known = nullptr;
    for (const Valued& v : kValued)
      if (a == QLatin1String(v.name)) known = &v;
    if (known) {
      // A following option is not taken as the value: "--data --json" reports that --data needs a
      // value. A folder whose name really begins with two dashes can be given as "./--name".
      if (i + 1 >= args.size() || args[i + 1].startsWith(QStringLiteral("--"))) {
        why = a.toStdString() + " needs a value";
        return false;
      }
      // The increment consumes the value, so the loop does not meet it again as an argument. When
      // an option is repeated, the last value stays.
      o.*(known->into) = args[++i];
      if (known->runOnly && runOnly.empty()) runOnly = known->name;
      continue;
    }
    // Qt's own window options, which QApplication takes out itself.
    bool takesValue = false;
    // These are accepted and skipped together with their value, so that a window option does not
    // end as an unknown argument.
    if (platform::IsToolkitOption(a.toLocal8Bit().constData(), &takesValue)) {
      if (takesValue) ++i;
      continue;
    }
    why = "unknown argument \"" + a.toStdString() + "\"";
    return false;
  }
  // Decided only after all arguments are read, so --json may stand before --analyse. The message
  // names the first such option given.
  if (!o.analyse && !runOnly.empty()) {
    why = runOnly + " needs --analyse";
    return false;
  }
  // An empty kind passes, as it is optional for the window; the comparison is case-sensitive, so
  // "GPS" is refused.
  if (!o.kind.isEmpty() && o.kind != QStringLiteral("gps") && o.kind != QStringLiteral("csv")) {
    why = "--kind must be gps or csv";
    return false;
  }
  for (const auto& [name, text] : {std::pair{"--from", &o.from}, std::pair{"--to", &o.to}}) {
    if (text->isEmpty()) continue;
    const QDate d = Day(*text);
    if (!d.isValid()) {
      why = std::string(name) + " must be a date YYYY-MM-DD";
      return false;
    }
    // A valid QDate can still hold a year below 1000, so the number is tested as well.
    if (d.year() < 1000 || d.year() > 9999) {
      why = "the dates must have four-digit years";
      return false;
    }
  }
  return true;
}

// Call it after ParseCommandLine, which has already refused wrong kinds and dates: here the kind
// is only tested for being empty. The first thing missing ends the check, so from and to are
// usable only when it returns true.
bool CheckRunOptions(const CommandLineOptions& o, QDate& from, QDate& to, std::string& why) {
  if (!o.analyse) {
    why = "--analyse is missing";
    return false;
  }
  if (o.data.isEmpty()) {
    why = "--data DIR is missing";
    return false;
  }
  if (o.kind.isEmpty()) {
    why = "--kind must be gps or csv";
    return false;
  }
  // A date that was not given turns into an invalid one, so the tests below also catch a missing
  // --from or --to.
  from = Day(o.from);
  to = Day(o.to);
  if (!from.isValid()) {
    why = "--from must be a date YYYY-MM-DD";
    return false;
  }
  if (!to.isValid()) {
    why = "--to must be a date YYYY-MM-DD";
    return false;
  }
  // Loading settings reports no failure and falls back to the defaults, so a mistyped file name
  // has to be caught here or the run would silently use other criteria.
  if (!o.settingsFile.isEmpty() && !QFileInfo(o.settingsFile).isFile()) {
    why = "the settings file \"" + o.settingsFile.toStdString() + "\" does not exist";
    return false;
  }
  return true;
}

namespace {

// Takes yyyyMMdd and HHMMSS texts and leaves out the year: "20140131" and "083005" give "01-31
// 08:30:05". Characters that are missing become blanks, so short or empty texts still give 14
// characters.
std::string MonthDayTime(const std::string& d, const std::string& t) {
  auto at = [](const std::string& s, size_t i) { return i < s.size() ? s[i] : ' '; };
  return std::string{at(d, 4), at(d, 5), '-',      at(d, 6), at(d, 7), ' ',      at(t, 0),
                     at(t, 1), ':',      at(t, 2), at(t, 3), ':',      at(t, 4), at(t, 5)};
}

// The counts go in as doubles, which hold whole numbers exactly up to 2^53.
QJsonArray Bands(const std::array<int64_t, 4>& b) {
  QJsonArray a;
  for (int64_t v : b) a.append(double(v));
  return a;
}

}  // namespace

// Appends to out and err and prints nothing itself. Results go to out only after a run with data;
// a failed export changes the exit code but still leaves the results there.
int RunCommandLine(const QStringList& args, std::string& out, std::string& err) {
  CommandLineOptions o;
  std::string why;
  QDate fromDate, toDate;
  if (!ParseCommandLine(args, o, why) || !CheckRunOptions(o, fromDate, toDate, why)) {
    err += BadArgumentsText(why);
    return kExitBadArguments;
  }
  if (!o.pdf.isEmpty()) {
    err += BadArgumentsText("--pdf is drawn by the window module; run the program itself");
    return kExitBadArguments;
  }
  const QString& data = o.data;
  const QString& kind = o.kind;
  const QString& settingsFile = o.settingsFile;
  const bool json = o.json;
  QString workdir = o.workdir, exportDir = o.exportDir;
  // Without --workdir the criteria come from the settings folder and the
  // working files go to the cache folder.
  QString settingsDir = workdir;
  // A given --workdir serves for both the criteria and Temp, and then the user's old settings
  // files are not touched.
  if (workdir.isEmpty()) {
    std::string moveWhy;
    // A failed move is only mentioned, since the criteria can still be read from the old folder.
    if (!MoveOldSettings(moveWhy)) err += "Verdo_Vavud: " + moveWhy + "\n";
    // Asked after the move, so freshly moved criteria are found in the new folder. If the move
    // failed, the file still lies in the old one, which is then used.
    settingsDir = QFileInfo::exists(SettingsFolder() + QStringLiteral("/VerdoVavud.ini"))
                      ? SettingsFolder()
                      : DefaultWorkFolder();
    workdir = CacheFolder();
  }
  // Tested before the working and export folders are created, so a mistyped --data does not leave
  // them behind. It also makes this a bad argument, where RunAnalysis would report that no log was
  // found.
  if (!QFileInfo(data).isDir()) {
    err += "Verdo_Vavud: the log folder \"" + data.toStdString() + "\" does not exist\n";
    return kExitBadArguments;
  }

  workdir = QDir(workdir).absolutePath();
  if (!QDir().mkpath(workdir)) {
    err += "Verdo_Vavud: cannot create the working folder \"" + workdir.toStdString() + "\"\n";
    return kExitCannotWrite;
  }
  // The export folder is prepared before the run, so one that cannot be created is reported
  // without analysing first.
  if (!exportDir.isEmpty()) {
    exportDir = QDir(exportDir).absolutePath();
    if (!QDir().mkpath(exportDir)) {
      err += "Verdo_Vavud: cannot create the export folder \"" + exportDir.toStdString() + "\"\n";
      return kExitCannotWrite;
    }
  }

  AnalysisSettings settings;
  if (settingsFile.isEmpty())
    settings.Load(settingsDir);
  else
    settings.LoadFile(settingsFile);
  // As the window copies its controls into the record before a run.
  settings.DataPath = QDir(data).absolutePath();
  // The command line overrides the kind stored in the settings file. Only gps and csv get past the
  // checks, so whatever is not gps is csv.
  settings.CSV_File = kind == QStringLiteral("gps") ? 0 : 1;

  NativeMapBridge bridge;
  // Has to come before RunAnalysis, which creates its own folder below the same Temp.
  TempFiles::Clear(workdir);  // a fresh start, as when the window opens
  // Without an observer the run cannot be cancelled, and with the default options each file's
  // distances are resolved when its trip closes.
  AnalysisResult result = RunAnalysis(settings, fromDate, toDate, bridge, workdir);
  // Tested ahead of the message, because a failed run carries a message too and would otherwise
  // end with the exit code for missing logs.
  if (result.failed) {
    err += result.message + "\n";
    if (!result.reason.empty()) err += "Verdo_Vavud: " + result.reason + "\n";
    TempFiles::Clear(workdir);
    return kExitCannotWrite;
  }
  // A message without the failed flag means that no log file was found for the period.
  if (!result.message.empty()) {
    err += result.message + "\n";
    if (!result.reason.empty()) err += "Verdo_Vavud: " + result.reason + "\n";
    TempFiles::Clear(workdir);
    return kExitNoLogs;
  }
  // Logs were found, but none had a line that could be used; RunAnalysis sets no message for this,
  // so it is worded here.
  if (!result.hadData) {
    err += "No usable log line in the period.\n";
    TempFiles::Clear(workdir);
    return kExitNoLogs;
  }

  // The cap on the days analysed is stated, never silent.
  const std::string span = AnalysedSpanText(result, fromDate, toDate);
  // Goes to err so that JSON in out stays parseable; the text form repeats it below its headings.
  if (!span.empty()) err += "Verdo_Vavud: " + span + "\n";

  // What the tabs do when they fill, then the score sheet.
  ApplyDisplayOffset(result);
  const ReportStatistics stats = ComputeReportStatistics(result.rows);
  const std::string drivingTime = DrivingTime(result.rows);
  const ScoreResult score = ComputeScore(settings, stats, result.counters);

  int code = kExitOk;
  if (!exportDir.isEmpty()) {
    std::string exportWhy;
    // Runs while result still holds the run's folder and its event files. On failure the code is
    // kept for the end, so the figures are still given.
    if (!ExportAll(exportDir, fromDate, toDate, result, workdir, bridge, exportWhy)) {
      err += "Verdo_Vavud: " + exportWhy + "\n";
      code = kExitCannotWrite;
    }
  }

  const EventCounters& c = result.counters;
  if (json) {
    QJsonObject obj;
    obj[QStringLiteral("score")] = score.score;
    // The grade is a single character and needs the detour through QChar to become a JSON string
    // instead of a number.
    obj[QStringLiteral("grade")] = QString(QChar(score.grade));
    obj[QStringLiteral("accel_penalty")] = score.accelerationPenalty;
    obj[QStringLiteral("brake_penalty")] = score.brakingPenalty;
    obj[QStringLiteral("parking_penalty")] = score.parkingPenalty;
    obj[QStringLiteral("parking_units")] = double(score.parkingUnits);
    obj[QStringLiteral("parking_count")] = double(c.parkingCount);
    obj[QStringLiteral("parking_seconds")] = double(c.parkingSeconds);
    obj[QStringLiteral("accel_count")] = double(c.accelerationCount);
    obj[QStringLiteral("brake_count")] = double(c.brakingCount);
    obj[QStringLiteral("accel_bands")] = Bands(c.accelerationBands);
    obj[QStringLiteral("brake_bands")] = Bands(c.brakingBands);
    obj[QStringLiteral("overspeed_lines")] = double(c.overspeedLines);
    obj[QStringLiteral("total_distance_km")] = stats.totalDistance;
    obj[QStringLiteral("average_speed")] = double(stats.averageSpeed);
    obj[QStringLiteral("driving_time")] = QString::fromStdString(drivingTime);
    QJsonArray rows;
    // Row values are passed on as the report's own texts, so distance and the counts are JSON
    // strings here, unlike the totals above. Dates keep their year, which the text table drops.
    for (const ReportRow& r : result.rows) {
      QJsonObject row;
      row[QStringLiteral("start_date")] = QString::fromStdString(r.startDate);
      row[QStringLiteral("start_time")] = QString::fromStdString(r.startTime);
      row[QStringLiteral("end_date")] = QString::fromStdString(r.endDate);
      row[QStringLiteral("end_time")] = QString::fromStdString(r.endTime);
      row[QStringLiteral("distance")] = QString::fromStdString(r.distance);
      row[QStringLiteral("average_speed")] = QString::fromStdString(r.averageSpeed);
      row[QStringLiteral("accelerations")] = QString::fromStdString(r.accelerations);
      row[QStringLiteral("brakings")] = QString::fromStdString(r.brakings);
      rows.append(row);
    }
    obj[QStringLiteral("rows")] = rows;
    QJsonObject analysed;
    // Written as yyyy-MM-dd, the form --from and --to accept, so a caller can continue a capped
    // period from these values.
    analysed[QStringLiteral("from")] = result.analysed.from.toString(Qt::ISODate);
    analysed[QStringLiteral("to")] = result.analysed.to.toString(Qt::ISODate);
    analysed[QStringLiteral("capped")] = result.analysed.capped;
    analysed[QStringLiteral("files_left_out")] = result.analysed.filesLeft;
    obj[QStringLiteral("analysed")] = analysed;
    out += QJsonDocument(obj).toJson(QJsonDocument::Indented).toStdString();
  } else {
    const HeadingTexts& h = result.headings;
    for (const std::string* s :
         {&h.period, &h.travelLog, &h.parking, &h.acceleration, &h.braking, &h.report})
      out += *s + "\n";
    if (!span.empty()) out += span + "\n";
    out +=
        "\nStart\tEnd\tDistance[Km]\tAverage speed[Km/h]\tNumber of sudden accelerations\tNumber "
        "of sudden braking\n";
    for (const ReportRow& r : result.rows)
      out += MonthDayTime(r.startDate, r.startTime) + "\t" + MonthDayTime(r.endDate, r.endTime) +
             "\t" + r.distance + "\t" + r.averageSpeed + "\t" + r.accelerations + "\t" +
             r.brakings + "\n";
    // The two tabs leave the End column empty, so the total distance stands under the distances.
    out += "Total\t\t" + FormatFixed(stats.totalDistance, 2) + "\t" +
           FormatInt(stats.averageSpeed) + "\t" + FormatInt(stats.totalAccelerations) + "\t" +
           FormatInt(stats.totalBrakings) + "\n\n";
    for (const std::string& s : ScoreSheetTexts(settings, result, stats, score, drivingTime))
      out += s + "\n";
    // The counter rises once per sample pair that writes over-speed lines, even when the pair ends
    // one stretch and starts another, so it can be lower than the number of lines in the event
    // file.
    out += "- Over speed : " + FormatInt(c.overspeedLines) + " th\n";
    out += "- Score : " + FormatInt(score.score) + "\n";
    out += std::string("- Grade : ") + score.grade + "\n";
  }
  // The folder lasts as long as a result refers to it, so the hold is given up before Temp is
  // cleared. Nothing after this may read the event or route files.
  result.folder.reset();      // the run's own folder goes
  TempFiles::Clear(workdir);  // as when the window closes
  return code;
}

}  // namespace analysis
