/*
 * Checks the INI-style settings store against real files in scratch folders: lookup and spelling
 * of names, awkward values, damaged files, failed writes, and where the user and system stores
 * live. Values are read back through the store, as raw file bytes, or by a helper process that
 * opens the same file. The last test runs failing reads and writes with the log category off and
 * then on.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <functional>

#include "platform/SettingsStore.h"
#include "platform/TextFile8.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

using platform::SettingsStore;

namespace {
// VX_BIN_DIR is a string literal set by the build and joined at compile time, so the helper must
// lie in the tests folder beside the binary folder.
QString Helper() { return QStringLiteral(VX_BIN_DIR "/../tests/platform_test_helper"); }
}  // namespace

TEST(SettingsStore, MissingValueAndMissingFileReadEmpty) {
  vxtest::TempDir tmp;
  // Neither the file nor its folder "none" exists yet. Reading must cope with that, and the first
  // write has to create both.
  SettingsStore s(tmp.file("none/Torvane.ini"));
  EXPECT_EQ(s.GetString("K7_QX_DATA", "LogInPassword"), QString());
  ASSERT_TRUE(s.WriteString("K7_QX_DATA", "Folder_Path", "/media/card"));
  EXPECT_EQ(s.GetString("K7_QX_DATA", "OptionCamPassword"), QString());
  EXPECT_EQ(s.GetString("Other", "Folder_Path"), QString());
}

TEST(SettingsStore, NamesIgnoreCaseAndKeepTheFirstSpelling) {
  vxtest::TempDir tmp;
  const QString path = tmp.file("Torvane.ini");
  SettingsStore s(path);
  ASSERT_TRUE(s.WriteString("K7_QX_DATA", "LoginPassword", "first"));
  EXPECT_EQ(s.GetString("k7_qx_data", "LogInPassword"), "first");
  // A name that differs only in case updates the existing entry. The file keeps the section and
  // name as first written, which the searches in the raw bytes below confirm.
  ASSERT_TRUE(s.WriteString("K7_qx_DATA", "LOGINPASSWORD", "second"));
  EXPECT_EQ(s.GetString("K7_QX_DATA", "LogInPassword"), "second");
  const std::string file = vxtest::ReadFileBytes(path);
  EXPECT_NE(file.find("[K7_QX_DATA]"), std::string::npos);
  EXPECT_NE(file.find("LoginPassword=second"), std::string::npos);
  EXPECT_EQ(file.find("LOGINPASSWORD"), std::string::npos);
  EXPECT_EQ(file.find("K7_qx_DATA"), std::string::npos);
}

TEST(SettingsStore, ValuesRoundTripWhateverTheyHold) {
  vxtest::TempDir tmp;
  SettingsStore s(tmp.file("a.ini"));
  // Line breaks, a backslash, brackets and an equals sign all mean something in the file format
  // itself, so the value survives only if the store escapes what would break its line.
  const QString tricky = QString::fromUtf8("line1\nline2\r\\end [x]=y 日本語");
  ASSERT_TRUE(s.WriteString("S", "V", tricky));
  ASSERT_TRUE(s.WriteString("S", "W", ""));
  EXPECT_EQ(s.GetString("S", "V"), tricky);
  EXPECT_EQ(s.GetString("S", "W"), QString());
}

TEST(SettingsStore, CorruptOrEmptyFileReadsEmptyAndIsRewrittenWhole) {
  vxtest::TempDir tmp;
  const QString path = tmp.file("bad.ini");
  // The length is given because the text starts with a NUL, which would otherwise end the string
  // at once. The 16 bytes are the 15 characters written plus the closing NUL.
  for (const std::string& junk : {std::string(), std::string("\x00\xff\x01garbage\n=x\n[", 16),
                                  std::string("no section=1\n[]\n")}) {
    ASSERT_TRUE(vxtest::WriteFileBytes(path, junk));
    SettingsStore s(path);
    EXPECT_EQ(s.GetString("no section", "x"), QString());
    ASSERT_TRUE(s.WriteString("Sec", "Name", "v"));
    // The exact bytes show that nothing of the junk is carried over, neither the entry before any
    // section nor the section with an empty name. They also fix the layout, with a blank line
    // after the section.
    EXPECT_EQ(vxtest::ReadFileBytes(path), "[Sec]\nName=v\n\n");
  }
}

TEST(SettingsStore, WriteIsAtomicAndLeavesNoTemporaryFiles) {
  vxtest::TempDir tmp;
  const QString path = tmp.file("Torvane.ini");
  SettingsStore s(path);
  ASSERT_TRUE(s.WriteString("S", "A", "1"));
  // A folder where the file should be: the write fails and changes nothing.
  vxtest::TempDir tmp2;
  QDir().mkpath(tmp2.file("blocked.ini"));
  SettingsStore blocked(tmp2.file("blocked.ini"));
  EXPECT_FALSE(blocked.WriteString("S", "A", "1"));
  EXPECT_TRUE(QFileInfo(tmp2.file("blocked.ini")).isDir());
  // Many writes leave exactly one file behind.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(s.WriteString("S", QString("V%1").arg(i), "x"));
  // Hidden files are counted too, so a temporary file with a leading dot would not go unnoticed.
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  EXPECT_EQ(s.GetString("S", "A"), "1");
}

TEST(SettingsStore, SystemStoreIgnoresWriteFailures) {
  vxtest::TempDir tmp;
  QDir().mkpath(tmp.file("ro"));
  QFile::setPermissions(tmp.file("ro"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  // The variable is needed only while the store is made. The store keeps its path, so the variable
  // can be cleared at once and does not reach later tests.
  qputenv("VX_SYSTEM_CONFIG_DIR", tmp.file("ro/sub").toUtf8());
  SettingsStore sys = SettingsStore::ForSystem("VOZeriv Viewer", "Machine");
  qunsetenv("VX_SYSTEM_CONFIG_DIR");
  EXPECT_TRUE(sys.FilePath().startsWith(tmp.file("ro/sub")));
  // Root can write anywhere, so only the "no crash, no exception" half is
  // universal; without root the write must report failure quietly.
  const bool wrote = sys.WriteString("Direct", "usingDShow", "1");
  if (geteuid() != 0) {
    EXPECT_FALSE(wrote);
  }
  // Gives the owner write permission back; without it an ordinary user could not delete anything
  // inside the folder.
  QFile::setPermissions(tmp.file("ro"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST(SettingsStore, UserStoreLivesUnderXdgConfigHome) {
  vxtest::TempDir tmp;
  qputenv("XDG_CONFIG_HOME", tmp.path().toUtf8());
  SettingsStore s = SettingsStore::ForUser("VOZeriv Viewer", "Torvane");
  qunsetenv("XDG_CONFIG_HOME");
  // Checked after the variable is cleared, so the path must have been settled when the store was
  // made.
  EXPECT_EQ(s.FilePath(), tmp.path() + "/VOZeriv Viewer/Torvane.ini");
  ASSERT_TRUE(s.WriteString("K7_QX_DATA", "LoginPassword", "x"));
  EXPECT_TRUE(QFileInfo::exists(tmp.path() + "/VOZeriv Viewer/Torvane.ini"));
}

TEST(SettingsStore, ASecondProcessSeesTheValueOnceTheWriteReturns) {
  vxtest::TempDir tmp;
  const QString path = tmp.file("shared.ini");
  SettingsStore s(path);
  ASSERT_TRUE(s.WriteString("K7_QX_DATA", "Folder_Path", "/media/QRV-SD/EVENT"));
  QProcess p;
  // The names are asked for in lower case, so the other process must ignore case as well.
  p.start(Helper(), {"get", path, "k7_qx_data", "folder_path"});
  ASSERT_TRUE(p.waitForFinished(10000));
  EXPECT_EQ(p.readAllStandardOutput().trimmed(), "/media/QRV-SD/EVENT");
  // And the other way round.
  ASSERT_EQ(QProcess::execute(Helper(), {"set", path, "Verdo_Driver_Data", "File_Path", "/opt/v"}),
            0);
  // This store was made before the helper wrote, so it has to look at the file again and not
  // answer from what it knew.
  EXPECT_EQ(s.GetString("VERDO_DRIVER_DATA", "File_Path"), "/opt/v");
  // The helper's write must keep the sections it was not asked to change.
  EXPECT_EQ(s.GetString("K7_QX_DATA", "Folder_Path"), "/media/QRV-SD/EVENT");
}

// A write that fails says under "vx.platform" which file and why, once turned
// on; by default the category is silent.
TEST(PlatformTrace, FailedWritesAreTracedWhenTurnedOn) {
  // With rules for these categories set from outside, the silent half of the test could not be
  // relied on.
  if (qEnvironmentVariable("QT_LOGGING_RULES").contains(QLatin1String("vx.")))
    GTEST_SKIP() << "QT_LOGGING_RULES already sets the suite's categories";
  vxtest::TempDir tmp;
  // A regular file where a folder should be: no user (root included) can
  // create anything below it.
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file("plain"), "x"));
  const QString blocked = tmp.file("plain/sub/Torvane.ini");
  // Each callback must return false, and "says" is a piece of the one warning it should leave. The
  // machine-wide store also returns false, although its message says that the failure is ignored.
  struct Case {
    const char* name;
    std::function<bool()> write;
    const char* says;
  } cases[] = {
      {"settings store",
       [&] { return SettingsStore(blocked).WriteString("K7_QX_DATA", "Volume", "5"); },
       "[K7_QX_DATA] Volume not written"},
      {"machine-wide store (failure ignored)",
       [&] { return SettingsStore(blocked, true).WriteString("Ombrix", "usingDShow", "1"); },
       "ignored"},
      {"whole-file write", [&] { return platform::WriteFileAtomic(blocked, "bytes"); },
       "cannot write"},
      {"line read",
       [&] {
         std::vector<std::string> lines;
         return platform::ReadLines8(tmp.file("missing.gps"), lines);
       },
       "cannot read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // The inner block ends this capture before the next one starts, so the two never overlap.
      vxtest::LogCapture quiet("vx.platform", false);
      EXPECT_FALSE(c.write());
      EXPECT_TRUE(quiet.Warnings().isEmpty()) << quiet.Text();
    }
    vxtest::LogCapture log("vx.platform", true);
    EXPECT_FALSE(c.write());
    ASSERT_EQ(log.Warnings().size(), 1) << log.Text();
    EXPECT_TRUE(log.Warnings()[0].contains(QLatin1String(c.says))) << log.Text();
    // The blocked path and the missing file both lie below tmp, so one check fits all four cases.
    EXPECT_TRUE(log.Warnings()[0].contains(tmp.path())) << "names the file: " << log.Text();
    EXPECT_EQ(log.Others(), 0);
  }
}
