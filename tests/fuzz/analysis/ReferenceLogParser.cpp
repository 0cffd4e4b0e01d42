// The log-line parser and number rules as the analysis had them before the
// line parsing was made to work in place: tokens split up front, numbers read
// by from_chars and written by to_chars. Kept here, unchanged, as the measure
// the differential fuzz target holds the fast parser to.
#include "tests/fuzz/analysis/ReferenceLogParser.h"

#include <charconv>
#include <cmath>

namespace reference {

using analysis::LogKind;
using analysis::VavudSample;

double ParseNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  double value = 0.0;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  if (first >= last) return 0.0;
  const auto r = std::from_chars(first, last, value, std::chars_format::general);
  if (r.ec != std::errc()) return 0.0;
  return value;
}

std::string FormatFixed(double value, int digits) {
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
  if (r.ec != std::errc()) return std::string();
  return std::string(buf, r.ptr);
}

namespace {

std::string Field14(std::string_view text) { return std::string(text.substr(0, 14)); }

// Tokens of a log line: split at commas, a run of commas being one separator
// (an empty column is skipped, not counted). Each token remembers whether an
// empty column stood right before it, which is how an empty GPS course field
// is told apart from a present one.
struct Tokens {
  static constexpr int kMax = 24;
  std::string_view tok[kMax];
  bool afterEmpty[kMax] = {};
  int count = 0;
};

void Split(std::string_view line, Tokens& t) {
  size_t i = 0;
  const size_t n = line.size();
  bool first = true;
  while (i < n && t.count < Tokens::kMax) {
    size_t commas = 0;
    while (i < n && line[i] == ',') {
      ++commas;
      ++i;
    }
    if (i >= n) break;
    const size_t start = i;
    while (i < n && line[i] != ',') ++i;
    t.tok[t.count] = line.substr(start, i - start);
    t.afterEmpty[t.count] = first ? commas > 0 : commas > 1;
    ++t.count;
    first = false;
  }
}

}  // namespace

std::string DegreesMinutesToText(std::string_view token, char hemisphere) {
  const double v = ParseNumber(token);
  // Whole degrees are the integer part divided by 100 (truncated), done in
  // floating point so that any number in a damaged line stays well defined.
  const double degrees = std::trunc(std::trunc(v) / 100.0);
  double result = degrees + (v - degrees * 100.0) / 60.0;
  if (hemisphere == 'S' || hemisphere == 'W') result = -result;
  return Field14(FormatFixed(result, 4));
}

bool ParseSampleLine(LogKind kind, std::string_view line, VavudSample& out) {
  Tokens t;
  Split(line, t);
  VavudSample s;
  int i = 0;
  auto next = [&](std::string_view& tok) {
    if (i >= t.count) return false;
    tok = t.tok[i++];
    return true;
  };
  std::string_view tok;
  if (kind == LogKind::Csv) {
    if (!next(tok)) return false;
    if (tok == "Car ID") return false;  // header row
    if (!line.empty() && line.front() != ',') {
      if (!next(tok)) return false;  // the first token was the vehicle identifier
    }
    if (tok != "1") return false;  // validity flag
    std::string_view ts;
    if (!next(ts) || ts.size() < 19) return false;
    s.date = {ts[0], ts[1], ts[2], ts[3], ts[5], ts[6], ts[8], ts[9]};
    s.time = {ts[11], ts[12], ts[14], ts[15], ts[17], ts[18]};
    s.time += ".00";
    std::string_view lat, lon;
    if (!next(lat) || lat.empty() || !next(lon) || lon.empty()) return false;
    s.latHemisphere = std::string(1, lat[0]);
    s.latitude = DegreesMinutesToText(lat.substr(1), lat[0]);
    s.lonHemisphere = std::string(1, lon[0]);
    s.longitude = DegreesMinutesToText(lon.substr(1), lon[0]);
    if (!next(tok)) return false;
    s.speed = Field14(tok);
    for (int k = 0; k < 8; ++k)
      if (!next(tok)) return false;
    if (!next(tok)) return false;
    s.overspeedCode = (!tok.empty() && tok[0] >= '0' && tok[0] <= '3') ? tok[0] - '0' : 0;
  } else {
    if (!next(tok) || tok != "$GPRMC") return false;
    std::string_view timeTok;
    if (!next(timeTok) || timeTok.size() < 6) return false;
    s.time = Field14(timeTok);
    if (!next(tok) || tok != "A") return false;
    std::string_view lat, ns, lon, ew;
    if (!next(lat) || !next(ns) || !next(lon) || !next(ew)) return false;
    s.latHemisphere = Field14(ns);
    s.latitude = DegreesMinutesToText(lat, ns.empty() ? '\0' : ns[0]);
    s.lonHemisphere = Field14(ew);
    s.longitude = DegreesMinutesToText(lon, ew.empty() ? '\0' : ew[0]);
    if (!next(tok)) return false;
    s.speed = Field14(tok);
    // The course is read only when the field right after the speed is not
    // empty; an empty course field is passed over.
    if (i < t.count && !t.afterEmpty[i]) {
      next(tok);
      s.course = Field14(tok);
    }
    std::string_view date;
    if (!next(date) || date.size() < 6) return false;
    s.date = {'2', '0', date[4], date[5], date[2], date[3], date[0], date[1]};
    std::string_view extra1, extra2;
    if (next(extra1) && next(extra2) && !extra2.empty() && extra2[0] >= '0' && extra2[0] <= '3')
      s.overspeedCode = extra2[0] - '0';
  }
  out = std::move(s);
  return true;
}

}  // namespace reference
