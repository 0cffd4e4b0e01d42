/*
 * Starts programs in three ways: detached and forgotten, detached with the process id kept, or as
 * a child that is waited for. Each way connects the program's input to the null device, so it
 * cannot take input meant for this process. KeptProcess holds nothing but the id, where -1 means
 * no process, and its checks and signals go straight to the system.
 */
#include "platform/ProcessLauncher.h"

#include <sys/types.h>
#include <sys/wait.h>

#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>

#include "platform/PlatformLog.h"

namespace platform {

bool StartDetached(const QString& program, const QStringList& args, const QString& workingFolder) {
  QProcess p;
  p.setProgram(program);
  p.setArguments(args);
  if (!workingFolder.isEmpty()) p.setWorkingDirectory(workingFolder);
  p.setStandardInputFile(QProcess::nullDevice());
  if (p.startDetached()) return true;
  qCWarning(lcPlatform, "cannot start %s: %s", qPrintable(program), qPrintable(p.errorString()));
  return false;
}

KeptProcess::~KeptProcess() = default;

// The source gives up its id, so two objects do not both try to end the same process.
KeptProcess::KeptProcess(KeptProcess&& other) noexcept : pid_(other.pid_) { other.pid_ = -1; }

KeptProcess& KeptProcess::operator=(KeptProcess&& other) noexcept {
  // Without this test a self-move would set the id to -1 and lose the process.
  if (this != &other) {
    pid_ = other.pid_;
    other.pid_ = -1;
  }
  return *this;
}

bool KeptProcess::Start(const QString& program, const QStringList& args,
                        const QString& workingFolder) {
  QProcess p;
  p.setProgram(program);
  p.setArguments(args);
  if (!workingFolder.isEmpty()) p.setWorkingDirectory(workingFolder);
  p.setStandardInputFile(QProcess::nullDevice());
  qint64 pid = -1;
  // Detached, so the program outlives a QProcess object; the pid is the handle.
  // A detached child is reparented, so it never lingers as our zombie.
  if (!p.startDetached(&pid) || pid <= 0) {
    qCWarning(lcPlatform, "cannot start %s: %s", qPrintable(program), qPrintable(p.errorString()));
    return false;
  }
  // The id is replaced only after a successful start; a failed one leaves the earlier handle in
  // place.
  pid_ = pid;
  return true;
}

bool KeptProcess::IsRunning() {
  // To kill, 0 or a negative id means a group of processes, so such an id must not get that far.
  // Signal 0 only tests for existence, and EPERM means the process exists but may not be
  // signalled.
  if (pid_ <= 0) return false;
  return ::kill(pid_t(pid_), 0) == 0 || errno == EPERM;
}

void KeptProcess::Terminate() {
  if (pid_ <= 0) return;
  const pid_t pid = pid_t(pid_);
  if (::kill(pid, SIGTERM) == 0) {
    // Waits up to 50 times 20 ms, about one second, before forcing the end with SIGKILL. The
    // calling thread is blocked meanwhile.
    for (int i = 0; i < 50 && ::kill(pid, 0) == 0; ++i) QThread::msleep(20);
    if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
  }
  pid_ = -1;
}

int StartAndWait(const QString& program, const QStringList& args, int pollMs,
                 const std::function<void()>& onPoll) {
  QProcess p;
  p.setProgram(program);
  p.setArguments(args);
  p.setStandardInputFile(QProcess::nullDevice());
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start();
  if (!p.waitForStarted(10000)) {
    qCWarning(lcPlatform, "cannot start %s: %s", qPrintable(program), qPrintable(p.errorString()));
    return kNoExitCode;
  }
  // Look at it once per interval, as the installer wait does: the exit code
  // reads "still active" until it has ended.
  int code = kStillActive;
  while (code == kStillActive) {
    if (p.waitForFinished(pollMs)) {
      code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : kNoExitCode;
      // Leaves the loop at once, because an exit code equal to the marker would otherwise look
      // like a running program.
      if (code == kStillActive) break;
    }
    // Runs after the final look too: with pollMs 1000, a program that takes 2.5 seconds gives
    // three calls.
    if (onPoll) onPoll();
  }
  return code;
}

}  // namespace platform
