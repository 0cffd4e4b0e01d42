#pragma once
// Telemetry records of the open recording: G-sensor samples, GPS fixes and the
// recording text, taken from the 8-bit lines of the recording's text track,
// and the look-ups by playback time in milliseconds.
//
// No Qt here: the records are plain data so the instruments, the password
// logic and the tools can share them without a display.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "player/telemetry/TextReader.h"

namespace telemetry {

// One G-sensor sample, in counts of 1/64 g.
class CGSensorData {
 public:
  CGSensorData() = default;
  virtual ~CGSensorData() = default;
  CGSensorData(const CGSensorData&) = default;
  CGSensorData& operator=(const CGSensorData&) = default;

  // Reads an "M" line by its fixed character positions (3-7, 10-14, 17-21).
  // `line` holds at most `length` bytes; bytes past a NUL or past the end
  // read as NUL, the way the zero-filled read buffer gives them.
  void Parse(const char* line, size_t length, uint32_t lineTime);

  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  uint32_t time = 0;
};

// One GPS fix from a "G" line holding an RMC sentence.
class CGPSData {
 public:
  CGPSData() = default;
  virtual ~CGPSData() = default;
  CGPSData(const CGPSData&) = default;
  CGPSData& operator=(const CGPSData&) = default;

  // Fills the fix from the sentence (NUL-terminated, at most 1023 bytes are
  // looked at). True when all ten fields were present; fields a short
  // sentence does not reach keep their values (zero for a fresh fix).
  bool ParseRMC(const char* line, uint32_t lineTime);

  double GetLatitude() const;                // decimal degrees, south negative
  double GetLongitude() const;               // decimal degrees, west negative
  double GetSpeed() const { return speed; }  // km/h

  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int32_t hour = 0;  // UTC hour + 9, day not advanced: 9..32
  int32_t minute = 0;
  int32_t second = 0;
  int32_t valid = 0;
  double latitude = 0.0;   // ddmm.mmmm as a number
  double longitude = 0.0;  // dddmm.mmmm as a number
  double speed = 0.0;      // km/h at single precision
  double course = 0.0;     // degrees at single precision
  uint32_t time = 0;
};

// The UTC moment of a fix in milliseconds since 1970, or none when its date
// or time fields do not form one (a receiver without a fix sends empty
// fields). The fix holds the two-digit year (80-99: 19xx, else 20xx) and the
// hour plus nine, the day not advanced.
std::optional<int64_t> FixUtcMs(const CGPSData& fix);

// NMEA ddmm.mmmm (or dddmm.mmmm) to decimal degrees; the sign is kept.
double ToDecimalDegrees(double v);

// A decimal map position, longitude first as the map page takes it.
struct DecimalPosition {
  double longitude = 0.0;
  double latitude = 0.0;
};

// Supplies the line reader of an open recording, the way the stream source
// of the playback graph is asked for it. A null result is a failed query.
class ITextReaderProvider {
 public:
  virtual ~ITextReaderProvider() = default;
  virtual ITextReader* QueryTextReader() = 0;
};

class CTextData {
 public:
  // How many answers in a row that are neither a line nor the end the loader
  // accepts before it keeps what it has and stops: a reader that is stuck
  // must not hang the player's open.
  static constexpr int kMaxMissesInARow = 4096;

  CTextData() = default;
  virtual ~CTextData() = default;

  // Empties both lists; the text stays.
  void Clear();
  // Clears, then reads every line of the recording. Returns whether a text
  // line was taken in this load (the text-taken flag).
  bool Load(ITextReaderProvider& source);
  // Takes one line (NUL-terminated). Returns 1 when it became the recording
  // text, else 0.
  int AddLine(const char* line, uint32_t time, bool textTaken);

  std::u16string GetText() const { return text_; }
  // The first fix whose time is strictly greater than t.
  const CGPSData* FindFix(uint32_t t) const;
  // Speed for time t: km/h, 0.0 for an invalid fix, -1.0 when there is none
  // within 3500 ms.
  double SpeedAt(uint32_t t) const;
  std::optional<DecimalPosition> PositionAt(uint32_t t) const;

  const std::vector<CGSensorData>& GSensorSamples() const { return gsensor_; }
  const std::vector<CGPSData>& GpsFixes() const { return gps_; }
  size_t GSensorCount() const { return gsensor_.size(); }
  size_t GpsCount() const { return gps_.size(); }

 private:
  std::vector<CGSensorData> gsensor_;
  std::vector<CGPSData> gps_;
  std::u16string text_;
};

}  // namespace telemetry
