/*
 * Runs one piece of work on an owned thread, which stores its outcome under the mutex before
 * raising ended_, the flag polled by Finished and Wait.
 */
#include "player/capture/FileJob.h"

#include <chrono>

namespace capture {

FileJob::~FileJob() { Stop(); }

void FileJob::Stop() {
  Cancel();
  if (thread_.joinable()) thread_.join();
}

bool FileJob::Run(std::function<CopyResult(QString* error)> work) {
  if (Running()) return false;
  // Ended work leaves its thread joinable, and assigning over a joinable std::thread terminates
  // the program.
  if (thread_.joinable()) thread_.join();
  // Cleared before the thread starts, so a Cancel meant for earlier work cannot stop this one.
  cancel_ = false;
  ended_ = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    result_.reset();
    error_.clear();
  }
  thread_ = std::thread([this, work = std::move(work)] {
    QString error;
    const CopyResult r = work(&error);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      result_ = r;
      error_ = error;
    }
    ended_ = true;
  });
  return true;
}

std::optional<CopyResult> FileJob::Finished() {
  if (!ended_.load()) return std::nullopt;
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return result_;
}

std::optional<CopyResult> FileJob::Wait(int timeoutMs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!ended_.load()) {
    // Without a thread this gives none at once; at the deadline Finished checks ended_ once more.
    if (!thread_.joinable() || std::chrono::steady_clock::now() >= until) return Finished();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return Finished();
}

QString FileJob::ErrorText() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

}  // namespace capture
