#pragma once
// Result codes of the playback operations and the states of a recording's
// MediaGraph. The codes keep the values the player has always used: 0
// success, 1 "done, but not everything", negative failure.

#include <cstdint>

namespace playback {

using Result = int32_t;

inline constexpr Result kOk = 0;
inline constexpr Result kFalse = 1;     // done, not completed yet (build: the file was not loaded)
inline constexpr Result kNoGraph = -1;  // transport without a ready MediaGraph
inline constexpr Result kNotImplemented = static_cast<Result>(0x80004001u);  // no such control
inline constexpr Result kNoInterface = static_cast<Result>(0x80004002u);     // no graph to control
inline constexpr Result kFail = static_cast<Result>(0x80004005u);
inline constexpr Result kWrongState = static_cast<Result>(0x80040227u);  // refused in this state

// Build results besides kOk / kFalse ("file not loaded"):
inline constexpr Result kBuildNoSource = -1;  // no demuxer for the recording's container
inline constexpr Result kBuildNoVideoDecoder = -2;
inline constexpr Result kBuildNoElement = -3;  // a converter, sink or queue could not be created
inline constexpr Result kBuildNotAdded = -4;   // an element could not be added or linked

// MediaGraph states (PlaybackEngine::State()).
inline constexpr int32_t kStateRunning = 0;
inline constexpr int32_t kStatePaused = 1;
inline constexpr int32_t kStateStopped = 2;
inline constexpr int32_t kStateCreated = 3;  // made, no recording cued yet
inline constexpr int32_t kStateNone = -1;    // the engine has no MediaGraph

// The name of a result code for traces and messages ("ok", "wrong state",
// ...); -1 reads "no graph / no source", the two meanings it has. Codes that
// are none of the above read "result 0x…" with the value in hex. Never null.
const char* ResultName(Result result);

}  // namespace playback
