/*
 * Checks that only one instance holds a named lock, that a later start makes the holder signal an
 * activation request, and that the lock can be taken again after a normal end or a crash. Where
 * two processes are needed, a helper program plays the other instance and reports on its standard
 * output.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QUuid>

#include "platform/SingleInstance.h"
#include "tests/support/QtTestSupport.h"

namespace {
QString Helper() { return QStringLiteral(VX_BIN_DIR "/../tests/platform_test_helper"); }
// A random part in the name keeps test runs apart from each other and from locks left behind
// earlier.
QString UniqueName() {
  return "TEMBRIX.MOSKEN.TEST." + QUuid::createUuid().toString(QUuid::Id128).left(10);
}
}  // namespace

TEST(SingleInstance, SecondStartExitsZeroAndAsksTheFirstToComeForward) {
  const QString name = UniqueName();
  QProcess first;
  first.start(Helper(), {"instance", name, "20"});
  // The second process may start only once the first has said it holds the lock, or either of them
  // could win. The first stays for 20 seconds, longer than the 10 and 5 seconds allowed below.
  ASSERT_TRUE(first.waitForReadyRead(10000));
  ASSERT_EQ(first.readLine().trimmed(), "first");

  QProcess second;
  second.start(Helper(), {"instance", name, "20"});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardOutput().trimmed(), "another");

  ASSERT_TRUE(first.waitForReadyRead(5000));
  EXPECT_EQ(first.readLine().trimmed(), "activated");
  EXPECT_EQ(first.state(), QProcess::Running) << "the first instance goes on unaffected";
  first.kill();
  first.waitForFinished();
}

TEST(SingleInstance, InProcessTheFirstHearsTheSecond) {
  const QString name = UniqueName();
  platform::SingleInstance a(name);
  ASSERT_EQ(a.Acquire(), platform::SingleInstance::Result::First);
  int activations = 0;
  QObject::connect(&a, &platform::SingleInstance::ActivationRequested, [&] { ++activations; });
  QProcess second;
  second.start(Helper(), {"instance", name, "1"});
  // This process is itself the first instance, so it must go on handling events while the second
  // runs. One wait therefore covers both the exit and the signal.
  ASSERT_TRUE(vxtest::WaitFor(
      [&] { return second.state() == QProcess::NotRunning && activations == 1; }, 10000));
  EXPECT_EQ(second.exitCode(), 0);
}

TEST(SingleInstance, StaleLockOfACrashedInstanceDoesNotBlock) {
  const QString name = UniqueName();
  QProcess crashed;
  crashed.start(Helper(), {"crash-holding", name});
  ASSERT_TRUE(crashed.waitForFinished(10000));
  ASSERT_EQ(crashed.exitStatus(), QProcess::CrashExit);
  // The helper died by SIGKILL and could not clean up, so Acquire has to see that the lock's owner
  // is gone.
  platform::SingleInstance next(name);
  EXPECT_TRUE(QFile::exists(next.LockPath())) << "the crash left its lock file behind";
  EXPECT_EQ(next.Acquire(), platform::SingleInstance::Result::First);
}

TEST(SingleInstance, LockIsFreeAgainAfterTheFirstEnds) {
  const QString name = UniqueName();
  {
    platform::SingleInstance a(name);
    ASSERT_EQ(a.Acquire(), platform::SingleInstance::Result::First);
  }
  // The first object was destroyed at the end of the block above, which must release the lock.
  platform::SingleInstance b(name);
  EXPECT_EQ(b.Acquire(), platform::SingleInstance::Result::First);
}
