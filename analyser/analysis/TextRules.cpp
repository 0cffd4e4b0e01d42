#include "analyser/analysis/TextRules.h"

#include <charconv>
#include <cmath>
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
