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

double ParseNumberDirect(std::string_view text) {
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

double ParseNumber(std::string_view text) {
  // The detectors read the same two speeds (the previous and the current
  // sample's) several times per line: the last two readings are kept, per
  // thread, keyed by the whole text.
  struct Memo {
    ShortKey key[2];
    double value[2] = {0.0, 0.0};
    int next = 0;
  };
  thread_local Memo memo;
  ShortKey key;
  if (!MakeKey(text, &key)) return ParseNumberDirect(text);
  if (memo.key[0] == key) return memo.value[0];
  if (memo.key[1] == key) return memo.value[1];
  const double value = ParseNumberDirect(text);
  memo.key[memo.next] = key;
  memo.value[memo.next] = value;
  memo.next ^= 1;
  return value;
}

namespace {

// Fixed-point text of the exact binary value with `Digits` decimals, rounded
// half to even, as to_chars writes it, for |value| < 1e9. Returns the length
// written at the end of buf[48].
template <int Digits>
size_t FixedDigits(double value, char* buf) {
  static_assert(Digits >= 0 && Digits <= 9);
  constexpr uint64_t kScale = [] {
    uint64_t v = 1;
    for (int k = 0; k < Digits; ++k) v *= 10;
    return v;
  }();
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
  // |value| < 1e9 < 2^52, so e < 0 whenever m is not 0, and the scaled value
  // stays below 1e18.
  uint64_t n = 0;
  if (m != 0) {
    const unsigned __int128 p = static_cast<unsigned __int128>(m) * kScale;
    const int shift = -e;
    if (shift < 128) {
      const unsigned __int128 q = p >> shift;
      const unsigned __int128 r = p - (q << shift);
      const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
      n = static_cast<uint64_t>(q);
      if (r > half || (r == half && (n & 1))) ++n;
    }
  }
  char* end = buf + 48;
  char* at = end;
  uint64_t whole = n / kScale, fraction = n % kScale;
  for (int k = 0; k < Digits; ++k) {
    *--at = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  if (Digits > 0) *--at = '.';
  do {
    *--at = static_cast<char>('0' + whole % 10);
    whole /= 10;
  } while (whole != 0);
  if (negative) *--at = '-';
  return size_t(end - at);
}

}  // namespace

void AssignFixed(std::string& out, double value, int digits) {
  // Done in integers for the sizes the analysis writes (positions,
  // distances, speeds), through to_chars for the rest.
  if (std::isfinite(value) && std::fabs(value) < 1e9) {
    char buf[48];
    size_t n = 0;
    switch (digits) {
      case 0:
        n = FixedDigits<0>(value, buf);
        break;
      case 1:
        n = FixedDigits<1>(value, buf);
        break;
      case 2:
        n = FixedDigits<2>(value, buf);
        break;
      case 3:
        n = FixedDigits<3>(value, buf);
        break;
      case 4:
        n = FixedDigits<4>(value, buf);
        break;
      case 5:
        n = FixedDigits<5>(value, buf);
        break;
      case 6:
        n = FixedDigits<6>(value, buf);
        break;
      case 7:
        n = FixedDigits<7>(value, buf);
        break;
      case 8:
        n = FixedDigits<8>(value, buf);
        break;
      case 9:
        n = FixedDigits<9>(value, buf);
        break;
      default:
        break;
    }
    if (n != 0) {
      out.assign(buf + sizeof buf - n, n);
      return;
    }
  }
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
  if (r.ec != std::errc()) {
    out.clear();
    return;
  }
  out.assign(buf, size_t(r.ptr - buf));
}

std::string FormatFixed(double value, int digits) {
  std::string text;
  AssignFixed(text, value, digits);
  return text;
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
