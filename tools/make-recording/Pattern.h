#pragma once
// Test pictures drawn straight into 8-bit YUV 4:2:0 frames.

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
}

#include "tools/make-recording/RecordingWriter.h"

namespace recording {

// Draws frame `index` (at `fps`) of the source's pattern into `frame`
// (YUV420P or YUVJ420P, allocated at the source's size).
void DrawPattern(const VideoSource& source, int64_t index, int fps, AVFrame* frame);

}  // namespace recording
