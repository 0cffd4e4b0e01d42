#include "analyser/analysis/ExportTab.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

QString ExportTab(int tabIndex, const QString& folder, const QDate& from, const QDate& to,
                  const AnalysisResult& result, const QString& workdir, MapScriptBridge& bridge) {
  if (tabIndex < 0 || tabIndex > 5 || result.trips.empty()) return QString();
  const QString path = folder + u'/' + ExportFileName(tabIndex, from, to);
  if (!platform::WriteFileAtomic(path, ExportBytes(tabIndex, result, workdir, bridge)))
    return QString();
  return path;
}

bool ExportAll(const QString& folder, const QDate& from, const QDate& to,
               const AnalysisResult& result, const QString& workdir, MapScriptBridge& bridge,
               std::string& error) {
  if (result.trips.empty()) {
    error = "the run made no trip";
    return false;
  }
  // Every file is written whole under a temporary name first; only when all
  // six are on disk are they renamed, so a full disk never leaves a mix of
  // two runs' files.
  std::vector<std::pair<QString, QString>> staged;  // temporary, final
  auto dropStaged = [&] {
    for (const auto& s : staged) QFile::remove(s.first);
  };
  for (int tab = 0; tab < 6; ++tab) {
    const QString target = folder + u'/' + ExportFileName(tab, from, to);
    const QString temp =
        folder + QStringLiteral("/.") + ExportFileName(tab, from, to) + QStringLiteral(".part");
    QString why;
    if (!platform::WriteFileAtomic(temp, ExportBytes(tab, result, workdir, bridge), &why)) {
      error = "cannot write " + ExportFileName(tab, from, to).toStdString() + " into \"" +
              folder.toStdString() + "\": " + why.toStdString();
      qCWarning(lcAnalysis) << error.c_str();
      dropStaged();
      return false;
    }
    staged.emplace_back(temp, target);
  }
  for (const auto& s : staged) {
    // rename(2) replaces an existing file in one step.
    if (std::rename(QFile::encodeName(s.first).constData(),
                    QFile::encodeName(s.second).constData()) != 0) {
      error = "cannot rename into \"" + s.second.toStdString() + "\": " + std::strerror(errno);
      qCWarning(lcAnalysis) << error.c_str();
      dropStaged();
      return false;
    }
  }
  return true;
}

}  // namespace analysis
