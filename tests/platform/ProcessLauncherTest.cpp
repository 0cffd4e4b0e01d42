#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <QElapsedTimer>
#include <QThread>
#include <csignal>

#include "platform/ProcessLauncher.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

TEST(ProcessLauncher, StartDetachedRunsInTheGivenFolder) {
  vxtest::TempDir tmp;
  ASSERT_TRUE(platform::StartDetached("/bin/sh", {"-c", "pwd > out.txt"}, tmp.path()));
  // The shell creates out.txt before pwd writes to it, so the wait is for content and not just for
  // the file.
  ASSERT_TRUE(vxtest::WaitFor([&] { return !vxtest::ReadFileBytes(tmp.file("out.txt")).empty(); }));
  EXPECT_EQ(QString::fromStdString(vxtest::ReadFileBytes(tmp.file("out.txt"))).trimmed(),
            tmp.path());
  EXPECT_FALSE(platform::StartDetached(tmp.file("no-such-program")));
}

TEST(ProcessLauncher, KeptProcessCanBeTerminatedAndStartingAgainReplacesTheHandle) {
  platform::KeptProcess p;
  EXPECT_FALSE(p.HasHandle());
  ASSERT_TRUE(p.Start("/bin/sleep", {"30"}));
  const long long firstPid = p.Pid();
  EXPECT_TRUE(p.IsRunning());
  ASSERT_TRUE(p.Start("/bin/sleep", {"30"}));
  EXPECT_NE(p.Pid(), firstPid);
  const long long second = p.Pid();
  p.Terminate();
  EXPECT_FALSE(p.HasHandle());
  // Signal 0 only asks whether the process exists. An ended child that has not been reaped still
  // counts as existing.
  EXPECT_TRUE(vxtest::WaitFor([&] { return ::kill(pid_t(second), 0) != 0; }, 3000));
  // The replaced handle's process is not ended by us; end it by hand.
  ::kill(pid_t(firstPid), SIGKILL);
  // Terminating a process that already ended is harmless.
  ASSERT_TRUE(p.Start("/bin/true"));
  QThread::msleep(200);
  p.Terminate();
  EXPECT_FALSE(p.Start("/nonexistent/program"));
}

// A started program that has ended is not running, even while nobody has
// reaped it yet (its number still answers signals then, and may later go to
// another program), and ending it then leaves it alone.
TEST(ProcessLauncher, AKeptProcessThatEndedIsNotRunningBeforeItIsReaped) {
  // Adopting our own orphans keeps the ended program as our unreaped child.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  platform::KeptProcess p;
  ASSERT_TRUE(p.Start("/bin/sh", {"-c", "exit 3"}));
  const pid_t pid = pid_t(p.Pid());
  siginfo_t info{};
  // Waits for the end without reaping.
  ASSERT_EQ(::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT), 0);
  ASSERT_EQ(::kill(pid, 0), 0) << "an unreaped program still answers";
  EXPECT_FALSE(p.IsRunning());
  p.Terminate();
  EXPECT_FALSE(p.HasHandle());
  // The one reaped here is the program started, with its own end.
  ASSERT_EQ(::waitid(P_PID, id_t(pid), &info, WEXITED), 0);
  EXPECT_EQ(info.si_code, CLD_EXITED);
  EXPECT_EQ(info.si_status, 3);
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

TEST(ProcessLauncher, StartAndWaitPollsUntilTheProgramEnds) {
  int polls = 0;
  QElapsedTimer t;
  t.start();
  const int code =
      platform::StartAndWait("/bin/sh", {"-c", "sleep 1.5; exit 7"}, 200, [&] { ++polls; });
  EXPECT_EQ(code, 7);
  EXPECT_GE(t.elapsed(), 1400);
  // At 200 ms a poll, 1.5 seconds allow about seven calls; asking for five leaves room for a slow
  // machine.
  EXPECT_GE(polls, 5);
  EXPECT_EQ(platform::StartAndWait("/nonexistent/installer"), -1);
}
