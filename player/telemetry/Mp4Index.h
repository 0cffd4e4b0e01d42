#pragma once
// Reads what the player needs from an MP4/MOV file's boxes without a demuxer:
// the tracks (kind, sample entry, size, rate) and, for the first timed-text
// track, where each sample lies and when it plays. Only the box headers and
// the text track's sample tables are read; the video and audio tables and
// all media data are stepped over.

#include <cstdint>
#include <string>
#include <vector>

namespace telemetry {

struct Mp4Track {
  uint32_t handler = 0;  // 'vide', 'soun', 'text', 'sbtl', ...
  std::string entry;     // first sample entry's four characters: "avc1", "mp4a", "tx3g", ...
  int width = 0;
  int height = 0;
  double frameRate = 0.0;
  int channels = 0;
  int sampleRate = 0;
};

struct Mp4TextSample {
  uint64_t pos = 0;
  uint32_t size = 0;
  int64_t timeMs = 0;
};

class Mp4Index {
 public:
  // False when the file is not an MP4/MOV this reader understands (the
  // caller then uses the demuxer). `bytesRead` counts every byte read.
  bool Parse(int fd, uint64_t* bytesRead);

  std::vector<Mp4Track> tracks;
  int textTrack = -1;  // index into tracks, -1 none
  std::vector<Mp4TextSample> textSamples;
  int64_t durationMs = 0;
};

}  // namespace telemetry
