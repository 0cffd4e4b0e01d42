// The camera's settings file comes off a card that anything may have written:
// any bytes must load without a crash into values inside their ranges and a
// number of six allowed characters, and the record written from them must
// read back the same.
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settingstool/DeviceSettingsFile.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

void CheckRanges(const quillon::DevicePreferences& p) {
  Check(p.parkingMode >= 0 && p.parkingMode <= 4);
  Check(p.micLevel >= 0 && p.micLevel <= 3);
  Check(p.speakerLevel >= 0 && p.speakerLevel <= 3);
  Check(p.frameRateLevel >= 0 && p.frameRateLevel <= 2);
  Check(p.channelMode >= 0 && p.channelMode <= 2);
  Check(p.echo >= 0 && p.echo <= 1);
  Check(p.videoOutput >= 0 && p.videoOutput <= 2);
  Check(p.gSensorLevel >= 0 && p.gSensorLevel <= 8);
  Check(p.ignoreVertical >= 0 && p.ignoreVertical <= 1);
  for (char c : p.vehicleNumber) Check(quillon::IsVehicleNumberChar(c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QString dir = [] {
    QString d = QDir::tempPath() + QStringLiteral("/vx-fuzz-quillon-") + QString::number(getpid());
    QDir().mkpath(d);
    return d;
  }();
  const QString path = dir + QStringLiteral("/HX_Setting.cfg");
  {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  quillon::DevicePreferences fromFile;
  const bool loaded = quillon::LoadDeviceSettings(path, fromFile);
  Check(loaded == (size >= 9));
  CheckRanges(fromFile);

  quillon::DevicePreferences fromBytes;
  Check(quillon::DecodeDeviceRecord(std::string_view(reinterpret_cast<const char*>(data), size),
                                    fromBytes) == loaded);
  Check(fromBytes == fromFile);

  const std::string record = quillon::FormatDeviceRecord(fromFile);
  Check(record.size() == 16);
  quillon::DevicePreferences again;
  Check(quillon::DecodeDeviceRecord(record, again));
  Check(again == fromFile);
  return 0;
}
