#include "settingstool/DeviceSettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "platform/SafeWrite.h"
#include "platform/TextFile8.h"
#include "platform/Volumes.h"
#include "settingstool/SettingsLog.h"

namespace quillon {

bool FindSettingsFile(const platform::VolumeSource& volumes, QString* path) {
  for (const platform::VolumeInfo& v : volumes.List()) {
    if (!v.removable || v.label != kCardLabel) continue;
    // The root ends in "/", so the folder is the root and the folder name.
    const QString folder = QString::fromStdString(v.root) + QLatin1String(kSettingFolderName);
    if (!QFileInfo::exists(folder) && !QDir().mkdir(folder))
      qCWarning(lcSettings, "cannot create %s on the card (a save will fail)", qPrintable(folder));
    if (path) *path = folder + u'/' + QLatin1String(kSettingsFileName);
    return true;
  }
  return false;
}

const char* ResultName(SaveResult result) {
  switch (result) {
    case kSaveWriteFailed:
      return "WriteFailed";
    case kSaveNotBegun:
      return "NotBegun";
    case kSaveDone:
      return "Done";
    case kSaveNotSaved:
      return "NotSaved";
  }
  return "unknown";
}

SettingsLocation ChooseSettingsPath(const platform::VolumeSource& volumes,
                                    const QString& programFolder) {
  SettingsLocation loc;
  if (FindSettingsFile(volumes, &loc.path)) {
    loc.onCard = true;
  } else {
    loc.path = programFolder + u'/' + QLatin1String(kSettingsFileName);
  }
  const qsizetype slash = loc.path.lastIndexOf(u'/');
  // A slash at index 0, or none at all (-1), gives "/": left(0) would be empty, and
  // SaveDeviceSettings takes an empty folder as nothing to save into.
  loc.folder = slash > 0 ? loc.path.left(slash) : QStringLiteral("/");
  return loc;
}

void SetMissingFileDefaults(DevicePreferences& p) {
  p.parkingMode = 0;
  p.micLevel = 2;
  p.speakerLevel = 2;
  p.frameRateLevel = 2;
  p.channelMode = 2;
  p.echo = 0;
  p.videoOutput = 0;
  p.gSensorLevel = 6;
  p.ignoreVertical = 0;
}

namespace {

// A byte in [lo, hi] gives byte - base; any other byte gives the fallback.
int Field(char byte, char lo, char hi, char base, int fallback) {
  // For the frame rate (lo '1', hi '3', base '1', fallback 2) the byte '3' gives 2 and '1' gives
  // 0, while '0' or a letter gives the fallback 2.
  return (byte >= lo && byte <= hi) ? byte - base : fallback;
}

}  // namespace

bool DecodeDeviceRecord(std::string_view bytes, DevicePreferences& p) {
  if (bytes.size() > size_t(kDeviceReadLimit)) bytes = bytes.substr(0, size_t(kDeviceReadLimit));
  // The nine settings are all or nothing: with 8 bytes even the readable ones are dropped for the
  // defaults. From 9 bytes on, the fixed indexes below stay in range.
  if (bytes.size() < 9) {
    SetMissingFileDefaults(p);
    p.SetVehicleNumber("000000");
    return false;
  }
  p.parkingMode = Field(bytes[0], '0', '4', '0', 0);
  p.micLevel = Field(bytes[1], '0', '3', '0', 2);
  p.speakerLevel = Field(bytes[2], '0', '3', '0', 2);
  p.frameRateLevel = Field(bytes[3], '1', '3', '1', 2);
  p.channelMode = Field(bytes[4], '1', '3', '1', 2);
  p.echo = Field(bytes[5], '0', '1', '0', 0);
  p.videoOutput = Field(bytes[6], '1', '3', '1', 2);
  p.gSensorLevel = Field(bytes[7], '0', '8', '0', 6);
  p.ignoreVertical = Field(bytes[8], '0', '1', '0', 0);

  // Bytes 9-14 are the number; a short file lacks some of them, and a missing
  // character counts as one the camera does not accept.
  std::string number = "      ";
  bool allowed = bytes.size() >= 15;
  for (size_t i = 0; allowed && i < 6; ++i) {
    const char c = bytes[9 + i];
    if (!IsVehicleNumberChar(c)) allowed = false;
    number[i] = c;
  }
  // One refused character blanks all six: "12/456" becomes six spaces, not "12 456". The settings
  // decoded above are kept and the result is still true.
  p.SetVehicleNumber(allowed ? number : std::string("      "));
  return true;
}

bool LoadDeviceSettings(const QString& path, DevicePreferences& prefs) {
  const QFileInfo info(path);
  if (!info.exists() || info.isDir()) {
    SetMissingFileDefaults(prefs);
    prefs.SetVehicleNumber("      ");
    return false;
  }
  QByteArray data;
  QFile f(path);
  if (!info.isFile()) {
    // A FIFO or a device: opening it could wait for ever.
    qCWarning(lcSettings, "%s is not a regular file (taken as empty)", qPrintable(path));
  } else if (f.open(QIODevice::ReadOnly)) {
    data = f.read(kDeviceReadLimit);
  } else {
    qCWarning(lcSettings, "cannot read %s (taken as empty): %s", qPrintable(path),
              qPrintable(f.errorString()));
  }
  return DecodeDeviceRecord(std::string_view(data.constData(), size_t(data.size())), prefs);
}

std::string FormatDeviceRecord(const DevicePreferences& p) {
  // The camera's own layout: formatted into a zero-filled buffer, of which
  // exactly the first 16 bytes are written.
  char buffer[1024] = {};
  const std::array<char, 6>& n = p.vehicleNumber;
  // Each value must print as one digit, or every later position shifts. The start values with a
  // blank number give "022330360", six spaces and three more; that is 18 characters, of which the
  // return below keeps 16. The + 1 terms undo the base '1' used when decoding.
  std::snprintf(buffer, sizeof buffer, "%d%d%d%d%d%d%d%d%d%c%c%c%c%c%c   ", p.parkingMode,
                p.micLevel, p.speakerLevel, p.frameRateLevel + 1, p.channelMode + 1, p.echo,
                p.videoOutput + 1, p.gSensorLevel, p.ignoreVertical, n[0], n[1], n[2], n[3], n[4],
                n[5]);
  return std::string(buffer, size_t(kDeviceRecordSize));
}

SaveResult SaveDeviceSettings(const QString& folder, DevicePreferences& prefs,
                              SaveInteraction& ui) {
  if (folder.isEmpty()) return kSaveNotBegun;
  const QString target = folder + u'/' + QLatin1String(kSettingsFileName);

  DevicePreferences next = prefs;
  if (ui.VehicleNumberEditOn()) {
    const QString text = ui.VehicleNumberText();
    if (text.size() != 6) {
      ui.ShowNotice(kNoticeBadLength);
      return kSaveNotSaved;
    }
    // The card's code page: characters outside it become "?", which the
    // character check then refuses.
    const std::string bytes = platform::ToLatin1(text);
    if (bytes != prefs.VehicleNumber()) {
      for (char c : bytes) {
        if (!IsVehicleNumberChar(c)) {
          ui.ShowNotice(kNoticeBadChars);
          return kSaveNotSaved;
        }
      }
      if (!ui.ShowNotice(kNoticeAskChange)) return kSaveNotSaved;
      next.SetVehicleNumber(bytes);
    }
  }

  QString reason;
  // The camera reads this file itself: a folder that is a link leading out
  // of its parent (a "SETTING" pointing elsewhere) and a link in the file's
  // place are refused, so nothing outside the card is ever written.
  platform::WriteRules rules;
  const qsizetype up = folder.lastIndexOf(u'/');
  rules.confineTo = up > 0 ? folder.left(up) : up == 0 ? QStringLiteral("/") : QStringLiteral(".");
  rules.refuseLinkAtTarget = true;
  const std::string record = FormatDeviceRecord(next);
  if (!platform::WriteFileSafely(target, QByteArray(record.data(), qsizetype(record.size())), rules,
                                 &reason)) {
    qCWarning(lcSettings, "settings not saved to %s: %s", qPrintable(target), qPrintable(reason));
    ui.ShowFileError(target, reason);
    return kSaveWriteFailed;
  }
  prefs = next;
  return kSaveDone;
}

}  // namespace quillon
