#pragma once
// The list's rows in trip mode: one row per trip of the card's continuous
// recordings (Trips.h), with its start and end on the camera's clock, its
// length and the distance its telemetry covers.
//
// No Qt Widgets: the list control draws the rows from Model(), as it draws
// the playlist's. Threads: every call on the user-interface thread; the
// recordings are examined (each one's index and text track, about a
// millisecond a recording warm, far more from a slow card) on a thread of
// the list's own, so the window never waits for a card's files.

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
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
// A trip's distance, "---" when none of its recordings has a position (a
// drive without GPS did not stand still).
QString TripDistanceText(const Trip& trip);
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

  // Examines the recordings at `paths` (in this order, the list's) on the
  // list's thread; Poll shows their trips as they come. Files that are no
  // readable recording are left out. An examination under way is stopped
  // first, and the rows are emptied.
  void Start(std::vector<QString> paths);
  // Takes the recordings examined since the last call and, when there are
  // any, shows the trips of all examined so far as the rows, in time order
  // (one model reset). True while the examination goes on.
  bool Poll();
  bool Examining() const { return examining_; }
  // Start, then waits for the whole examination and shows every trip.
  void Build(const std::vector<QString>& paths);
  // Stops an examination under way and empties the rows.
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
  void StopExamining();

  std::vector<Trip> trips_;
  std::vector<RecordingSpan> spans_;  // examined and shown
  std::unique_ptr<RowsModel> model_;
  bool examining_ = false;
  // Between the list's thread and Poll.
  std::mutex mutex_;
  std::vector<RecordingSpan> examined_;  // examined, not yet taken
  bool finished_ = false;
  std::atomic<bool> cancel_{false};
  std::thread worker_;
};

}  // namespace recordings
