#include "player/capture/ClipCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/PathBytes.h"
#include "platform/SafeWrite.h"

namespace capture {

namespace {

// Large enough that the copy runs at the disk's speed, small enough that a
// cancel is seen promptly.
constexpr int64_t kChunk = 8 << 20;
// How far the copy may run ahead of the device.
constexpr int64_t kInFlight = 8 * kChunk;

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

QString SystemError(const char* what, int err) {
  return QString::fromLocal8Bit(what) + QStringLiteral(": ") +
         QString::fromLocal8Bit(std::strerror(err));
}

// Copies one chunk at `offset`: in the kernel when it can (copy_file_range),
// else through a buffer. Returns the bytes copied, 0 at the source's end, -1
// on error (errno set).
// Which side of the copy the last failure came from.
enum class Side { kRead, kWrite };
thread_local Side lastFailedSide = Side::kWrite;

// Copies one chunk at `offset`: in the kernel when it can (copy_file_range),
// else through a buffer. Returns the bytes copied, 0 at the source's end, -1
// on error (errno set, lastFailedSide telling which side failed).
ssize_t CopyChunk(int in, int out, int64_t offset, bool& inKernel, std::vector<char>& buffer) {
  if (inKernel) {
    loff_t offIn = offset, offOut = offset;
    const ssize_t n = copy_file_range(in, &offIn, out, &offOut, size_t(kChunk), 0);
    if (n >= 0) return n;
    if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL &&
        errno != EIO) {
      lastFailedSide = errno == ENOSPC || errno == EDQUOT || errno == EFBIG || errno == EROFS
                           ? Side::kWrite
                           : Side::kRead;
      return -1;
    }
    // Another file system, no in-kernel copy, or an error the kernel's copy
    // cannot tell the side of (EIO): the buffered copy says which side it was.
    inKernel = false;
  }
  if (buffer.empty()) buffer.resize(size_t(1) << 20);
  ssize_t r;
  do {
    r = ::pread(in, buffer.data(), buffer.size(), offset);
  } while (r < 0 && errno == EINTR);
  if (r < 0) lastFailedSide = Side::kRead;
  if (r <= 0) return r;
  for (ssize_t w = 0; w < r;) {
    const ssize_t n = ::pwrite(out, buffer.data() + w, size_t(r - w), offset + w);
    if (n < 0) {
      if (errno == EINTR) continue;
      lastFailedSide = Side::kWrite;
      return -1;
    }
    w += n;
  }
  return r;
}

}  // namespace

CopyResult CopyFileWhole(const QString& source, const QString& target,
                         const std::function<bool(int64_t, int64_t)>& progress,
                         QString* errorText) {
  const auto fail = [&](const char* what, int err) {
    if (errorText) *errorText = SystemError(what, err);
    return CopyResult::kFailed;
  };
  const auto readFail = [&](const QString& why) {
    if (errorText) *errorText = why;
    return CopyResult::kReadFailed;
  };
  Fd in;
  in.fd = ::open(platform::PathBytes(source).constData(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) return readFail(SystemError("cannot open the recording", errno));
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) return readFail(SystemError("cannot read the recording", errno));
  if (!S_ISREG(st.st_mode)) return readFail(SystemError("not a file", EINVAL));
  const int64_t total = st.st_size;
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif

  // The temporary file: hidden, beside the target, a name no one else has.
  // Temporary files of earlier exports whose program was killed go first.
  const qsizetype slash = target.lastIndexOf(u'/');
  platform::RemoveStaleTemporaries(slash < 0    ? QStringLiteral(".")
                                   : slash == 0 ? QStringLiteral("/")
                                                : target.left(slash));
  platform::TemporaryFile out;
  QString why;
  if (!out.Create(target, platform::WriteRules{}, &why)) {
    if (errorText) *errorText = why;
    return CopyResult::kFailed;
  }
  const int outFd = out.Fd();

  bool inKernel = true;
  std::vector<char> buffer;
  int64_t done = 0, written = 0;  // written: known to be on the device
  for (;;) {
    if (progress && !progress(done, total)) return CopyResult::kCancelled;
    const ssize_t n = CopyChunk(in.fd, outFd, done, inKernel, buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      // Which side failed decides the message: a card that cannot be read is
      // not a full disk.
      if (lastFailedSide == Side::kRead)
        return readFail(SystemError("cannot read the recording", err));
      return fail("cannot write the copy", err);
    }
    if (n == 0) break;
    done += n;
    // Start writing this chunk to the device now, and wait for the data a
    // few chunks back to be there: at most kInFlight bytes are ever waiting
    // to be written, so on a slow card the progress shown is what has reached
    // it, Cancel is seen within a few chunks, and the final flush does not sit
    // for minutes behind gigabytes of cached data.
    ::sync_file_range(outFd, done - n, n, SYNC_FILE_RANGE_WRITE);
    if (done > kInFlight) {
      ::sync_file_range(
          outFd, written, done - kInFlight - written,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      written = done - kInFlight;
    }
  }
  // The source's end came: it must be the end the copy started from, and the
  // file must still be that long. A recording cut short while it was copied
  // (a card pulled, a file truncated) is not a copy.
  struct stat now {};
  if (::fstat(in.fd, &now) != 0) return readFail(SystemError("cannot read the recording", errno));
  if (done != total || int64_t(now.st_size) != total)
    return readFail(
        QStringLiteral("the recording ended after %1 of %2 bytes").arg(done).arg(total));
  if (progress && !progress(done, total)) return CopyResult::kCancelled;
  if (!out.Commit(&why)) {
    if (errorText) *errorText = why;
    return CopyResult::kFailed;
  }
  return CopyResult::kDone;
}

ClipCopy::~ClipCopy() { Stop(); }

bool ClipCopy::Start(const QString& source, const QString& target) {
  if (Running()) return false;
  done_ = 0;
  total_ = 0;
  return Run([this, source, target](QString* error) {
    return CopyFileWhole(
        source, target,
        [this](int64_t done, int64_t total) {
          done_ = done;
          total_ = total;
          return !Cancelled();
        },
        error);
  });
}

}  // namespace capture
