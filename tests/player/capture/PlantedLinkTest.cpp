// Every writer of a card file or a user's file, against a link planted where
// it writes: the file the link points to (the "victim", a file of the user's
// outside the card) never changes. Card files the camera reads refuse with a
// message; files the user names (stills, exports, settings) replace the link.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>

#include "platform/SettingsStore.h"
#include "platform/TextFile8.h"
#include "player/capture/ClipCopy.h"
#include "player/capture/StillCapture.h"
#include "player/device/DashcamCard.h"
#include "settingstool/DeviceSettingsFile.h"
#include "tests/support/TestSupport.h"
#include "tools/make-recording/RecordingWriter.h"

namespace {

const std::string kVictim(3900, 'v');  // a file of the user's, 3.9 kB

struct QuietSave : quillon::SaveInteraction {
  QString error;
  bool VehicleNumberEditOn() const override { return false; }
  QString VehicleNumberText() const override { return {}; }
  bool ShowNotice(quillon::NoticeMode) override { return true; }
  void ShowFileError(const QString&, const QString& reason) override { error = reason; }
};

bool IsLink(const QString& path) {
  struct stat st {};
  return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

enum class Outcome { kRefused, kReplaced };

struct Writer {
  const char* name;
  // Where the writer writes, relative to the card (or user folder) root.
  const char* target;
  // Plant the link at the folder "SETTING" instead of at the file.
  bool linkFolder;
  Outcome expected;
  // Runs the write; returns whether it reported success, and its message.
  std::function<bool(const QString& root, const QString& target, QString* message)> write;
};

}  // namespace

TEST(PlantedLink, NoWriterWritesThroughALink) {
  vxtest::TempDir tmp;
  QImage picture(32, 24, QImage::Format_RGB32);
  picture.fill(Qt::green);
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file("recording.mp4"), std::string(20000, 'r')));

  const auto password = [](const QString&, const QString& target, QString* message) {
    return device::WriteCardPasswordFile(target, QStringLiteral("cam777"), message) ==
           device::CardFileResult::kWritten;
  };
  const auto settings = [](const QString& root, const QString&, QString* message) {
    quillon::DevicePreferences prefs;
    QuietSave ui;
    const auto r = quillon::SaveDeviceSettings(root + QStringLiteral("/SETTING"), prefs, ui);
    *message = ui.error;
    return r == quillon::kSaveDone;
  };
  const Writer writers[] = {
      {"card password file", "SETTING/HX_PW.cfg", false, Outcome::kRefused, password},
      {"card password file, SETTING a link", "SETTING/HX_PW.cfg", true, Outcome::kRefused,
       password},
      {"settings file", "SETTING/HX_Setting.cfg", false, Outcome::kRefused, settings},
      {"settings file, SETTING a link", "SETTING/HX_Setting.cfg", true, Outcome::kRefused,
       settings},
      {"still capture", "shot_front.jpg", false, Outcome::kReplaced,
       [&](const QString&, const QString& target, QString* message) {
         return capture::WriteJpeg(picture, target, message);
       }},
      {"clip export", "clip.mp4", false, Outcome::kReplaced,
       [&](const QString&, const QString& target, QString* message) {
         return capture::CopyFileWhole(tmp.file("recording.mp4"), target, {}, message) ==
                capture::CopyResult::kDone;
       }},
      {"user settings (Torvane.ini)", "Torvane.ini", false, Outcome::kReplaced,
       [](const QString&, const QString& target, QString*) {
         return platform::SettingsStore(target).WriteString(
             QStringLiteral("K7_QX_DATA"), QStringLiteral("Volume"), QStringLiteral("5"));
       }},
      {"demo card and make-recording", "NORMAL/NORM140503_083000.mp4", false, Outcome::kReplaced,
       [](const QString&, const QString& target, QString* message) {
         recording::RecordingOrder order;
         order.output = QFile::encodeName(target).toStdString();
         order.front.kind = recording::VideoSource::Kind::Pattern;
         order.durationSeconds = 0.2;
         std::string why;
         const bool ok = recording::WriteRecording(order, &why);
         *message = QString::fromStdString(why);
         return ok;
       }},
      {"whole-file write (tools, logs, skin packs)", "Park.txt", false, Outcome::kReplaced,
       [](const QString&, const QString& target, QString* message) {
         return platform::WriteFileAtomic(target, "new bytes", message);
       }},
  };

  int n = 0;
  for (const Writer& w : writers) {
    SCOPED_TRACE(w.name);
    const QString case_ = tmp.file(QStringLiteral("case%1").arg(n++));
    const QString card = case_ + QStringLiteral("/card");
    const QString outside = case_ + QStringLiteral("/home");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString target = card + u'/' + QLatin1String(w.target);
    const QString name = target.mid(target.lastIndexOf(u'/') + 1);
    const QString victim = outside + u'/' + name;
    ASSERT_TRUE(vxtest::WriteFileBytes(victim, kVictim));
    if (w.linkFolder) {
      // SETTING is a link to the user's folder that holds a file of that name.
      ASSERT_TRUE(QDir().mkpath(card));
      ASSERT_TRUE(QFile::link(outside, card + QStringLiteral("/SETTING")));
    } else {
      ASSERT_TRUE(QDir().mkpath(target.left(target.lastIndexOf(u'/'))));
      ASSERT_TRUE(QFile::link(victim, target));
    }

    QString message;
    const bool ok = w.write(card, target, &message);

    EXPECT_EQ(vxtest::ReadFileBytes(victim), kVictim) << "the victim changed";
    QDir victimFolder(outside);
    EXPECT_EQ(victimFolder.entryList(QDir::Files | QDir::Hidden).size(), 1)
        << "nothing else appeared beside the victim";
    if (w.expected == Outcome::kRefused) {
      EXPECT_FALSE(ok);
      EXPECT_FALSE(message.isEmpty()) << "a refusal says why";
      EXPECT_TRUE(message.contains(QLatin1String("link"))) << message.toStdString();
      // The link is left as it was.
      EXPECT_TRUE(w.linkFolder ? IsLink(card + QStringLiteral("/SETTING")) : IsLink(target));
    } else {
      EXPECT_TRUE(ok) << message.toStdString();
      EXPECT_FALSE(IsLink(target)) << "the link was replaced by the file";
      EXPECT_NE(vxtest::ReadFileBytes(target), kVictim);
      EXPECT_FALSE(vxtest::ReadFileBytes(target).empty());
    }
    // No temporary file stays beside the target.
    const QDir folder(target.left(target.lastIndexOf(u'/')));
    for (const QString& f : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
      EXPECT_FALSE(f.contains(QLatin1String(".part-"))) << f.toStdString();
  }
}

