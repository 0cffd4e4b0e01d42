#pragma once
// How many threads each video decoder of a graph is given. Pure functions,
// callable from any thread.

namespace playback {

// Decoding threads for one video stream of width × height: 2 up to 1280 × 720,
// 4 above (1080p), never more than `allowedCpus` (and at least 1). A
// decoder left to itself takes one thread per core of the machine, whatever
// the process may use, and each keeps pictures in flight: memory grows with
// the count while two streams gain nothing beyond these.
int DecoderThreads(int width, int height, int allowedCpus);
// The CPUs this process may run on (its affinity mask), at least 1.
int AllowedCpus();

}  // namespace playback
