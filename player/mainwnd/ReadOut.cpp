/*
 * Turns a position or speed into picture copies at fixed offsets from an origin, and a duration
 * into text. Split serves both time forms; ShownSpeed settles the number that SpeedReadOut cuts
 * into digits. Nothing here draws or keeps state.
 */
#include "player/mainwnd/ReadOut.h"

#include <cmath>

namespace mainwnd {

namespace {

struct Hms {
  int64_t h, m, s;
};

// A negative time counts as zero; hours are left unbounded.
Hms Split(std::chrono::milliseconds time) {
  const int64_t t = time.count() < 0 ? 0 : time.count() / 1000;
  return {t / 3600, (t % 3600) / 60, t % 60};
}

}  // namespace

std::vector<Blit> TimeReadOut(std::chrono::milliseconds position, QPoint o) {
  Hms t = Split(position);
  // Uncapped, 100 hours would give 13 + 10 = 23 for the first digit, the colon's picture.
  if (t.h > 99) t = {99, 59, 59};
  const int32_t x = o.x(), y = o.y();
  auto small = [](int64_t d) { return int32_t(kSmallDigit0 + d); };
  return {
      {small(t.h / 10), {x, y}},      {small(t.h % 10), {x + 7, y}},
      {kSmallColon, {x + 14, y}},     {small(t.m / 10), {x + 18, y}},
      {small(t.m % 10), {x + 25, y}}, {kSmallColon, {x + 32, y}},
      {small(t.s / 10), {x + 36, y}}, {small(t.s % 10), {x + 43, y}},
      {kSmallSlash, {x + 50, y - 1}},
  };
}

int32_t ShownSpeed(double kmh, bool mph) {
  if (!(kmh >= 0)) return -1;  // negative or not a number: no speed
  const double v = mph ? kmh / kKmPerMile : kmh;
  // Tested before the cast, as an infinite or huge value would not fit int32_t.
  if (v >= 999.0) return 999;
  return int32_t(std::trunc(v));
}

std::vector<Blit> SpeedReadOut(double kmh, bool mph, QPoint o) {
  const int32_t x = o.x(), y = o.y();
  const int32_t n = ShownSpeed(kmh, mph);
  std::vector<Blit> out;
  if (n < 0) {
    out = {{kBigDash, {x, y}}, {kBigDash, {x + 20, y}}, {kBigDash, {x + 40, y}}};
  } else {
    // 87 gives 0, 8, 7.
    out = {{kBigDigit0 + n / 100, {x, y}},
           {kBigDigit0 + (n % 100) / 10, {x + 20, y}},
           {kBigDigit0 + n % 10, {x + 40, y}}};
  }
  out.push_back({mph ? kUnitMph : kUnitKmh, {x + 73, y + 13}});
  return out;
}

// Hours have no cap here: 100 hours reads 100:00:00.
QString FormatDuration(std::chrono::milliseconds duration) {
  const Hms t = Split(duration);
  return QString::asprintf("%02d:%02d:%02d", int(t.h), int(t.m), int(t.s));
}

}  // namespace mainwnd
