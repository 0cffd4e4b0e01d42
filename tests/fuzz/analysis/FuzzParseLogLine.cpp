// Drive logs come from a card in any state. The first byte picks the log kind;
// the rest is parsed whole and line by line, and the lines also run through
// the detectors and the trip tracker as a log file would.
#include <unistd.h>

#include <QDir>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "analyser/analysis/AnalysisRun.h"
#include "analyser/analysis/VavudSample.h"

namespace {
void Check(const analysis::VavudSample& s) {
  // Every consumer reads the date's eight characters and the time's first
  // six; every field holds at most 14.
  if (s.date.size() != 8 || s.time.size() < 6) std::abort();
  for (const std::string* f : {&s.time, &s.latitude, &s.longitude, &s.speed, &s.course, &s.date})
    if (f->size() > 14) std::abort();
  if (s.overspeedCode < 0 || s.overspeedCode > 3) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto kind = (data[0] & 1) ? analysis::LogKind::Csv : analysis::LogKind::Gps;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  analysis::VavudSample s;
  if (analysis::ParseSampleLine(kind, text, s)) Check(s);

  static const QString work = [] {
    QString d = QDir::tempPath() + QStringLiteral("/vx-fuzz-log-") + QString::number(getpid());
    QDir().mkpath(d);
    return d;
  }();
  static analysis::NativeMapBridge bridge;
  analysis::AnalysisSettings settings;
  settings.ParkingSecond = 3;  // a short stop time lets short inputs reach every detector
  settings.ParkingMinute = 0;
  analysis::AnalysisEngine engine(settings, kind, work, bridge);
  engine.StartRun();
  engine.BeginFile();
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (analysis::ParseSampleLine(kind, line, s)) Check(s);
    if (line.size() >= 12) engine.ParseLogLine(line);
    start = nl + 1;
  }
  engine.EndFile();
  return 0;
}
