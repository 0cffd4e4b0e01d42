#pragma once
// The thread under a copy or an export: one piece of file work running off
// the user-interface thread, which polls it (Finished) on a timer and can
// ask it to stop (Cancel); nothing calls back into the window.
//
// Threads: the methods are called from one thread (the user-interface
// thread); the work runs on a thread the job owns. Ownership: the owner of a
// derived job calls Stop() in its destructor, before its own members go, so
// the work never outlives what it reports into.

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace capture {

// kReadFailed: the recording could not be read to the end (it shrank, the
// card was pulled, a read error); kFailed: the copy could not be written.
enum class CopyResult { kDone, kCancelled, kFailed, kReadFailed };

class FileJob {
 public:
  FileJob() = default;
  ~FileJob();
  FileJob(const FileJob&) = delete;
  FileJob& operator=(const FileJob&) = delete;

  // Asks the running work to stop; it ends with kCancelled at its next
  // check, unless it already finished.
  void Cancel() { cancel_ = true; }
  // The result once the work has ended (the thread is joined then).
  std::optional<CopyResult> Finished();
  // Waits at most timeoutMs for the end; the result, or none when still running.
  std::optional<CopyResult> Wait(int timeoutMs);
  QString ErrorText() const;

 protected:
  // Runs `work` on the job's thread (the result and the failure's reason
  // are kept for Finished and ErrorText). False while earlier work still
  // runs; the result of finished work is forgotten.
  bool Run(std::function<CopyResult(QString* error)> work);
  // Work started and not yet ended.
  bool Running() const { return thread_.joinable() && !ended_.load(); }
  // What the work checks between its steps.
  bool Cancelled() const { return cancel_.load(); }
  // Cancels and waits for the thread.
  void Stop();

 private:
  std::thread thread_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> ended_{false};
  mutable std::mutex mutex_;
  std::optional<CopyResult> result_;
  QString error_;
};

}  // namespace capture
