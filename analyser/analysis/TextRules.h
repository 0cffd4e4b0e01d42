#pragma once
// The small text rules every part of the analysis shares: numbers read the way
// the logs and the settings file write them, fixed-point texts, whole km/h and
// the seconds of a time field. All of them are independent of the process
// locale, because a Qt program sets LC_NUMERIC from the environment.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace analysis {

// Decimal integer of the settings file: optional sign, then the leading digits;
// the first other character ends the number; no digits give 0. Values beyond
// the 32-bit range saturate.
int32_t ParseDecimalInt(std::string_view text);
// The leading floating-point number of a token (leading blanks and a '+' are
// allowed); no number gives 0.
double ParseNumber(std::string_view text);
// The same reading without the memo of the last two texts ParseNumber keeps,
// for texts that are read once (positions).
double ParseNumberDirect(std::string_view text);
// "%.<digits>f" of the value.
std::string FormatFixed(double value, int digits);
// The same text written over `out`, reusing its storage.
void AssignFixed(std::string& out, double value, int digits);
// Truncation toward zero, kept inside a safe range (not-a-number gives 0).
int64_t TruncateToWhole(double value);
// HH × 3600 + MM × 60 + SS from the first six characters of a time field.
int64_t SecondsOfDay(std::string_view time);
// Cuts a text to the 14 characters a sample field or report field holds.
std::string Field14(std::string_view text);
// "%d" of an integer.
std::string FormatInt(int64_t value);

// A text of at most 16 characters as two words and its length, to tell
// equal texts at once (the memos of the line parsing are keyed by it).
struct ShortKey {
  uint64_t a = 0, b = 0;
  size_t n = ~size_t{0};  // no text
  bool operator==(const ShortKey&) const = default;
};

// False when the text is longer than 16 characters.
inline bool MakeKey(std::string_view text, ShortKey* key) {
  const size_t n = text.size();
  if (n > 16) return false;
  key->n = n;
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  // Overlapping loads: together with n they give every byte of the text.
  if (n >= 8) {
    std::memcpy(&key->a, p, 8);
    std::memcpy(&key->b, p + n - 8, 8);
  } else if (n >= 4) {
    uint32_t lo = 0, hi = 0;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    key->a = lo;
    key->b = hi;
  } else {
    key->a = n == 0 ? 0 : uint64_t{p[0]} | uint64_t{p[n / 2]} << 8 | uint64_t{p[n - 1]} << 16;
    key->b = 0;
  }
  return true;
}

// Writes the n characters at p over `out`. For the short texts of a sample
// (at most 15 characters, what a string holds in place) this reuses out's
// storage and copies with a fixed-size copy per length, without the general
// assign's checks and library call: the run does it a dozen times a line.
inline void AssignShortText(std::string& out, const char* p, size_t n) {
  if (n > 15 || out.size() < n) {
    out.assign(p, n);
    return;
  }
  out.resize(n);  // never longer: only sets the length
  char* d = out.data();
  switch (n) {
#define VX_COPY_CASE(N)   \
  case N:                 \
    std::memcpy(d, p, N); \
    break;
    VX_COPY_CASE(1)
    VX_COPY_CASE(2)
    VX_COPY_CASE(3)
    VX_COPY_CASE(4)
    VX_COPY_CASE(5)
    VX_COPY_CASE(6)
    VX_COPY_CASE(7)
    VX_COPY_CASE(8)
    VX_COPY_CASE(9)
    VX_COPY_CASE(10)
    VX_COPY_CASE(11)
    VX_COPY_CASE(12)
    VX_COPY_CASE(13)
    VX_COPY_CASE(14)
    VX_COPY_CASE(15)
#undef VX_COPY_CASE
    default:
      break;
  }
}

}  // namespace analysis
