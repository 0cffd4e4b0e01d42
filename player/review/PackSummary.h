#pragma once
// The one-page summary of an evidence pack as a PDF: what the range is
// (recording or trip, start and end time, duration, place), a chart of the
// speed over the range, a picture of the route, the list of marked events and
// the pack's files with their SHA-256.
//
// The route picture is drawn on a plain background: the pack is made offline
// and carries no map tiles. The page says so, and names the attribution the
// player's map uses for its tiles ("© OpenStreetMap contributors") so a
// reader who puts the GPX on a map knows where the map comes from.
//
// Threads: any thread; text is drawn with Qt's fonts, so a QGuiApplication
// must exist (the tools use the "offscreen" platform).

#include <QDateTime>
#include <QPointF>
#include <QString>
#include <utility>
#include <vector>

#include "player/review/EventMarkers.h"

namespace review {

struct SummaryEvent {
  Marker marker;          // its seconds on the range's clock
  QString recordingName;  // the recording it lies in
  QString still;          // the still's file name in the pack, empty when none
};

struct SummaryFile {
  QString name;    // relative to the pack folder
  QString sha256;  // lower-case hex
  qint64 bytes = 0;
};

struct PackSummaryInput {
  QString title;               // the recording's or trip's name
  QDateTime startUtc;          // invalid when neither a fix nor the file name dates the range
  bool startFromName = false;  // dated by the recording's file name, not a fix
  double durationSeconds = 0.0;
  double fromSeconds = 0.0;  // the range in the recording or trip
  double toSeconds = 0.0;
  // Route points as (longitude, latitude) and the speed profile as
  // (seconds on the range's clock, km/h).
  std::vector<QPointF> route;
  std::vector<std::pair<double, double>> speed;
  std::vector<SummaryEvent> events;
  std::vector<SummaryFile> files;
  QString shockRule;  // how shocks were found, one line
  bool trip = false;  // the range is on a trip's clock (several recordings)
};

// The camera clock's text of a moment (UTC+9, the zone the camera keeps):
// "2026/03/23 21:35:19".
QString CameraClockText(const QDateTime& utc);

// Writes the PDF to `path` (created or replaced). False with `error` when it
// cannot be written.
bool WritePackSummaryPdf(const PackSummaryInput& input, const QString& path, QString* error);

}  // namespace review
