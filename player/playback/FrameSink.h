#pragma once
// A video chain's frame sink: the appsink at the end of each video chain of a
// media graph, and the picture it makes for its surface.
//
// Threads: the callbacks run on the chain's streaming thread, which scales the
// frame to the surface's size there and hands it to the surface; LastFrame and
// FrameCount may be called from any thread (the newest frame is kept under a
// lock). Ownership: the appsink is borrowed (the pipeline holds it) and the
// surface outlives the sink. Nothing here waits.

#include <gst/gst.h>

#include <atomic>
#include <memory>
#include <mutex>

#include "player/media/GstHandles.h"
#include "player/playback/VideoSurface.h"

typedef struct _GstAppSink GstAppSink;

namespace playback {

using media::SampleRef;

// Scales and converts decoded frames to the pictures a surface shows (see
// FrameSink.cpp); one per frame sink, used on its streaming thread only.
class FrameScaler;

// One video chain's frame sink: keeps the newest frame at full size (for
// grabbing) and hands every frame to its surface together with the picture
// for it, made on the streaming thread at the surface's size.
class FrameSink {
 public:
  FrameSink(GstElement* appsink, VideoSurface* surface);
  ~FrameSink();
  FrameSink(const FrameSink&) = delete;
  FrameSink& operator=(const FrameSink&) = delete;
  VideoFrame LastFrame() const;
  int FrameCount() const { return frames_.load(); }
  // The running time (ns) of the newest frame's start and of `streamNs` on
  // that frame's segment, so a graph can say when a picture is due on its
  // clock; false before the first frame or when the time lies outside the
  // segment. A stream time of -1 stands for the newest frame's own start.
  bool RunningTime(int64_t streamNs, int64_t* runningNs) const;
  // The stop of the newest frame's segment as a stream time (ns): where the
  // stream ends playing, -1 when open-ended or unknown.
  int64_t SegmentStop() const;
  GstElement* Element() const { return appsink_; }

 private:
  static GstFlowReturn OnPreroll(GstAppSink* sink, gpointer self);
  static GstFlowReturn OnSample(GstAppSink* sink, gpointer self);
  void Take(SampleRef sample);

  GstElement* appsink_;  // borrowed: the pipeline holds it
  VideoSurface* surface_;
  std::unique_ptr<FrameScaler> scaler_;  // streaming thread only
  mutable std::mutex mutex_;
  VideoFrame last_;
  GstSegment segment_{};  // the newest frame's (under mutex_)
  bool hasSegment_ = false;
  GstClockTime lastPts_ = GST_CLOCK_TIME_NONE;  // the newest frame's buffer time
  const GstBuffer* lastBuffer_ = nullptr;       // compared only: last_ holds it
  std::atomic<int> frames_{0};
};

}  // namespace playback
