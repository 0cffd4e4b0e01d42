// Event markers from the G-sensor and the card's settings, and the GPX and
// CSV of a range, read back by gpsbabel.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QXmlStreamReader>
#include <cmath>
#include <string>

#include "player/review/EventMarkers.h"
#include "player/review/TrackFiles.h"
#include "settingstool/DeviceSettingsFile.h"
#include "tests/support/TestSupport.h"

namespace {

using review::Marker;
using review::MarkerKind;
using review::ShockRule;

telemetry::CTextData DataOf(const std::vector<std::pair<uint32_t, std::string>>& lines) {
  telemetry::CTextData data;
  bool taken = false;
  for (const auto& [ms, line] : lines) taken |= data.AddLine(line.c_str(), ms, taken) != 0;
  return data;
}

// A G-sensor line in the camera's fixed layout.
std::string G(double x, double y, double z) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "MX:%+.2fY:%+.2fZ:%+.2f", x, y, z);
  return buf;
}

TEST(EventMarkers, TheShockThresholdIsTheCardsLevel) {
  struct Case {
    int level;
    bool ignoreVertical;
    bool enabled;
    double threshold;
  };
  for (const Case& c :
       {Case{1, false, true, 0.6}, Case{5, false, true, 0.95}, Case{6, false, true, 1.0},
        Case{8, false, true, 1.2}, Case{1, true, true, 0.4}, Case{7, true, true, 1.0},
        Case{8, true, true, 1.2}, Case{0, false, false, 0.0}, Case{9, false, true, 1.0}}) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " ignore " << c.ignoreVertical);
    const ShockRule r = review::ShockRuleForLevel(c.level, c.ignoreVertical);
    EXPECT_EQ(r.enabled, c.enabled);
    if (c.enabled) {
      EXPECT_DOUBLE_EQ(r.thresholdG, c.threshold);
    }
    EXPECT_EQ(r.ignoreVertical, c.ignoreVertical);
  }

  // The settings file lies in the card's SETTING folder, the recording in a
  // category folder (or a level deeper); without the file, the factory level.
  vxtest::TempDir card;
  QDir(card.path()).mkpath(QStringLiteral("NORMAL/2026"));
  QDir(card.path()).mkpath(QStringLiteral("EVENT"));
  const QString rec = card.file(QStringLiteral("NORMAL/NORM260323_213500.mp4"));
  const QString deeper = card.file(QStringLiteral("NORMAL/2026/NORM260323_213600.mp4"));
  ShockRule none = review::ShockRuleForRecording(rec);
  EXPECT_TRUE(none.enabled);
  EXPECT_DOUBLE_EQ(none.thresholdG, 1.0);
  EXPECT_TRUE(none.source.isEmpty());

  QDir(card.path()).mkpath(QStringLiteral("SETTING"));
  quillon::DevicePreferences prefs;
  prefs.gSensorLevel = 2;
  prefs.ignoreVertical = 1;
  ASSERT_TRUE(vxtest::WriteFileBytes(card.file(QStringLiteral("SETTING/HX_Setting.cfg")),
                                     quillon::FormatDeviceRecord(prefs)));
  for (const QString& path : {rec, deeper}) {
    const ShockRule r = review::ShockRuleForRecording(path);
    EXPECT_TRUE(r.enabled);
    EXPECT_DOUBLE_EQ(r.thresholdG, 0.5);
    EXPECT_TRUE(r.ignoreVertical);
    EXPECT_EQ(r.source, card.file(QStringLiteral("SETTING/HX_Setting.cfg")));
  }
  prefs.gSensorLevel = 0;
  QFile::remove(card.file(QStringLiteral("SETTING/HX_Setting.cfg")));
  ASSERT_TRUE(vxtest::WriteFileBytes(card.file(QStringLiteral("SETTING/HX_Setting.cfg")),
                                     quillon::FormatDeviceRecord(prefs)));
  EXPECT_FALSE(review::ShockRuleForRecording(rec).enabled);

  EXPECT_FALSE(review::IsEventRecording(rec));
  EXPECT_TRUE(review::IsEventRecording(card.file(QStringLiteral("EVENT/EVNT260323_213500.mp4"))));
  EXPECT_TRUE(review::IsEventRecording(QStringLiteral("/card/event_n/EVTN260323_213500.mp4")));
  EXPECT_FALSE(review::IsEventRecording(QStringLiteral("/card/EVENTS/EVNT260323_213500.mp4")));
}

