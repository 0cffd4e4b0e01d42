#pragma once
// The telemetry of a time range written as files other programs read: a GPX
// 1.1 track and a CSV table.
//
// - GPX: one track named after the recording (or the trip), one segment per
//   recording, a point per GPS fix with a valid position inside the range:
//   latitude and longitude in decimal degrees, the fix's UTC time where its
//   date and time fields form one, and speed (m/s) and course (degrees) in
//   Garmin's TrackPointExtension v2, the extension map programs and gpsbabel
//   read.
// - CSV: a header line, then one row per G-sensor sample and per GPS fix of
//   the range in time order: the recording, the time on the range's clock
//   (seconds from the range's start, three decimals), the kind ("G" or
//   "GPS"), then the fix's UTC time, latitude, longitude, speed (km/h),
//   course and validity, or the sample's x, y, z in g. Plain ASCII, "," between
//   fields, a recording name with "," or '"' quoted.
//
// No Qt Widgets and no media: plain records in, bytes out, on any thread.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

#include "player/telemetry/TextData.h"

namespace review {

// One recording's part of the range.
struct TrackPart {
  QString recordingName;  // the file name without its folder
  const telemetry::CTextData* data = nullptr;
  uint32_t fromMs = 0;  // the part of the recording, [fromMs, toMs]
  uint32_t toMs = 0;
  double offsetSeconds = 0.0;  // where fromMs lies on the range's clock
};

QByteArray WriteGpx(const QString& trackName, const std::vector<TrackPart>& parts);
QByteArray WriteTelemetryCsv(const std::vector<TrackPart>& parts);

}  // namespace review
