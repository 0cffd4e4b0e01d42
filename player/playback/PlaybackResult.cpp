#include "player/playback/PlaybackResult.h"

#include <cstdio>

namespace playback {

const char* ResultName(Result result) {
  switch (result) {
    case kOk:
      return "ok";
    case kFalse:
      return "not completed";
    case kNoGraph:
      return "no graph / no source";
    case kBuildNoVideoDecoder:
      return "no video decoder";
    case kBuildNoElement:
      return "element not created";
    case kBuildNotAdded:
      return "element not added or linked";
    case kNotImplemented:
      return "not implemented";
    case kNoInterface:
      return "no interface";
    case kFail:
      return "failed";
    case kWrongState:
      return "wrong state";
    default:
      break;
  }
  // One buffer per thread: the text stays valid until the thread's next
  // call with an unknown code.
  thread_local char unknown[24];
  std::snprintf(unknown, sizeof unknown, "result 0x%08X", static_cast<unsigned>(result));
  return unknown;
}

}  // namespace playback