TEST(EventMarkers, ShocksAtTheirStrongestSampleAboveTheThreshold) {
  // At rest z is 1 g: rest is no shock. A knock of three samples (peak at
  // 2.3 s), a second knock 0.5 s later that belongs to it, and one 3 s later.
  const telemetry::CTextData data =
      DataOf({{2000, G(0.0, 0.0, 1.0)},
              {2100, G(0.2, 0.1, 1.0)},
              {2200, G(0.9, 0.3, 1.2)},
              {2300, G(-1.4, 0.6, 0.5)},
              {2400, G(0.7, 0.0, 1.1)},
              {2800, G(1.05, 0.0, 1.0)},
              {3000, G(0.0, 0.0, 1.0)},
              {5300, G(0.0, 0.0, 2.3)},  // straight up: only without "ignore vertical"
              {5400, G(0.0, 0.0, 1.0)}});
  const ShockRule level6 = review::ShockRuleForLevel(6, false);
  const std::vector<Marker> shocks = review::FindShocks(data.GSensorSamples(), level6);
  ASSERT_EQ(shocks.size(), 2u);
  EXPECT_EQ(shocks[0].kind, MarkerKind::kShock);
  EXPECT_NEAR(shocks[0].seconds, 2.3, 1e-9);
  EXPECT_NEAR(shocks[0].value, std::sqrt(1.40625 * 1.40625 + 0.59375 * 0.59375 + 0.5 * 0.5), 0.02);
  EXPECT_NEAR(shocks[1].seconds, 5.3, 1e-9);
  EXPECT_NEAR(shocks[1].value, 1.3, 0.02);

  const std::vector<Marker> flat =
      review::FindShocks(data.GSensorSamples(), review::ShockRuleForLevel(6, true));
  ASSERT_EQ(flat.size(), 1u);
  EXPECT_NEAR(flat[0].seconds, 2.3, 1e-9);
  EXPECT_TRUE(
      review::FindShocks(data.GSensorSamples(), review::ShockRuleForLevel(0, false)).empty());
  // A threshold above the knock's peak finds nothing.
  ShockRule high = level6;
  high.thresholdG = 1.7;
  EXPECT_TRUE(review::FindShocks(data.GSensorSamples(), high).empty());

  // An event recording's start is marked, before its shocks.
  const auto markers =
      review::FindMarkers(QStringLiteral("/card/EVENT/EVNT260323_213500.mp4"), data, level6);
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_EQ(markers[0], (Marker{MarkerKind::kEventStart, 0.0, 0.0}));
  EXPECT_EQ(review::FindMarkers(QStringLiteral("/card/NORMAL/NORM260323_213500.mp4"), data, level6)
                .size(),
            2u);
}

// An RMC line at hh:mm:ss with the speed in knots.
std::string Fix(int h, int m, int s, double knots, bool dated = true) {
  char buf[128];
  std::snprintf(buf, sizeof buf,
                "GPRMC,%02d%02d%02d.000,A,4807.038,N,01131.000,E,%05.1f,084.4,%s,,*00", h, m, s,
                knots, dated ? "230326" : "");
  return buf;
}

// The analyser's sudden-change rule on the fixes: more than 10 km/h lost or
// 5 km/h gained between fixes a second apart, marked at the earlier fix.
TEST(EventMarkers, HardBrakingAndAccelerationByTheAnalysersRule) {
  // 1 kn = 1.852 km/h; the fixes are at 12:35:18 + i s. Planted: over the
  // ten-second boundary (:19 → :20, which the rule never compares) a drop of
  // 10 kn; a braking after 4 s (30 → 20 kn, −18.5 km/h); an acceleration
  // after 6 s (20 → 24 kn, +7.4 km/h); a drop of 4 kn (7.4 km/h, not hard for
  // braking) after 7 s; a rise of 3 kn (5.6 km/h, whole 5: not more than 5)
  // after 9 s.
  const int kn[] = {40, 40, 30, 30, 30, 20, 20, 24, 20, 20, 23, 23};
  std::vector<std::pair<uint32_t, std::string>> lines;
  for (int i = 0; i < 12; ++i) lines.push_back({uint32_t(i * 1000), Fix(12, 35, 18 + i, kn[i])});
  // A fix without a date says nothing of the clock: left out.
  lines.push_back({12000, Fix(12, 35, 30, 0, false)});
  const telemetry::CTextData data = DataOf(lines);
  const std::vector<Marker> found = review::FindSpeedChanges(data.GpsFixes());
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], (Marker{MarkerKind::kHardBraking, 4.0, -18.0}));
  EXPECT_EQ(found[1], (Marker{MarkerKind::kHardAcceleration, 6.0, 7.0}));
}

