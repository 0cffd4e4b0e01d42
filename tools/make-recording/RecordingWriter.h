#pragma once
// Writes a recording in our format: one or two video tracks (front first,
// rear second), optional audio (AAC or PCM), and one timed-text track whose
// every sample is one telemetry line, in MP4/MOV or Matroska (AVI carries no
// telemetry). Video comes from files (remuxed when their codec fits the
// container, re-encoded otherwise) or from generated test patterns encoded as
// H.264 or MJPEG.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/make-recording/TelemetryLines.h"

namespace recording {

enum class VideoCodec { H264, Mjpeg };
enum class PatternStyle {
  Bars,  // colour bars, a block that sweeps once a second and a frame counter
  Road,  // a simple road scene whose lane marks move with the speed
};

struct VideoSource {
  enum class Kind { None, Pattern, File };
  Kind kind = Kind::None;
  int width = 160;
  int height = 90;
  std::string path;
  PatternStyle style = PatternStyle::Bars;
  std::string label;            // drawn into the picture, "FRONT" / "REAR"
  int64_t stampStart = -1;      // date/time stamp: seconds since 1970, shown as is; -1 none
  std::vector<float> speedKmh;  // per second, for the road scene and the stamp
  bool rearView = false;        // road scene seen backwards
  bool noise = false;           // moving noise, for a camera-like bitrate
};

struct AudioSource {
  enum class Kind { None, Tone, File };
  Kind kind = Kind::None;
  std::string path;
  bool pcm = false;  // PCM instead of AAC (MP4 output is then the QuickTime flavour)
};

struct RecordingOrder {
  std::string output;  // .mp4, .mov, .mkv or .avi
  VideoSource front;
  VideoSource rear;
  double durationSeconds = 0;  // 0: 3 s for patterns, the front file's length for files
  int fps = 30;
  VideoCodec codec = VideoCodec::H264;
  AudioSource audio;
  std::vector<TelemetryLine> lines;  // sorted by time
  int encoderThreads = 0;            // 0: the encoder's choice
  int bitrateKbps = 0;      // 0: constant quality; else the front stream's bit rate, the rear's in
                            // proportion to its picture size
  bool quiet = true;        // keep the libraries' log quiet
  bool indexFirst = false;  // MP4/MOV: the sample index before the media data
  // Telemetry lines of each group of this many ms are written together at
  // the group's start; 0 puts every line into the interleave on its own.
  int textGroupMs = 1000;
};

struct WriteReport {
  int videoStreams = 0;
  bool frontRemuxed = false;
  bool rearRemuxed = false;
  bool audio = false;
  bool textTrack = false;
  int64_t videoFrames = 0;
  int textSamples = 0;
};

// Writes the recording to a temporary file beside the output and renames it
// into place, so a failure leaves nothing half-written. On failure `error`
// says what went wrong.
bool WriteRecording(const RecordingOrder& order, std::string* error, WriteReport* report = nullptr);

}  // namespace recording
