#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "platform/ProgramFolder.h"
#include "tests/support/TestSupport.h"

namespace {

QString Make(const QString& root, const char* path) {
  const QString p = root + u'/' + QLatin1String(path);
  EXPECT_TRUE(QDir().mkpath(p)) << p.toStdString();
  return QDir::cleanPath(p);
}

}  // namespace

// In the build tree every file sits beside the programs: all folders are the
// program's own, even when a share/ folder without ours exists above it.
TEST(SuiteFolders, BuildTreeUsesTheProgramFolderForEverything) {
  vxtest::TempDir dir;
  const QString root = dir.path();
  const QString bin = Make(root, "build/bin");
  Make(root, "build/share/other");
  const platform::SuiteFolders f = platform::SuiteFoldersFor(bin);
  EXPECT_EQ(f.data, bin);
  EXPECT_EQ(f.modules, bin);
  EXPECT_EQ(f.docs, bin);
}

// Installed, the data, module and document folders are found relative to the
// program's folder, so the same tree works under any prefix and after being
// moved as a whole.
TEST(SuiteFolders, InstalledTreeIsFoundRelativeToThePrograms) {
  vxtest::TempDir dir;
  const QString root = dir.path();
  for (const char* prefix : {"usr", "opt/torvane", "moved/again/usr"}) {
    SCOPED_TRACE(prefix);
    const QString base = root + u'/' + QLatin1String(prefix);
    const QString bin = Make(base, "bin");
    const QString data = Make(base, "share/torvane");
    const platform::SuiteFolders f = platform::SuiteFoldersFor(bin);
    EXPECT_EQ(f.data, data);
    EXPECT_EQ(f.modules, QDir::cleanPath(base + QStringLiteral("/lib/torvane")));
    EXPECT_EQ(f.docs, QDir::cleanPath(base + QStringLiteral("/share/doc/torvane")));
  }
}

// A file (not a folder) named like the data folder is no installed tree.
TEST(SuiteFolders, AFileWhereTheDataFolderBelongsIsNotAnInstall) {
  vxtest::TempDir dir;
  const QString root = dir.path();
  const QString bin = Make(root, "p/bin");
  Make(root, "p/share");
  ASSERT_TRUE(vxtest::WriteFileBytes(root + QStringLiteral("/p/share/torvane"), "x"));
  EXPECT_EQ(platform::SuiteFoldersFor(bin).data, bin);
}

// The running test program lives in the build tree.
TEST(SuiteFolders, TheRunningProgramIsInTheBuildTree) {
  EXPECT_EQ(platform::DataFolder(), platform::ProgramFolder());
  EXPECT_EQ(platform::ModuleFolder(), platform::ProgramFolder());
}
