#pragma once
// Reads the text track of a Matroska file. When the file's cue index lists
// every text block (writers built on libavformat cue each subtitle block),
// the blocks are read straight from their cue positions. Otherwise the
// walker steps through the elements: the header, the track list and,
// cluster by cluster, only the heads of the blocks; blocks of other tracks
// are stepped over without reading their payload, so a recording's video and
// audio are not read at all.

#include <cstdint>
#include <string>
#include <vector>

#include "player/telemetry/RangeReads.h"

namespace telemetry {

class MatroskaTextWalker {
 public:
  // `fd` stays owned by the caller; every byte read is added to *bytesRead.
  // useCues = false always walks the clusters (tests compare the two ways).
  MatroskaTextWalker(int fd, uint64_t* bytesRead, bool useCues = true);

  // Reads the header and the track list up to the first cluster. False when
  // this walker cannot read them (the caller then reads the file another
  // way). A file without a text track it understands gives true with
  // TextTrackNumber() 0, and Next() reports the end at once.
  bool Init();

  struct Sample {
    int32_t result = 0;  // kReadLineOk, kReadLineNotALine, kReadLineFailed, kReadLineEnd
    uint32_t time = 0;
    std::string bytes;
  };
  Sample Next();
  // The same into *out, reusing its buffer: a load of thousands of lines
  // allocates nothing per line. Returns out->result.
  int32_t Next(Sample* out);

  // The track list, in the file's order, as Init found it.
  struct Track {
    uint64_t number = 0;
    uint64_t type = 0;  // 1 video, 2 audio, 17 subtitle
    std::string codec;  // the codec ID, "V_MPEG4/ISO/AVC", "A_PCM/INT/LIT", ...
    int width = 0;      // video
    int height = 0;
    double frameRate = 0.0;  // from the default frame duration, 0 when not given
    int sampleRate = 0;      // audio
    int channels = 0;
    int bitDepth = 0;
  };
  const std::vector<Track>& Tracks() const { return tracks_; }
  // The number of the text track the walker reads; 0 when there is none.
  uint64_t TextTrackNumber() const { return textTrack_; }
  // The segment's duration in ms; -1 when the file does not say.
  int64_t DurationMs() const { return durationMs_; }
  // Whether the text blocks come from the cue index.
  bool UsesCues() const { return cueMode_; }

 private:
  struct Element {
    uint32_t id = 0;
    uint64_t size = 0;  // kUnknown when the element's size is not given
    uint64_t data = 0;  // position of the payload
  };
  static constexpr uint64_t kUnknown = ~uint64_t{0};

  bool ReadHeader(uint64_t at, Element* e, bool* atEnd);
  bool ReadBytes(uint64_t at, size_t n, std::string* out);
  // The n bytes at `at`, in the window (valid until the next read); null when
  // the file does not hold them.
  const char* Bytes(uint64_t at, size_t n);
  // Reads up to `want` bytes at `at` into the window (fewer at the file's end
  // or on a read error).
  void Fill(uint64_t at, size_t want);
  bool ReadUint(const Element& e, uint64_t* value);
  bool ParseTracks(const Element& tracks);
  bool ParseInfo(const Element& info);
  // A block of the text track as a sample. With `sink` the payload of a
  // line is appended there instead of to the sample's own bytes.
  Sample Block(const Element& e, std::string* sink = nullptr);
  void ParseSeekHead(const Element& head);
  bool ReadFromCues();

  int fd_;
  uint64_t* bytesRead_;
  uint64_t fileSize_ = 0;
  uint64_t textTrack_ = 0;
  std::vector<Track> tracks_;
  int64_t durationMs_ = -1;
  uint64_t timecodeScale_ = 1000000;  // ns per tick
  // Walk state.
  uint64_t pos_ = 0;
  uint64_t segmentEnd_ = 0;
  bool inCluster_ = false;
  uint64_t clusterEnd_ = 0;  // kUnknown: runs to the next top-level element
  uint64_t clusterTime_ = 0;
  bool inGroup_ = false;
  uint64_t groupEnd_ = 0;
  bool done_ = false;
  // The cue index: where the segment's payload starts, where its Cues are
  // (relative to it; kUnknown when not known) and the samples read through it.
  bool useCues_ = true;
  uint64_t segmentData_ = 0;
  uint64_t cuesAt_ = kUnknown;
  bool cueMode_ = false;
  // The samples read through the index, their lines back to back in one
  // buffer: a few cache lines per line instead of a string each.
  struct Cued {
    uint32_t time = 0;
    int32_t result = 0;
    uint32_t at = 0;  // the line's bytes in cuedBytes_
    uint32_t length = 0;
  };
  std::vector<Cued> cued_;
  std::string cuedBytes_;
  uint64_t lastBlockTrack_ = 0;  // the track of the block Block() looked at last
  int16_t lastBlockOffset_ = 0;  // its time offset in ticks from its cluster's time
  // A block time in ticks as ms, clamped to the 32-bit range.
  uint32_t TimeOfTicks(int64_t ticks) const;
  size_t nextCued_ = 0;
  // A small read-ahead window, so the heads of neighbouring small blocks
  // (audio) come in one read.
  uint64_t windowAt_ = 0;
  std::string window_;
  // The cued blocks' reads, done at once while the index is read (Fill takes
  // its bytes from here first).
  RangeReads prefetch_;
};

}  // namespace telemetry
