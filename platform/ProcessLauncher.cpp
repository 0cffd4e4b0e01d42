#include "platform/ProcessLauncher.h"

#include <poll.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

// Called through syscall(): the C library's own declarations of these lack
// C linkage in C++ on the system we build on.
int PidfdOpen(pid_t pid) { return int(::syscall(SYS_pidfd_open, pid, 0u)); }
bool PidfdSignal(int pidfd, int signal) {
  return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u) == 0;
}

// Whether the process behind `pidfd` has ended: the descriptor turns readable
// at its exit, reaped or not. Waits up to `waitMs` for that.
bool PidfdEnded(int pidfd, int waitMs) {
  pollfd p{pidfd, POLLIN, 0};
  int r;
  do {
    r = ::poll(&p, 1, waitMs);
  } while (r < 0 && errno == EINTR);
  return r > 0;
}

}  // namespace

KeptProcess::~KeptProcess() { DropHandle(); }

KeptProcess::KeptProcess(KeptProcess&& other) noexcept : pid_(other.pid_), pidfd_(other.pidfd_) {
  other.pid_ = -1;
  other.pidfd_ = -1;
}

KeptProcess& KeptProcess::operator=(KeptProcess&& other) noexcept {
  if (this != &other) {
    DropHandle();
    pid_ = other.pid_;
    pidfd_ = other.pidfd_;
    other.pid_ = -1;
    other.pidfd_ = -1;
  }
  return *this;
}

void KeptProcess::DropHandle() {
  if (pidfd_ >= 0) ::close(pidfd_);
  pidfd_ = -1;
  pid_ = -1;
}

bool KeptProcess::Start(const QString& program, const QStringList& args,
                        const QString& workingFolder) {
  QProcess p;
  p.setProgram(program);
  p.setArguments(args);
  if (!workingFolder.isEmpty()) p.setWorkingDirectory(workingFolder);
  p.setStandardInputFile(QProcess::nullDevice());
  qint64 pid = -1;
  // Detached, so the program outlives a QProcess object. A detached child is
  // reparented, so it is not ours to reap: once it ends, its number may go to
  // another program, and until whoever adopted it reaps it, it still answers
  // signals. The handle is therefore a process descriptor, taken at once,
  // which stays with this process alone and tells when it has ended; the
  // number is only the fallback where the system has no such descriptors.
  if (!p.startDetached(&pid) || pid <= 0) {
    qCWarning(lcPlatform, "cannot start %s: %s", qPrintable(program), qPrintable(p.errorString()));
    return false;
  }
  DropHandle();
  pid_ = pid;
  pidfd_ = PidfdOpen(pid_t(pid));
  return true;
}

bool KeptProcess::IsRunning() {
  if (pid_ <= 0) return false;
  if (pidfd_ >= 0) return !PidfdEnded(pidfd_, 0);
  return ::kill(pid_t(pid_), 0) == 0 || errno == EPERM;
}

void KeptProcess::Terminate() {
  if (pid_ <= 0) return;
  if (pidfd_ >= 0) {
    if (!PidfdEnded(pidfd_, 0) && PidfdSignal(pidfd_, SIGTERM) && !PidfdEnded(pidfd_, 1000))
      PidfdSignal(pidfd_, SIGKILL);
  } else {
    const pid_t pid = pid_t(pid_);
    if (::kill(pid, SIGTERM) == 0) {
      for (int i = 0; i < 50 && ::kill(pid, 0) == 0; ++i) QThread::msleep(20);
      if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
    }
  }
  DropHandle();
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
