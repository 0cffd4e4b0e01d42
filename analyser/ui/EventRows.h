#pragma once
// EventRowMaker: the four event lists' rows made while the run is still
// reading. The run hands over each log file's event lines as they land in
// the event files (RunObserver::EventsWritten); each file's lines are parsed
// by the event files' own reader, turned into the lists' cells, positions and
// moments and measured in the lists' font on a thread of their own, while the
// run reads the next file. When the run ends the window takes the four lists
// whole and only hands them to the views.
//
// Threads: Add from one thread at a time (the run's), Take on any one thread
// once the run has ended. The destructor waits for the work started.

#include <QFont>
#include <array>
#include <future>
#include <mutex>
#include <vector>

#include "analyser/analysis/AnalysisEngine.h"
#include "analyser/analysis/VavudSample.h"
#include "analyser/ui/TabPages.h"

namespace analysisui {

class EventRowMaker {
 public:
  // The lists in tab order: parking, over speed, sudden acceleration, sudden
  // braking.
  using Lists = std::array<EventListRows, 4>;

  // font: the lists' font (what their columns are fitted in).
  EventRowMaker(analysis::LogKind kind, QFont font);
  ~EventRowMaker();
  EventRowMaker(const EventRowMaker&) = delete;
  EventRowMaker& operator=(const EventRowMaker&) = delete;

  // One log file's event lines, in the run's order.
  void Add(analysis::EventText text);
  // Every file's rows so far, in order, each list's widest cells merged.
  Lists Take();

  // The rows of one file's lines (what Add does on its own thread).
  static Lists Make(analysis::LogKind kind, const QFont& font, const analysis::EventText& text);

 private:
  analysis::LogKind kind_;
  QFont font_;
  std::mutex mutex_;
  std::vector<std::future<Lists>> files_;
};

}  // namespace analysisui
