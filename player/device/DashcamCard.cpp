#include "player/device/DashcamCard.h"

#include <sys/stat.h>

#include <QFileInfo>

#include "platform/SafeWrite.h"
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

platform::WriteRules CardFileRules(const QString& path) {
  // <root>SETTING/HX_PW.cfg: the folder must stay on the card (a "SETTING"
  // that is a link to elsewhere is refused), and the camera reads the file
  // itself, so a link in its place is refused rather than replaced.
  platform::WriteRules rules;
  const qsizetype file = path.lastIndexOf(u'/');
  const qsizetype folder = file > 0 ? path.lastIndexOf(u'/', file - 1) : -1;
  rules.confineTo = folder > 0 ? path.left(folder) : folder == 0 ? QStringLiteral("/") : QString();
  rules.refuseLinkAtTarget = true;
  return rules;
}

CardFileResult WriteCardPasswordFile(const QString& path, const QString& optionCamPassword,
                                     QString* errorText) {
  if (optionCamPassword.isEmpty()) return CardFileResult::kNoPassword;
  if (optionCamPassword.size() != 6) return CardFileResult::kUnsuitablePassword;
  std::string bytes;
  for (QChar c : optionCamPassword) {
    if (c.unicode() > 0xFF) return CardFileResult::kUnsuitablePassword;
    bytes.push_back(char(c.unicode()));
  }
  if (!platform::WriteFileSafely(path, QByteArray(bytes.data(), qsizetype(bytes.size())),
                                 CardFileRules(path), errorText))
    return CardFileResult::kWriteFailed;
  return CardFileResult::kWritten;
}

}  // namespace device
