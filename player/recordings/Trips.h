#pragma once
// Trips: the consecutive recordings of one drive. The camera cuts a drive
// into recordings of a minute or so; a trip joins them again so the drive
// can be reviewed as one.
//
// A recording's start is the time in its name (positions 4-9 yymmdd and
// 11-16 hhmmss, the camera's clock, as the list sorts by), or, for a name
// without one, the first dated GPS fix of its telemetry moved back by the
// fix's time in the recording and put on the camera's clock (UTC+9). Its end
// is its start plus its length. Two recordings follow each other in one trip
// when the later starts at most kMaxGapSeconds after the earlier ends (and
// not before the earlier starts); a recording whose start cannot be told is a
// trip of its own.
//
// No Qt Widgets and no media graph: the recordings' indexes and telemetry
// are read with the telemetry library. Threads: any thread; examining reads
// each file's index and text track (about a millisecond a recording warm).

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

namespace recordings {

inline constexpr double kMaxGapSeconds = 5.0;

// The start in a recording's file name, on the camera's clock (a QDateTime
// in UTC holding the camera's wall time); none when the name holds no valid
// date and time at those positions.
std::optional<QDateTime> NameTime(const QString& fileName);

struct RecordingSpan {
  QString path;
  QDateTime start;  // the camera's wall time (as UTC); invalid when unknown
  double durationSeconds = 0.0;
  double distanceKm = 0.0;    // along the valid fixes of its telemetry
  bool hasPositions = false;  // a valid fix at all (else the distance is unknown, not 0)
  bool startFromTelemetry = false;
};

// The span of one recording file: its name time or telemetry, its length
// from its index. False when the file is no recording we can read.
bool ExamineRecording(const QString& path, RecordingSpan* span);

struct Trip {
  std::vector<RecordingSpan> recordings;  // in time order
  QDateTime start;                        // of the first
  QDateTime end;                          // of the last, its start plus its length
  double durationSeconds = 0.0;           // end − start (gaps included)
  double distanceKm = 0.0;
  bool hasPositions = false;  // any of its recordings has a valid fix
  // Where each recording starts on the trip's clock (seconds from the
  // trip's start), one per recording.
  std::vector<double> offsets;
};

// Groups spans (any order) into trips, in time order; spans without a start
// come last, a trip each.
std::vector<Trip> GroupTrips(std::vector<RecordingSpan> spans,
                             double maxGapSeconds = kMaxGapSeconds);

// The recording of `trip` that plays at `seconds` on the trip's clock and the
// time in it; a time in a gap belongs to the recording after it (at 0), a
// time past the end to the last recording's end. -1 for an empty trip.
struct TripPosition {
  int index = -1;
  double seconds = 0.0;
};
TripPosition LocateInTrip(const Trip& trip, double seconds);

}  // namespace recordings
