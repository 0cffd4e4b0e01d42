#pragma once
// The line reader of a recording's telemetry text track.

#include <cstdint>

namespace telemetry {

// Result codes of ITextReader::ReadLine.
enum : int32_t {
  kReadLineOk = 0,        // the buffer holds the next line and its time
  kReadLineNotALine = 1,  // this sample held no line (too long, NUL inside); ask again
  kReadLineFailed = -1,   // the file could not be read; the next call reports the end
  kReadLineEnd = 38,      // no more lines
};

// Size of the buffer the player hands to ReadLine.
inline constexpr uint32_t kTextLineBufferSize = 1024;

class ITextReader {
 public:
  virtual ~ITextReader() = default;
  // Set before the recording is loaded. true: the whole text track is read
  // into memory during the load and the file is not touched again for lines;
  // false: lines are read from the file on demand, one sample per call. Both
  // deliver the same lines with the same times.
  virtual void SetOption(bool preload) = 0;
  // `buffer` holds `*size` bytes. Result kReadLineOk: the next line,
  // NUL-terminated, `*size` its length without the NUL, `*time` its time in
  // ms from the start of the recording.
  virtual int32_t ReadLine(char* buffer, uint32_t* size, uint32_t* time) = 0;
};

}  // namespace telemetry
