// The fast log-line parser against the former one (ReferenceLogParser): for
// any line of either kind both accept or both reject it, with the same fields
// to the byte; every token reads as the same double, bit for bit; and the
// fixed-point texts of those numbers, and of raw doubles from the input, are
// the same text. The first byte picks the log kind.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "analyser/analysis/TextRules.h"
#include "analyser/analysis/VavudSample.h"
#include "tests/fuzz/analysis/ReferenceLogParser.h"

namespace {

void SameDouble(double a, double b) {
  if (std::memcmp(&a, &b, sizeof a) != 0) std::abort();
}

void CheckNumber(std::string_view token) {
  const double expected = reference::ParseNumber(token);
  SameDouble(analysis::ParseNumber(token), expected);
  SameDouble(analysis::ParseNumberDirect(token), expected);
  SameDouble(analysis::ParseNumber(token), expected);  // from the memo this time
  for (int digits : {0, 2, 4, 9})
    if (analysis::FormatFixed(expected, digits) != reference::FormatFixed(expected, digits))
      std::abort();
  for (char hemisphere : {'N', 'S', 'E', 'W', '\0'})
    if (analysis::DegreesMinutesToText(token, hemisphere) !=
        reference::DegreesMinutesToText(token, hemisphere))
      std::abort();
}

void CheckLine(analysis::LogKind kind, std::string_view line) {
  analysis::VavudSample fast, former;
  const bool a = analysis::ParseSampleLine(kind, line, fast);
  const bool b = reference::ParseSampleLine(kind, line, former);
  if (a != b || !(fast == former)) std::abort();
  // In place over a sample that holds an earlier line: the same result, and
  // a rejected line leaves the sample as it was.
  analysis::VavudSample reused = former;
  reused.course = "stale course";
  const analysis::VavudSample before = reused;
  const bool c = analysis::ParseSampleLineInPlace(kind, line, reused);
  if (c != a || (c ? !(reused == former) : !(reused == before))) std::abort();
  // The run's parse, position left pending and speed read on demand, over
  // the same earlier sample: once resolved, the full parse's fields.
  analysis::VavudSample deferred = before;
  const bool d = analysis::ParseSampleLineDeferred(kind, line, deferred);
  if (d != a || (!d && !(deferred == before))) std::abort();
  if (d) {
    analysis::ResolvePosition(deferred);
    for (auto field : {&analysis::VavudSample::date, &analysis::VavudSample::time,
                       &analysis::VavudSample::latitude, &analysis::VavudSample::latHemisphere,
                       &analysis::VavudSample::longitude, &analysis::VavudSample::lonHemisphere,
                       &analysis::VavudSample::speed, &analysis::VavudSample::course})
      if (deferred.*field != former.*field) std::abort();
    if (deferred.overspeedCode != former.overspeedCode) std::abort();
    SameDouble(analysis::SpeedNumber(deferred), reference::ParseNumber(former.speed));
  }
  size_t start = 0;
  while (start <= line.size()) {
    size_t comma = line.find(',', start);
    if (comma == std::string_view::npos) comma = line.size();
    const std::string_view token = line.substr(start, comma - start);
    CheckNumber(token);
    if (!token.empty()) CheckNumber(token.substr(1));  // a CSV position after its letter
    start = comma + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const auto kind = (data[0] & 1) ? analysis::LogKind::Csv : analysis::LogKind::Gps;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(start, nl - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    CheckLine(kind, line);
    start = nl + 1;
  }
  // Raw doubles from the input's bytes: the fixed-point texts agree for
  // every value, including ties, tiny and huge ones.
  for (size_t at = 1; at + 8 <= size; at += 8) {
    double v = 0.0;
    std::memcpy(&v, data + at, sizeof v);
    for (int digits : {0, 1, 2, 4, 9})
      if (analysis::FormatFixed(v, digits) != reference::FormatFixed(v, digits)) std::abort();
  }
  return 0;
}
