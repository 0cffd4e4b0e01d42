#include "analyser/analysis/VavudSample.h"

#include <cmath>

#include "analyser/analysis/TextRules.h"

namespace analysis {

namespace {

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

namespace {

// A sample field: the token cut to the 14 characters a field holds, written
// over the field's old text (no allocation: 14 characters fit in place).
void AssignField(std::string& field, std::string_view token) {
  field.assign(token.data(), token.size() < 14 ? token.size() : 14);
}

double DegreesMinutes(std::string_view token, char hemisphere) {
  const double v = ParseNumber(token);
  // Whole degrees are the integer part divided by 100 (truncated), done in
  // floating point so that any number in a damaged line stays well defined.
  const double degrees = std::trunc(std::trunc(v) / 100.0);
  double result = degrees + (v - degrees * 100.0) / 60.0;
  if (hemisphere == 'S' || hemisphere == 'W') result = -result;
  return result;
}

void AssignDegreesMinutes(std::string& field, std::string_view token, char hemisphere) {
  field = FormatFixed(DegreesMinutes(token, hemisphere), 4);
  if (field.size() > 14) field.resize(14);
}

}  // namespace

std::string DegreesMinutesToText(std::string_view token, char hemisphere) {
  std::string text;
  AssignDegreesMinutes(text, token, hemisphere);
  return text;
}

double SpeedKmh(LogKind kind, const VavudSample& s) {
  const double v = ParseNumber(s.speed);
  return kind == LogKind::Gps ? v * 1.852 : v;
}

int64_t WholeKmh(LogKind kind, const VavudSample& s) { return TruncateToWhole(SpeedKmh(kind, s)); }

bool ParseSampleLineInPlace(LogKind kind, std::string_view line, VavudSample& s) {
  Tokens t;
  Split(line, t);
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
    std::string_view lat, lon;
    if (!next(lat) || lat.empty() || !next(lon) || lon.empty()) return false;
    std::string_view speed;
    if (!next(speed)) return false;
    for (int k = 0; k < 8; ++k)
      if (!next(tok)) return false;
    if (!next(tok)) return false;
    // The line is usable: only now are the fields written.
    const char date[8] = {ts[0], ts[1], ts[2], ts[3], ts[5], ts[6], ts[8], ts[9]};
    s.date.assign(date, 8);
    const char time[9] = {ts[11], ts[12], ts[14], ts[15], ts[17], ts[18], '.', '0', '0'};
    s.time.assign(time, 9);
    s.latHemisphere.assign(1, lat[0]);
    AssignDegreesMinutes(s.latitude, lat.substr(1), lat[0]);
    s.lonHemisphere.assign(1, lon[0]);
    AssignDegreesMinutes(s.longitude, lon.substr(1), lon[0]);
    AssignField(s.speed, speed);
    s.course.clear();
    s.overspeedCode = (!tok.empty() && tok[0] >= '0' && tok[0] <= '3') ? tok[0] - '0' : 0;
  } else {
    if (!next(tok) || tok != "$GPRMC") return false;
    std::string_view timeTok;
    if (!next(timeTok) || timeTok.size() < 6) return false;
    if (!next(tok) || tok != "A") return false;
    std::string_view lat, ns, lon, ew;
    if (!next(lat) || !next(ns) || !next(lon) || !next(ew)) return false;
    std::string_view speed;
    if (!next(speed)) return false;
    // The course is read only when the field right after the speed is not
    // empty; an empty course field is passed over.
    std::string_view course;
    if (i < t.count && !t.afterEmpty[i]) next(course);
    std::string_view date;
    if (!next(date) || date.size() < 6) return false;
    AssignField(s.time, timeTok);
    AssignField(s.latHemisphere, ns);
    AssignDegreesMinutes(s.latitude, lat, ns.empty() ? '\0' : ns[0]);
    AssignField(s.lonHemisphere, ew);
    AssignDegreesMinutes(s.longitude, lon, ew.empty() ? '\0' : ew[0]);
    AssignField(s.speed, speed);
    AssignField(s.course, course);
    const char d[8] = {'2', '0', date[4], date[5], date[2], date[3], date[0], date[1]};
    s.date.assign(d, 8);
    s.overspeedCode = 0;
    std::string_view extra1, extra2;
    if (next(extra1) && next(extra2) && !extra2.empty() && extra2[0] >= '0' && extra2[0] <= '3')
      s.overspeedCode = extra2[0] - '0';
  }
  return true;
}

bool ParseSampleLine(LogKind kind, std::string_view line, VavudSample& out) {
  VavudSample s;
  if (!ParseSampleLineInPlace(kind, line, s)) return false;
  out = std::move(s);
  return true;
}

}  // namespace analysis
