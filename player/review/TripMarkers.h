#pragma once
// The event marks of a trip on the trip's clock: each recording's markers
// (FindMarkers under its card's shock rule) moved on by where the recording
// starts in the trip, so the trip's one seek bar shows every shock, event
// start and hard braking or acceleration of the drive.
//
// No Qt Widgets and no media graph: each recording's text track is read with
// the telemetry library (about a millisecond a recording warm). Any thread.

#include <vector>

#include "player/recordings/Trips.h"
#include "player/review/EventMarkers.h"

namespace review {

// Ordered by time on the trip's clock; a recording that cannot be read adds
// none.
std::vector<Marker> FindTripMarkers(const recordings::Trip& trip);

}  // namespace review
