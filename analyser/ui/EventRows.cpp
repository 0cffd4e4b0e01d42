#include "analyser/ui/EventRows.h"

#include <algorithm>
#include <iterator>

#include "analyser/analysis/EventFiles.h"

namespace analysisui {

EventRowMaker::EventRowMaker(analysis::LogKind kind, QFont font)
    : kind_(kind), font_(std::move(font)) {}

EventRowMaker::~EventRowMaker() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& f : files_)
    if (f.valid()) f.wait();
}

EventRowMaker::Lists EventRowMaker::Make(analysis::LogKind kind, const QFont& font,
                                         const analysis::EventText& text) {
  Lists lists;
  std::vector<analysis::ParkEvent> parks;
  analysis::ParseParkEvents(text.park, parks);
  AddParkRows(kind, std::move(parks), lists[0]);
  const std::string* points[] = {&text.overspeed, &text.accel, &text.decel};
  for (size_t i = 0; i < 3; ++i) {
    std::vector<analysis::PointEvent> events;
    analysis::ParsePointEvents(*points[i], i == 0, events);
    AddPointRows(kind, i == 0, std::move(events), lists[i + 1]);
  }
  for (EventListRows& list : lists) {
    list.font = font;
    list.widest = WidestCells(font, list.rows, 3);  // every event list has three columns
  }
  return lists;
}

void EventRowMaker::Add(analysis::EventText text) {
  if (text.park.empty() && text.overspeed.empty() && text.accel.empty() && text.decel.empty())
    return;
  std::lock_guard<std::mutex> lock(mutex_);
  files_.push_back(std::async(
      std::launch::async,
      [kind = kind_, font = font_, text = std::move(text)] { return Make(kind, font, text); }));
}

EventRowMaker::Lists EventRowMaker::Take() {
  std::vector<std::future<Lists>> files;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    files.swap(files_);
  }
  Lists all;
  for (EventListRows& list : all) {
    list.font = font_;
    list.widest.assign(3, -1);
  }
  for (auto& file : files) {
    Lists part = file.get();
    for (size_t i = 0; i < all.size(); ++i) {
      EventListRows& to = all[i];
      EventListRows& from = part[i];
      std::move(from.rows.begin(), from.rows.end(), std::back_inserter(to.rows));
      std::move(from.positions.begin(), from.positions.end(), std::back_inserter(to.positions));
      std::move(from.moments.begin(), from.moments.end(), std::back_inserter(to.moments));
      for (size_t c = 0; c < to.widest.size() && c < from.widest.size(); ++c)
        to.widest[c] = std::max(to.widest[c], from.widest[c]);
    }
  }
  return all;
}

}  // namespace analysisui
