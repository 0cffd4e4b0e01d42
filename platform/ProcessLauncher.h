#pragma once
// Starting other programs: the companion programs and the analyser's installer.

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// Starts a program and does not track it. True when it started.
bool StartDetached(const QString& program, const QStringList& args = {},
                   const QString& workingFolder = {});

// A started program whose handle is kept so that it can be ended later (the
// player ends the settings tool it started when its own main window goes).
class KeptProcess {
 public:
  KeptProcess() = default;
  ~KeptProcess();  // does not end the process (call Terminate for that); drops the handle
  KeptProcess(const KeptProcess&) = delete;
  KeptProcess& operator=(const KeptProcess&) = delete;
  KeptProcess(KeptProcess&& other) noexcept;
  KeptProcess& operator=(KeptProcess&& other) noexcept;

  // Starts the program; any handle kept before is dropped (not ended).
  bool Start(const QString& program, const QStringList& args = {},
             const QString& workingFolder = {});
  bool HasHandle() const { return pid_ > 0; }
  long long Pid() const { return pid_; }
  // Whether the kept process is still running (one that has ended is not,
  // even before the system has reaped it).
  bool IsRunning();
  // Ends the kept process whether it still runs or not; waits for it to go.
  void Terminate();

 private:
  void DropHandle();

  long long pid_ = -1;
  int pidfd_ = -1;  // the process's descriptor; -1 where the system has none
};

// The exit code a process has while it still runs (as on the system the
// programs were first written for).
inline constexpr int kStillActive = 259;

// What StartAndWait gives instead of an exit code: the program could not be
// started, or it ended by a signal.
inline constexpr int kNoExitCode = -1;

// Starts a program and waits for it, looking at it once every pollMs
// milliseconds; onPoll (optional) runs at each look. Returns the exit code,
// or kNoExitCode.
int StartAndWait(const QString& program, const QStringList& args = {}, int pollMs = 1000,
                 const std::function<void()>& onPoll = {});

}  // namespace platform
