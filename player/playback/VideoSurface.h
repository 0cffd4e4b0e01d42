#pragma once
// Where a video stream's frames go. The first video stream of a recording is
// drawn on the front surface, the second on the rear surface.
//
// The frame sink of each video chain hands every decoded frame (and the cued
// still frame) to its surface from a streaming thread; the surface keeps what
// it needs and, if it shows anything, schedules its own repaint. Surfaces must
// outlive the recording that draws on them (close the engine first).

#include <QImage>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

// The decoded sample a frame shares; only the engine's sources see inside it.
typedef struct _GstSample GstSample;
class QPainter;
class QRect;

namespace playback {

// One decoded frame as the decoder produced it (any raw video format). It is
// turned into a picture only when someone looks at it, so frames that nobody
// draws cost no colour conversion.
class VideoFrame {
 public:
  VideoFrame() = default;
  // A share of a decoded sample (made by the engine's frame sinks, which give
  // the sample its release).
  explicit VideoFrame(std::shared_ptr<GstSample> sample);
  bool IsNull() const { return !sample_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Stream time of the frame in 100-ns units (-1 when unknown).
  int64_t Timestamp() const { return timestamp_; }
  // The frame as a 32-bit picture of the full video size, top row first,
  // each pixel 0xFFRRGGBB (QImage::Format_RGB32). Null on failure.
  QImage ToImage() const;

 private:
  std::shared_ptr<GstSample> sample_;
  int width_ = 0;
  int height_ = 0;
  int64_t timestamp_ = -1;
};

class VideoSurface {
 public:
  virtual ~VideoSurface() = default;
  // Streaming thread: the newest frame for this surface. Keep it, schedule a
  // repaint on the user-interface thread, return at once; never call widgets
  // from here.
  virtual void PresentFrame(const VideoFrame& frame) = 0;
  // User-interface thread: show the newest frame again (no decoding).
  virtual void Repaint() = 0;
  // Size of the area the picture is stretched to (the window's client size).
  virtual QSize SurfaceSize() const = 0;
};

// Stretches a picture over the whole target rectangle: no aspect-ratio
// preservation, as the video view has always drawn it.
void DrawStretched(QPainter& painter, const QRect& target, const QImage& picture);

// A surface without a window: keeps the newest frame and counts frames, so the
// engine can be driven and checked with no display at all.
class HeadlessSurface : public VideoSurface {
 public:
  explicit HeadlessSurface(QSize size = QSize(320, 180)) : size_(size) {}
  void PresentFrame(const VideoFrame& frame) override;
  void Repaint() override { repaints_.fetch_add(1); }
  QSize SurfaceSize() const override { return size_; }

  VideoFrame LastFrame() const;
  int FrameCount() const { return frames_.load(); }
  int RepaintCount() const { return repaints_.load(); }

 private:
  QSize size_;
  mutable std::mutex mutex_;
  VideoFrame last_;
  std::atomic<int> frames_{0};
  std::atomic<int> repaints_{0};
};

}  // namespace playback
