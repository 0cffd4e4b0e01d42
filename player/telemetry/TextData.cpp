#include "player/telemetry/TextData.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace telemetry {

namespace {

constexpr size_t kLineBuffer = kTextLineBufferSize;

// One number rule for every field of a line, the C library's: leading white
// space (space, \t, \n, \v, \f, \r) is skipped, then an optional sign, then
// digits; the first character that cannot continue the number ends it, and
// no digits give 0.
bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

size_t SkipCSpace(const char* s, size_t n) {
  size_t i = 0;
  while (i < n && IsCSpace(s[i])) ++i;
  return i;
}

// Decimal number by the leading-prefix rule: white space, a sign, digits, a
// '.', digits, an exponent. Locale-free on purpose: the telemetry always
// writes '.' whatever the desktop's locale says.
double LeadingDouble(const char* s, size_t n) {
  size_t i = SkipCSpace(s, n);
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  double mantissa = 0.0;
  int scale = 0;
  bool digits = false;
  // Beyond 18 significant digits further digits only move the decimal
  // point, so a long run of digits cannot overflow the mantissa.
  constexpr double kMantissaCap = 1e18;
  while (i < n && s[i] >= '0' && s[i] <= '9') {
    if (mantissa < kMantissaCap) {
      mantissa = mantissa * 10.0 + (s[i] - '0');
    } else {
      ++scale;
    }
    digits = true;
    ++i;
  }
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') {
      if (mantissa < kMantissaCap) {
        mantissa = mantissa * 10.0 + (s[i] - '0');
        --scale;
      }
      digits = true;
      ++i;
    }
  }
  if (!digits) return 0.0;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    bool expNegative = false;
    if (j < n && (s[j] == '+' || s[j] == '-')) {
      expNegative = s[j] == '-';
      ++j;
    }
    if (j < n && s[j] >= '0' && s[j] <= '9') {
      int e = 0;
      while (j < n && s[j] >= '0' && s[j] <= '9') {
        if (e < 100000) e = e * 10 + (s[j] - '0');
        ++j;
      }
      scale += expNegative ? -e : e;
    }
  }
  if (mantissa == 0.0) return negative ? -0.0 : 0.0;  // "0e400" is zero, not 0 x infinity
  // Dividing by an exact power of ten rounds once, as a correct conversion
  // does; very small scales go in two steps so the divisor stays finite.
  double v = mantissa;
  // Telemetry numbers have a handful of decimals: their powers of ten come
  // from a table (exact doubles up to 1e22), the rest from pow.
  static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                      1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  auto pow10 = [](int e) { return e <= 22 ? kPow10[e] : std::pow(10.0, e); };
  if (scale < 0) {
    if (scale < -300) {
      v /= 1e300;
      scale += 300;
    }
    v = scale < -300 ? 0.0 : v / pow10(-scale);
  }
  if (scale > 0) v = mantissa * pow10(scale);
  return negative ? -v : v;
}

// Decimal integer by the leading-prefix rule (white space, sign, digits).
// Callers hand it at most two characters, so it cannot overflow.
int LeadingInt(const char* s, size_t n) {
  size_t i = SkipCSpace(s, n);
  bool negative = false;
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  int v = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i] - '0');
    ++i;
  }
  return negative ? -v : v;
}

// Truncation toward zero into 32 bits; values out of range saturate instead
// of being undefined.
int32_t TruncateToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// The characters [from, from + count) of a line of `length` bytes, with the
// copy stopping at the first NUL.
size_t Slice(const char* line, size_t length, size_t from, size_t count, char* out) {
  size_t n = 0;
  while (n < count && from + n < length && line[from + n] != '\0') {
    out[n] = line[from + n];
    ++n;
  }
  return n;
}

// Two characters of a field at `at`, as a decimal integer.
int PairAt(const char* field, size_t fieldLength, size_t at) {
  if (at >= fieldLength) return 0;
  size_t n = fieldLength - at < 2 ? fieldLength - at : 2;
  return LeadingInt(field + at, n);
}

// Splits the RMC work buffer: leading commas are skipped, then every comma
// ends one field (empty fields count).
class FieldSplitter {
 public:
  FieldSplitter(const char* s, size_t n) : s_(s), n_(n) {
    while (pos_ < n_ && s_[pos_] == ',') ++pos_;
    more_ = pos_ < n_;
  }
  bool Next(const char** field, size_t* length) {
    if (!more_) return false;
    size_t start = pos_;
    while (pos_ < n_ && s_[pos_] != ',') ++pos_;
    *field = s_ + start;
    *length = pos_ - start;
    if (pos_ < n_) {
      ++pos_;  // the comma; a trailing comma leaves one empty field after it
    } else {
      more_ = false;
    }
    return true;
  }

 private:
  const char* s_;
  size_t n_;
  size_t pos_ = 0;
  bool more_ = false;
};

}  // namespace

void CGSensorData::Parse(const char* line, size_t length, uint32_t lineTime) {
  static constexpr size_t kStarts[3] = {3, 10, 17};
  int32_t* values[3] = {&x, &y, &z};
  for (int i = 0; i < 3; ++i) {
    char digits[5];
    size_t n = Slice(line, length, kStarts[i], 5, digits);
    *values[i] = TruncateToInt32(LeadingDouble(digits, n) * 64.0);
  }
  time = lineTime;
}

