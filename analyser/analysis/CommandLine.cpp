#include "analyser/analysis/CommandLine.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>

#include "analyser/analysis/AnalysisRun.h"
#include "analyser/analysis/ExportTab.h"
#include "analyser/analysis/Report.h"
#include "analyser/analysis/TextRules.h"
#include "platform/SettingsStore.h"

namespace analysis {

bool WantsCommandLineRun(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--analyse") == 0) return true;
  return false;
}

QString DefaultWorkFolder() { return platform::UserDataHome() + QStringLiteral("/Verdo_Vavud"); }

std::string CommandLineUsage() {
  return "Usage: Verdo_Vavud --analyse --data DIR --kind gps|csv --from YYYY-MM-DD --to "
         "YYYY-MM-DD\n"
         "                   [--settings FILE] [--workdir DIR] [--export DIR] [--json]\n"
         "  --data DIR       folder of the daily drive logs\n"
         "  --kind gps|csv   GPS sentence logs (*.gps) or CSV logs (*.csv)\n"
         "  --from, --to     the period, both days included\n"
         "  --settings FILE  analysis criteria (default: VerdoVavud.ini in the working folder)\n"
         "  --workdir DIR    working folder for VerdoVavud.ini and Temp (default: " +
         DefaultWorkFolder().toStdString() +
         ")\n"
         "  --export DIR     write the six CSV reports into DIR\n"
         "  --json           print one JSON object instead of text\n";
}

namespace {

std::string MonthDayTime(const std::string& d, const std::string& t) {
  auto at = [](const std::string& s, size_t i) { return i < s.size() ? s[i] : ' '; };
  return std::string{at(d, 4), at(d, 5), '-',      at(d, 6), at(d, 7), ' ',      at(t, 0),
                     at(t, 1), ':',      at(t, 2), at(t, 3), ':',      at(t, 4), at(t, 5)};
}

QJsonArray Bands(const std::array<int64_t, 4>& b) {
  QJsonArray a;
  for (int64_t v : b) a.append(double(v));
  return a;
}

}  // namespace

int RunCommandLine(const QStringList& args, std::string& out, std::string& err) {
  QString data, kind, from, to, settingsFile, workdir, exportDir;
  bool json = false, analyse = false;
  auto bad = [&](const std::string& why) {
    err += "Verdo_Vavud: " + why + "\n" + CommandLineUsage();
    return kExitBadArguments;
  };
  for (int i = 0; i < args.size(); ++i) {
    const QString& a = args[i];
    auto value = [&](QString& into) {
      if (i + 1 >= args.size() || args[i + 1].startsWith(QStringLiteral("--"))) return false;
      into = args[++i];
      return true;
    };
    bool ok = true;
    if (a == QStringLiteral("--analyse"))
      analyse = true;
    else if (a == QStringLiteral("--json"))
      json = true;
    else if (a == QStringLiteral("--data"))
      ok = value(data);
    else if (a == QStringLiteral("--kind"))
      ok = value(kind);
    else if (a == QStringLiteral("--from"))
      ok = value(from);
    else if (a == QStringLiteral("--to"))
      ok = value(to);
    else if (a == QStringLiteral("--settings"))
      ok = value(settingsFile);
    else if (a == QStringLiteral("--workdir"))
      ok = value(workdir);
    else if (a == QStringLiteral("--export"))
      ok = value(exportDir);
    else
      return bad("unknown argument \"" + a.toStdString() + "\"");
    if (!ok) return bad(a.toStdString() + " needs a value");
  }
  if (!analyse) return bad("--analyse is missing");
  if (data.isEmpty()) return bad("--data DIR is missing");
  if (kind != QStringLiteral("gps") && kind != QStringLiteral("csv"))
    return bad("--kind must be gps or csv");
  const QDate fromDate = QDate::fromString(from, QStringLiteral("yyyy-MM-dd"));
  const QDate toDate = QDate::fromString(to, QStringLiteral("yyyy-MM-dd"));
  if (!fromDate.isValid()) return bad("--from must be a date YYYY-MM-DD");
  if (!toDate.isValid()) return bad("--to must be a date YYYY-MM-DD");
  if (fromDate.year() < 1000 || toDate.year() > 9999)
    return bad("the dates must have four-digit years");
  if (!settingsFile.isEmpty() && !QFileInfo(settingsFile).isFile())
    return bad("the settings file \"" + settingsFile.toStdString() + "\" does not exist");
  if (!QFileInfo(data).isDir()) {
    err += "Verdo_Vavud: the log folder \"" + data.toStdString() + "\" does not exist\n";
    return kExitBadArguments;
  }

  if (workdir.isEmpty()) workdir = DefaultWorkFolder();
  workdir = QDir(workdir).absolutePath();
  if (!QDir().mkpath(workdir)) {
    err += "Verdo_Vavud: cannot create the working folder \"" + workdir.toStdString() + "\"\n";
    return kExitCannotWrite;
  }
  if (!exportDir.isEmpty()) {
    exportDir = QDir(exportDir).absolutePath();
    if (!QDir().mkpath(exportDir)) {
      err += "Verdo_Vavud: cannot create the export folder \"" + exportDir.toStdString() + "\"\n";
      return kExitCannotWrite;
    }
  }

  AnalysisSettings settings;
  if (settingsFile.isEmpty())
    settings.Load(workdir);
  else
    settings.LoadFile(settingsFile);
  // As the window copies its controls into the record before a run.
  settings.DataPath = QDir(data).absolutePath();
  settings.CSV_File = kind == QStringLiteral("gps") ? 0 : 1;

  NativeMapBridge bridge;
  TempFiles::Clear(workdir);  // a fresh start, as when the window opens
  AnalysisResult result = RunAnalysis(settings, fromDate, toDate, bridge, workdir);
  if (result.failed) {
    err += result.message + "\n";
    if (!result.reason.empty()) err += "Verdo_Vavud: " + result.reason + "\n";
    TempFiles::Clear(workdir);
    return kExitCannotWrite;
  }
  if (!result.message.empty()) {
    err += result.message + "\n";
    if (!result.reason.empty()) err += "Verdo_Vavud: " + result.reason + "\n";
    TempFiles::Clear(workdir);
    return kExitNoLogs;
  }
  if (!result.hadData) {
    err += "No usable log line in the period.\n";
    TempFiles::Clear(workdir);
    return kExitNoLogs;
  }

  // The cap on the days analysed is stated, never silent.
  const std::string span = AnalysedSpanText(result, fromDate, toDate);
  if (!span.empty()) err += "Verdo_Vavud: " + span + "\n";

  // What the tabs do when they fill, then the score sheet.
  ApplyDisplayOffset(result);
  const ReportStatistics stats = ComputeReportStatistics(result.rows);
  const std::string drivingTime = DrivingTime(result.rows);
  const ScoreResult score = ComputeScore(settings, stats, result.counters);

  int code = kExitOk;
  if (!exportDir.isEmpty()) {
    std::string why;
    if (!ExportAll(exportDir, fromDate, toDate, result, workdir, bridge, why)) {
      err += "Verdo_Vavud: " + why + "\n";
      code = kExitCannotWrite;
    }
  }

  const EventCounters& c = result.counters;
  if (json) {
    QJsonObject o;
    o[QStringLiteral("score")] = score.score;
    o[QStringLiteral("grade")] = QString(QChar(score.grade));
    o[QStringLiteral("accel_penalty")] = score.accelerationPenalty;
    o[QStringLiteral("brake_penalty")] = score.brakingPenalty;
    o[QStringLiteral("parking_penalty")] = score.parkingPenalty;
    o[QStringLiteral("parking_units")] = double(score.parkingUnits);
    o[QStringLiteral("parking_count")] = double(c.parkingCount);
    o[QStringLiteral("parking_seconds")] = double(c.parkingSeconds);
    o[QStringLiteral("accel_count")] = double(c.accelerationCount);
    o[QStringLiteral("brake_count")] = double(c.brakingCount);
    o[QStringLiteral("accel_bands")] = Bands(c.accelerationBands);
    o[QStringLiteral("brake_bands")] = Bands(c.brakingBands);
    o[QStringLiteral("overspeed_lines")] = double(c.overspeedLines);
    o[QStringLiteral("total_distance_km")] = stats.totalDistance;
    o[QStringLiteral("average_speed")] = double(stats.averageSpeed);
    o[QStringLiteral("driving_time")] = QString::fromStdString(drivingTime);
    QJsonArray rows;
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
    o[QStringLiteral("rows")] = rows;
    QJsonObject analysed;
    analysed[QStringLiteral("from")] = result.analysed.from.toString(Qt::ISODate);
    analysed[QStringLiteral("to")] = result.analysed.to.toString(Qt::ISODate);
    analysed[QStringLiteral("capped")] = result.analysed.capped;
    analysed[QStringLiteral("files_left_out")] = result.analysed.filesLeft;
    o[QStringLiteral("analysed")] = analysed;
    out += QJsonDocument(o).toJson(QJsonDocument::Indented).toStdString();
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
    out += "Total\t\t" + FormatFixed(stats.totalDistance, 2) + "\t" +
           FormatInt(stats.averageSpeed) + "\t" + FormatInt(stats.totalAccelerations) + "\t" +
           FormatInt(stats.totalBrakings) + "\n\n";
    for (const std::string& s : ScoreSheetTexts(settings, result, stats, score, drivingTime))
      out += s + "\n";
    out += "- Over speed : " + FormatInt(c.overspeedLines) + " th\n";
    out += "- Score : " + FormatInt(score.score) + "\n";
    out += std::string("- Grade : ") + score.grade + "\n";
  }
  result.folder.reset();      // the run's own folder goes
  TempFiles::Clear(workdir);  // as when the window closes
  return code;
}

}  // namespace analysis