TEST(PlantedLink, CardFilesStillWriteIntoARealSettingFolder) {
  // The rules refuse links only: an ordinary card, and a SETTING folder
  // that is a link to a folder on the card itself, are written.
  vxtest::TempDir tmp;
  ASSERT_TRUE(QDir().mkpath(tmp.file("card/SETTING")));
  QString why;
  EXPECT_EQ(device::WriteCardPasswordFile(tmp.file("card/SETTING/HX_PW.cfg"),
                                          QStringLiteral("cam777"), &why),
            device::CardFileResult::kWritten)
      << why.toStdString();
  EXPECT_EQ(vxtest::ReadFileBytes(tmp.file("card/SETTING/HX_PW.cfg")), "cam777");

  ASSERT_TRUE(QDir().mkpath(tmp.file("card2/real")));
  ASSERT_TRUE(QFile::link(tmp.file("card2/real"), tmp.file("card2/SETTING")));
  EXPECT_EQ(device::WriteCardPasswordFile(tmp.file("card2/SETTING/HX_PW.cfg"),
                                          QStringLiteral("abc123"), &why),
            device::CardFileResult::kWritten)
      << why.toStdString();
  EXPECT_EQ(vxtest::ReadFileBytes(tmp.file("card2/real/HX_PW.cfg")), "abc123");
}
