/*
 * Checks how the player finds the dashcam's memory card and stores the password on it. Volumes are
 * faked, but their roots are real temporary folders, so the SETTING folder and the files are truly
 * made and read back. FindDashcamCard yields the path that WriteCardPasswordFile then writes to,
 * and one test follows that path through to a failing write. The failures come from real
 * conditions: a file in the folder's place, a folder without write permission and a full file
 * system. After a refused or failed write the old password must still be there.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/Volumes.h"
#include "player/device/DashcamCard.h"
#include "tests/support/FileAccessOverride.h"
#include "tests/support/TestSupport.h"

using device::CardFileResult;
using platform::FakeVolumeSource;
using platform::VolumeInfo;

namespace {

// Volume roots are given with a closing slash, which the path expected back does not double.
std::string Root(const QString& folder) { return (folder + "/").toStdString(); }

}  // namespace

TEST(FindDashcamCard, OnlyARemovableVolumeWithTheExactLabel) {
  vxtest::TempDir tmp;
  for (const char* d : {"fixed", "lower", "space", "card", "card2", "nolabel"})
    ASSERT_TRUE(QDir().mkpath(tmp.file(d)));
  struct Case {
    const char* what;
    std::vector<VolumeInfo> volumes;
    const char* found;  // folder name of the card, or nullptr
  } cases[] = {
      {"no volumes", {}, nullptr},
      {"fixed disk with the label", {{Root(tmp.file("fixed")), false, "QRV-SD"}}, nullptr},
      {"label in another case", {{Root(tmp.file("lower")), true, "qrv-sd"}}, nullptr},
      {"label with a trailing space", {{Root(tmp.file("space")), true, "QRV-SD "}}, nullptr},
      {"removable without label", {{Root(tmp.file("nolabel")), true, ""}}, nullptr},
      {"the card beside a fixed disk",
       {{Root(tmp.file("fixed")), false, "QRV-SD"}, {Root(tmp.file("card")), true, "QRV-SD"}},
       "card"},
      // Two cards: the first in drive (mount point) order, whatever the list order.
      {"two cards",
       {{Root(tmp.file("card2")), true, "QRV-SD"}, {Root(tmp.file("card")), true, "QRV-SD"}},
       "card"},
  };
  for (const Case& c : cases) {
    FakeVolumeSource source(c.volumes);
    // A marker that shows the output is left untouched when no card is found.
    QString path = "unchanged";
    const bool found = device::FindDashcamCard(source, &path);
    EXPECT_EQ(found, c.found != nullptr) << c.what;
    if (c.found) {
      EXPECT_EQ(path, tmp.file(c.found) + "/SETTING/HX_PW.cfg") << c.what;
    } else {
      EXPECT_EQ(path, "unchanged") << c.what;
    }
  }
  // Only the card got a SETTING folder.
  EXPECT_TRUE(QFileInfo(tmp.file("card/SETTING")).isDir());
  for (const char* d : {"fixed", "lower", "space", "card2", "nolabel"})
    EXPECT_FALSE(QFileInfo::exists(tmp.file(d) + "/SETTING")) << d;
}

TEST(FindDashcamCard, CreatesTheSettingFolderOnce) {
  vxtest::TempDir tmp;
  ASSERT_TRUE(QDir().mkpath(tmp.file("card")));
  FakeVolumeSource source({{Root(tmp.file("card")), true, "QRV-SD"}});
  QString path;
  ASSERT_TRUE(device::FindDashcamCard(source, &path));
  const QString folder = tmp.file("card/SETTING");
  ASSERT_TRUE(QFileInfo(folder).isDir());
  // Something the camera left in the folder stays; the folder is not remade.
  ASSERT_TRUE(vxtest::WriteFileBytes(folder + "/HX_Setting.cfg", "0123456789abcdef"));
  struct stat before {};
  ASSERT_EQ(stat(folder.toLocal8Bit().constData(), &before), 0);
  ASSERT_TRUE(device::FindDashcamCard(source, &path));
  struct stat after {};
  ASSERT_EQ(stat(folder.toLocal8Bit().constData(), &after), 0);
  // The same inode means the same folder; one removed and made again would normally have another.
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(vxtest::ReadFileBytes(folder + "/HX_Setting.cfg"), "0123456789abcdef");
  // The password file is not looked at: its path comes back without it.
  EXPECT_FALSE(QFile::exists(path));

  // A file named SETTING is left alone; the path still comes back (the
  // write will fail and say so).
  vxtest::TempDir other;
  ASSERT_TRUE(vxtest::WriteFileBytes(other.file("SETTING"), "x"));
  FakeVolumeSource second({{Root(other.path()), true, "QRV-SD"}});
  ASSERT_TRUE(device::FindDashcamCard(second, &path));
  EXPECT_EQ(path, other.file("SETTING/HX_PW.cfg"));
  EXPECT_EQ(vxtest::ReadFileBytes(other.file("SETTING")), "x");
  QString error;
  // A plain file stands where the path needs a folder, so nothing can be created below it.
  EXPECT_EQ(device::WriteCardPasswordFile(path, "123456", &error), CardFileResult::kWriteFailed);
  EXPECT_FALSE(error.isEmpty());
}

TEST(CardPasswordFile, ExactlySixBytes) {
  vxtest::TempDir tmp;
  const QString file = tmp.file("HX_PW.cfg");
  // The rows share one file and run in order, so a refused password expects the bytes of the last
  // accepted one. Length is counted in Latin-1: "pässw0" is seven bytes in UTF-8 but six here. The
  // Japanese row has six characters too, but they have no Latin-1 form. Reordering the rows
  // changes the expected bytes.
  struct Case {
    QString password;
    CardFileResult result;
    std::string bytes;  // the file afterwards
  } cases[] = {
      {"ab12CD", CardFileResult::kWritten, "ab12CD"},
      {QString::fromUtf8("pässw0"), CardFileResult::kWritten, "p\xE4ssw0"},  // Latin-1
      // Nothing stored: the old file stays, never six bytes of nothing.
      {"", CardFileResult::kNoPassword, "p\xE4ssw0"},
      {QString::fromUtf8("パスワード1"), CardFileResult::kUnsuitablePassword, "p\xE4ssw0"},
      {"12345", CardFileResult::kUnsuitablePassword, "p\xE4ssw0"},
      {"1234567", CardFileResult::kUnsuitablePassword, "p\xE4ssw0"},
      {"999999", CardFileResult::kWritten, "999999"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(device::WriteCardPasswordFile(file, c.password), c.result)
        << c.password.toStdString();
    EXPECT_EQ(vxtest::ReadFileBytes(file), c.bytes) << c.password.toStdString();
  }
  // No temporary file is left beside it.
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"HX_PW.cfg"});
}

TEST(CardPasswordFile, ReadOnlyCardKeepsTheOldPassword) {
  vxtest::TempDir tmp;
  const QString folder = tmp.file("SETTING");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + "/HX_PW.cfg";
  ASSERT_TRUE(vxtest::WriteFileBytes(file, "OLD123"));
  // Takes write permission from the folder only; HX_PW.cfg itself stays writable. The write can
  // therefore fail only if it needs to create a new file beside the old one.
  ASSERT_EQ(chmod(folder.toLocal8Bit().constData(), 0555), 0);
  CardFileResult result;
  QString error;
  {
    // Root ignores permission bits, so the override is switched off for just this block and is
    // back before the chmod below.
    vxtest::ScopedFileAccessOverrideOff asUser;
    if (!asUser.active()) {
      // The folder is made writable again before skipping too, so that the temporary tree can be
      // removed.
      chmod(folder.toLocal8Bit().constData(), 0755);
      GTEST_SKIP() << "cannot give up root's file access override";
    }
    result = device::WriteCardPasswordFile(file, "NEW456", &error);
  }
  chmod(folder.toLocal8Bit().constData(), 0755);
  EXPECT_EQ(result, CardFileResult::kWriteFailed);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(vxtest::ReadFileBytes(file), "OLD123");
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"HX_PW.cfg"});
}

TEST(CardPasswordFile, FullCardKeepsTheOldPassword) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  vxtest::TempDir tmp;
  const QString mountPoint = tmp.file("card");
  ASSERT_TRUE(QDir().mkpath(mountPoint));
  if (mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV,
            "size=64k,nr_inodes=64") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  // Unmounts however the test ends, including a failed ASSERT, which returns early. Declared after
  // tmp, it runs before the temporary folder is removed. MNT_DETACH lets the unmount succeed even
  // if something is still open.
  struct Unmount {
    QString at;
    ~Unmount() { umount2(at.toLocal8Bit().constData(), MNT_DETACH); }
  } unmount{mountPoint};
  const QString folder = mountPoint + "/SETTING";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString file = folder + "/HX_PW.cfg";
  // Written while there is still room, so there is an old password to lose.
  ASSERT_EQ(device::WriteCardPasswordFile(file, "OLD123"), CardFileResult::kWritten);
  // Fill the card to the last block.
  {
    QFile filler(mountPoint + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    // flush hands each block to the file system, so a full card shows up here and not only at
    // close. 64 KB holds sixteen blocks of 4096 bytes, so the loop ends soon.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
  }
  QString error;
  // The old file keeps its own block, so a new file beside it finds none free. Emptying the old
  // file first would release that block and lose the password if the write then failed.
  EXPECT_EQ(device::WriteCardPasswordFile(file, "NEW456", &error), CardFileResult::kWriteFailed);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(vxtest::ReadFileBytes(file), "OLD123");
  // The failed attempt must not leave a partial file on the card either.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"HX_PW.cfg"});
}
