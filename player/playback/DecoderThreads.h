#pragma once
// How many threads each video decoder of a graph is given. Pure functions,
// callable from any thread.

namespace playback {

// The most decoding threads one video stream of width × height may take: 2
// up to 1280 × 720, 4 above (1080p), never more than `allowedCpus` (and at
// least 1). The engine's own decoder starts with one thread and takes up to
// this many only while its pictures come late or it plays faster than 1.0×;
// a decoder left to itself takes one thread per core of the machine, and
// each keeps pictures in flight: memory grows with the count while two
// streams gain nothing beyond these.
int DecoderThreads(int width, int height, int allowedCpus);
// The CPUs this process may run on (its affinity mask), at least 1.
int AllowedCpus();

}  // namespace playback
