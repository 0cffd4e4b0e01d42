// What a playlist row says about its recording: the start from the name key,
// else from the first GPS fix, the length and the password, read from
// recordings that make-recording writes at test time.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include "player/recordings/RecordingFacts.h"
#include "player/telemetry/TextData.h"
#include "tests/support/TestSupport.h"

namespace recordings {

namespace {

QString Camera(const QDateTime& t) { return t.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")); }

TEST(RecordingFacts, StartFromTheNameKey) {
  struct Case {
    const char* name;
    const char* start;  // at UTC+9, empty: none
  } cases[] = {
      {"NORM140503_083015.mp4", "2014/05/03 08:30:15"},
      {"EVNT991231_235959.MKV", "2099/12/31 23:59:59"},
      {"MANU000101_000000", "2000/01/01 00:00:00"},
      {"NORM140230_083015.mp4", ""},  // 30 February
      {"NORM140503_243015.mp4", ""},  // hour 24
      {"NORM140503_0830.mp4", ""},    // cut short
      {"NORM1405a3_083015.mp4", ""},
      {"clip.mp4", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    const auto start = StartFromName(QString::fromUtf8(c.name));
    if (!*c.start) {
      EXPECT_FALSE(start.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(start.has_value()) << c.name;
    EXPECT_EQ(Camera(*start), QString::fromLatin1(c.start)) << c.name;
    EXPECT_EQ(start->offsetFromUtc(), kCameraUtcOffsetSeconds) << c.name;
  }
  // Full-width digits are digits to Qt, not to the camera.
  EXPECT_FALSE(StartFromName(QString::fromUtf8("NORM１４０５０３_０８３０１５.mp4")).has_value());
}

TEST(RecordingFacts, AFixsHourIsUtcPlusNineWithTheDayNotAdvanced) {
  telemetry::CGPSData fix;
  ASSERT_TRUE(
      fix.ParseRMC("$GPRMC,233005.000,A,3539.0000,N,13945.0000,E,10.0,45.0,030514,,,A*00", 2000));
  EXPECT_EQ(fix.hour, 32);
  const QDateTime utc = FixMomentUtc(fix);
  ASSERT_TRUE(utc.isValid());
  EXPECT_EQ(utc, QDateTime(QDate(2014, 5, 3), QTime(23, 30, 5), Qt::UTC));
  // A receiver without a fix sends empty fields: no moment.
  telemetry::CGPSData empty;
  empty.ParseRMC("$GPRMC,,V,,,,,,,,,,N*00", 0);
  EXPECT_FALSE(FixMomentUtc(empty).isValid());
}

TEST(RecordingFacts, LengthTexts) {
  EXPECT_EQ(FormatLength(0), "0:00");
  EXPECT_EQ(FormatLength(30999), "0:30");
  EXPECT_EQ(FormatLength(725000), "12:05");
  EXPECT_EQ(FormatLength(3723000), "1:02:03");
  EXPECT_EQ(FormatLength(-5), "0:00");
}

class RecordingFactsFiles : public ::testing::Test {
 protected:
  QString Make(const QString& name, QStringList extra) {
    const QString out = dir_.file(name);
    QProcess p;
    p.start(QStringLiteral(VX_BIN_DIR "/make-recording"),
            QStringList{QStringLiteral("-o"), out, QStringLiteral("--pattern"),
                        QStringLiteral("--duration"), QStringLiteral("6")} +
                extra);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return out;
  }
  // Six fixes a second apart from 23:30:00 UTC on 3 May 2014 (08:30 on the
  // 4th at the camera's clock).
  QString Nmea() {
    const QString path = dir_.file("drive.nmea");
    std::string text;
    for (int s = 0; s < 6; ++s)
      text += "$GPRMC,2330" + std::string(s < 10 ? "0" : "") + std::to_string(s) +
              ".000,A,3539.0000,N,13945.0000,E,10.0,45.0,030514,,,A*00\r\n";
    EXPECT_TRUE(vxtest::WriteFileBytes(path, text));
    return path;
  }
  vxtest::TempDir dir_;
};

TEST_F(RecordingFactsFiles, NameKeyFirstThenTheFirstFix) {
  const QString nmea = Nmea();
  // Named as the camera names it: the name's time, whatever the fixes say.
  const RecordingFacts named =
      ReadRecordingFacts(Make("NORM140503_083015.mp4", {QStringLiteral("--nmea"), nmea}));
  EXPECT_TRUE(named.readable);
  EXPECT_EQ(named.startSource, StartSource::kName);
  EXPECT_EQ(Camera(named.start), "2014/05/03 08:30:15");
  EXPECT_NEAR(double(named.durationMs), 6000.0, 200.0);
  EXPECT_FALSE(named.passwordProtected);

  // A copy renamed on a PC: the first fix's moment at UTC+9, the next day.
  const RecordingFacts renamed =
      ReadRecordingFacts(Make("evidence copy.mp4", {QStringLiteral("--nmea"), nmea}));
  EXPECT_EQ(renamed.startSource, StartSource::kFirstFix);
  EXPECT_EQ(Camera(renamed.start), "2014/05/04 08:30:00");
  EXPECT_EQ(RowToolTip("evidence copy.mp4", renamed),
            QStringLiteral("evidence copy.mp4\n開始: 2014/05/04 08:30:00 (GPS)\n長さ: 0:06\n"
                           "パスワード保護: なし"));

  // No name key and no fix: the start is unknown, the rest still known.
  const RecordingFacts bare = ReadRecordingFacts(Make("bare.mkv", {}));
  EXPECT_EQ(bare.startSource, StartSource::kNone);
  EXPECT_FALSE(bare.start.isValid());
  EXPECT_EQ(RowDescription(bare), QStringLiteral("開始 不明、長さ 0:06、パスワード保護なし"));
}

TEST_F(RecordingFactsFiles, APasswordAndAFileThatIsNoRecording) {
  const RecordingFacts locked = ReadRecordingFacts(
      Make("EVNT140503_090000.mp4", {QStringLiteral("--password"), QStringLiteral("QX0503")}));
  EXPECT_TRUE(locked.passwordProtected);
  EXPECT_EQ(RowDescription(locked),
            QStringLiteral("開始 2014/05/03 09:00:00、長さ 0:06、パスワード保護あり"));
  // Not a recording: the name still gives the start; nothing else is claimed.
  const QString junk = dir_.file("NORM140503_100000.mp4");
  ASSERT_TRUE(vxtest::WriteFileBytes(junk, std::string(4000, 'x')));
  const RecordingFacts none = ReadRecordingFacts(junk);
  EXPECT_FALSE(none.readable);
  EXPECT_EQ(none.durationMs, -1);
  EXPECT_EQ(RowToolTip("NORM140503_100000.mp4", none),
            QStringLiteral("NORM140503_100000.mp4\n開始: 2014/05/03 10:00:00\n長さ: 不明\n"
                           "パスワード保護: 不明"));
  EXPECT_FALSE(ReadRecordingFacts(dir_.file("missing.mp4")).readable);
}

// A row asked about again keeps its facts, and reads them afresh once its
// file changed.
TEST_F(RecordingFactsFiles, TheCacheReadsAFileAgainOnlyWhenItChanged) {
  const QString path = Make("NORM140503_083015.mp4", {});
  RecordingFactsCache cache;
  EXPECT_TRUE(cache.Get(path).readable);
  EXPECT_TRUE(cache.Get(path).readable);
  EXPECT_EQ(cache.Size(), 1u);
  // Overwritten by something that is no recording: read afresh.
  ASSERT_TRUE(vxtest::WriteFileBytes(path, std::string(100, 'x')));
  EXPECT_FALSE(cache.Get(path).readable);
  EXPECT_EQ(cache.Size(), 1u);
}

}  // namespace

}  // namespace recordings
