#pragma once
// Which days a log folder has logs for, read from the daily files' names
// (YYYYMMDD.gps / YYYYMMDD.csv, the extension in any case, as the card's
// file system may show it). The window uses it to open on the latest month
// with logs, to name the nearest days with logs when a period has none, and
// to find a mounted dashcam card's log folder. Reads folder listings only.

#include <QDate>
#include <QString>
#include <vector>

namespace platform {
class VolumeSource;
}

namespace analysisui {

// Days with a log of the kind (0 gps, 1 csv), oldest first, each once.
std::vector<QDate> LogDays(const QString& folder, int kind);

struct LogMonth {
  bool valid = false;
  QDate first, last;  // the month's first and last day
};
// The latest month that has a log of the kind.
LogMonth LatestLogMonth(const QString& folder, int kind);

// The second line of a "Cannot find" message: the folder, the kind and the
// period, then the nearest days before and after the period that do have
// logs (or that the folder has none of that kind at all).
QString MissingLogsDetail(const QString& folder, int kind, const QDate& from, const QDate& to);

// The log folder of a mounted removable volume ("<root>/logs", or the root
// itself) that holds logs of the kind; empty when none does.
QString FindCardLogFolder(const platform::VolumeSource& volumes, int kind);

}  // namespace analysisui
