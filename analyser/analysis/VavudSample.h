#pragma once
// One accepted drive-log line, and the parser of both log kinds.

#include <cstdint>
#include <string>
#include <string_view>

#include "analyser/analysis/TextRules.h"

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
  // The run's parse leaves latitude and longitude to be worked out when a
  // line of output first needs them (ResolvePosition): most samples only
  // pass through the detectors, which never read the position. Until then
  // the log's degrees-minutes tokens and their letters wait here.
  bool positionPending = false;
  char latLetter = 0, lonLetter = 0;
  std::string latToken, lonToken;
  // The speed's number, read from `speed` the first time the run asks for it
  // (SpeedNumber): the detectors look at each sample's speed several times.
  bool speedRead = false;
  double speedNumber = 0.0;

  bool operator==(const VavudSample&) const = default;
};

// Parses one line of the given kind into a sample. False when the line is not
// a usable sample (header, other sentence, invalid fix, missing token).
bool ParseSampleLine(LogKind kind, std::string_view line, VavudSample& out);
// The same parse written straight over `s`, reusing its fields' storage. On
// false `s` is left as it was: every check comes before the first field is
// written.
bool ParseSampleLineInPlace(LogKind kind, std::string_view line, VavudSample& s);

// The same parse with latitude and longitude left pending (the tokens kept,
// the texts not yet worked out), the run's way one line after another;
// ResolvePosition fills them in.
bool ParseSampleLineDeferred(LogKind kind, std::string_view line, VavudSample& s);
// Works out a pending sample's latitude and longitude texts, the same texts
// the full parse gives; does nothing when they are already there.
void ResolvePendingPosition(VavudSample& s);
inline void ResolvePosition(VavudSample& s) {
  if (s.positionPending) ResolvePendingPosition(s);
}

// The number `speed` reads as (ParseNumber), kept in the sample once read.
double ReadSpeedNumber(VavudSample& s);
inline double SpeedNumber(VavudSample& s) {
  return s.speedRead ? s.speedNumber : ReadSpeedNumber(s);
}
// WholeKmh with the speed read once (SpeedNumber): the run's way.
inline int64_t WholeKmhOnce(LogKind kind, VavudSample& s) {
  const double v = SpeedNumber(s);
  return TruncateToWhole(kind == LogKind::Gps ? v * 1.852 : v);
}

// Degrees-and-minutes token (ddmm.mmmm / dddmm.mmmm) to the "%.4f" decimal
// degrees text, negated for 'S' and 'W'.
std::string DegreesMinutesToText(std::string_view token, char hemisphere);

// Speed of a sample in km/h (knots × 1.852 for GPS logs), and its whole value.
double SpeedKmh(LogKind kind, const VavudSample& s);
int64_t WholeKmh(LogKind kind, const VavudSample& s);

}  // namespace analysis
