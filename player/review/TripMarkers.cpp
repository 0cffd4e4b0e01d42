/*
 * Reads each recording's text track, runs FindMarkers on it and gathers the marks on the trip's
 * clock.
 */
#include "player/review/TripMarkers.h"

#include <algorithm>

#include "player/telemetry/StreamSource.h"

namespace review {

std::vector<Marker> FindTripMarkers(const recordings::Trip& trip) {
  std::vector<Marker> out;
  for (size_t i = 0; i < trip.recordings.size() && i < trip.offsets.size(); ++i) {
    const QString& path = trip.recordings[i].path;
    telemetry::StreamSource source;
    if (!source.Load(path.toStdString())) continue;
    telemetry::CTextData data;
    if (source.HasTextTrack()) data.Load(source);
    for (Marker m : FindMarkers(path, data, ShockRuleForRecording(path))) {
      // A mark 12 s into a recording that starts at 60 s becomes 72 s.
      m.seconds += trip.offsets[i];
      out.push_back(m);
    }
  }
  // Stable, so marks at the same time keep the order of the recordings.
  std::stable_sort(out.begin(), out.end(),
                   [](const Marker& a, const Marker& b) { return a.seconds < b.seconds; });
  return out;
}

}  // namespace review
