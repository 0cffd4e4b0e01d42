#include "platform/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/PlatformLog.h"

namespace platform {

namespace {
constexpr char kActivate[] = "activate\n";

// Two starts must arrive at the same folder, or each would lock its own file and both would be
// first.
QString RuntimeFolder() {
  const QString d = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (!d.isEmpty() && QDir(d).exists()) return d;
  return QDir::tempPath();
}
}  // namespace

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), name_(std::move(name)) {}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();
  // The lock file stays on disk; only the lock on it counts.
  if (lockFd_ >= 0) ::close(lockFd_);  // releases the lock
}

QString SingleInstance::LockPath() const {
  return RuntimeFolder() + u'/' + name_ + u'.' + QString::number(::getuid()) +
         QStringLiteral(".lock");
}

QString SingleInstance::SocketName() const {
  return RuntimeFolder() + u'/' + name_ + u'.' + QString::number(::getuid()) +
         QStringLiteral(".sock");
}

SingleInstance::Result SingleInstance::Acquire(const QByteArray& request) {
  if (lockFd_ >= 0) return Result::First;
  const QByteArray lockPath = QFile::encodeName(LockPath());
  const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    qCWarning(lcPlatform, "single instance %s: cannot open the lock file %s: %s", qPrintable(name_),
              lockPath.constData(), std::strerror(errno));
    return Result::Failed;
  }
  // flock is released by the kernel when the holder dies, so a lock file left
  // behind by a crash is free for the next start.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    QLocalSocket sock;
    sock.connectToServer(SocketName());
    if (sock.waitForConnected(1000)) {
      QByteArray message(kActivate);
      if (!request.isEmpty() && request.size() <= kMaxRequest && !request.contains('\n'))
        message += request + '\n';
      sock.write(message);
      sock.waitForBytesWritten(1000);
      sock.disconnectFromServer();
    }
    return Result::AnotherRunning;
  }
  lockFd_ = fd;
  // We hold the lock, so any socket file there is a leftover of a crash.
  QLocalServer::removeServer(SocketName());
  server_ = std::make_unique<QLocalServer>();
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (server_->listen(SocketName())) {
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
      while (QLocalSocket* c = server_->nextPendingConnection()) {
        // The whole message is read before it is looked at: a request can
        // arrive in several pieces, and the sender closes when it is done.
        auto buffer = std::make_shared<QByteArray>();
        auto handle = [this, buffer] {
          const QList<QByteArray> lines = buffer->split('\n');
          if (lines.isEmpty() || lines.first() != "activate") return;
          emit ActivationRequested();
          if (lines.size() >= 2 && !lines.at(1).isEmpty()) emit RequestReceived(lines.at(1));
        };
        connect(c, &QLocalSocket::readyRead, this, [c, buffer] {
          *buffer += c->readAll();
          // More than an activation and one request: not ours, dropped.
          if (buffer->size() > kMaxRequest + 64) {
            buffer->clear();
            c->abort();
          }
        });
        connect(c, &QLocalSocket::disconnected, this, [c, buffer, handle] {
          *buffer += c->readAll();
          if (buffer->size() <= kMaxRequest + 64) handle();
          buffer->clear();
          c->deleteLater();
        });
      }
    });
  }
  return Result::First;
}

const char* ResultName(SingleInstance::Result result) {
  switch (result) {
    case SingleInstance::Result::First:
      return "First";
    case SingleInstance::Result::AnotherRunning:
      return "AnotherRunning";
    case SingleInstance::Result::Failed:
      return "Failed";
  }
  return "unknown";
}

}  // namespace platform
