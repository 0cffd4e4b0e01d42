#pragma once
// The time and speed read-outs of the main window: which read-out picture is
// copied where, as a list of block copies the window performs on every timer
// tick that reaches them (nothing else repaints them). Pure and display-free.

#include <QPoint>
#include <QString>
#include <chrono>
#include <cstdint>
#include <vector>

namespace mainwnd {

// The read-out pictures the program carries.
enum ReadOutPicture : int32_t {
  kBigDigit0 = 0,     // … kBigDigit0 + 9: large seven-segment digits, 20 × 26
  kBigDash = 10,      // the middle segment alone: no speed, 20 × 26
  kUnitKmh = 11,      // 52 × 15
  kUnitMph = 12,      // 52 × 15
  kSmallDigit0 = 13,  // … kSmallDigit0 + 9: small digits, 7 × 9
  kSmallColon = 23,   // 4 × 9
  kSmallSlash = 24,   // 5 × 11
  kReadOutPictureCount = 25,
};

struct Blit {
  int32_t picture;
  QPoint at;
  bool operator==(const Blit& o) const { return picture == o.picture && at == o.at; }
};

// hh:mm:ss followed by the slash, for `position` (whole seconds, truncated)
// with its origin at `origin`. Positions of 100 hours or more show 99:59:59,
// the most the two hour digits can tell, rather than a wrapped-around time.
std::vector<Blit> TimeReadOut(std::chrono::milliseconds position, QPoint origin);

// Three large digits with leading zeros (or three dashes when `kmh` is
// negative: no speed) and the unit picture. With `mph` the speed is shown in
// miles per hour with the Mile/h picture. Speeds of 1000 or more show 999.
std::vector<Blit> SpeedReadOut(double kmh, bool mph, QPoint origin);

// The whole number shown for a speed (truncated toward zero), −1 for none.
int32_t ShownSpeed(double kmh, bool mph);

// "%02d:%02d:%02d" of a duration (hours, minutes, seconds as the time
// read-out computes them).
QString FormatDuration(std::chrono::milliseconds duration);

inline constexpr double kKmPerMile = 1.609344;

}  // namespace mainwnd
