/*
 * Turns the GPS fixes and G-sensor samples of a list of recording parts into the bytes of a GPX
 * track or a CSV table. Both writers walk the parts in the order given, pass over a part without
 * data, keep the records that Inside accepts and append to one growing byte array; no state
 * outlives a call. GPX carries a fix's own UTC time, while CSV adds its place on the range's clock
 * from RangeSeconds.
 */
#include "player/review/TrackFiles.h"

#include <QDateTime>
#include <algorithm>

#include "player/capture/TelemetryOverlay.h"

namespace review {

namespace {

constexpr double kKmhPerMs = 3.6;

QByteArray XmlEscaped(const QString& text) {
  QByteArray out;
  for (const QChar c : text) {
    // Characters XML 1.0 cannot carry at all are left out.
    if (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') continue;
    switch (c.unicode()) {
      case u'&':
        out += "&amp;";
        break;
      case u'<':
        out += "&lt;";
        break;
      case u'>':
        out += "&gt;";
        break;
      case u'"':
        out += "&quot;";
        break;
      default:
        out += QString(c).toUtf8();
    }
  }
  return out;
}

// Quotes a field only when it has to: a"b,c becomes "a""b,c", the inner quotes doubled before the
// outer ones are added.
QByteArray CsvField(const QString& text) {
  QByteArray bytes = text.toUtf8();
  if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n')) return bytes;
  bytes.replace("\"", "\"\"");
  return '"' + bytes + '"';
}

// QByteArray::number ignores the locale, so the decimal mark stays a point and never adds a comma
// to a CSV row.
QByteArray Number(double v, int decimals) { return QByteArray::number(v, 'f', decimals); }

QByteArray UtcText(const QDateTime& t) {
  return t.isValid() ? t.toString(Qt::ISODateWithMs).toLatin1() : QByteArray();
}

bool Inside(uint32_t ms, const TrackPart& p) { return ms >= p.fromMs && ms <= p.toMs; }

// Converted to double before the subtraction, as unsigned values would wrap for a time below
// fromMs. With fromMs 10000 and an offset of 60, a sample at 12500 lies at 62.5 s.
double RangeSeconds(uint32_t ms, const TrackPart& p) {
  return p.offsetSeconds + (double(ms) - double(p.fromMs)) / 1000.0;
}

}  // namespace

QByteArray WriteGpx(const QString& trackName, const std::vector<TrackPart>& parts) {
  QByteArray out;
  out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out +=
      "<gpx version=\"1.1\" creator=\"Torvane\" xmlns=\"http://www.topografix.com/GPX/1/1\"\n"
      "     xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\"\n"
      "     xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"\n"
      "     xsi:schemaLocation=\"http://www.topografix.com/GPX/1/1 "
      "http://www.topografix.com/GPX/1/1/gpx.xsd\">\n";
  QDateTime first;
  for (const TrackPart& p : parts) {
    if (!p.data) continue;
    for (const telemetry::CGPSData& f : p.data->GpsFixes()) {
      if (!Inside(f.time, p) || !f.valid) continue;
      first = capture::FixUtc(f);
      if (first.isValid()) break;
    }
    if (first.isValid()) break;
  }
  out += "  <metadata>\n    <name>" + XmlEscaped(trackName) + "</name>\n";
  if (first.isValid()) out += "    <time>" + UtcText(first) + "</time>\n";
  out += "  </metadata>\n";
  out += "  <trk>\n    <name>" + XmlEscaped(trackName) + "</name>\n";
  for (const TrackPart& p : parts) {
    if (!p.data) continue;
    out += "    <trkseg>\n";
    for (const telemetry::CGPSData& f : p.data->GpsFixes()) {
      if (!Inside(f.time, p) || !f.valid) continue;
      const double lat = f.GetLatitude(), lon = f.GetLongitude();
      // A negated range test, so that a NaN coordinate, for which every comparison is false, is
      // skipped too.
      if (!(lat >= -90 && lat <= 90 && lon >= -180 && lon <= 180)) continue;
      out += "      <trkpt lat=\"" + Number(lat, 7) + "\" lon=\"" + Number(lon, 7) + "\">";
      const QDateTime t = capture::FixUtc(f);
      if (t.isValid()) out += "<time>" + UtcText(t) + "</time>";
      // GetSpeed is in km/h and the extension takes m/s: 90 is written as 25.000, a negative speed
      // as 0.000.
      out += "<extensions><gpxtpx:TrackPointExtension><gpxtpx:speed>" +
             Number(std::max(0.0, f.GetSpeed()) / kKmhPerMs, 3) + "</gpxtpx:speed><gpxtpx:course>" +
             Number(std::clamp(f.course, 0.0, 360.0), 1) +
             "</gpxtpx:course></gpxtpx:TrackPointExtension></extensions></trkpt>\n";
    }
    out += "    </trkseg>\n";
  }
  out += "  </trk>\n</gpx>\n";
  return out;
}

QByteArray WriteTelemetryCsv(const std::vector<TrackPart>& parts) {
  QByteArray out =
      "recording,time_s,kind,utc,latitude,longitude,speed_kmh,course_deg,valid,x_g,y_g,z_g\n";
  for (const TrackPart& p : parts) {
    if (!p.data) continue;
    const QByteArray name = CsvField(p.recordingName);
    const auto& gs = p.data->GSensorSamples();
    const auto& fixes = p.data->GpsFixes();
    size_t gi = 0, fi = 0;
    // Both lists ascend in time; merged so the table reads as the drive went.
    while (gi < gs.size() || fi < fixes.size()) {
      // With equal times the G sample goes first, because the fix must be strictly earlier; once
      // one list is used up the other supplies the rest.
      const bool takeFix = fi < fixes.size() && (gi >= gs.size() || fixes[fi].time < gs[gi].time);
      if (takeFix) {
        const telemetry::CGPSData& f = fixes[fi++];
        if (!Inside(f.time, p)) continue;
        // The three trailing commas are the blank x_g, y_g and z_g, so both kinds of row have the
        // header's twelve columns.
        out += name + ',' + Number(RangeSeconds(f.time, p), 3) + ",GPS," +
               UtcText(capture::FixUtc(f)) + ',' + Number(f.GetLatitude(), 7) + ',' +
               Number(f.GetLongitude(), 7) + ',' + Number(f.GetSpeed(), 1) + ',' +
               Number(f.course, 1) + ',' + (f.valid ? "1" : "0") + ",,,\n";
      } else {
        const telemetry::CGSensorData& s = gs[gi++];
        if (!Inside(s.time, p)) continue;
        // 64 raw units make one g: 96 is written as 1.500.
        out += name + ',' + Number(RangeSeconds(s.time, p), 3) + ",G,,,,,,," +
               Number(s.x / 64.0, 3) + ',' + Number(s.y / 64.0, 3) + ',' + Number(s.z / 64.0, 3) +
               '\n';
      }
    }
  }
  return out;
}

}  // namespace review
