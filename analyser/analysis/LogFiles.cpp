#include "analyser/analysis/LogFiles.h"

#include <QDir>
#include <algorithm>

namespace analysis {

std::vector<LogFileName> FindLogFiles(int logKind, const QString& dataPath, const std::string& from,
                                      const std::string& to, int* inPeriod) {
  std::vector<LogFileName> out;
  if (inPeriod) *inPeriod = 0;
  QString ext;
  if (logKind == 0)
    ext = QStringLiteral(".gps");
  else if (logKind == 1)
    ext = QStringLiteral(".csv");
  else
    return out;
  // Cards are FAT volumes whose short names may show in capitals, so the
  // extension is matched without regard to case, as the card's own system does.
  QDir dir(dataPath);
  const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  const QString qFrom = QString::fromStdString(from), qTo = QString::fromStdString(to);
  for (const QString& entry : entries) {
    if (entry.size() <= ext.size() || !entry.endsWith(ext, Qt::CaseInsensitive)) continue;
    const QString name = entry.left(entry.size() - ext.size());
    if (name.size() > 14) continue;
    if (QString::compare(qFrom, name, Qt::CaseSensitive) > 0 ||
        QString::compare(name, qTo, Qt::CaseSensitive) > 0)
      continue;
    if (inPeriod) ++*inPeriod;
    if (out.size() < size_t(kMaxLogFiles))
      out.push_back({name, entry});
    else if (!inPeriod)
      break;
  }
  std::sort(out.begin(), out.end(), [](const LogFileName& a, const LogFileName& b) {
    return QString::compare(a.name, b.name, Qt::CaseSensitive) < 0;
  });
  return out;
}

}  // namespace analysis
