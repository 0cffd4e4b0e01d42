#pragma once
// The list's rows in trip mode: one row per trip of the card's continuous
// recordings (Trips.h), with its start and end on the camera's clock, its
// length and the distance its telemetry covers.
//
// No Qt Widgets: the list control draws the rows from Model(), as it draws
// the playlist's. Threads: the user-interface thread (Build reads every
// recording's index and text track, about a millisecond a recording warm).

#include <QString>
#include <memory>
#include <vector>

#include "player/recordings/Trips.h"

class QAbstractItemModel;

namespace recordings {

// "10:00:00 – 10:03:00": the trip's start and end on the camera's clock (the
// end's date too when it is another day); a trip whose start cannot be told
// shows its recording's file name.
QString TripSpanText(const Trip& trip);
// "3:00", "59:59", "1:02:03": minutes and seconds, hours once there are any.
QString TripDurationText(double seconds);
// "12.3km", one decimal.
QString TripDistanceText(double km);
// What a row says beyond its columns: its tooltip and, for a screen reader,
// its description (date, start, end, length, distance, recordings).
QString TripToolTip(const Trip& trip);
QString TripDescription(const Trip& trip);

class TripList {
 public:
  TripList();
  ~TripList();
  TripList(const TripList&) = delete;
  TripList& operator=(const TripList&) = delete;

  // Groups the recordings at `paths` into trips (files that are no readable
  // recording are left out) and shows them as the rows, in time order.
  void Build(const std::vector<QString>& paths);
  void Clear();

  int RowCount() const { return int(trips_.size()); }
  // The trip of a row; null outside the list.
  const Trip* TripAt(int row) const;
  // Column 3 of a row: the path of its first recording (whose thumbnail the
  // row shows), "" outside the list.
  QString PathAt(int row) const;
  // Columns: span, length, distance, first recording's path. Owned by the
  // list; a Build or Clear resets it.
  QAbstractItemModel* Model() const;

 private:
  class RowsModel;
  std::vector<Trip> trips_;
  std::unique_ptr<RowsModel> model_;
};

}  // namespace recordings
