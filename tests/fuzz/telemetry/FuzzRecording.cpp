// Any file handed to the stream source as a recording (MP4/MOV through the
// sample index, Matroska through the cluster walk, anything else through the
// demuxer): no crash, the reader ends, and every line it gives fits the
// player's buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "player/telemetry/StreamSource.h"
#include "player/telemetry/TextData.h"

using telemetry::ITextReader;
using telemetry::kReadLineEnd;
using telemetry::kReadLineOk;
using telemetry::kTextLineBufferSize;
using telemetry::StreamSource;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/vx-fuzz-recording-" +
           std::to_string(getpid());
  }();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  for (bool preload : {false, true}) {
    StreamSource source;
    source.SetOption(preload);
    if (!source.Load(path)) continue;
    ITextReader* reader = source.QueryTextReader();
    if (!reader) continue;
    bool ended = false;
    // "Not a line" comes once per sample the index names before the end; an
    // MP4 index of a few bytes may name up to 4 Mi samples, so the bound lies
    // above that and only a reader that never ends fails it.
    for (int i = 0; i < (1 << 23) && !ended; ++i) {
      char buffer[kTextLineBufferSize];
      uint32_t n = sizeof buffer, time = 0;
      int32_t r = reader->ReadLine(buffer, &n, &time);
      if (r == kReadLineEnd) ended = true;
      if (r == kReadLineOk && (n >= kTextLineBufferSize || std::strlen(buffer) != n)) std::abort();
    }
    if (!ended) std::abort();  // the reader must come to an end
  }
  return 0;
}
