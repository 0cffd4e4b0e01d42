#pragma once
// GStreamer's start, once per process, for every caller that builds a graph
// (the playback engine, the clip export, the command-line export): it also
// registers the engine's own decoders (EngineDecoders.h), so a recording
// decodes with the same elements in the player and in every export.
//
// Thread safety: may be called from any thread, any number of times; the
// first call does the work and the others wait for it.

namespace media {

// Starts GStreamer and registers the engine's decoders; false when GStreamer
// cannot start (the reason goes to the vx.playback trace). A refused
// registration is traced too, and GStreamer's installed decoders are then
// the ones every graph finds. With VX_ENGINE_DECODERS=off nothing is
// registered (EngineDecodersEnabled).
bool EnsureGStreamer();

}  // namespace media
