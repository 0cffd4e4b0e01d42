/*
 * Works out each recording's start, length and distance, and joins recordings into trips.
 * ExamineRecording makes a span from one file, GroupTrips sorts spans and adds each to the latest
 * trip or opens a new one, and LocateInTrip leads from a moment on a trip's clock back to a
 * recording. Starts are the camera's wall time stored as if it were UTC: they can be compared with
 * each other, but not with a true UTC moment.
 */
#include "player/recordings/Trips.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "player/telemetry/StreamSource.h"
#include "player/telemetry/TextData.h"

namespace recordings {

namespace {

constexpr int kCameraZoneSeconds = 9 * 3600;
constexpr double kEarthRadiusKm = 6371.0088;

int Digits(const QString& s, int from, int count) {
  int v = 0;
  for (int i = from; i < from + count; ++i) {
    // A position past the end or a digit of another script fails the whole number with -1.
    if (i >= s.size() || !s[i].isDigit() || s[i].unicode() > u'9') return -1;
    v = v * 10 + (s[i].unicode() - u'0');
  }
  return v;
}

double HaversineKm(double lat1, double lon1, double lat2, double lon2) {
  const double r = M_PI / 180.0;
  const double dlat = (lat2 - lat1) * r, dlon = (lon2 - lon1) * r;
  const double a =
      std::sin(dlat / 2) * std::sin(dlat / 2) +
      std::cos(lat1 * r) * std::cos(lat2 * r) * std::sin(dlon / 2) * std::sin(dlon / 2);
  // Rounding can lift the root slightly above 1, where asin would give NaN.
  return 2 * kEarthRadiusKm * std::asin(std::min(1.0, std::sqrt(a)));
}

}  // namespace

std::optional<QDateTime> NameTime(const QString& fileName) {
  const int yy = Digits(fileName, 4, 2), mo = Digits(fileName, 6, 2), dd = Digits(fileName, 8, 2);
  const int hh = Digits(fileName, 11, 2), mi = Digits(fileName, 13, 2),
            ss = Digits(fileName, 15, 2);
  if (yy < 0 || mo < 0 || dd < 0 || hh < 0 || mi < 0 || ss < 0) return std::nullopt;
  const QDate date(2000 + yy, mo, dd);
  const QTime time(hh, mi, ss);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  // StartFromName reads the same digits as UTC+9, so for one name the two results lie nine hours
  // apart and must not be mixed.
  return QDateTime(date, time, Qt::UTC);
}

bool ExamineRecording(const QString& path, RecordingSpan* span) {
  telemetry::StreamSource source;
  if (!source.Load(path.toStdString())) return false;
  RecordingSpan s;
  s.path = path;
  s.durationSeconds = double(source.DurationMs()) / 1000.0;
  telemetry::CTextData data;
  if (source.HasTextTrack()) data.Load(source);
  const telemetry::CGPSData* last = nullptr;
  for (const telemetry::CGPSData& f : data.GpsFixes()) {
    // Invalid fixes are skipped, so a stretch without reception counts as the straight line
    // between the valid fixes around it.
    if (!f.valid) continue;
    s.hasPositions = true;
    if (last)
      s.distanceKm +=
          HaversineKm(last->GetLatitude(), last->GetLongitude(), f.GetLatitude(), f.GetLongitude());
    last = &f;
  }
  if (const auto named = NameTime(QFileInfo(path).fileName())) {
    s.start = *named;
  } else {
    for (const telemetry::CGPSData& f : data.GpsFixes()) {
      const auto utc = telemetry::FixUtcMs(f);
      // A fix at 23:30:20 UTC, 20000 ms into the recording, gives a start of 08:30:00 on the next
      // day. The valid flag is not asked, since only the date and time matter here.
      if (!utc) continue;
      // The camera's wall time, held as UTC like the name's.
      s.start =
          QDateTime::fromMSecsSinceEpoch(*utc + kCameraZoneSeconds * 1000LL - f.time, Qt::UTC);
      s.startFromTelemetry = true;
      break;
    }
  }
  *span = s;
  return true;
}

std::vector<Trip> GroupTrips(std::vector<RecordingSpan> spans, double maxGapSeconds) {
  std::stable_sort(spans.begin(), spans.end(), [](const RecordingSpan& a, const RecordingSpan& b) {
    // Spans without a start go last; among themselves they compare as equal and keep the order
    // they came in.
    if (a.start.isValid() != b.start.isValid()) return a.start.isValid();
    return a.start.isValid() && a.start < b.start;
  });
  std::vector<Trip> trips;
  const auto endOf = [](const RecordingSpan& s) {
    return s.start.addMSecs(qint64(std::llround(s.durationSeconds * 1000)));
  };
  for (RecordingSpan& s : spans) {
    bool joins = false;
    if (s.start.isValid() && !trips.empty() && trips.back().start.isValid()) {
      const Trip& t = trips.back();
      // An overlap makes the gap negative and joins too. With 60 s recordings at 10:00:00 and
      // 10:01:03 the gap is 3 s, so they share a trip and the second gets offset 63.
      const double gap = double(t.end.msecsTo(s.start)) / 1000.0;
      joins = gap <= maxGapSeconds && s.start >= t.recordings.back().start;
    }
    if (!joins) trips.emplace_back();
    Trip& t = trips.back();
    if (t.recordings.empty()) t.start = s.start;
    t.offsets.push_back(s.start.isValid() ? double(t.start.msecsTo(s.start)) / 1000.0 : 0.0);
    const QDateTime end = s.start.isValid() ? endOf(s) : QDateTime();
    // The end only moves forward, so a short recording lying within a longer one does not shorten
    // the trip.
    if (!t.end.isValid() || (end.isValid() && end > t.end)) t.end = end;
    // Only distances within recordings are summed; the way covered between two of them is not
    // added.
    t.distanceKm += s.distanceKm;
    t.hasPositions = t.hasPositions || s.hasPositions;
    t.durationSeconds =
        t.start.isValid() ? double(t.start.msecsTo(t.end)) / 1000.0 : s.durationSeconds;
    // The span is moved from last, because the lines above still read it.
    t.recordings.push_back(std::move(s));
  }
  return trips;
}

TripPosition LocateInTrip(const Trip& trip, double seconds) {
  TripPosition p;
  if (trip.recordings.empty()) return p;
  for (size_t i = 0; i < trip.recordings.size(); ++i) {
    const double start = trip.offsets[i];
    const double end = start + trip.recordings[i].durationSeconds;
    // With 60 s recordings at offsets 0 and 63, second 61 is past the first, and 61 - 63 = -2 is
    // clamped to 0 in the second. The last recording takes whatever is left.
    if (seconds < end || i + 1 == trip.recordings.size()) {
      p.index = int(i);
      p.seconds = std::clamp(seconds - start, 0.0, trip.recordings[i].durationSeconds);
      return p;
    }
  }
  return p;
}

}  // namespace recordings
