#pragma once
// One accepted drive-log line, and the parser of both log kinds.

#include <cstdint>
#include <string>
#include <string_view>

namespace analysis {

enum class LogKind { Gps = 0, Csv = 1 };

struct VavudSample {
  std::string time;      // HHMMSS + the source's fraction ("123519.000", "123519.00")
  std::string latitude;  // "%.4f", south negative
  std::string latHemisphere;
  std::string longitude;  // "%.4f", west negative
  std::string lonHemisphere;
  std::string speed;      // as written: knots (GPS) or km/h (CSV)
  std::string course;     // GPS only, when present; nothing reads it
  std::string date;       // YYYYMMDD
  int overspeedCode = 0;  // 0-3

  bool operator==(const VavudSample&) const = default;
};

// Parses one line of the given kind into a sample. False when the line is not
// a usable sample (header, other sentence, invalid fix, missing token).
bool ParseSampleLine(LogKind kind, std::string_view line, VavudSample& out);
// The same parse written straight over `s`, reusing its fields' storage (the
// run's way, one line after another). On false `s` is left as it was: every
// check comes before the first field is written.
bool ParseSampleLineInPlace(LogKind kind, std::string_view line, VavudSample& s);

// Copies `from` over `to`, reusing to's storage (the run's previous sample
// taking the current one's place, once a line).
void CopySample(VavudSample& to, const VavudSample& from);

// Degrees-and-minutes token (ddmm.mmmm / dddmm.mmmm) to the "%.4f" decimal
// degrees text, negated for 'S' and 'W'.
std::string DegreesMinutesToText(std::string_view token, char hemisphere);

// Speed of a sample in km/h (knots × 1.852 for GPS logs), and its whole value.
double SpeedKmh(LogKind kind, const VavudSample& s);
int64_t WholeKmh(LogKind kind, const VavudSample& s);

}  // namespace analysis
