#include "analyser/analysis/VavudSample.h"

#include <cmath>
#include <cstring>

#include "analyser/analysis/TextRules.h"

namespace analysis {

namespace {

// The first comma in [p, end), or end: eight characters at a time while
// eight remain (a word's bytes equal to ',' found by the zero-byte test).
const char* FindComma(const char* p, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHighs = 0x8080808080808080ull;
  while (end - p >= 8) {
    uint64_t word = 0;
    std::memcpy(&word, p, 8);
    const uint64_t x = word ^ (kOnes * ',');
    const uint64_t found = (x - kOnes) & ~x & kHighs;
    if (found != 0) return p + (__builtin_ctzll(found) >> 3);
    p += 8;
  }
  while (p < end && *p != ',') ++p;
  return p;
}

// Tokens of a log line, taken one by one: split at commas, a run of commas
// being one separator (an empty column is skipped, not counted). At most
// kMax tokens are taken from a line. Whether an empty column stood right
// before a token is how an empty GPS course field is told apart from a
// present one.
class Tokens {
 public:
  static constexpr int kMax = 24;
  explicit Tokens(std::string_view line) : p_(line.data()), end_(line.data() + line.size()) {}
  bool Next(std::string_view& tok) {
    if (count_ >= kMax) return false;
    const char* p = p_;
    while (p < end_ && *p == ',') ++p;
    if (p >= end_) return false;
    const char* start = p;
    p = FindComma(p, end_);
    tok = std::string_view(start, size_t(p - start));
    p_ = p;
    first_ = false;
    ++count_;
    return true;
  }
  // Whether a next token exists with no empty column right before it.
  bool NextFollowsDirectly() const {
    if (count_ >= kMax) return false;
    const char* p = p_;
    size_t commas = 0;
    while (p < end_ && *p == ',') {
      ++commas;
      ++p;
    }
    if (p >= end_) return false;
    return !(first_ ? commas > 0 : commas > 1);
  }

