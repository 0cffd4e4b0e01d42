#include "platform/SafeWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/PathBytes.h"

namespace platform {

namespace {

// The callers name the file and what they were doing; the reason is the
// system's alone ("No space left on device"). `what` is kept for reading.
QString Reason(const char* /*what*/, int err) { return SystemReason(err); }

// The real path of a folder, or empty when it cannot be resolved.
QByteArray RealFolder(const QByteArray& folder) {
  char resolved[PATH_MAX];
  if (!::realpath(folder.constData(), resolved)) return {};
  return QByteArray(resolved);
}

bool Inside(const QByteArray& path, const QByteArray& root) {
  if (root == "/") return true;
  return path == root || (path.startsWith(root) && path.at(root.size()) == '/');
}

uint64_t RandomPart() {
  uint64_t r = 0;
  if (::getrandom(&r, sizeof r, GRND_NONBLOCK) != sizeof r) {
    // No entropy yet (very early boot): the address of a stack value and the
    // time still differ between processes; O_EXCL keeps the name unique anyway.
    r = uint64_t(uintptr_t(&r)) ^ uint64_t(::time(nullptr)) * 0x9E3779B97F4A7C15ull;
  }
  return r;
}

}  // namespace

QString SystemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

bool WriteAll(int fd, const char* data, size_t len) {
  size_t done = 0;
  while (done < len) {
    const ssize_t n = ::write(fd, data + done, len - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

QByteArray TemporaryPrefix(const QByteArray& name) { return "." + name + ".part-"; }

TemporaryFile::~TemporaryFile() {
  Discard();
  if (dirFd_ >= 0) ::close(dirFd_);
}

void TemporaryFile::CloseFd() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TemporaryFile::Discard() {
  CloseFd();
  if (dirFd_ >= 0 && !tempName_.isEmpty()) ::unlinkat(dirFd_, tempName_.constData(), 0);
  tempName_.clear();
}

bool TemporaryFile::Create(const QString& target, const WriteRules& rules, QString* error) {
  const auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  Discard();
  if (dirFd_ >= 0) ::close(dirFd_);
  dirFd_ = -1;
  rules_ = rules;
  const QByteArray path = PathBytes(target);
  const qsizetype slash = path.lastIndexOf('/');
  folder_ = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : path.left(slash);
  name_ = slash < 0 ? path : path.mid(slash + 1);
  if (name_.isEmpty() || name_ == "." || name_ == "..")
    return fail(QStringLiteral("not a file name: ") + target);

  if (!rules.confineTo.isEmpty()) {
    // The folder as the system resolves it must stay in its place: a folder
    // on the card that is a link to elsewhere is refused, not written through.
    const QByteArray root = RealFolder(PathBytes(rules.confineTo));
    const QByteArray real = RealFolder(folder_);
    if (root.isEmpty()) return fail(Reason("cannot open the folder", errno));
    if (real.isEmpty()) return fail(Reason("cannot open the folder", errno));
    if (!Inside(real, root))
      return fail(QStringLiteral("the folder %1 is a link leading outside %2; nothing written")
                      .arg(PathFromBytes(folder_), rules.confineTo));
  }
  dirFd_ = ::open(folder_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) return fail(Reason("cannot open the folder", errno));

  struct stat st {};
  if (rules.refuseLinkAtTarget &&
      ::fstatat(dirFd_, name_.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
    return fail(QStringLiteral("%1 is a link, not the file itself; nothing written").arg(target));

  const QByteArray prefix = TemporaryPrefix(name_) + QByteArray::number(qint64(::getpid())) + '-';
  for (int attempt = 0; attempt < 16; ++attempt) {
    const QByteArray temp = prefix + QByteArray::number(qulonglong(RandomPart()), 36);
    fd_ = ::openat(dirFd_, temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   rules.ownerOnly ? 0600 : 0666);
    if (fd_ >= 0) {
      tempName_ = temp;
      path_ = folder_ + '/' + temp;
      return true;
    }
    if (errno != EEXIST) break;
  }
  return fail(Reason("cannot create the file", errno));
}

bool TemporaryFile::Commit(QString* error) {
  const auto fail = [&](const QString& why) {
    Discard();
    if (error) *error = why;
    return false;
  };
  if (dirFd_ < 0 || tempName_.isEmpty()) return fail(QStringLiteral("nothing to put in place"));
  if (fd_ < 0) {
    fd_ = ::openat(dirFd_, tempName_.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) return fail(Reason("cannot write the file", errno));
  }
  struct stat old {};
  const bool hadTarget = ::fstatat(dirFd_, name_.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (hadTarget && S_ISLNK(old.st_mode) && rules_.refuseLinkAtTarget)
    return fail(QStringLiteral("%1 is a link, not the file itself; nothing written")
                    .arg(PathFromBytes(folder_ + '/' + name_)));
  if (rules_.ownerOnly)
    ::fchmod(fd_, 0600);
  else if (hadTarget && S_ISREG(old.st_mode))
    ::fchmod(fd_, old.st_mode & 07777);  // a replaced file keeps its mode
  if (::fdatasync(fd_) != 0) return fail(Reason("cannot write the file", errno));
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail(Reason("cannot write the file", errno));
  // renameat replaces whatever entry has the final name, a link included,
  // and never writes through it.
  if (::renameat(dirFd_, tempName_.constData(), dirFd_, name_.constData()) != 0)
    return fail(Reason("cannot put the file in place", errno));
  tempName_.clear();
  ::fsync(dirFd_);
  return true;
}

bool WriteFileSafely(const QString& target, const QByteArray& bytes, const WriteRules& rules,
                     QString* error) {
  TemporaryFile temp;
  QString why;
  bool ok = temp.Create(target, rules, &why);
  if (ok && !WriteAll(temp.Fd(), bytes.constData(), size_t(bytes.size()))) {
    why = Reason("cannot write the file", errno);
    temp.Discard();
    ok = false;
  }
  if (ok) ok = temp.Commit(&why);
  if (!ok && error) *error = why;
  return ok;
}

int RemoveStaleTemporaries(const QString& folder) {
  const QByteArray dir = PathBytes(folder);
  const int dirFd =
      ::open(dir.isEmpty() ? "." : dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return 0;
  DIR* d = ::fdopendir(dirFd);
  if (!d) {
    ::close(dirFd);
    return 0;
  }
  int removed = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() < 2 || name[0] != '.') continue;
    const size_t at = name.rfind(".part-");
    if (at == std::string::npos || at == 0) continue;
    // ".NAME.part-PID-RANDOM": the PID is digits up to the next '-'.
    const size_t pidStart = at + 6;
    const size_t dash = name.find('-', pidStart);
    if (dash == std::string::npos || dash == pidStart || dash + 1 >= name.size()) continue;
    bool digits = true;
    for (size_t i = pidStart; i < dash; ++i) digits = digits && name[i] >= '0' && name[i] <= '9';
    if (!digits || dash - pidStart > 9) continue;
    const long pid = std::strtol(name.c_str() + pidStart, nullptr, 10);
    if (pid <= 0 || pid == long(::getpid())) continue;
    // kill(pid, 0) fails with ESRCH only when no such process exists; a
    // process of another user (EPERM) still runs.
    if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (::unlinkat(dirFd, name.c_str(), 0) == 0) ++removed;
  }
  ::closedir(d);
  return removed;
}

}  // namespace platform
