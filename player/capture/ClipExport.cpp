/*
 * Works out the names, dialog filters and messages around an export from text alone; only
 * DesktopFolder looks at the file system. The functions that look for an extension take the file
 * name from ExportFileName first, so a dot in a folder name never counts as one.
 */
#include "player/capture/ClipExport.h"

#include <QDir>
#include <QStandardPaths>

namespace capture {

QString ExportFileName(const QString& source) {
  const qsizetype slash = source.lastIndexOf(u'/');
  return slash < 0 ? source : source.mid(slash + 1);
}

QString ExportExtension(const QString& source) {
  const QString name = ExportFileName(source);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QStringLiteral("*") : name.mid(dot + 1);
}

QString ExportFilter(const QString& extension) {
  return QStringLiteral("video(*.%1)|*.%1||").arg(extension);
}

QStringList QtNameFilters(const QString& systemFilter) {
  QStringList out;
  const QStringList parts = systemFilter.split(u'|');
  // Text and pattern are read in pairs: "video(*.avi)|*.avi||" splits into four parts, the last
  // two empty, so the second pair ends the loop. A text without a partner is dropped.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& text = parts[i];
    const QString& pattern = parts[i + 1];
    if (text.isEmpty() && pattern.isEmpty()) break;  // the "||" that ends the list
    const QString inBrackets = u'(' + pattern + u')';
    out.append(text.endsWith(inBrackets) ? text : text + u' ' + inBrackets);
  }
  return out;
}

QString DesktopFolder() {
  const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  // Qt may name a desktop folder that does not exist, hence the second check.
  if (!desktop.isEmpty() && QDir(desktop).exists()) return desktop;
  return QDir::homePath();
}

QString ProposedExportPath(const QString& source, const QString& desktopFolder) {
  return desktopFolder + u'/' + ExportFileName(source);
}

QString ExportTarget(const QString& chosenPath) {
  const QString name = ExportFileName(chosenPath);
  const qsizetype dot = name.lastIndexOf(u'.');
  // For "clip.mp4" the size is 8 and the dot at 4, so 8 - 4 - 1 = 3 and the path stays.
  if (dot >= 0 && name.size() - dot - 1 == 3) return chosenPath;
  return chosenPath + QStringLiteral(".avi");
}

QString OverlayExportTarget(const QString& chosenPath) {
  const QString name = ExportFileName(chosenPath);
  const qsizetype dot = name.lastIndexOf(u'.');
  // A leading dot starts a hidden name, not an extension.
  if (dot > 0 && name.mid(dot + 1).compare(QStringLiteral("mp4"), Qt::CaseInsensitive) == 0)
    return chosenPath;
  // Only the three letters are cut; the dot stays for "mp4". A hidden name such as ".avi" has its
  // dot at 0 and becomes ".avi.mp4".
  if (dot > 0 && name.size() - dot - 1 == 3)
    return chosenPath.left(chosenPath.size() - 3) + QStringLiteral("mp4");
  return chosenPath + QStringLiteral(".mp4");
}

QString CheckExportTarget(const QString& source, const QString& target) {
  return source == target ? QString(kErrorCopyFile) : QString();
}

QString ExportCopyMessage(CopyResult result) {
  if (result == CopyResult::kDone) return {};
  return QString(result == CopyResult::kReadFailed ? kErrorReadRecording : kErrorCopyFile);
}

}  // namespace capture
