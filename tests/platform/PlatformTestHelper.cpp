// Second process for the platform tests.
//   get INI SECTION NAME          prints the value
//   set INI SECTION NAME VALUE    writes it
//   instance NAME SECONDS [REQUEST]
//                                 takes the single-instance lock; prints
//                                 "first" and stays SECONDS (printing
//                                 "activated" when asked to come forward and
//                                 "request LINE" for a handed-over request),
//                                 or hands REQUEST over, prints "another"
//                                 and exits 0
//   crash-holding NAME            takes the lock and dies by SIGKILL
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "platform/SettingsStore.h"
#include "platform/SingleInstance.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc == 5 && std::strcmp(argv[1], "get") == 0) {
    platform::SettingsStore s(QString::fromUtf8(argv[2]));
    std::printf("%s\n",
                qPrintable(s.GetString(QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]))));
    return 0;
  }
  if (argc == 6 && std::strcmp(argv[1], "set") == 0) {
    platform::SettingsStore s(QString::fromUtf8(argv[2]));
    return s.WriteString(QString::fromUtf8(argv[3]), QString::fromUtf8(argv[4]),
                         QString::fromUtf8(argv[5]))
               ? 0
               : 1;
  }
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "instance") == 0) {
    platform::SingleInstance inst(QString::fromUtf8(argv[2]));
    const auto r = inst.Acquire(argc == 5 ? QByteArray(argv[4]) : QByteArray());
    if (r == platform::SingleInstance::Result::AnotherRunning) {
      std::printf("another\n");
      std::fflush(stdout);
      return 0;
    }
    if (r == platform::SingleInstance::Result::Failed) return 3;
    QObject::connect(&inst, &platform::SingleInstance::ActivationRequested, [] {
      std::printf("activated\n");
      std::fflush(stdout);
    });
    QObject::connect(&inst, &platform::SingleInstance::RequestReceived, [](const QByteArray& l) {
      std::printf("request %s\n", l.constData());
      std::fflush(stdout);
    });
    std::printf("first\n");
    std::fflush(stdout);
    QTimer::singleShot(std::atoi(argv[3]) * 1000, &app, [] { QCoreApplication::exit(0); });
    return app.exec();
  }
  if (argc == 3 && std::strcmp(argv[1], "crash-holding") == 0) {
    platform::SingleInstance inst(QString::fromUtf8(argv[2]));
    if (inst.Acquire() != platform::SingleInstance::Result::First) return 3;
    std::printf("holding\n");
    std::fflush(stdout);
    ::raise(SIGKILL);
  }
  std::fprintf(stderr, "usage: see the source\n");
  return 2;
}
