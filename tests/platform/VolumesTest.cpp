/*
 * Checks the volume sources and the watcher that compares their lists over time. A source returns
 * root, removable flag and label for each volume, taken from a fixed list, a text file or the
 * system's mount and device files. The default source can be pointed at a text file by the
 * environment or by Platform.ini. The watcher polls any source and signals roots that have gone or
 * appeared, so the tests can simulate pulling a card by changing the list.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>

#include "platform/Volumes.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

using platform::VolumeInfo;

TEST(FakeVolumeSource, ListsInMountPointOrder) {
  platform::FakeVolumeSource fake({{"/media/user/zz/", true, "QRV-SD"},
                                   {"/", false, ""},
                                   {"/media/user/aa/", true, "QRV-SD"},
                                   {"/home/", false, "home"}});
  // The order comes from the root alone: the two cards share a label, and "aa" goes before "zz"
  // although it was given later.
  const auto list = fake.List();
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].root, "/");
  EXPECT_EQ(list[1].root, "/home/");
  EXPECT_EQ(list[2].root, "/media/user/aa/");
  EXPECT_EQ(list[3].root, "/media/user/zz/");
}

TEST(SimulatedVolumeSource, ReadsTheListFileAtEveryCall) {
  vxtest::TempDir tmp;
  const QString list = tmp.file("volumes.txt");
  // Each line holds a path, "removable" or "fixed", and an optional label, separated by tabs.
  // Comment and blank lines are skipped. The results are sorted and their roots get a closing
  // slash, so cardA comes first although the file names cardB first.
  ASSERT_TRUE(vxtest::WriteFileBytes(
      list,
      "# simulated card\n/tmp/cardB\tremovable\tQRV-SD\n\n/tmp/cardA\tfixed\tQRV-SD\n"
      "/tmp/nolabel\tremovable\n"));
  platform::SimulatedVolumeSource src(list);
  auto v = src.List();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], (VolumeInfo{"/tmp/cardA/", false, "QRV-SD"}));
  EXPECT_EQ(v[1], (VolumeInfo{"/tmp/cardB/", true, "QRV-SD"}));
  EXPECT_EQ(v[2], (VolumeInfo{"/tmp/nolabel/", true, ""}));
  // The card is pulled: the next call sees it gone.
  ASSERT_TRUE(vxtest::WriteFileBytes(list, "/tmp/cardA\tfixed\tQRV-SD\n"));
  EXPECT_EQ(src.List().size(), 1u);
}

TEST(SimulatedVolumeSource, MalformedOrMissingFileGivesAnEmptyList) {
  vxtest::TempDir tmp;
  const QString list = tmp.file("volumes.txt");
  // In turn: blanks in place of tabs, an unknown kind, a relative path, a fourth field, and a good
  // line followed by one without a path. The last shows that a single bad line empties the whole
  // list.
  for (const char* bad : {"/tmp/card removable QRV-SD\n", "/tmp/card\tplugged\tQRV-SD\n",
                          "relative/path\tremovable\tX\n", "/a\tremovable\tX\textra\n",
                          "/ok\tremovable\tQRV-SD\n\tremovable\tX\n"}) {
    ASSERT_TRUE(vxtest::WriteFileBytes(list, bad));
    EXPECT_TRUE(platform::SimulatedVolumeSource(list).List().empty()) << bad;
  }
  EXPECT_TRUE(platform::SimulatedVolumeSource(tmp.file("absent.txt")).List().empty());
}

TEST(DefaultVolumeSource, EnvironmentPointsAtASimulatedList) {
  vxtest::TempDir tmp;
  const QString list = tmp.file("volumes.txt");
  ASSERT_TRUE(vxtest::WriteFileBytes(list, "/sim/card\tremovable\tQRV-SD\n"));
  qputenv(platform::kSimulatedVolumesEnv, list.toUtf8());
  auto src = platform::DefaultVolumeSource();
  // Cleared before List is called, so the source must have taken the path when it was made.
  qunsetenv(platform::kSimulatedVolumesEnv);
  auto v = src->List();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0], (VolumeInfo{"/sim/card/", true, "QRV-SD"}));
}

TEST(DefaultVolumeSource, SharedSettingsValuePointsAtASimulatedList) {
  vxtest::TempDir tmp;
  const QString list = tmp.file("volumes.txt");
  ASSERT_TRUE(vxtest::WriteFileBytes(list, "/sim/other\tremovable\tQRV-SD\n"));
  QDir().mkpath(tmp.file("cfg/VOZeriv Viewer"));
  // The file goes where the settings store looks for Platform.ini once XDG_CONFIG_HOME names the
  // cfg folder.
  ASSERT_TRUE(
      vxtest::WriteFileBytes(tmp.file("cfg/VOZeriv Viewer/Platform.ini"),
                             "[Volumes]\nSimulatedVolumeList=" + list.toStdString() + "\n"));
  qputenv("XDG_CONFIG_HOME", tmp.file("cfg").toUtf8());
  auto src = platform::DefaultVolumeSource();
  qunsetenv("XDG_CONFIG_HOME");
  ASSERT_EQ(src->List().size(), 1u);
  EXPECT_EQ(src->List()[0].root, "/sim/other/");
}

// A fixture tree shaped like /proc/self/mountinfo, /sys and /dev.
TEST(SystemVolumeSource, ReadsMountsRemovabilityAndLabelsFromTheSystemFiles) {
  vxtest::TempDir tmp;
  const QString sys = tmp.file("sys"), dev = tmp.file("dev");
  // Devices: sda1 on a fixed disk, mmcblk0p1 on an SD bus, sdb1 on a removable USB stick.
  QDir().mkpath(sys + "/devices/pci0/ata1/block/sda/sda1");
  QDir().mkpath(sys + "/devices/pci0/mmc_host/mmc0/block/mmcblk0/mmcblk0p1");
  QDir().mkpath(sys + "/devices/pci0/stick/block/sdb/sdb1");
  // The removable flag belongs to the whole disk, so for a partition such as sda1 it has to be
  // looked up one folder higher.
  vxtest::WriteFileBytes(sys + "/devices/pci0/ata1/block/sda/removable", "0\n");
  vxtest::WriteFileBytes(sys + "/devices/pci0/ata1/block/sda/sda1/partition", "1\n");
  // The card's disk says 0, as the fixed disk does, yet the card is expected to be removable. That
  // answer has to come from the mmc part of its device path.
  vxtest::WriteFileBytes(sys + "/devices/pci0/mmc_host/mmc0/block/mmcblk0/removable", "0\n");
  vxtest::WriteFileBytes(sys + "/devices/pci0/stick/block/sdb/removable", "1\n");
  vxtest::WriteFileBytes(sys + "/devices/pci0/stick/block/sdb/sdb1/partition", "1\n");
  QDir().mkpath(sys + "/dev/block");
  // The third field of a mountinfo line is the device number, and the link of that name leads to
  // the device's folder: 8:1 leads to sda1.
  QFile::link(sys + "/devices/pci0/ata1/block/sda/sda1", sys + "/dev/block/8:1");
  QFile::link(sys + "/devices/pci0/mmc_host/mmc0/block/mmcblk0/mmcblk0p1",
              sys + "/dev/block/179:1");
  QFile::link(sys + "/devices/pci0/stick/block/sdb/sdb1", sys + "/dev/block/8:17");
  QDir().mkpath(dev + "/disk/by-label");
  for (const char* n : {"sda1", "mmcblk0p1", "sdb1"}) vxtest::WriteFileBytes(dev + "/" + n, "");
  QFile::link(dev + "/mmcblk0p1", dev + "/disk/by-label/QRV-SD");
  // The doubled backslash puts the four characters \x20 into the link's name, which stand for a
  // blank. The mount table writes the same blank as \040, so two kinds of escape must be undone.
  QFile::link(dev + "/sdb1", dev + "/disk/by-label/MY\\x20STICK");
  const QString mi = tmp.file("mountinfo");
  // Three of the six lines count. The proc and tmpfs mounts have no block device behind them, and
  // the garbage line is skipped without spoiling the rest, unlike in the simulated list.
  vxtest::WriteFileBytes(
      mi,
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "23 22 0:21 / /proc rw - proc proc rw\n"
      "40 22 179:1 / /media/u/QRV-SD rw,nosuid shared:5 - vfat /dev/mmcblk0p1 rw\n"
      "41 22 8:17 / /media/u/MY\\040STICK rw - vfat /dev/sdb1 rw\n"
      "42 22 0:30 / /run/user tmpfs - tmpfs tmpfs rw\n"
      "garbage line\n");
  // Without UDisks the answers come from the fixture alone and not from the machine running the
  // test.
  platform::SystemVolumeSource src(mi, sys, dev, /*useUdisks=*/false);
  const auto v = src.List();
  ASSERT_EQ(v.size(), 3u);
  // No by-label link leads to sda1, so its label is empty, and the root "/" does not get a second
  // slash.
  EXPECT_EQ(v[0], (VolumeInfo{"/", false, ""}));
  EXPECT_EQ(v[1], (VolumeInfo{"/media/u/MY STICK/", true, "MY STICK"}));
  EXPECT_EQ(v[2], (VolumeInfo{"/media/u/QRV-SD/", true, "QRV-SD"}));
}

