#pragma once
// The decisions of the main window's update timer (id 100, every 100 ms),
// taken from a snapshot of the playback state so they are tested without a
// window. The window kills the timer, acts on the plan, and re-arms only
// when the plan says so: a slow tick delays the next one instead of letting
// ticks pile up.

#include <chrono>
#include <cstdint>

#include "player/playback/PlaybackEngine.h"

namespace mainwnd {

inline constexpr int32_t kUpdateTimerId = 100;
inline constexpr int32_t kUpdateTimerPeriodMs = 100;

struct TickSnapshot {
  bool leftButtonDown = false;  // anywhere, e.g. while a slider is dragged
  playback::PlayState engineState = playback::PlayState::kNone;
  std::chrono::milliseconds position{0};  // 0 without a graph
  std::chrono::milliseconds duration{0};
};

struct TickPlan {
  bool idle = false;         // left button held: do nothing, the timer stays armed
  bool killTimer = false;    // every other tick starts by killing the timer
  bool advance = false;      // the recording has ended: the playlist's automatic advance
  bool drawTime = false;     // time read-out for the position and the time slider
  bool rearm = false;        // arm the timer again after the work
  bool instruments = false;  // map, speed read-out and G-sensor graph at the position
};

// The plan of one tick. The end of a recording (position at or past the
// duration, or negative) asks for the automatic advance (the playlist's next
// row, wrapping to row 0 after the last); the instruments still follow the
// finished recording's position.
TickPlan PlanTick(const TickSnapshot& s);

// Rewinding that reaches the start (or is at or past the end) moves on to
// the next row.
inline bool RewindMovesOn(std::chrono::milliseconds position, std::chrono::milliseconds duration) {
  return position >= duration || position == std::chrono::milliseconds(0);
}

}  // namespace mainwnd
