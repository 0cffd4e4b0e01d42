#pragma once
// The export range the user marks in the main window with I (its start)
// and O (its end) at the playback position, and clears with Esc. Either end
// may be marked alone: the start alone runs to the recording's end, the end
// alone from its beginning. Marking one end on the wrong side of the other
// drops the other, so the range never ends before it starts.
//
// The range belongs to the open recording: the window clears it whenever a
// recording is opened or closed. The export dialog opens with it and the
// evidence pack takes it (capture::CaptureCommands, through IMainWindow).
//
// Display-free, header-only (the capture commands read it without linking
// the window). Times are whole milliseconds into the recording.

#include <cstdint>

namespace mainwnd {

class RangeMarks {
 public:
  // Marks the start at `at` (clamped to 0 or later); an end at or before it
  // is dropped.
  void MarkIn(int64_t at) {
    in_ = at < 0 ? 0 : at;
    if (out_ >= 0 && out_ <= in_) out_ = -1;
  }
  // Marks the end at `at`; a start at or after it is dropped. An end at 0
  // holds nothing and is not marked.
  void MarkOut(int64_t at) {
    if (at <= 0) return;
    out_ = at;
    if (in_ >= 0 && in_ >= out_) in_ = -1;
  }
  void Clear() { in_ = out_ = -1; }

  bool IsSet() const { return in_ >= 0 || out_ >= 0; }
  // The marked ends, -1 when unmarked.
  int64_t InMs() const { return in_; }
  int64_t OutMs() const { return out_; }
  // The range in the export's terms: from 0 when no start is marked, to
  // -1 ("to the end") when no end is.
  double FromSeconds() const { return in_ >= 0 ? double(in_) / 1000.0 : 0.0; }
  double ToSeconds() const { return out_ >= 0 ? double(out_) / 1000.0 : -1.0; }

 private:
  int64_t in_ = -1;
  int64_t out_ = -1;
};

}  // namespace mainwnd
