/*
 * Turns comma-separated event files in a folder into park and point events. The reading functions
 * load a whole file and hand its bytes to the parsing functions, which cut them into lines and the
 * lines into fields. A line with too few fields is skipped silently, whereas a file that cannot be
 * read is logged and reported as false.
 */
#include "analyser/analysis/EventFiles.h"

#include <QFile>
#include <cstring>

#include "analyser/analysis/AnalysisLog.h"
#include "analyser/analysis/AnalysisRun.h"

namespace analysis {

// Empty fields are dropped, not kept as blanks, so later ones move up: "a,,b," gives a and b.
// Callers must check the count before indexing.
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

namespace {

// The lines of an event file's bytes: split at LF, a CR before it dropped, a
// last line without an end kept (the rules of platform::ReadLines8).
template <class Fn>
void ForEachLine(const std::string& bytes, Fn&& fn) {
  size_t start = 0;
  std::string line;
  while (start < bytes.size()) {
    const size_t lf = bytes.find('\n', start);
    const size_t end = lf == std::string::npos ? bytes.size() : lf;
    line.assign(bytes, start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    fn(line);
    // Steps past the LF; without one this exceeds the size and ends the loop, so "a\n" yields one
    // line, not two.
    start = end + 1;
  }
}

bool ReadWhole(const QString& path, std::string& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    qCWarning(lcAnalysis, "cannot read %s: %s", qPrintable(path), qPrintable(f.errorString()));
    return false;
  }
  const QByteArray all = f.readAll();
  // The result of readAll cannot tell a failed read from an empty file, so the error state is
  // checked.
  if (f.error() != QFileDevice::NoError) {
    qCWarning(lcAnalysis, "cannot read %s: %s", qPrintable(path), qPrintable(f.errorString()));
    return false;
  }
  bytes.assign(all.constData(), size_t(all.size()));
  return true;
}

}  // namespace

// Appends to out without clearing it; fields beyond the seventh are ignored.
void ParseParkEvents(const std::string& bytes, std::vector<ParkEvent>& out) {
  ForEachLine(bytes, [&](const std::string& l) {
    auto f = EventFields(l);
    if (f.size() < 7) return;
    out.push_back({std::move(f[0]), std::move(f[1]), std::move(f[2]), std::move(f[3]),
                   std::move(f[4]), std::move(f[5]), std::move(f[6])});
  });
}

void ParsePointEvents(const std::string& bytes, bool marked, std::vector<PointEvent>& out) {
  ForEachLine(bytes, [&](const std::string& l) {
    auto f = EventFields(l);
    if (f.size() < 5) return;
    PointEvent e;
    if (marked) {
      if (f[0].empty()) return;
      // The marker is glued to the date: "A20240105" gives marker A and date 20240105.
      e.marker = f[0][0];
      e.date = f[0].substr(1);
    } else {
      e.date = std::move(f[0]);
    }
    e.time = std::move(f[1]);
    e.value = std::move(f[2]);
    e.latitude = std::move(f[3]);
    e.longitude = std::move(f[4]);
    out.push_back(std::move(e));
  });
}

bool ReadParkEvents(const QString& folder, std::vector<ParkEvent>& out) {
  out.clear();
  std::string bytes;
  if (!ReadWhole(folder + u'/' + QLatin1String(TempFiles::kPark), bytes)) return false;
  ParseParkEvents(bytes, out);
  return true;
}

bool ReadPointEvents(const QString& folder, const char* fileName, std::vector<PointEvent>& out) {
  // Cleared before the read, so a failure leaves no events from an earlier call.
  out.clear();
  std::string bytes;
  if (!ReadWhole(folder + u'/' + QLatin1String(fileName), bytes)) return false;
  ParsePointEvents(bytes, std::strcmp(fileName, TempFiles::kOverspeed) == 0, out);
  return true;
}

}  // namespace analysis
