#pragma once
// Finding the period's drive logs in the log folder.

#include <QString>
#include <string>
#include <vector>

namespace analysis {

struct LogFileName {
  QString name;      // without extension, at most 14 characters
  QString fileName;  // as found in the folder
};

// The period's logs of the kind (0 "*.gps", 1 "*.csv"; any other kind finds
// nothing): names from ≤ name ≤ to (eight-digit dates, compared as text),
// at most kMaxLogFiles, sorted. inPeriod, when given, receives how many
// logs of the period the folder holds, those past the limit included.
inline constexpr int kMaxLogFiles = 100;
std::vector<LogFileName> FindLogFiles(int logKind, const QString& dataPath, const std::string& from,
                                      const std::string& to, int* inPeriod = nullptr);

}  // namespace analysis
