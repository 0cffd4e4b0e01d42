#pragma once
// RunMarks: where a run's time goes, from the press of Verdo to the filled
// tabs. With VX_ANALYSER_MARKS set in the environment every mark prints one
// line to stderr ("marks: 123.4 ms files read"); without it a mark costs a
// flag test. Start on the UI thread; Mark from any thread (the clock is only
// read, and each line is one write).

#include <QElapsedTimer>
#include <QtGlobal>
#include <cstdio>

namespace analysisui {

class RunMarks {
 public:
  RunMarks() : on_(qEnvironmentVariableIsSet("VX_ANALYSER_MARKS")) {}
  bool On() const { return on_; }
  void Start() {
    if (on_) clock_.start();
  }
  void Mark(const char* what) const {
    if (on_ && clock_.isValid())
      std::fprintf(stderr, "marks: %8.1f ms %s\n", double(clock_.nsecsElapsed()) / 1e6, what);
  }

 private:
  bool on_;
  QElapsedTimer clock_;
};

}  // namespace analysisui
