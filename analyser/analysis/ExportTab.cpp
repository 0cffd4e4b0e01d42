#include "analyser/analysis/ExportTab.h"

#include <QDir>
#include <vector>

#include "analyser/analysis/Report.h"
#include "analyser/analysis/TextRules.h"
#include "platform/TextFile8.h"

namespace analysis {

namespace {

const char* const kNames[6] = {"TravelLog",          "ParkingStopping", "OverSpeed",
                               "SuddenAcceleration", "SuddenBraking",   "DrivingReport"};

// Fields of an event file line (written by the run, so no field is empty).
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    std::string f =
        line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!f.empty()) out.push_back(std::move(f));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

char At(const std::string& s, size_t i) { return i < s.size() ? s[i] : ' '; }

std::string DashedDate(const std::string& d) {  // YYYY-MM-DD
  return std::string{At(d, 0), At(d, 1), At(d, 2), At(d, 3), '-',
                     At(d, 4), At(d, 5), '-',      At(d, 6), At(d, 7)};
}

std::string ColonTime(const std::string& t) {  // HH:MM:SS
  return std::string{At(t, 0), At(t, 1), ':', At(t, 2), At(t, 3), ':', At(t, 4), At(t, 5)};
}

// The address of a position from the tab's page; the coordinates when the
// page has none.
std::string Address(MapScriptBridge& bridge, MapHost host, const std::string& lat,
                    const std::string& lon) {
  std::string result;
  bridge.CallScript(host, "getAddress", 2, lat + ',' + lon, result);
  if (result.empty() || result == lat || result == lon)
    return "Latitude(" + lat + "), Longitude(" + lon + ")";
  // The page answers in UTF-8; the file carries Windows-1252.
  return platform::ToWindows1252(QString::fromUtf8(result.data(), qsizetype(result.size())));
}

std::vector<std::string> EventLines(const QString& workdir, const char* name, bool& opened) {
  std::vector<std::string> lines;
  opened = platform::ReadLines8(TempFiles::Folder(workdir) + u'/' + QLatin1String(name), lines);
  return lines;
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
  bool opened = false;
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
        total += ParseNumber(t.distance);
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
      for (const std::string& l : EventLines(workdir, TempFiles::kPark, opened)) {
        const auto f = Fields(l);
        if (f.size() < 7) continue;
        auto stamp = [](const std::string& d, const std::string& t) {
          return std::string{At(d, 4), At(d, 5), At(d, 6), At(d, 7), ' '} + ColonTime(t);
        };
        line(stamp(f[0], f[2]) + ",," + stamp(f[1], f[3]) + ",," +
             Address(bridge, MapHost::Parking, f[5], f[6]) + ",,,,,," +
             (f[4] == "00:00:00" ? std::string("Stopping") : f[4]));
      }
      break;
    }
    case 2: {
      line(",,,,,[ Over Speed ]");
      line("");
      line("Date,,Time,,Location,,,,,,Speed");
      line("");
      for (const std::string& l : EventLines(workdir, TempFiles::kOverspeed, opened)) {
        const auto f = Fields(l);
        if (f.size() < 5) continue;
        line(DashedDate(f[0].substr(1)) + ",," + ColonTime(f[1]) + ",," +
             Address(bridge, MapHost::OverSpeed, f[3], f[4]) + ",,,,,," + f[2]);
      }
      break;
    }
    case 3:
    case 4: {
      line(tabIndex == 3 ? ",,,,,[ Sudden Acceleration ]" : ",,,,,[ Sudden Braking ]");
      line("");
      line("Date,,Time,,Location,,,,,,Speed difference");
      line("");
      const MapHost host = tabIndex == 3 ? MapHost::Acceleration : MapHost::Braking;
      for (const std::string& l :
           EventLines(workdir, tabIndex == 3 ? TempFiles::kAccel : TempFiles::kDecel, opened)) {
        const auto f = Fields(l);
        if (f.size() < 5) continue;
        line(DashedDate(f[0]) + ",," + ColonTime(f[1]) + ",," + Address(bridge, host, f[3], f[4]) +
             ",,,,,," + f[2]);
      }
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

}  // namespace analysis