bool CGPSData::ParseRMC(const char* line, uint32_t lineTime) {
  time = lineTime;
  char work[kLineBuffer];
  size_t n = line ? strnlen(line, kLineBuffer - 1) : 0;
  std::memcpy(work, line ? line : "", n);
  work[n] = '\0';

  FieldSplitter fields(work, n);
  const char* f = nullptr;
  size_t len = 0;
  for (int index = 0; index < 10; ++index) {
    if (!fields.Next(&f, &len)) return false;
    switch (index) {
      case 0:
        break;
      case 1:
        hour = PairAt(f, len, 0) + 9;
        minute = PairAt(f, len, 2);
        second = PairAt(f, len, 4);
        break;
      case 2:
        valid = (len > 0 && f[0] == 'A') ? 1 : 0;
        break;
      case 3:
        latitude = LeadingDouble(f, len);
        break;
      case 4:
        if (len == 0 || f[0] != 'N') latitude *= -1.0;
        break;
      case 5:
        longitude = LeadingDouble(f, len);
        break;
      case 6:
        if (len == 0 || f[0] != 'E') longitude *= -1.0;
        break;
      case 7:
        speed = static_cast<float>(LeadingDouble(f, len) * 1.852);
        break;
      case 8:
        course = static_cast<float>(LeadingDouble(f, len));
        break;
      case 9:
        day = PairAt(f, len, 0);
        month = PairAt(f, len, 2);
        year = PairAt(f, len, 4);
        break;
    }
  }
  return true;
}

double CGPSData::GetLatitude() const { return ToDecimalDegrees(latitude); }
double CGPSData::GetLongitude() const { return ToDecimalDegrees(longitude); }

double ToDecimalDegrees(double v) {
  double w = v * 0.01;
  double d = std::trunc(w);
  return (w - d) * 100.0 / 60.0 + d;
}

void CTextData::Clear() {
  gsensor_.clear();
  gps_.clear();
}

bool CTextData::Load(ITextReaderProvider& source) {
  Clear();
  bool textTaken = false;
  int missesInARow = 0;
  char buffer[kLineBuffer];
  for (;;) {
    // A reader ends its line with a NUL; the buffer is not cleared for every
    // line (a thousand bytes each time, for lines of a few dozen).
    buffer[0] = '\0';
    uint32_t size = kLineBuffer;
    uint32_t time = 0;
    ITextReader* reader = source.QueryTextReader();
    int32_t result = reader ? reader->ReadLine(buffer, &size, &time) : kReadLineFailed;
    if (result == kReadLineEnd) break;
    if (result == kReadLineOk) {
      missesInARow = 0;
      // A reader that filled the buffer still ends in NUL, and nothing of an
      // earlier line shows past the length the reader gave.
      buffer[size < kLineBuffer ? size : kLineBuffer - 1] = '\0';
      if (AddLine(buffer, time, textTaken) == 1) textTaken = true;
      continue;
    }
    if (++missesInARow >= kMaxMissesInARow) break;
  }
  return textTaken;
}

int CTextData::AddLine(const char* line, uint32_t time, bool textTaken) {
  if (!line) return 0;
  size_t length = strnlen(line, kLineBuffer);
  if (length == 0) return 0;
  switch (line[0]) {
    case 'M': {
      CGSensorData sample;
      sample.Parse(line, length, time);
      gsensor_.push_back(sample);
      return 0;
    }
    case 'G': {
      CGPSData fix;
      (void)fix.ParseRMC(line, time);
      gps_.push_back(fix);
      return 0;
    }
    case 'P': {
      if (textTaken) return 0;
      char chars[7];
      size_t n = Slice(line, length, 1, 7, chars);
      // The card writes the text in its 8-bit code page, which is Latin-1 here.
      text_.assign(n, u'\0');
      for (size_t i = 0; i < n; ++i)
        text_[i] = static_cast<char16_t>(static_cast<unsigned char>(chars[i]));
      return 1;
    }
    default:
      return 0;
  }
}

const CGPSData* CTextData::FindFix(uint32_t t) const {
  for (const CGPSData& fix : gps_) {
    if (fix.time > t) return &fix;
  }
  return nullptr;
}

double CTextData::SpeedAt(uint32_t t) const {
  const CGPSData* f = FindFix(t);
  // Widened so that a time near the top of the range does not wrap the window.
  if (!f || uint64_t{f->time} > uint64_t{t} + 3500) return -1.0;
  if (!f->valid) return 0.0;
  return f->speed;
}

std::optional<DecimalPosition> CTextData::PositionAt(uint32_t t) const {
  const CGPSData* f = FindFix(t);
  if (!f || !f->valid) return std::nullopt;
  return DecimalPosition{ToDecimalDegrees(f->longitude), ToDecimalDegrees(f->latitude)};
}

std::optional<int64_t> FixUtcMs(const CGPSData& f) {
  if (f.year < 0) return std::nullopt;
  // There were no GPS fixes before 1980.
  const int64_t year = f.year < 80 ? 2000 + int64_t(f.year) : 1900 + int64_t(f.year);
  const int hour = f.hour - 9;
  if (f.month < 1 || f.month > 12 || f.day < 1 || hour < 0 || hour > 23 || f.minute < 0 ||
      f.minute > 59 || f.second < 0 || f.second > 59)
    return std::nullopt;
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (f.day > kDays[f.month - 1] + (f.month == 2 && leap ? 1 : 0)) return std::nullopt;
  // Days from 1970-01-01 of the civil date (the proleptic Gregorian calendar).
  const int64_t y = f.month <= 2 ? year - 1 : year;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t m = f.month;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + f.day - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const int64_t days = era * 146097 + doe - 719468;
  return ((days * 24 + hour) * 60 + f.minute) * 60000 + int64_t(f.second) * 1000;
}

}  // namespace telemetry
