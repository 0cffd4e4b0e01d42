// The card's settings file: the record's bytes, the reader's ranges and
// fallbacks, the card search, and the save's vehicle-number checks and writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "platform/Volumes.h"
#include "settingstool/DeviceSettingsFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

using quillon::DevicePreferences;

namespace {

// Exercises the settings record at three levels: its sixteen bytes, a file on disk, and the save
// with its questions to the user. Values holds one set of settings as plain numbers; Make turns it
// into a DevicePreferences and ExpectValues compares one with it, so a table row can state its
// input or outcome in one line. Volumes come from a fake source and the user from ScriptedUser, so
// neither a card nor a window is needed. In memory the numeric settings count from 0, while frame
// rate, channel and video output are stored as digits from '1'.
struct Values {
  int parking, mic, speaker, frameRate, channel, echo, video, gSensor, ignoreVertical;
  const char* number;
};

// Uses EXPECT rather than ASSERT, so one run reports each field that differs. The number is
// compared with its spaces.
void ExpectValues(const DevicePreferences& p, const Values& v) {
  EXPECT_EQ(p.parkingMode, v.parking);
  EXPECT_EQ(p.micLevel, v.mic);
  EXPECT_EQ(p.speakerLevel, v.speaker);
  EXPECT_EQ(p.frameRateLevel, v.frameRate);
  EXPECT_EQ(p.channelMode, v.channel);
  EXPECT_EQ(p.echo, v.echo);
  EXPECT_EQ(p.videoOutput, v.video);
  EXPECT_EQ(p.gSensorLevel, v.gSensor);
  EXPECT_EQ(p.ignoreVertical, v.ignoreVertical);
  EXPECT_EQ(p.VehicleNumber(), v.number);
}

// Starts from the default preferences and overwrites the nine numeric settings and the number. It
// checks no range itself, so callers pass values that the record can hold.
DevicePreferences Make(const Values& v) {
  DevicePreferences p;
  p.parkingMode = v.parking;
  p.micLevel = v.mic;
  p.speakerLevel = v.speaker;
  p.frameRateLevel = v.frameRate;
  p.channelMode = v.channel;
  p.echo = v.echo;
  p.videoOutput = v.video;
  p.gSensorLevel = v.gSensor;
  p.ignoreVertical = v.ignoreVertical;
  p.SetVehicleNumber(v.number);
  return p;
}

// Missing-file defaults: video output front, unlike the start values.
constexpr Values kMissingDefaults{0, 2, 2, 2, 2, 0, 0, 6, 0, "      "};

}  // namespace

// Video output starts as 2 (both) and the number as six spaces. The numeric start values are also
// what the decoder uses for a digit out of range.
TEST(DevicePreferencesTest, StartValues) {
  ExpectValues(DevicePreferences{}, {0, 2, 2, 2, 2, 0, 2, 6, 0, "      "});
}

// Bytes 0-8 hold one digit each, 9-14 the number, and 15 a space. Frame rate, channel and video
// output are written one higher than their value: in the first case their 2, 2 and 2 become '3',
// '3' and '3', while parking 2 stays '2'.
TEST(DeviceRecordTest, FormatsTheSixteenBytes) {
  struct Case {
    Values v;
    const char* bytes;
  } cases[] = {
      // parking low, mic low, speaker high, frame rate high, channel automatic,
      // echo off, video both, G-sensor 6, ignore vertical on, number AB-123.
      {{2, 1, 3, 2, 2, 0, 2, 6, 1, "AB-123"}, "213330361AB-123 "},
      {{0, 2, 2, 2, 2, 0, 2, 6, 0, "      "}, "022330360       "},
      {{4, 0, 0, 0, 0, 1, 0, 0, 0, "zZ_9 -"}, "400111100zZ_9 - "},
      {{0, 3, 3, 1, 1, 0, 1, 8, 1, "000000"}, "033220281000000 "},
  };
  for (const Case& c : cases) {
    const std::string rec = quillon::FormatDeviceRecord(Make(c.v));
    EXPECT_EQ(rec, std::string(c.bytes)) << c.bytes;
    EXPECT_EQ(rec.size(), 16u);
  }
}

