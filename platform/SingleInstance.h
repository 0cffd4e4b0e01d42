#pragma once
// One running instance per user and name.
//
// A named lock file (flock, so a crash releases it) decides who is first; the
// first instance also listens on a local socket of the same name. A second
// start asks the first, over that socket, to come to the foreground, hands it
// one request line of its own (what to open, for the player) and then ends
// with exit code 0. A lock left behind by a crashed instance is not held
// by anyone and so does not block the next start.

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

namespace platform {

class SingleInstance : public QObject {
  Q_OBJECT
 public:
  // name: "TEMBRIX.MOSKEN.TORVANE" for the player.
  explicit SingleInstance(QString name, QObject* parent = nullptr);
  ~SingleInstance() override;

  enum class Result { First, AnotherRunning, Failed };
  // Takes the lock. AnotherRunning: the running instance was asked to come
  // forward (when it already listens); the caller should exit with code 0.
  // Failed: the lock could not be created (the caller ends silently).
  // `request`: one line (no line break, at most kMaxRequest bytes) handed to
  // the running instance after the activation; empty: none. The receiver
  // must check it: anyone of this user can connect and send any bytes.
  Result Acquire(const QByteArray& request = QByteArray());
  static constexpr int kMaxRequest = 8192;

  // Where the lock and socket live: $XDG_RUNTIME_DIR, else the temp folder.
  QString LockPath() const;
  QString SocketName() const;

 signals:
  // Another start asked this instance to come to the foreground.
  void ActivationRequested();
  // The request line another start handed over (without its line break),
  // after ActivationRequested. Longer messages are dropped unread.
  void RequestReceived(const QByteArray& request);

 private:
  QString name_;
  int lockFd_ = -1;
  std::unique_ptr<QLocalServer> server_;
};

// "First", "AnotherRunning", "Failed".
const char* ResultName(SingleInstance::Result result);

}  // namespace platform
