/*
 * Turns the file names of a log folder into dates. LogDays() does the reading and returns a sorted
 * list without repeats; LatestLogMonth() takes that list's end, MissingLogsDetail() searches it
 * around a period, and FindCardLogFolder() asks just whether it is empty. Nothing is cached, so a
 * call lists the folder anew.
 */
#include "analyser/ui/LogDays.h"

#include <QDir>
#include <algorithm>

#include "platform/Volumes.h"

namespace analysisui {

namespace {
QString Extension(int kind) { return kind == 0 ? QStringLiteral(".gps") : QStringLiteral(".csv"); }
QString Day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
}  // namespace

std::vector<QDate> LogDays(const QString& folder, int kind) {
  std::vector<QDate> days;
  if (folder.isEmpty() || (kind != 0 && kind != 1)) return days;
  const QString ext = Extension(kind);
  const QStringList entries =
      QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& entry : entries) {
    if (entry.size() <= ext.size() || !entry.endsWith(ext, Qt::CaseInsensitive)) continue;
    // The first eight characters decide: 20240305.csv and 20240305_2.csv both give 2024-03-05,
    // while 20240230.csv is no real date and is dropped.
    const QDate d = QDate::fromString(entry.left(8), QStringLiteral("yyyyMMdd"));
    if (d.isValid()) days.push_back(d);
  }
  std::sort(days.begin(), days.end());
  // unique() removes equal neighbours, so the sort must come first; the binary searches in
  // MissingLogsDetail() need that order too.
  days.erase(std::unique(days.begin(), days.end()), days.end());
  return days;
}

LogMonth LatestLogMonth(const QString& folder, int kind) {
  const std::vector<QDate> days = LogDays(folder, kind);
  LogMonth m;
  if (days.empty()) return m;
  const QDate last = days.back();
  m.valid = true;
  m.first = QDate(last.year(), last.month(), 1);
  m.last = QDate(last.year(), last.month(), last.daysInMonth());
  return m;
}

QString MissingLogsDetail(const QString& folder, int kind, const QDate& from, const QDate& to) {
  const std::vector<QDate> days = LogDays(folder, kind);
  QString text = QStringLiteral("No %1 log in \"%2\" for %3 ~ %4")
                     .arg(Extension(kind), QDir::toNativeSeparators(folder), Day(from), Day(to));
  if (days.empty())
    return text + QStringLiteral("; the folder has no %1 log at all.").arg(Extension(kind));
  // With logs on March 3, 10 and 20 and the period March 11 to 15, both searches stop at the 20th:
  // that is the day after, and the one before it, the 10th, is the day before.
  const auto after = std::upper_bound(days.begin(), days.end(), to);
  const auto before = std::lower_bound(days.begin(), days.end(), from);
  QStringList nearest;
  if (before != days.begin()) nearest << Day(*std::prev(before)) + QStringLiteral(" (before)");
  if (after != days.end()) nearest << Day(*after) + QStringLiteral(" (after)");
  return text + QStringLiteral("; the nearest days with logs: %1.")
                    .arg(nearest.join(QStringLiteral(", ")));
}

QString FindCardLogFolder(const platform::VolumeSource& volumes, int kind) {
  for (const platform::VolumeInfo& v : volumes.List()) {
    if (!v.removable) continue;
    const QString root = QString::fromStdString(v.root);
    for (const QString& folder : {QDir(root).filePath(QStringLiteral("logs")), QDir(root).path()})
      if (!LogDays(folder, kind).empty()) return QDir(folder).absolutePath();
  }
  return QString();
}

}  // namespace analysisui
