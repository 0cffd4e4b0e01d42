#include "analyser/analysis/TextRules.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace analysis {

int32_t ParseDecimalInt(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1)
      value = int64_t(std::numeric_limits<int32_t>::max()) + 1;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max()) value = std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) value = std::numeric_limits<int32_t>::min();
  return int32_t(value);
}

namespace {

// Powers of ten that are exact doubles.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kExactMantissa = uint64_t{1} << 53;

// The general reading: from_chars after the blanks and a '+'.
double ParseNumberGeneral(const char* first, const char* last) {
  double value = 0.0;
  const auto r = std::from_chars(first, last, value, std::chars_format::general);
  if (r.ec != std::errc()) return 0.0;
  return value;
}

}  // namespace

double ParseNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && text[i] == '+') ++i;
  const char* first = text.data() + i;
  const char* last = text.data() + text.size();
  if (first >= last) return 0.0;
  // The logs' own forms — an optional '-', digits, a '.', digits, no
  // exponent — read directly: with at most 2^53 as the digits' integer and at
  // most 22 decimals, one division of two exact doubles is the correctly
  // rounded value, the same double the general reading gives. Anything else
  // (an exponent, many digits, "inf", no digits) takes the general reading.
  const char* p = first;
  const bool negative = *p == '-';
  if (negative) ++p;
  uint64_t mantissa = 0;
  int significant = 0, decimals = 0;
  bool digits = false;
  for (; p < last && static_cast<unsigned char>(*p - '0') <= 9; ++p) {
    mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    significant += mantissa != 0;
    digits = true;
    if (significant > 17) return ParseNumberGeneral(first, last);
  }
  if (p < last && *p == '.') {
    for (++p; p < last && static_cast<unsigned char>(*p - '0') <= 9; ++p) {
      mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
      significant += mantissa != 0;
      digits = true;
      if (significant > 17 || ++decimals > 22) return ParseNumberGeneral(first, last);
    }
  }
  if (!digits || mantissa > kExactMantissa || (p < last && (*p == 'e' || *p == 'E')))
    return ParseNumberGeneral(first, last);
  const double value = static_cast<double>(mantissa) / kExactPow10[decimals];
  return negative ? -value : value;
}

std::string FormatFixed(double value, int digits) {
  // Fixed-point text of the exact binary value, rounded half to even, as
  // to_chars writes it; done in integers for the sizes the analysis writes
  // (positions, distances, speeds), through to_chars for the rest.
  if (std::isfinite(value) && std::fabs(value) < 1e9 && digits >= 0 && digits <= 9) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = bits >> 63;
    const int exponentBits = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t m = bits & ((uint64_t{1} << 52) - 1);
    int e = -1074;  // value = m x 2^e
    if (exponentBits != 0) {
      m |= uint64_t{1} << 52;
      e = exponentBits - 1075;
    }
    static constexpr uint64_t kPow10[] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};
    const uint64_t scale = kPow10[digits];
    // |value| < 1e9 < 2^52, so e < 0 whenever m is not 0.
    uint64_t n = 0;
    if (m != 0) {
      const unsigned __int128 p = static_cast<unsigned __int128>(m) * scale;
      const int shift = -e;
      if (shift < 128) {
        const unsigned __int128 q = p >> shift;
        const unsigned __int128 r = p - (q << shift);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
        n = static_cast<uint64_t>(q);
        if (r > half || (r == half && (n & 1))) ++n;
      }
    }
    char buf[48];
    char* end = buf + sizeof buf;
    char* at = end;
    uint64_t whole = n / scale, fraction = n % scale;
    for (int k = 0; k < digits; ++k) {
      *--at = static_cast<char>('0' + fraction % 10);
      fraction /= 10;
    }
    if (digits > 0) *--at = '.';
    do {
      *--at = static_cast<char>('0' + whole % 10);
      whole /= 10;
    } while (whole != 0);
    if (negative) *--at = '-';
    return std::string(at, end);
  }
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
  if (r.ec != std::errc()) return std::string();
  return std::string(buf, r.ptr);
}

int64_t TruncateToWhole(double value) {
  if (!std::isfinite(value)) return 0;
  constexpr double kLimit = 1e15;
  if (value > kLimit) return int64_t(kLimit);
  if (value < -kLimit) return -int64_t(kLimit);
  return int64_t(std::trunc(value));
}

int64_t SecondsOfDay(std::string_view time) {
  auto digit = [&](size_t i) -> int64_t { return i < time.size() ? int64_t(time[i]) - '0' : 0; };
  return (digit(0) * 10 + digit(1)) * 3600 + (digit(2) * 10 + digit(3)) * 60 + digit(4) * 10 +
         digit(5);
}

std::string Field14(std::string_view text) { return std::string(text.substr(0, 14)); }

std::string FormatInt(int64_t value) { return std::to_string(value); }

}  // namespace analysis