 private:
  const char* p_;
  const char* end_;
  int count_ = 0;
  bool first_ = true;
};

}  // namespace

namespace {

// A sample field: the token cut to the 14 characters a field holds, written
// over the field's old text (no allocation: 14 characters fit in place).
void AssignField(std::string& field, std::string_view token) {
  AssignShortText(field, token.data(), token.size() < 14 ? token.size() : 14);
}

double DegreesMinutes(std::string_view token, char hemisphere) {
  const double v = ParseNumberDirect(token);
  // Whole degrees are the integer part divided by 100 (truncated), done in
  // floating point so that any number in a damaged line stays well defined.
  const double degrees = std::trunc(std::trunc(v) / 100.0);
  double result = degrees + (v - degrees * 100.0) / 60.0;
  if (hemisphere == 'S' || hemisphere == 'W') result = -result;
  return result;
}

// The exact part of AssignDegreesMinutesExact for a token of `m` / 10^Decimals.
template <int Decimals>
bool FormatDegreesMinutes(std::string& field, uint64_t m, bool negative, char hemisphere) {
  constexpr uint64_t scale = [] {
    uint64_t v = 1;
    for (int k = 0; k < Decimals; ++k) v *= 10;
    return v;
  }();
  const uint64_t whole = m / scale;
  if (whole >= 100000) return false;
  // value = m / scale; degrees = whole / 100; minutes x scale = the rest.
  const uint64_t degrees = whole / 100;
  const uint64_t minutes = m - degrees * 100 * scale;
  // Four decimals of minutes / 60, with the remainder against one half.
  const uint64_t num = minutes * 10000;
  constexpr uint64_t den = 60 * scale;
  uint64_t q = num / den;
  const uint64_t twice = 2 * (num % den);
  const uint64_t gap = twice > den ? twice - den : den - twice;
  if (gap * 1000000 <= den) return false;
  if (twice > den) ++q;
  const uint64_t n = degrees * 10000 + q;
  char buf[32];
  char* bufEnd = buf + sizeof buf;
  char* at = bufEnd;
  uint64_t fraction = n % 10000, integer = n / 10000;
  for (int k = 0; k < 4; ++k) {
    *--at = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  *--at = '.';
  do {
    *--at = static_cast<char>('0' + integer % 10);
    integer /= 10;
  } while (integer != 0);
  if (negative != (hemisphere == 'S' || hemisphere == 'W')) *--at = '-';
  AssignShortText(field, at, size_t(bufEnd - at));
  return true;
}

// The "%.4f" text of a plain token (blanks, a sign, at most 12 digits of which
// at most 8 decimals, fewer than 100000 before the point, not zero) worked
// out exactly in integers. The double reading above rounds the same exact
// value to the same four decimals unless that value lies within a millionth
// of a unit of the fourth decimal of halfway between two texts (its error is
// far below that), so such values, and every other token, are left to it:
// false, and nothing is written.
bool AssignDegreesMinutesExact(std::string& field, std::string_view token, char hemisphere) {
  const char* p = token.data();
  const char* end = p + token.size();
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  if (p < end && *p == '+') ++p;
  bool negative = false;
  if (p < end && *p == '-') {
    negative = true;
    ++p;
  }
  constexpr uint64_t kMaxDigits = 1000000000000;  // 12 digits
  uint64_t m = 0;
  int decimals = 0;
  bool digits = false;
  for (; p < end && static_cast<unsigned char>(*p - '0') <= 9; ++p) {
    m = m * 10 + static_cast<uint64_t>(*p - '0');
    digits = true;
    if (m >= kMaxDigits) return false;
  }
  if (p < end && *p == '.') {
    for (++p; p < end && static_cast<unsigned char>(*p - '0') <= 9; ++p) {
      m = m * 10 + static_cast<uint64_t>(*p - '0');
      digits = true;
      if (m >= kMaxDigits || ++decimals > 8) return false;
    }
  }
  if (!digits || m == 0 || (p < end && (*p == 'e' || *p == 'E'))) return false;
  // Constant divisors per number of decimals: no division instruction.
  switch (decimals) {
    case 0:
      return FormatDegreesMinutes<0>(field, m, negative, hemisphere);
    case 1:
      return FormatDegreesMinutes<1>(field, m, negative, hemisphere);
    case 2:
      return FormatDegreesMinutes<2>(field, m, negative, hemisphere);
    case 3:
      return FormatDegreesMinutes<3>(field, m, negative, hemisphere);
    case 4:
      return FormatDegreesMinutes<4>(field, m, negative, hemisphere);
    case 5:
      return FormatDegreesMinutes<5>(field, m, negative, hemisphere);
    case 6:
      return FormatDegreesMinutes<6>(field, m, negative, hemisphere);
    case 7:
      return FormatDegreesMinutes<7>(field, m, negative, hemisphere);
    default:
      return FormatDegreesMinutes<8>(field, m, negative, hemisphere);
  }
}

void AssignDegreesMinutes(std::string& field, std::string_view token, char hemisphere) {
  // A car that stands still logs the same position line after line: the last
  // text of each axis is kept (per thread), keyed by the token and its letter.
  struct Memo {
    ShortKey key;
    char hemisphere = 0;
    uint8_t length = 0;
    char text[15] = {};
  };
  thread_local Memo memo[2];
  Memo& m = memo[hemisphere == 'E' || hemisphere == 'W' ? 1 : 0];
  ShortKey key;
  const bool keyed = MakeKey(token, &key);
  if (keyed && key == m.key && hemisphere == m.hemisphere) {
    AssignShortText(field, m.text, m.length);
    return;
  }
  if (!AssignDegreesMinutesExact(field, token, hemisphere)) {
    AssignFixed(field, DegreesMinutes(token, hemisphere), 4);
    if (field.size() > 14) field.resize(14);
  }
  if (keyed) {
    m.key = key;
    m.hemisphere = hemisphere;
    m.length = static_cast<uint8_t>(field.size());
    std::memcpy(m.text, field.data(), field.size());
  }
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

namespace {

// The position of a parsed line: worked out now, or its tokens kept for
// ResolvePosition.
template <bool Defer>
void AssignPosition(VavudSample& s, std::string_view lat, char latLetter, std::string_view lon,
                    char lonLetter) {
  if constexpr (Defer) {
    AssignShortText(s.latToken, lat.data(), lat.size());
    AssignShortText(s.lonToken, lon.data(), lon.size());
    s.latLetter = latLetter;
    s.lonLetter = lonLetter;
    s.positionPending = true;
  } else {
    AssignDegreesMinutes(s.latitude, lat, latLetter);
    AssignDegreesMinutes(s.longitude, lon, lonLetter);
    s.positionPending = false;
    s.latLetter = s.lonLetter = 0;
    s.latToken.clear();
    s.lonToken.clear();
  }
}

template <bool Defer>
bool ParseInto(LogKind kind, std::string_view line, VavudSample& s) {
  // Nothing is written before the line is known to be usable; the speed's
  // number is then read anew when asked for.
  Tokens t(line);
  auto next = [&](std::string_view& tok) { return t.Next(tok); };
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
    AssignShortText(s.date, date, 8);
    const char time[9] = {ts[11], ts[12], ts[14], ts[15], ts[17], ts[18], '.', '0', '0'};
    AssignShortText(s.time, time, 9);
    AssignShortText(s.latHemisphere, lat.data(), 1);
    AssignShortText(s.lonHemisphere, lon.data(), 1);
    AssignPosition<Defer>(s, lat.substr(1), lat[0], lon.substr(1), lon[0]);
    AssignField(s.speed, speed);
    s.speedRead = false;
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
    if (t.NextFollowsDirectly()) next(course);
    std::string_view date;
    if (!next(date) || date.size() < 6) return false;
    AssignField(s.time, timeTok);
    AssignField(s.latHemisphere, ns);
    AssignField(s.lonHemisphere, ew);
    AssignPosition<Defer>(s, lat, ns.empty() ? '\0' : ns[0], lon, ew.empty() ? '\0' : ew[0]);
    AssignField(s.speed, speed);
    s.speedRead = false;
    AssignField(s.course, course);
    const char d[8] = {'2', '0', date[4], date[5], date[2], date[3], date[0], date[1]};
    AssignShortText(s.date, d, 8);
    s.overspeedCode = 0;
    std::string_view extra1, extra2;
    if (next(extra1) && next(extra2) && !extra2.empty() && extra2[0] >= '0' && extra2[0] <= '3')
      s.overspeedCode = extra2[0] - '0';
  }
  return true;
}

}  // namespace

bool ParseSampleLineInPlace(LogKind kind, std::string_view line, VavudSample& s) {
  return ParseInto<false>(kind, line, s);
}

bool ParseSampleLineDeferred(LogKind kind, std::string_view line, VavudSample& s) {
  return ParseInto<true>(kind, line, s);
}

double ReadSpeedNumber(VavudSample& s) {
  s.speedNumber = ParseNumber(s.speed);
  s.speedRead = true;
  return s.speedNumber;
}

void ResolvePendingPosition(VavudSample& s) {
  AssignDegreesMinutes(s.latitude, s.latToken, s.latLetter);
  AssignDegreesMinutes(s.longitude, s.lonToken, s.lonLetter);
  s.positionPending = false;
}

bool ParseSampleLine(LogKind kind, std::string_view line, VavudSample& out) {
  VavudSample s;
  if (!ParseSampleLineInPlace(kind, line, s)) return false;
  out = std::move(s);
  return true;
}

}  // namespace analysis
