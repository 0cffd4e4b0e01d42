#pragma once
// The plugins a recording's graph is made of, loaded ahead of the first open.

namespace playback {

// Starts GStreamer and loads, once per process and on a thread of its own,
// the plugins a recording's graph is made of and the decoders' libavcodec
// (whose libraries take a few hundredths of a second to link), so the first
// open does not wait for them. An open that comes sooner waits only for the plugins it
// reaches before they are loaded. Callable from any thread; returns at once.
// The loading thread is joined at exit, so the process never ends in the
// middle of a load.
void WarmDecoders();

}  // namespace playback
