// The bug-report log is started once per process, so this program has its
// own executable: every test below shares the one log, in a state folder of
// the program's own.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include "platform/BugReportLog.h"
#include "platform/PlatformLog.h"
#include "tests/support/TestSupport.h"

namespace {

Q_LOGGING_CATEGORY(lcOther, "thirdparty.codec")

constexpr qint64 kLimit = 4096;

class BugReportLog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new vxtest::TempDir;
    qputenv("XDG_STATE_HOME", dir_->path().toUtf8());
    qunsetenv("QT_LOGGING_RULES");
    // A program's own rules (the player quiets the browser engine so) stay.
    QLoggingCategory::setFilterRules(QStringLiteral("thirdparty.codec.warning=false"));
    path_ = platform::StartBugReportLog(QStringLiteral("LogTest"), kLimit);
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static QString Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  static vxtest::TempDir* dir_;
  static QString path_;
};
vxtest::TempDir* BugReportLog::dir_ = nullptr;
QString BugReportLog::path_;

TEST_F(BugReportLog, LivesInTheStateFolderAndIsTheUsersAlone) {
  EXPECT_EQ(path_, dir_->path() + QStringLiteral("/torvane/LogTest.log"));
  EXPECT_EQ(platform::BugReportLogPath(), path_);
  EXPECT_EQ(platform::BugReportLogFolder(), dir_->path() + QStringLiteral("/torvane"));
  // A second start keeps the first file.
  EXPECT_EQ(platform::StartBugReportLog(QStringLiteral("Other"), 10), path_);
  const QFile::Permissions p = QFileInfo(dir_->path() + QStringLiteral("/torvane")).permissions();
  EXPECT_FALSE(p & (QFileDevice::ReadOther | QFileDevice::ReadGroup));
}

// A warning of a suite category, which prints nothing by default, reaches
// the file with its category; other categories and the suite's debug
// messages stay out.
TEST_F(BugReportLog, SuiteWarningsAreOnAndTheProgramsRulesStay) {
  EXPECT_TRUE(platform::lcPlatform().isWarningEnabled());
  EXPECT_FALSE(platform::lcPlatform().isDebugEnabled());
  EXPECT_FALSE(lcOther().isWarningEnabled());
  // Rules set later still apply to other categories, and leave ours on.
  QLoggingCategory::setFilterRules(QStringLiteral("thirdparty.codec.warning=true"));
  EXPECT_TRUE(lcOther().isWarningEnabled());
  EXPECT_TRUE(platform::lcPlatform().isWarningEnabled());
}

TEST_F(BugReportLog, SuiteWarningsReachTheFileOthersDoNot) {
  qCWarning(platform::lcPlatform) << "provoked: the settings file cannot be renamed";
  QLoggingCategory::setFilterRules(QStringLiteral("thirdparty.codec.warning=true"));
  qCWarning(lcOther) << "a codec's own chatter";
  qCDebug(platform::lcPlatform) << "a debug line";
  const QString text = Read(path_);
  EXPECT_TRUE(text.contains(
      QStringLiteral("warning vx.platform: provoked: the settings file cannot be renamed")))
      << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("codec's own chatter")));
  EXPECT_FALSE(text.contains(QStringLiteral("a debug line")));
}

// At its limit the file is renamed to .1 and a new one started; the older
// .1 is dropped, so the two files together never pass twice the limit and
// the newest lines are in the current file.
TEST_F(BugReportLog, RotatesAtItsLimit) {
  for (int i = 0; i < 400; ++i) qCWarning(platform::lcPlatform) << "line" << i;
  const QString old = path_ + QStringLiteral(".1");
  ASSERT_TRUE(QFileInfo::exists(old));
  EXPECT_LE(QFileInfo(path_).size(), kLimit + 200);
  EXPECT_LE(QFileInfo(old).size(), kLimit + 200);
  EXPECT_GE(QFileInfo(old).size(), kLimit);
  EXPECT_TRUE(Read(path_).contains(QStringLiteral("line 399\n")));
  EXPECT_FALSE(Read(path_).contains(QStringLiteral("line 0\n")));
  EXPECT_FALSE(Read(old).contains(QStringLiteral("line 0\n")));  // rotated out twice
  const QStringList files = QDir(dir_->path() + QStringLiteral("/torvane")).entryList(QDir::Files);
  EXPECT_EQ(files, (QStringList{QStringLiteral("LogTest.log"), QStringLiteral("LogTest.log.1")}));
}

}  // namespace