// Length decides how much is used. Below 9 bytes no setting is read and the result is false; from
// 9 to 14 the digits count but the number becomes six spaces; from 15 on the number is read too,
// and later bytes are ignored. In the first case '7', '0', '5' and '9' at offsets 3, 4, 5 and 7
// fall back to 2, 2, 0 and 6, and bytes 9-14 give 1ABCDE without the final F.
TEST(DeviceRecordTest, DecodesByteExamples) {
  // One refused character, first, last or between, blanks the whole number but leaves the settings
  // and the true result alone. The NUL case passes an explicit length because a plain literal
  // would end at the NUL, and the literals are split so that the digits after \0 and \xE9 do not
  // become part of the escape.
  struct Case {
    const char* name;
    std::string bytes;
    bool result;
    Values v;
  } cases[] = {
      {"example file", "4337051911ABCDEF", true, {4, 3, 3, 2, 2, 0, 0, 6, 1, "1ABCDE"}},
      {"written record", "213330361AB-123 ", true, {2, 1, 3, 2, 2, 0, 2, 6, 1, "AB-123"}},
      {"five bytes", "21333", false, {0, 2, 2, 2, 2, 0, 0, 6, 0, "000000"}},
      {"empty", "", false, {0, 2, 2, 2, 2, 0, 0, 6, 0, "000000"}},
      {"eight bytes", "21333036", false, {0, 2, 2, 2, 2, 0, 0, 6, 0, "000000"}},
      {"nine bytes", "213330361", true, {2, 1, 3, 2, 2, 0, 2, 6, 1, "      "}},
      {"fourteen bytes", "213330361AB-12", true, {2, 1, 3, 2, 2, 0, 2, 6, 1, "      "}},
      {"fifteen bytes", "213330361AB-123", true, {2, 1, 3, 2, 2, 0, 2, 6, 1, "AB-123"}},
      {"# first", "213330361#B-123 ", true, {2, 1, 3, 2, 2, 0, 2, 6, 1, "      "}},
      {"# last", "213330361AB-12# ", true, {2, 1, 3, 2, 2, 0, 2, 6, 1, "      "}},
      {"NUL in number",
       std::string("213330361AB\0"
                   "23 ",
                   16),
       true,
       {2, 1, 3, 2, 2, 0, 2, 6, 1, "      "}},
      {"8-bit in number",
       "213330361AB\xE9"
       "23 ",
       true,
       {2, 1, 3, 2, 2, 0, 2, 6, 1, "      "}},
      {"every byte out of range", "XXXXXXXXXXXXXXXX", true, {0, 2, 2, 2, 2, 0, 2, 6, 0, "XXXXXX"}},
      {"tail ignored",
       "213330361AB-123" + std::string(3000, '#'),
       true,
       {2, 1, 3, 2, 2, 0, 2, 6, 1, "AB-123"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevicePreferences p;
    // A number that no case expects, so an old number left in place by the decoder would show.
    p.SetVehicleNumber("QQQQQQ");
    EXPECT_EQ(quillon::DecodeDeviceRecord(c.bytes, p), c.result);
    // Checked after a false result too: a short record still sets the preferences, with video
    // output 0 and the number 000000, whereas a video digit out of range gives 2.
    ExpectValues(p, c.v);
  }
}

// Each setting's accepted bytes, with the bytes just outside on both sides.
TEST(DeviceRecordTest, EachFieldKeepsItsRangeAndFallback) {
  // The member pointer lets one loop test nine settings. A byte from lo to hi gives base + (byte -
  // lo): at offset 3, '2' gives 0 + 1 = 1, while '0' and '4' give the fallback 2.
  struct Field {
    int offset;
    char lo, hi;
    int base;  // value of lo
    int fallback;
    int DevicePreferences::*member;
  } fields[] = {
      {0, '0', '4', 0, 0, &DevicePreferences::parkingMode},
      {1, '0', '3', 0, 2, &DevicePreferences::micLevel},
      {2, '0', '3', 0, 2, &DevicePreferences::speakerLevel},
      {3, '1', '3', 0, 2, &DevicePreferences::frameRateLevel},
      {4, '1', '3', 0, 2, &DevicePreferences::channelMode},
      {5, '0', '1', 0, 0, &DevicePreferences::echo},
      {6, '1', '3', 0, 2, &DevicePreferences::videoOutput},
      {7, '0', '8', 0, 6, &DevicePreferences::gSensorLevel},
      {8, '0', '1', 0, 0, &DevicePreferences::ignoreVertical},
  };
  for (const Field& f : fields) {
    // Covers the whole byte range, not just the digits. Bytes from 128 up are negative where char
    // is signed and must be refused there as well.
    for (int b = 0; b < 256; ++b) {
      // Built anew each time, so that only the byte under test differs from a valid record.
      std::string bytes = "022330360ABCDEF ";
      bytes[size_t(f.offset)] = char(b);
      DevicePreferences p;
      // A digit out of range is replaced and is no error, so the result stays true.
      ASSERT_TRUE(quillon::DecodeDeviceRecord(bytes, p));
      const bool inRange = b >= f.lo && b <= f.hi;
      EXPECT_EQ(p.*f.member, inRange ? f.base + (b - f.lo) : f.fallback)
          << "offset " << f.offset << " byte " << b;
      EXPECT_EQ(p.VehicleNumber(), "ABCDEF");
    }
  }
}

// The records are "433331381Zz9_-  " and "000110100aA0-_  ". Each number ends in a space of its
// own before the padding space, which the reader must keep and not trim.
TEST(DeviceRecordTest, EveryRecordReadsBackAsWritten) {
  // The largest value of every field, and the smallest, in both directions.
  for (const Values& v :
       {Values{4, 3, 3, 2, 2, 1, 2, 8, 1, "Zz9_- "}, Values{0, 0, 0, 0, 0, 0, 0, 0, 0, "aA0-_ "}}) {
    const DevicePreferences written = Make(v);
    DevicePreferences read;
    ASSERT_TRUE(quillon::DecodeDeviceRecord(quillon::FormatDeviceRecord(written), read));
    EXPECT_EQ(read, written);
  }
}

// Loading replaces the preferences even when it returns false. The failures differ: no file gives
// six spaces as the number, a file too short for a record gives 000000, and both give video output
// 0.
TEST(LoadDeviceSettingsTest, Files) {
  vxtest::TempDir dir;
  DevicePreferences p;
  p.SetVehicleNumber("QQQQQQ");
  EXPECT_FALSE(quillon::LoadDeviceSettings(dir.file("HX_Setting.cfg"), p));
  ExpectValues(p, kMissingDefaults);

  // A folder where the file should be reads like a missing file.
  ASSERT_TRUE(QDir().mkdir(dir.file("folder.cfg")));
  // Seeded again, because the load before has already left the expected spaces in p.
  p.SetVehicleNumber("QQQQQQ");
  EXPECT_FALSE(quillon::LoadDeviceSettings(dir.file("folder.cfg"), p));
  ExpectValues(p, kMissingDefaults);

  ASSERT_TRUE(vxtest::WriteFileBytes(dir.file("short.cfg"), "12345"));
  EXPECT_FALSE(quillon::LoadDeviceSettings(dir.file("short.cfg"), p));
  ExpectValues(p, {0, 2, 2, 2, 2, 0, 0, 6, 0, "000000"});

  ASSERT_TRUE(vxtest::WriteFileBytes(dir.file("full.cfg"), "4337051911ABCDEF"));
  EXPECT_TRUE(quillon::LoadDeviceSettings(dir.file("full.cfg"), p));
  ExpectValues(p, {4, 3, 3, 2, 2, 0, 0, 6, 1, "1ABCDE"});
}

namespace {

// Adds the slash that ends a volume's path. The expected results have a single slash before
// SETTING, so the search must not add another.
platform::VolumeInfo Vol(const QString& folder, bool removable, const char* label) {
  return {folder.toStdString() + "/", removable, label};
}

}  // namespace

// Two volumes qualify, and c_card wins although d_second is listed before it: the choice follows
// the order of the paths, not of the list. a_fixed and b_lower would come earlier still, but one
// is not removable and the other has its label in lower case.
TEST(FindSettingsFileTest, FirstRemovableVolumeLabelledExactly) {
  vxtest::TempDir dir;
  for (const char* d : {"a_fixed", "b_lower", "c_card", "d_second", "e_other"})
    ASSERT_TRUE(QDir().mkdir(dir.file(d)));
  platform::FakeVolumeSource volumes({
      Vol(dir.file("e_other"), true, "OTHER"),
      Vol(dir.file("d_second"), true, "QRV-SD"),
      Vol(dir.file("a_fixed"), false, "QRV-SD"),
      Vol(dir.file("b_lower"), true, "qrv-sd"),
      Vol(dir.file("c_card"), true, "QRV-SD"),
  });
  QString path;
  ASSERT_TRUE(quillon::FindSettingsFile(volumes, &path));
  EXPECT_EQ(path, dir.file("c_card") + "/SETTING/HX_Setting.cfg");
  // The folder has to exist after the search, because a save does not create a missing one.
  EXPECT_TRUE(QFileInfo(dir.file("c_card/SETTING")).isDir());
  EXPECT_FALSE(QFileInfo::exists(path)) << "the search creates the folder, never the file";
  for (const char* d : {"a_fixed", "b_lower", "d_second", "e_other"})
    EXPECT_FALSE(QFileInfo::exists(dir.file(d) + "/SETTING")) << d;

  // A second search finds the existing folder and leaves its contents alone.
  ASSERT_TRUE(vxtest::WriteFileBytes(path, "keep"));
  ASSERT_TRUE(quillon::FindSettingsFile(volumes, &path));
  EXPECT_EQ(vxtest::ReadFileBytes(path), "keep");
}

// Each volume misses by one thing: the first is not removable, and the second has a label with a
// trailing space, which is not trimmed away.
TEST(FindSettingsFileTest, NoCardLeavesThePathAndUsesTheProgramFolder) {
  vxtest::TempDir dir;
  platform::FakeVolumeSource volumes(
      {Vol(dir.path(), false, "QRV-SD"), Vol("/nowhere", true, "QRV-SD ")});
  QString path = "unchanged";
  EXPECT_FALSE(quillon::FindSettingsFile(volumes, &path));
  EXPECT_EQ(path, "unchanged");

  // Without a card the file lies directly in the program folder, with no SETTING between. The
  // folder member is the form SaveDeviceSettings takes, which adds the file name itself.
  const quillon::SettingsLocation loc = quillon::ChooseSettingsPath(volumes, "/opt/viewer/bin");
  EXPECT_FALSE(loc.onCard);
  EXPECT_EQ(loc.path, "/opt/viewer/bin/HX_Setting.cfg");
  EXPECT_EQ(loc.folder, "/opt/viewer/bin");

  // Replaces the volume list after the first choice, so a card put in later is found by asking
  // again.
  volumes.Set({Vol(dir.path(), true, "QRV-SD")});
  const quillon::SettingsLocation card = quillon::ChooseSettingsPath(volumes, "/opt/viewer/bin");
  EXPECT_TRUE(card.onCard);
  EXPECT_EQ(card.path, dir.path() + "/SETTING/HX_Setting.cfg");
  EXPECT_EQ(card.folder, dir.path() + "/SETTING");
}

namespace {

// Answers the save's questions as a user would and records what was shown.
class ScriptedUser : public quillon::SaveInteraction {
 public:
  bool editOn = false;
  QString text;
  bool answerYes = true;
  // Kept in the order shown and compared as a whole list, so an extra notice fails a test as a
  // missing one does.
  std::vector<int> notices;
  // Both stay empty until ShowFileError is called, so an empty path means that no file error was
  // reported.
  QString errorPath, errorReason;

  bool VehicleNumberEditOn() const override { return editOn; }
  QString VehicleNumberText() const override { return text; }
  // Only the change question takes its answer from the script; other notices return true.
  bool ShowNotice(quillon::NoticeMode mode) override {
    notices.push_back(mode);
    return mode == quillon::kNoticeAskChange ? answerYes : true;
  }
  void ShowFileError(const QString& path, const QString& reason) override {
    errorPath = path;
    errorReason = reason;
  }
};

}  // namespace

// With the edit box off the field's text is ignored. With it on, a length other than six gives
// notice 3, a refused character gives 4, and a valid number that differs from the stored one asks
// with 2. Result 1 means the file was written, 2 that it was not. AB#12 breaks two rules but shows
// only 3; ABé123 counts as six characters and so gets 4.
TEST(SaveDeviceSettingsTest, VehicleNumberRules) {
  // Its settings digits differ from those to be saved (022330360 against 213330361), so a write
  // shows even when the number stays AB-123.
  const char* kOld = "022330360AB-123 ";  // the loaded record
  struct Case {
    const char* name;
    bool editOn;
    QString text;
    bool answerYes;
    int result;
    std::vector<int> notices;
    const char* fileAfter;
  } cases[] = {
      {"box off writes the loaded number", false, "ZZZZZZ", true, 1, {}, "213330361AB-123 "},
      {"unchanged number writes without asking", true, "AB-123", true, 1, {}, "213330361AB-123 "},
      {"five characters", true, "AB 12", true, 2, {3}, kOld},
      {"seven characters", true, "AB-1234", true, 2, {3}, kOld},
      {"empty field", true, "", true, 2, {3}, kOld},
      {"length is checked before characters", true, "AB#12", true, 2, {3}, kOld},
      {"# in the number", true, "AB#123", true, 2, {4}, kOld},
      {"characters outside the card's code page",
       true,
       QString::fromUtf8("車両AB12"),
       true,
       2,
       {4},
       kOld},
      {"Latin-1 letter", true, QString::fromUtf8("ABé123"), true, 2, {4}, kOld},
      {"declined change", true, "AB_123", false, 2, {2}, kOld},
      {"accepted change", true, "AB_123", true, 1, {2}, "213330361AB_123 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vxtest::TempDir dir;
    const QString file = dir.file("HX_Setting.cfg");
    ASSERT_TRUE(vxtest::WriteFileBytes(file, kOld));
    DevicePreferences p = Make({2, 1, 3, 2, 2, 0, 2, 6, 1, "AB-123"});
    const DevicePreferences before = p;
    ScriptedUser user;
    user.editOn = c.editOn;
    user.text = c.text;
    user.answerYes = c.answerYes;
    EXPECT_EQ(quillon::SaveDeviceSettings(dir.path(), p, user), c.result);
    EXPECT_EQ(user.notices, c.notices);
    EXPECT_EQ(vxtest::ReadFileBytes(file), std::string(c.fileAfter));
    EXPECT_TRUE(user.errorPath.isEmpty());
    // After a write the preferences must match the file, so an accepted AB_123 is in p as well.
    // After a refusal p keeps its loaded number, not the text typed.
    if (c.result == 1) {
      DevicePreferences reread;
      EXPECT_TRUE(quillon::LoadDeviceSettings(file, reread));
      EXPECT_EQ(reread, p);
    } else {
      EXPECT_EQ(p, before);
    }
    // Hidden files count too, so a temporary file left beside the settings is noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no stray files";
  }
}

// A refused number must not leave an empty file behind. Six spaces then pass the length and
// character checks and equal the start number, so the second save writes without a question.
TEST(SaveDeviceSettingsTest, CreatesTheFileOnlyWhenItWrites) {
  vxtest::TempDir dir;
  const QString file = dir.file("HX_Setting.cfg");
  DevicePreferences p;
  ScriptedUser user;
  user.editOn = true;
  user.text = "AB#123";
  EXPECT_EQ(quillon::SaveDeviceSettings(dir.path(), p, user), 2);
  EXPECT_FALSE(QFileInfo::exists(file));
  user.text = "      ";  // the stored number: no question
  EXPECT_EQ(quillon::SaveDeviceSettings(dir.path(), p, user), 1);
  EXPECT_EQ(vxtest::ReadFileBytes(file), "022330360       ");
  // The 4 comes from the first save; the second added nothing.
  EXPECT_EQ(user.notices, std::vector<int>{4});
}

// Having no folder at all has a result of its own, apart from a named folder that cannot be
// written, which gives kSaveWriteFailed.
TEST(SaveDeviceSettingsTest, NoFolderDoesNotBegin) {
  DevicePreferences p;
  ScriptedUser user;
  EXPECT_EQ(quillon::SaveDeviceSettings(QString(), p, user), quillon::kSaveNotBegun);
  EXPECT_TRUE(user.notices.empty());
}

// The change is accepted before the write is tried, so the notices hold 2 although nothing is
// saved.
TEST(SaveDeviceSettingsTest, WriteFailuresNameTheFileAndChangeNothing) {
  vxtest::TempDir dir;
  // A folder that takes no new files: a write-protected card. Root may write
  // anywhere it has mode bits for, but not into sysfs.
  QString readOnly = dir.file("locked");
  if (geteuid() == 0) {
    readOnly = "/sys";
  } else {
    ASSERT_TRUE(QDir().mkdir(readOnly));
    ASSERT_EQ(chmod(readOnly.toLocal8Bit().constData(), 0555), 0);
  }
  // Makes HX_Setting.cfg itself a folder, so the save finds its folder but cannot put a file under
  // that name.
  ASSERT_TRUE(QDir().mkpath(dir.file("dirtarget/HX_Setting.cfg")));
  struct Case {
    const char* name;
    QString folder;
  } cases[] = {
      {"missing folder", dir.file("gone/SETTING")},
      {"read-only folder", readOnly},
      {"file is a folder", dir.file("dirtarget")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DevicePreferences p = Make({2, 1, 3, 2, 2, 0, 2, 6, 1, "AB-123"});
    const DevicePreferences before = p;
    ScriptedUser user;
    user.editOn = true;
    user.text = "CD-456";  // accepted with YES, then the write fails
    EXPECT_EQ(quillon::SaveDeviceSettings(c.folder, p, user), quillon::kSaveWriteFailed);
    EXPECT_EQ(user.notices, std::vector<int>{2});
    EXPECT_EQ(user.errorPath, c.folder + "/HX_Setting.cfg");
    EXPECT_FALSE(user.errorReason.isEmpty());
    // The new number may enter p only after the write has succeeded. Otherwise the next save would
    // take CD-456 for the stored number and not ask.
    EXPECT_EQ(p, before) << "the number stays as loaded when nothing was written";
  }
  // Unlike the card search, the save must not create the folder it lacks.
  EXPECT_FALSE(QFileInfo::exists(dir.file("gone")));
  EXPECT_TRUE(QFileInfo(dir.file("dirtarget/HX_Setting.cfg")).isDir());
  // The one entry is the folder that holds the file's name; a temporary file beside it would make
  // two.
  EXPECT_EQ(QDir(dir.file("dirtarget"))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                .size(),
            1);
  // For root, readOnly is /sys, whose mode must be left alone.
  if (geteuid() != 0) chmod(readOnly.toLocal8Bit().constData(), 0755);
}

// A save that cannot write says under "vx.settings" which file and why once
// turned on, and nothing by default; the result has a name for the trace.
TEST(SettingsTrace, FailedSaveIsTracedWhenTurnedOn) {
  // Qt takes category rules from this variable too, and they outrank those set by a program, so a
  // vx. rule there could decide both halves of this test.
  if (qEnvironmentVariable("QT_LOGGING_RULES").contains(QLatin1String("vx.")))
    GTEST_SKIP() << "QT_LOGGING_RULES already sets the suite's categories";
  vxtest::TempDir dir;
  const QString gone = dir.file("gone/SETTING");
  // Builds fresh preferences and a fresh user for each call, so the two saves fail in the same way
  // and only the logging differs.
  auto save = [&] {
    DevicePreferences p = Make({2, 1, 3, 2, 2, 0, 2, 6, 1, "AB-123"});
    ScriptedUser user;
    return quillon::SaveDeviceSettings(gone, p, user);
  };
  {
    // The inner scope ends this capture before the next one starts.
    vxtest::LogCapture quiet("vx.settings", false);
    EXPECT_EQ(save(), quillon::kSaveWriteFailed);
    EXPECT_TRUE(quiet.Warnings().isEmpty()) << quiet.Text();
  }
  // Lives to the end of the test, so the counts below add up: one warning after the save, two
  // after the load.
  vxtest::LogCapture log("vx.settings", true);
  EXPECT_EQ(save(), quillon::kSaveWriteFailed);
  ASSERT_EQ(log.Warnings().size(), 1) << log.Text();
  // Checks the text up to the colon only, since the reason after it may vary with the system.
  EXPECT_TRUE(log.Warnings()[0].startsWith(QStringLiteral("settings not saved to ") + gone +
                                           QStringLiteral("/HX_Setting.cfg: ")))
      << log.Text();

  // A FIFO where the file should be is not opened (opening it would wait for
  // a writer for ever): it reads as an empty file, and says so.
  ASSERT_TRUE(QDir().mkpath(dir.file("card")));
  const QString fifo = dir.file("card/HX_Setting.cfg");
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  DevicePreferences p;
  EXPECT_FALSE(quillon::LoadDeviceSettings(fifo, p));
  ASSERT_EQ(log.Warnings().size(), 2) << log.Text();
  EXPECT_TRUE(log.Warnings()[1].contains(QLatin1String("not a regular file"))) << log.Text();

  // The first entry spells out std::pair to fix the element type; the braces after it rely on
  // that.
  for (auto [result, name] : {std::pair{quillon::kSaveWriteFailed, "WriteFailed"},
                              {quillon::kSaveNotBegun, "NotBegun"},
                              {quillon::kSaveDone, "Done"},
                              {quillon::kSaveNotSaved, "NotSaved"}})
    EXPECT_STREQ(quillon::ResultName(result), name);
}
