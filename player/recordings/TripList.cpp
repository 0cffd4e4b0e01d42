/*
 * Examines recordings on a worker thread and presents the trips they form as table rows. Start
 * launches the worker, which hands over each span through examined_ under mutex_; Poll has to be
 * called repeatedly to collect them, regroup the trips and reset the model. The worker touches
 * examined_, finished_ and cancel_ but leaves trips_, spans_ and the model to the calling thread.
 * The text functions at the top serve the rows, the tooltip and the accessible description.
 */
#include "player/recordings/TripList.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QFileInfo>
#include <cmath>
#include <iterator>

namespace recordings {

namespace {

QString Clock(const QDateTime& t) { return t.toString(QStringLiteral("HH:mm:ss")); }
QString Day(const QDateTime& t) { return t.toString(QStringLiteral("yyyy/MM/dd")); }

}  // namespace

QString TripSpanText(const Trip& trip) {
  if (!trip.start.isValid() || !trip.end.isValid())
    return trip.recordings.empty() ? QString() : QFileInfo(trip.recordings.front().path).fileName();
  // A drive past midnight names the day it ends on.
  const QString end = trip.end.date() == trip.start.date() ? Clock(trip.end)
                                                           : Day(trip.end) + u' ' + Clock(trip.end);
  return Clock(trip.start) + QStringLiteral(" – ") + end;
}

QString TripDurationText(double seconds) {
  // Rounds to the nearest second, unlike FormatLength, which cuts: 59.6 s reads 1:00 here.
  const int64_t s = std::max<int64_t>(0, std::llround(seconds));
  if (s < 3600) return QString::asprintf("%d:%02d", int(s / 60), int(s % 60));
  return QString::asprintf("%d:%02d:%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
}

QString TripDistanceText(double km) {
  return QString::number(std::max(0.0, km), 'f', 1) + QStringLiteral("km");
}

QString TripDistanceText(const Trip& trip) {
  return trip.hasPositions ? TripDistanceText(trip.distanceKm) : QStringLiteral("---");
}

QString TripToolTip(const Trip& trip) {
  const QString day =
      trip.start.isValid() ? Day(trip.start) : QCoreApplication::translate("Torvane", "不明");
  return QCoreApplication::translate("Torvane", "%1 %2\n長さ: %3\n距離: %4\n録画: %5 件")
      .arg(day, TripSpanText(trip), TripDurationText(trip.durationSeconds), TripDistanceText(trip))
      .arg(trip.recordings.size());
}

QString TripDescription(const Trip& trip) {
  const QString day =
      trip.start.isValid() ? Day(trip.start) : QCoreApplication::translate("Torvane", "不明");
  return QCoreApplication::translate("Torvane", "%1 %2、長さ %3、距離 %4、録画 %5 件")
      .arg(day, TripSpanText(trip), TripDurationText(trip.durationSeconds), TripDistanceText(trip))
      .arg(trip.recordings.size());
}

// Reads TripList's own vector instead of holding a copy, so each change of trips_ must stand
// between BeginReset and EndReset, or a view keeps indexes to rows that are gone.
class TripList::RowsModel : public QAbstractTableModel {
 public:
  explicit RowsModel(const std::vector<Trip>& trips) : trips_(trips) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(trips_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : 4;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(trips_.size())) return {};
    const Trip& t = trips_[size_t(index.row())];
    switch (index.column()) {
      case 0:
        return TripSpanText(t);
      case 1:
        return TripDurationText(t.durationSeconds);
      case 2:
        return TripDistanceText(t);
      case 3:
        return t.recordings.empty() ? QString() : t.recordings.front().path;
      default:
        return {};
    }
  }
  // The reset calls are protected in Qt's model class; these two open them to TripList.
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }

 private:
  // trips_ is declared before model_ in TripList, so the vector outlives this reference.
  const std::vector<Trip>& trips_;
};

TripList::TripList() : model_(std::make_unique<RowsModel>(trips_)) {}

// The worker uses this object, and destroying a std::thread that is still joinable ends the
// program, so it is joined first.
TripList::~TripList() { StopExamining(); }

void TripList::StopExamining() {
  // The worker looks at cancel_ between files, so the join can last as long as the recording in
  // hand. The flag goes back to false only after the join; sooner, the worker might miss it and
  // run on. With the thread gone, the shared members are reset without the lock.
  cancel_ = true;
  if (worker_.joinable()) worker_.join();
  cancel_ = false;
  examined_.clear();
  finished_ = false;
  examining_ = false;
}

void TripList::Start(std::vector<QString> paths) {
  Clear();
  examining_ = true;
  worker_ = std::thread([this, paths = std::move(paths)] {
    for (const QString& path : paths) {
      if (cancel_) break;
      RecordingSpan s;
      // The file is read before the lock is taken, so Poll does not wait for a slow card.
      if (!ExamineRecording(path, &s)) continue;
      const std::lock_guard<std::mutex> lock(mutex_);
      examined_.push_back(std::move(s));
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
  });
}

bool TripList::Poll() {
  if (!examining_) return false;
  std::vector<RecordingSpan> fresh;
  bool finished = false;
  {
    // What was examined before the end was told is taken with it.
    const std::lock_guard<std::mutex> lock(mutex_);
    // The swap leaves examined_ empty and keeps the lock short; the grouping runs after it is
    // released.
    fresh.swap(examined_);
    finished = finished_;
  }
  if (!fresh.empty()) {
    spans_.insert(spans_.end(), std::make_move_iterator(fresh.begin()),
                  std::make_move_iterator(fresh.end()));
    model_->BeginReset();
    // All spans are grouped again, not just the fresh ones, since a late one can bridge two trips.
    // One-minute recordings at 10:00 and 10:02 are two trips until the one at 10:01 arrives and
    // makes them one.
    trips_ = GroupTrips(spans_);
    model_->EndReset();
  }
  if (finished) {
    if (worker_.joinable()) worker_.join();
    finished_ = false;
    examining_ = false;
  }
  return examining_;
}

void TripList::Build(const std::vector<QString>& paths) {
  Start(paths);
  // Once the worker has ended, a single Poll collects every span and closes the examination.
  if (worker_.joinable()) worker_.join();
  Poll();
}

void TripList::Clear() {
  // Stopping comes first, so no span of the old paths can turn up among the new ones.
  StopExamining();
  spans_.clear();
  if (trips_.empty()) return;
  model_->BeginReset();
  trips_.clear();
  model_->EndReset();
}

const Trip* TripList::TripAt(int row) const {
  // The pointer holds until Poll or Clear next changes the rows.
  return row >= 0 && row < int(trips_.size()) ? &trips_[size_t(row)] : nullptr;
}

QString TripList::PathAt(int row) const {
  const Trip* t = TripAt(row);
  return t && !t->recordings.empty() ? t->recordings.front().path : QString();
}

QAbstractItemModel* TripList::Model() const { return model_.get(); }

}  // namespace recordings
