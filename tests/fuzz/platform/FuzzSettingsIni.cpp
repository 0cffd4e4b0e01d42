// The settings file and the simulated volume list are read from files a user
// (or a crash) may have left in any state: any bytes must read without a crash
// and a write afterwards must give a file that reads back what was written.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

#include "platform/SettingsStore.h"
#include "platform/Volumes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QString dir = [] {
    QString d = QDir::tempPath() + QStringLiteral("/vx-fuzz-ini-") + QString::number(getpid());
    QDir().mkpath(d);
    return d;
  }();
  const QString path = dir + QStringLiteral("/f.ini");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  platform::SettingsStore s(path);
  (void)s.GetString(QStringLiteral("K7_QX_DATA"), QStringLiteral("LogInPassword"));
  if (s.WriteString(QStringLiteral("K7_QX_DATA"), QStringLiteral("Folder_Path"),
                    QStringLiteral("x=y\n"))) {
    if (s.GetString(QStringLiteral("k7_qx_data"), QStringLiteral("FOLDER_PATH")) !=
        QStringLiteral("x=y\n"))
      std::abort();
  }
  (void)platform::SimulatedVolumeSource(path).List();
  return 0;
}
