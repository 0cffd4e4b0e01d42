#pragma once
// Copying a recording out, whole and unchanged, off the user-interface thread.
//
// The bytes go into a temporary file beside the target (".NAME.part-PID-
// RANDOM", created with O_EXCL in the target's folder; see platform/
// SafeWrite.h), in chunks, with the progress counted after each chunk and a
// cancel checked between chunks. Temporary files left in that folder by an
// export whose program is gone are removed first. The copy is complete only
// when it reached the size the recording had when the copy began and the
// recording still has that size at the end; a recording that shrinks or
// cannot be read is kReadFailed ("the recording could not be read to the
// end"), never a short file under the target's name. Only when every byte is
// there and flushed to the device is the temporary file renamed over the
// target (a link of that name is replaced, not followed), so:
// a cancelled or failed copy leaves no partial file, an existing target is
// never touched unless a complete copy replaces it, and a full or pulled
// disk leaves the old target as it was.
//
// Threads: ClipCopy's methods are called from one thread (the user-interface
// thread); the copy runs on a thread the object owns. The window polls
// Progress()/Finished() on a timer; nothing calls back into it.
// Ownership: the destructor cancels a running copy and waits for its thread
// (bounded by one chunk: at most a few hundred milliseconds on a slow card,
// plus the removal of the temporary file).

#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>

#include "player/capture/FileJob.h"

namespace capture {

// The copy on the calling thread. `progress` (optional) is called after
// every chunk with the bytes copied so far and the source's size; returning
// false cancels. `errorText` gets the system's reason on kFailed and
// kReadFailed. The source is opened by its name's bytes (platform/PathBytes.h).
CopyResult CopyFileWhole(const QString& source, const QString& target,
                         const std::function<bool(int64_t, int64_t)>& progress,
                         QString* errorText = nullptr);

class ClipCopy : public FileJob {
 public:
  ClipCopy() = default;
  ~ClipCopy();

  // Starts copying; false when a copy is still running. A finished copy's
  // result is forgotten. Cancel stops it after the chunk in hand.
  bool Start(const QString& source, const QString& target);
  // Bytes copied so far and the source's size (0 until it is known).
  int64_t BytesDone() const { return done_.load(); }
  int64_t BytesTotal() const { return total_.load(); }

 private:
  std::atomic<int64_t> done_{0};
  std::atomic<int64_t> total_{0};
};

}  // namespace capture
