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
  std::atomic<int> frames_{0};
};

}  // namespace playback
