/*
 * Checks that one name admits one running instance, and that a later start reaches the first over
 * a local socket. Some tests run both sides as helper processes and read the lines they print;
 * others hold the first instance in this process and count its signals, which arrive only while an
 * event loop runs. A later start sends an activation line, with a request line after it if it has
 * one, and then exits with 0. Each test takes a fresh name, so no lock or socket is shared between
 * them.
 */
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTimer>
#include <QUuid>

#include "platform/SingleInstance.h"
#include "tests/support/QtTestSupport.h"

namespace {
// VX_BIN_DIR is a string macro joined to the literal at compile time, so the helper is looked for
// beside the build's bin folder, whatever the working directory.
QString Helper() { return QStringLiteral(VX_BIN_DIR "/../tests/platform_test_helper"); }
// Runs the event loop for `ms`, so the listening side reads what was sent.
void Spin(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}
// Id128 gives the UUID as bare hex digits, and ten of them keep parallel runs and leftover locks
// of earlier ones apart.
QString UniqueName() {
  return "TEMBRIX.MOSKEN.TEST." + QUuid::createUuid().toString(QUuid::Id128).left(10);
}
}  // namespace

TEST(SingleInstance, SecondStartExitsZeroAndAsksTheFirstToComeForward) {
  const QString name = UniqueName();
  QProcess first;
  first.start(Helper(), {"instance", name, "20"});
  // The helper prints "first" after it has the lock. Starting the second without this wait would
  // leave open which of the two wins.
  ASSERT_TRUE(first.waitForReadyRead(10000));
  ASSERT_EQ(first.readLine().trimmed(), "first");

  QProcess second;
  second.start(Helper(), {"instance", name, "20"});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardOutput().trimmed(), "another");

  ASSERT_TRUE(first.waitForReadyRead(5000));
  EXPECT_EQ(first.readLine().trimmed(), "activated");
  EXPECT_EQ(first.state(), QProcess::Running) << "the first instance goes on unaffected";
  first.kill();
  first.waitForFinished();
}

TEST(SingleInstance, InProcessTheFirstHearsTheSecond) {
  const QString name = UniqueName();
  platform::SingleInstance a(name);
  ASSERT_EQ(a.Acquire(), platform::SingleInstance::Result::First);
  int activations = 0;
  QObject::connect(&a, &platform::SingleInstance::ActivationRequested, [&] { ++activations; });
  QProcess second;
  second.start(Helper(), {"instance", name, "1"});
  // A blocking waitForFinished() would not do here: `a` lives in this process and hears the second
  // start only while events are processed.
  ASSERT_TRUE(vxtest::WaitFor(
      [&] { return second.state() == QProcess::NotRunning && activations == 1; }, 10000));
  EXPECT_EQ(second.exitCode(), 0);
}

TEST(SingleInstance, StaleLockOfACrashedInstanceDoesNotBlock) {
  const QString name = UniqueName();
  QProcess crashed;
  crashed.start(Helper(), {"crash-holding", name});
  ASSERT_TRUE(crashed.waitForFinished(10000));
  // Tells death by signal from the helper's ordinary exit with 3, which would mean that it never
  // got the lock.
  ASSERT_EQ(crashed.exitStatus(), QProcess::CrashExit);
  platform::SingleInstance next(name);
  // Checked before Acquire(), as the test proves nothing unless a stale lock file is really in the
  // way.
  EXPECT_TRUE(QFile::exists(next.LockPath())) << "the crash left its lock file behind";
  EXPECT_EQ(next.Acquire(), platform::SingleInstance::Result::First);
}

TEST(SingleInstance, LockIsFreeAgainAfterTheFirstEnds) {
  const QString name = UniqueName();
  {
    // Leaving the block destroys `a`, and that alone has to free the lock; the process itself
    // lives on.
    platform::SingleInstance a(name);
    ASSERT_EQ(a.Acquire(), platform::SingleInstance::Result::First);
  }
  platform::SingleInstance b(name);
  EXPECT_EQ(b.Acquire(), platform::SingleInstance::Result::First);
}

TEST(SingleInstance, TheSecondStartHandsItsRequestToTheFirst) {
  const QString name = UniqueName();
  QProcess first;
  first.start(Helper(), {"instance", name, "20"});
  ASSERT_TRUE(first.waitForReadyRead(10000));
  ASSERT_EQ(first.readLine().trimmed(), "first");

  // The space and quotes show that the request travels as one argument and arrives unchanged;
  // QProcess starts the helper without a shell.
  const QByteArray request = R"({"open":"/card/NORMAL/a b.mp4","at":12.5})";
  QProcess second;
  second.start(Helper(), {"instance", name, "20", QString::fromUtf8(request)});
  ASSERT_TRUE(second.waitForFinished(10000));
  EXPECT_EQ(second.exitCode(), 0);
  QByteArray heard;
  ASSERT_TRUE(vxtest::WaitFor(
      [&] {
        first.waitForReadyRead(100);
        // The output may come in several chunks, so it is gathered until the request shows up. The
        // exact comparison below then also proves the order: activation first, request second.
        heard += first.readAllStandardOutput();
        return heard.contains("request");
      },
      10000))
      << heard.constData();
  EXPECT_EQ(heard, "activated\nrequest " + request + "\n");
  first.kill();
  first.waitForFinished();
}

// What a connection sends, and what the first instance makes of it: only an
// activation line (and one request line after it) counts, however the bytes
// arrive; anything else, or too much, is dropped.
TEST(SingleInstance, OnlyAWholeActivationAndOneRequestAreHeard) {
  struct Case {
    const char* what;
    QList<QByteArray> pieces;
    int activations;
    QList<QByteArray> requests;
  };
  // Goes past the limit by 100 bytes. Its case expects no activation either, although the first
  // piece is a valid activation line, so nothing may be signalled before the whole message is
  // judged.
  const QByteArray big(platform::SingleInstance::kMaxRequest + 100, 'x');
  const std::vector<Case> cases = {
      {"activation alone", {"activate\n"}, 1, {}},
      {"activation and request in pieces", {"acti", "vate\n{\"at\"", ":1}\n"}, 1, {"{\"at\":1}"}},
      {"a request without its line break", {"activate\nopen"}, 1, {"open"}},
      {"junk", {"hello\nactivate\n"}, 0, {}},
      {"a request without the activation", {"{\"at\":1}\n"}, 0, {}},
      {"too long", {"activate\n", big, "\n"}, 0, {}},
  };
  for (const Case& c : cases) {
    // A new instance under a new name for each case, so nothing sent in one can be counted in the
    // next.
    platform::SingleInstance a(UniqueName());
    ASSERT_EQ(a.Acquire(), platform::SingleInstance::Result::First);
    int activations = 0;
    QList<QByteArray> requests;
    QObject::connect(&a, &platform::SingleInstance::ActivationRequested, [&] { ++activations; });
    QObject::connect(&a, &platform::SingleInstance::RequestReceived,
                     [&](const QByteArray& r) { requests << r; });
    QLocalSocket sock;
    sock.connectToServer(a.SocketName());
    ASSERT_TRUE(sock.waitForConnected(5000)) << c.what;
    for (const QByteArray& p : c.pieces) {
      sock.write(p);
      sock.flush();
      Spin(30);  // the pieces arrive apart
    }
    // Closing marks the end of the message, which is what completes "open" in the case without a
    // line break.
    sock.disconnectFromServer();
    Spin(300);  // the first instance reads to the end
    EXPECT_EQ(activations, c.activations) << c.what;
    EXPECT_EQ(requests, c.requests) << c.what;
  }
}