TEST(SystemVolumeSource, UnreadableMountTableGivesAnEmptyList) {
  platform::SystemVolumeSource src("/nonexistent/mountinfo", "/nonexistent", "/nonexistent", false);
  EXPECT_TRUE(src.List().empty());
  // The real machine: never throws, and every root ends in "/".
  for (const auto& v : platform::SystemVolumeSource().List()) EXPECT_EQ(v.root.back(), '/');
}

TEST(VolumeWatcher, ReportsRemovalAndArrivalByRoot) {
  auto fake = std::make_shared<platform::FakeVolumeSource>(
      std::vector<VolumeInfo>{{"/", false, ""}, {"/media/card/", true, "QRV-SD"}});
  // Start is not called, so only the calls to Poll below make the watcher look at the list.
  platform::VolumeWatcher w(fake, 50);
  QSignalSpy removed(&w, &platform::VolumeWatcher::VolumeRemoved);
  QSignalSpy added(&w, &platform::VolumeWatcher::VolumeAdded);
  w.Poll();
  EXPECT_EQ(removed.count(), 0);
  fake->Set({{"/", false, ""}});
  w.Poll();
  ASSERT_EQ(removed.count(), 1);
  EXPECT_EQ(removed.at(0).at(0).toString(), "/media/card/");
  fake->Set({{"/", false, ""}, {"/media/card2/", true, "QRV-SD"}});
  w.Poll();
  // Exactly one arrival in the whole test also shows that the volumes present at the start were
  // never reported as added.
  ASSERT_EQ(added.count(), 1);
  EXPECT_EQ(added.at(0).at(0).toString(), "/media/card2/");
}

TEST(VolumeWatcher, TimerReportsARemovedSimulatedCardWithinTwoSeconds) {
  vxtest::TempDir tmp;
  const QString list = tmp.file("volumes.txt");
  ASSERT_TRUE(vxtest::WriteFileBytes(list, "/sim/card\tremovable\tQRV-SD\n"));
  platform::VolumeWatcher w(std::make_shared<platform::SimulatedVolumeSource>(list));
  QSignalSpy removed(&w, &platform::VolumeWatcher::VolumeRemoved);
  // The card must be on record by the time Start returns. If the first look came only with the
  // first tick, the list would already be empty and no removal could be noticed.
  w.Start();
  // An empty file is a valid list without volumes, which to the watcher is the same as a pulled
  // card.
  ASSERT_TRUE(vxtest::WriteFileBytes(list, ""));
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(vxtest::WaitFor([&] { return removed.count() > 0; }, 2000));
  EXPECT_LT(t.elapsed(), 2000);
  EXPECT_EQ(removed.at(0).at(0).toString(), "/sim/card/");
}
