#pragma once
// The stream source of a recording: opens the file, names its output pins
// ("Video 1", "Video 2", "Audio 1", ...) the way the playback graph looks for
// them, tells for each audio pin whether its first format is PCM, and offers
// the line reader over the telemetry text track.
//
// The line reader reads the text track alone: every other stream is
// discarded, so no video or audio is decoded. For the player's load, MP4/MOV
// files are read from their boxes alone (the moov box, then each run of text
// samples where the sample tables say it lies) and Matroska files from their
// track list and the text blocks the cue index names (or, without one, found
// by stepping over the other tracks' blocks), so no video or audio payload is
// read. Other files, and reports that want codec details, go through
// libavformat, which is loaded only then (LibAv.h).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/telemetry/StreamKind.h"
#include "player/telemetry/TextData.h"
#include "player/telemetry/TextReader.h"

namespace telemetry {

// Why StreamSource::Load failed. The library keeps no log: this code is how a
// failed open reaches the user (the tools print LoadResultName of it).
enum class LoadResult {
  Ok,
  NotFound,          // no such file, or a folder of its path is missing
  PermissionDenied,  // the file exists but may not be read by this user
  NotARegularFile,   // a folder, a device, a pipe ...
  ReadError,         // opened, but reading it failed
  NotARecording,     // readable, but not a media file this reader understands
};
// "permission denied", "not a recording (unknown file type)", ...
const char* LoadResultName(LoadResult result);

struct StreamPin {
  std::string name;  // "Video 1", "Audio 1", ...
  PinKind kind = PinKind::Video;
  std::string codec;  // the codec's short name, "h264", "aac", "pcm_s16le", ...
  bool pcm = false;   // audio: its first (only) format is PCM
  int width = 0;      // video
  int height = 0;
  double frameRate = 0.0;
  int sampleRate = 0;  // audio
  int channels = 0;
};

class StreamSource final : public ITextReader, public ITextReaderProvider {
 public:
  StreamSource();
  ~StreamSource() override;
  StreamSource(const StreamSource&) = delete;
  StreamSource& operator=(const StreamSource&) = delete;

  // Opens the recording. False when it is not a media file we can read.
  // With `probeStreams` the demuxer also looks into the first packets to fill
  // in stream details the container header leaves out (for reports); the
  // player's telemetry load does not need that and leaves it off.
  bool Load(const std::string& path, bool probeStreams = false);
  // The reason of the last Load: Ok after a successful one.
  LoadResult LastLoadResult() const { return lastLoad_; }

  const std::vector<StreamPin>& Pins() const { return pins_; }
  int VideoPinCount() const;
  bool HasTextTrack() const { return textStream_ >= 0; }
  std::string TextCodec() const { return textCodec_; }
  std::string ContainerName() const { return container_; }
  int64_t DurationMs() const { return durationMs_; }
  // Bytes read from the file so far (open, index and text samples).
  uint64_t BytesRead() const;

  // ITextReaderProvider: this source's line reader, null before a load or
  // when the recording has no text track.
  ITextReader* QueryTextReader() override;

  // ITextReader
  void SetOption(bool preload) override;
  int32_t ReadLine(char* buffer, uint32_t* size, uint32_t* time) override;

 private:
  struct Sample {
    std::string bytes;
    uint32_t time = 0;
    int32_t result = kReadLineOk;
  };
  // Next text sample from the demuxer as a line (result kReadLineOk), a
  // non-line (kReadLineNotALine), the end or a failure.
  // Into *out, reusing its buffer.
  void NextSample(Sample* out);
  void NextIndexedSample(Sample* out);
  void LoadFromMp4Index(class Mp4Index& index);
  void LoadFromMatroskaTracks(const class MatroskaTextWalker& walker);
  LoadResult Open(const std::string& path, bool probeStreams);
  // With the preload option: reads every line now and lets the file go.
  void PreloadIfAsked();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::vector<StreamPin> pins_;
  int textStream_ = -1;
  std::string textCodec_;
  std::string container_;
  int64_t durationMs_ = 0;
  LoadResult lastLoad_ = LoadResult::Ok;
  bool preload_ = false;
  bool ended_ = false;
  std::vector<Sample> preloaded_;
  Sample line_;  // the line ReadLine hands out last
  size_t nextPreloaded_ = 0;
};

}  // namespace telemetry
