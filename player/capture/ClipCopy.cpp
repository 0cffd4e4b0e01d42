#include "player/capture/ClipCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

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
ssize_t CopyChunk(int in, int out, int64_t offset, bool& inKernel, std::vector<char>& buffer) {
  if (inKernel) {
    loff_t offIn = offset, offOut = offset;
    const ssize_t n = copy_file_range(in, &offIn, out, &offOut, size_t(kChunk), 0);
    if (n >= 0) return n;
    if (errno != EXDEV && errno != ENOSYS && errno != EOPNOTSUPP && errno != EINVAL) return -1;
    inKernel = false;  // another file system, or no in-kernel copy: buffers
  }
  if (buffer.empty()) buffer.resize(size_t(1) << 20);
  const ssize_t r = ::pread(in, buffer.data(), buffer.size(), offset);
  if (r <= 0) return r;
  for (ssize_t w = 0; w < r;) {
    const ssize_t n = ::pwrite(out, buffer.data() + w, size_t(r - w), offset + w);
    if (n < 0) {
      if (errno == EINTR) continue;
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
  Fd in;
  in.fd = ::open(source.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
  if (in.fd < 0) return fail("cannot open the recording", errno);
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) return fail("cannot read the recording", errno);
  if (!S_ISREG(st.st_mode)) return fail("not a file", EINVAL);
  const int64_t total = st.st_size;
#ifdef POSIX_FADV_SEQUENTIAL
  ::posix_fadvise(in.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif

  // The temporary file: hidden, beside the target, a name no one else has.
  const qsizetype slash = target.lastIndexOf(u'/');
  const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? "/" : target.left(slash);
  const QString name = slash < 0 ? target : target.mid(slash + 1);
  // The usual mode for new files (0666 less the umask), given by the kernel.
  QByteArray temp;
  Fd out;
  static std::atomic<unsigned> serial{0};
  for (int attempt = 0; attempt < 100 && out.fd < 0; ++attempt) {
    temp = (folder + QStringLiteral("/.") + name +
            QStringLiteral(".part-%1-%2").arg(::getpid()).arg(serial.fetch_add(1)))
               .toLocal8Bit();
    out.fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (out.fd < 0 && errno != EEXIST) break;
  }
  if (out.fd < 0) return fail("cannot create the copy", errno);
  const auto discard = [&] {
    ::close(out.fd);
    out.fd = -1;
    ::unlink(temp.constData());
  };

  bool inKernel = true;
  std::vector<char> buffer;
  int64_t done = 0, written = 0;  // written: known to be on the device
  for (;;) {
    if (progress && !progress(done, total)) {
      discard();
      return CopyResult::kCancelled;
    }
    const ssize_t n = CopyChunk(in.fd, out.fd, done, inKernel, buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      discard();
      return fail("cannot write the copy", err);
    }
    if (n == 0) break;
    done += n;
    // Start writing this chunk to the device now, and wait for the data a
    // few chunks back to be there: at most kInFlight bytes are ever waiting
    // to be written, so on a slow card the progress shown is what has reached
    // it, Cancel is seen within a few chunks, and the final flush does not sit
    // for minutes behind gigabytes of cached data.
    ::sync_file_range(out.fd, done - n, n, SYNC_FILE_RANGE_WRITE);
    if (done > kInFlight) {
      ::sync_file_range(
          out.fd, written, done - kInFlight - written,
          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
      written = done - kInFlight;
    }
  }
  if (progress && !progress(done, total)) {
    discard();
    return CopyResult::kCancelled;
  }
  if (::fdatasync(out.fd) != 0) {
    const int err = errno;
    discard();
    return fail("cannot write the copy", err);
  }
  const int fd = out.fd;
  out.fd = -1;
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.constData());
    return fail("cannot write the copy", err);
  }
  if (::rename(temp.constData(), target.toLocal8Bit().constData()) != 0) {
    const int err = errno;
    ::unlink(temp.constData());
    return fail("cannot put the copy in place", err);
  }
  // The rename itself reaches the device with the folder.
  Fd dir;
  dir.fd = ::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd >= 0) ::fsync(dir.fd);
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
