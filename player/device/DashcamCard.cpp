/*
 * Finds the camera's card among the mounted volumes and writes the password file on it.
 * FindDashcamCard supplies the path that WriteCardPasswordFile takes.
 */
#include "player/device/DashcamCard.h"

#include <sys/stat.h>

#include <QFileInfo>

#include "platform/TextFile8.h"
#include "platform/Volumes.h"

namespace device {

bool FindDashcamCard(const platform::VolumeSource& volumes, QString* passwordFile) {
  for (const platform::VolumeInfo& v : volumes.List()) {
    // An entry without a root ends the search: volumes listed after it are not looked at.
    if (v.root.empty()) break;
    if (!v.removable || v.label != kCardLabel) continue;
    // Roots end in "/": one separator between the root and the folder.
    const QString root = QString::fromStdString(v.root);
    const QString folder = root + QLatin1String(kSettingFolder);
    // A plain file named like the folder also counts as existing, so no mkdir is tried then.
    if (!QFileInfo::exists(folder)) ::mkdir(folder.toLocal8Bit().constData(), 0777);
    if (passwordFile) *passwordFile = folder + u'/' + QLatin1String(kCardPasswordFileName);
    return true;
  }
  return false;
}

CardFileResult WriteCardPasswordFile(const QString& path, const QString& optionCamPassword,
                                     QString* errorText) {
  if (optionCamPassword.isEmpty()) return CardFileResult::kNoPassword;
  if (optionCamPassword.size() != 6) return CardFileResult::kUnsuitablePassword;
  std::string bytes;
  for (QChar c : optionCamPassword) {
    // Each character becomes one byte: U+00E9 gives 0xE9, while U+3042 is refused before the file
    // is touched.
    if (c.unicode() > 0xFF) return CardFileResult::kUnsuitablePassword;
    bytes.push_back(char(c.unicode()));
  }
  if (!platform::WriteFileAtomic(path, bytes, errorText)) return CardFileResult::kWriteFailed;
  return CardFileResult::kWritten;
}

}  // namespace device
