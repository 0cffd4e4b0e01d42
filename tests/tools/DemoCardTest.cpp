// make-demo-card: the card tree, its recordings as the player's reader sees
// them, and the month of drive logs.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "player/telemetry/StreamSource.h"
#include "player/telemetry/TextData.h"
#include "tests/support/TestSupport.h"

using telemetry::CGPSData;
using telemetry::CGSensorData;
using telemetry::CTextData;
using telemetry::StreamSource;

namespace {

// Runs the tool without a shell, so paths need no quoting, and waits for it. Returns its exit
// code, or -1 when it could not be started or was ended by a signal.
int RunDemoCard(const std::vector<std::string>& args) {
  std::vector<std::string> argv8 = {VX_BIN_DIR "/make-demo-card"};
  argv8.insert(argv8.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of argv8, which must not change from here until the
  // spawn.
  for (std::string& a : argv8) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool IsDigits(const QString& s) {
  for (QChar c : s)
    if (!c.isDigit()) return false;
  // An empty string is refused, so a part cut from beyond the end of a name does not pass as
  // digits.
  return !s.isEmpty();
}

TEST(MakeDemoCard, CardTreeRecordingsAndLogs) {
  vxtest::TempDir dir;
  const std::string card = dir.file(QStringLiteral("card")).toStdString();
  // A low frame rate keeps the test quick; everything else is as on a real card.
  ASSERT_EQ(RunDemoCard({card, "--fps", "2"}), 0);
  QDir root(QString::fromStdString(card));
  for (const char* sub : {"NORMAL", "EVENT", "EVENT_N", "SETTING", "logs"})
    EXPECT_TRUE(root.exists(QString::fromLatin1(sub))) << sub;
  EXPECT_TRUE(QDir(root.filePath(QStringLiteral("SETTING"))).isEmpty());

  int recordings = 0, single = 0, withPassword = 0, withoutTelemetry = 0;
  double maxSpeed = 0.0;
  int hardBrakes = 0;
  for (const char* folder : {"NORMAL", "EVENT", "EVENT_N"}) {
    const QStringList names =
        QDir(root.filePath(QString::fromLatin1(folder))).entryList(QDir::Files);
    EXPECT_FALSE(names.isEmpty()) << folder;
    for (const QString& name : names) {
      SCOPED_TRACE(name.toStdString());
      ++recordings;
      // The name key: date at 4-9, '_' at 10, time at 11-16.
      ASSERT_GE(name.size(), 17);
      EXPECT_TRUE(IsDigits(name.mid(4, 6)));
      EXPECT_EQ(name[10], u'_');
      EXPECT_TRUE(IsDigits(name.mid(11, 6)));
      EXPECT_TRUE(name.endsWith(QStringLiteral(".mp4")));
      StreamSource source;
      ASSERT_TRUE(source.Load(
          root.filePath(QString::fromLatin1(folder) + u'/' + name).toStdString(), true));
      // Recordings last 20 to 40 seconds, with 100 ms allowed at either end.
      EXPECT_GE(source.DurationMs(), 19900);
      EXPECT_LE(source.DurationMs(), 40100);
      ASSERT_GE(source.VideoPinCount(), 1);
      EXPECT_EQ(source.Pins()[0].width, 1280);
      EXPECT_EQ(source.Pins()[0].height, 720);
      if (source.VideoPinCount() == 2) {
        EXPECT_EQ(source.Pins()[1].width, 640);
        EXPECT_EQ(source.Pins()[1].height, 360);
      } else {
        ++single;
      }
      // A second source for the text data, loaded without the extra argument used for the video
      // checks.
      StreamSource lines;
      ASSERT_TRUE(
          lines.Load(root.filePath(QString::fromLatin1(folder) + u'/' + name).toStdString()));
      CTextData data;
      // The result only counts the recording with a password; it does not say whether there is
      // telemetry, so the checks below go on either way.
      if (data.Load(lines)) ++withPassword;
      // Recordings without any samples are allowed but counted, since the card must have at least
      // one.
      if (data.GSensorCount() == 0 && data.GpsCount() == 0) {
        ++withoutTelemetry;
        continue;
      }
      // 10 Hz G-sensor, 1 Hz GPS over the whole recording.
      EXPECT_NEAR(static_cast<double>(data.GSensorCount()), source.DurationMs() / 100.0, 2.0);
      EXPECT_NEAR(static_cast<double>(data.GpsCount()), source.DurationMs() / 1000.0, 1.0);
      for (const CGPSData& f : data.GpsFixes()) {
        EXPECT_EQ(f.valid, 1);
        // Central Tokyo and the bay shore.
        EXPECT_NEAR(f.GetLatitude(), 35.63, 0.1);
        EXPECT_NEAR(f.GetLongitude(), 139.76, 0.1);
        maxSpeed = std::max(maxSpeed, f.GetSpeed());
        EXPECT_GE(f.GetSpeed(), 0.0);
        EXPECT_LE(f.GetSpeed(), 110.0);
      }
      bool braked = false;
      for (const CGSensorData& g : data.GSensorSamples()) braked |= g.x <= -32;  // half a g
      // Adds at most 1 per recording, however many of its samples pass the limit, so the total
      // counts recordings with a hard brake.
      hardBrakes += braked;
    }
  }
  EXPECT_GE(recordings, 8);
  EXPECT_LE(recordings, 12);
  EXPECT_GE(single, 1);
  EXPECT_EQ(withPassword, 1);
  EXPECT_GE(withoutTelemetry, 1);
  EXPECT_GT(maxSpeed, 90.0);
  EXPECT_GE(hardBrakes, 2);

  // A month of daily logs of both kinds.
  const QStringList gps =
      QDir(root.filePath(QStringLiteral("logs"))).entryList({QStringLiteral("*.gps")});
  const QStringList csv =
      QDir(root.filePath(QStringLiteral("logs"))).entryList({QStringLiteral("*.csv")});
  EXPECT_EQ(gps.size(), 31);
  EXPECT_EQ(csv.size(), 31);
  // entryList() sorts by name, and names made of year, month and day sort by date, so the ends of
  // the lists are the first and last day of the month.
  EXPECT_EQ(gps.front(), QStringLiteral("20140501.gps"));
  EXPECT_EQ(csv.back(), QStringLiteral("20140531.csv"));
  std::ifstream g(root.filePath(QStringLiteral("logs/20140510.gps")).toStdString(),
                  std::ios::binary);
  std::string line;
  int sentences = 0;
  while (std::getline(g, line)) {
    // Guards the calls to back() and pop_back() below. getline() removes only the line feed, so
    // the carriage return that ends each sentence is still there to be checked.
    ASSERT_FALSE(line.empty());
    ASSERT_EQ(line.back(), '\r');
    line.pop_back();
    ASSERT_EQ(line.rfind("$GPRMC,", 0), 0u) << line;
    // The checksum is right, so any NMEA reader takes the line.
    size_t star = line.find('*');
    ASSERT_NE(star, std::string::npos);
    unsigned sum = 0;
    // The checksum is the XOR of the characters between '$' and '*', both left out, and is written
    // after the star in hexadecimal.
    for (size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(line[i]);
    EXPECT_EQ(std::stoul(line.substr(star + 1), nullptr, 16), sum) << line;
    ++sentences;
  }
  EXPECT_GT(sentences, 1000);  // two or three trips at 1 Hz
  std::ifstream c(root.filePath(QStringLiteral("logs/20140510.csv")).toStdString(),
                  std::ios::binary);
  std::getline(c, line);
  EXPECT_EQ(line.rfind("Car ID,", 0), 0u);
  std::getline(c, line);
  // Starts at 1 because there is one more column than there are commas: 14 commas make 15 columns.
  int columns = 1;
  for (char ch : line) columns += ch == ',';
  EXPECT_EQ(columns, 15) << line;
  EXPECT_EQ(line.rfind("TMB0001,1,2014-05-10 ", 0), 0u) << line;
}

TEST(MakeDemoCard, RefusesAFileInPlaceOfTheFolder) {
  vxtest::TempDir dir;
  QString file = dir.file(QStringLiteral("card"));
  vxtest::WriteFileBytes(file, "x");
  // A path taken by a file gives exit code 1, while a call without any path gives 2, so a script
  // can tell the two apart.
  EXPECT_EQ(RunDemoCard({file.toStdString()}), 1);
  EXPECT_EQ(RunDemoCard({}), 2);
}

}  // namespace
