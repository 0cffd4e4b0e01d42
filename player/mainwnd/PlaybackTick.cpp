#include "player/mainwnd/PlaybackTick.h"

namespace mainwnd {

TickPlan PlanTick(const TickSnapshot& s) {
  TickPlan plan;
  if (s.leftButtonDown) {
    plan.idle = true;
    return plan;
  }
  plan.killTimer = true;
  // Created or no graph: nothing follows; the timer stays off.
  if (s.engineState == playback::PlayState::kCreated || !playback::HasGraph(s.engineState))
    return plan;
  if (s.position >= s.duration || s.position < std::chrono::milliseconds(0)) {
    plan.advance = true;
  } else {
    plan.drawTime = true;
    plan.rearm = true;
  }
  plan.instruments = true;
  return plan;
}

}  // namespace mainwnd
