/*
 * Reads a run's event files into records by splitting each line into its non-empty fields and
 * assigning them by position.
 */
#include "analyser/analysis/EventFiles.h"

#include <cstring>

#include "analyser/analysis/AnalysisRun.h"
#include "platform/TextFile8.h"

namespace analysis {

// "a,,b" gives "a" and "b", and an empty line gives no fields. A writer that left a field empty
// would shift the later ones to the left.
std::vector<std::string> EventFields(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = line.find(',', start);
    std::string f =
        line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!f.empty()) out.push_back(std::move(f));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

// Fields map in the order ParkEvent declares them, both dates before both times; extra ones are
// ignored.
bool ReadParkEvents(const QString& folder, std::vector<ParkEvent>& out) {
  out.clear();
  std::vector<std::string> lines;
  if (!platform::ReadLines8(folder + u'/' + QLatin1String(TempFiles::kPark), lines)) return false;
  for (const std::string& l : lines) {
    auto f = EventFields(l);
    if (f.size() < 7) continue;
    out.push_back({f[0], f[1], f[2], f[3], f[4], f[5], f[6]});
  }
  return true;
}

bool ReadPointEvents(const QString& folder, const char* fileName, std::vector<PointEvent>& out) {
  out.clear();
  std::vector<std::string> lines;
  if (!platform::ReadLines8(folder + u'/' + QLatin1String(fileName), lines)) return false;
  const bool marked = std::strcmp(fileName, TempFiles::kOverspeed) == 0;
  for (const std::string& l : lines) {
    auto f = EventFields(l);
    if (f.size() < 5) continue;
    PointEvent e;
    // The marker is joined to the date: "S20240315" becomes 'S' and "20240315".
    if (marked) {
      if (f[0].empty()) continue;
      e.marker = f[0][0];
      e.date = f[0].substr(1);
    } else {
      e.date = f[0];
    }
    e.time = f[1];
    e.value = f[2];
    e.latitude = f[3];
    e.longitude = f[4];
    out.push_back(std::move(e));
  }
  return true;
}

}  // namespace analysis