// Runs a program; its exit code, or -1 when it did not run.
int RunProgram(const QString& program, const QStringList& args, QByteArray* out = nullptr,
               const QString& folder = QString()) {
  QProcess p;
  if (!folder.isEmpty()) p.setWorkingDirectory(folder);
  p.start(program, args);
  if (!p.waitForFinished(120000)) return -1;
  if (out) *out = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(TrackFiles, TheGpxReadsInGpsbabelWithSpeedAndCourse) {
  // Fixes a second apart from 0 ms; the part of the recording from 1 s to 3 s.
  const telemetry::CTextData data = DataOf({
      {0, "GPRMC,123519.000,A,4807.038,N,01131.000,E,022.4,084.4,230394,,*00"},
      {1000, "GPRMC,123520.000,A,4807.040,N,01131.010,E,030.0,090.0,230394,,*00"},
      {2000, "GPRMC,123521.000,V,4807.050,N,01131.020,E,040.0,095.0,230394,,*00"},  // no fix
      {2000, G(0.1, 0.2, 1.0)},
      {3000, "GPRMC,123522.000,A,4807.060,S,01131.030,W,050.0,100.5,230394,,*00"},
      {4000, "GPRMC,123523.000,A,4807.070,N,01131.040,E,060.0,084.4,230394,,*00"},
  });
  const std::vector<review::TrackPart> parts = {
      {QStringLiteral("NORM,260323 \"A\".mp4"), &data, 1000, 3000, 0.0}};
  const QByteArray gpx = review::WriteGpx(QStringLiteral("Drive <A&B>"), parts);
  vxtest::TempDir dir;
  const QString file = dir.file(QStringLiteral("track.gpx"));
  ASSERT_TRUE(vxtest::WriteFileBytes(file, gpx.toStdString()));
  EXPECT_TRUE(gpx.contains("<name>Drive &lt;A&amp;B&gt;</name>"));

  QByteArray csv;
  ASSERT_EQ(RunProgram(QStringLiteral("gpsbabel"),
                       {QStringLiteral("-t"), QStringLiteral("-i"), QStringLiteral("gpx"),
                        QStringLiteral("-f"), file, QStringLiteral("-o"),
                        QStringLiteral("unicsv,utc=0"), QStringLiteral("-F"), QStringLiteral("-")},
                       &csv),
            0);
  const QStringList rows = QString::fromUtf8(csv).trimmed().split(u'\n');
  ASSERT_EQ(rows.size(), 3) << csv.toStdString();  // the header and the two valid fixes
  const QStringList header = rows[0].trimmed().split(u',');
  const auto col = [&](int row, const char* name) {
    return rows[row].trimmed().split(u',').value(int(header.indexOf(QLatin1String(name))));
  };
  EXPECT_NEAR(col(1, "Latitude").toDouble(), 48.1173333, 1e-6);
  EXPECT_NEAR(col(1, "Longitude").toDouble(), 11.5168333, 1e-6);
  EXPECT_NEAR(col(2, "Latitude").toDouble(), -48.1176667, 1e-6);
  EXPECT_NEAR(col(2, "Longitude").toDouble(), -11.5171667, 1e-6);
  EXPECT_EQ(col(1, "Time"), QStringLiteral("12:35:20"));
  EXPECT_EQ(col(1, "Date"), QStringLiteral("1994/03/23"));

  // Speed (m/s) and course (degrees) lie in Garmin's track point extension
  // of each point (gpsbabel reads them only as GPX 1.0 tags).
  QXmlStreamReader xml(gpx);
  std::vector<std::pair<double, double>> speedCourse;
  QString inside;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() &&
        xml.namespaceUri() ==
            QLatin1String("http://www.garmin.com/xmlschemas/TrackPointExtension/v2")) {
      if (xml.name() == QLatin1String("speed"))
        speedCourse.emplace_back(xml.readElementText().toDouble(), -1.0);
      else if (xml.name() == QLatin1String("course") && !speedCourse.empty())
        speedCourse.back().second = xml.readElementText().toDouble();
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  ASSERT_EQ(speedCourse.size(), 2u);
  // The sentence gives knots; the fix holds km/h; the extension takes m/s.
  EXPECT_NEAR(speedCourse[0].first, 30.0 * 1.852 / 3.6, 0.001);
  EXPECT_NEAR(speedCourse[0].second, 90.0, 0.05);
  EXPECT_NEAR(speedCourse[1].first, 50.0 * 1.852 / 3.6, 0.001);
  EXPECT_NEAR(speedCourse[1].second, 100.5, 0.05);
}

TEST(TrackFiles, TheCsvHoldsTheRangesSamplesAndFixesInTimeOrder) {
  const telemetry::CTextData data = DataOf({
      {0, "GPRMC,123519.000,A,4807.038,N,01131.000,E,022.4,084.4,230394,,*00"},
      {500, G(0.5, -0.25, 1.0)},
      {1000, G(0.0, 0.0, 1.0)},
      {1000, "GPRMC,123520.000,A,4807.040,N,01131.010,E,030.0,090.0,230394,,*00"},
      {1500, G(-1.0, 0.0, 0.5)},
      {2500, G(0.0, 0.0, 1.0)},
  });
  const std::vector<review::TrackPart> parts = {
      {QStringLiteral("A,1.mp4"), &data, 500, 1500, 10.0}};
  const std::string rows = review::WriteTelemetryCsv(parts).toStdString();
  const char* want[] = {
      "recording,time_s,kind,utc,latitude,longitude,speed_kmh,course_deg,valid,x_g,y_g,z_g",
      "\"A,1.mp4\",10.000,G,,,,,,,0.500,-0.250,1.000",
      "\"A,1.mp4\",10.500,G,,,,,,,0.000,0.000,1.000",
      "\"A,1.mp4\",10.500,GPS,1994-03-23T12:35:20.000Z,48.1173333,11.5168333,55.6,90.0,1,,,",
      "\"A,1.mp4\",11.000,G,,,,,,,-1.000,0.000,0.500",
  };
  std::string wanted;
  for (const char* row : want) wanted += std::string(row) + "\n";
  EXPECT_EQ(rows, wanted);
}

}  // namespace
