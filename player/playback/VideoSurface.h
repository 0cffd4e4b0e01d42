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

// One decoded frame as the decoder produced it (any raw video format, full
// video size), and the picture its surface shows: the frame scaled to the
// surface's size and converted on the streaming thread that delivered it, so
// the user-interface thread only draws it. The full-size picture is made only
// when someone asks for it (ToImage: still capture, grabs).
class VideoFrame {
 public:
  VideoFrame() = default;
  // A share of a decoded sample (made by the engine's frame sinks, which give
  // the sample its release), with the picture shown for it (may be null).
  explicit VideoFrame(std::shared_ptr<GstSample> sample, QImage picture = QImage());
  bool IsNull() const { return !sample_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Stream time of the frame in 100-ns units (-1 when unknown).
  int64_t Timestamp() const { return timestamp_; }
  // How long the frame stands, in 100-ns units: one frame at the stream's
  // frame rate, else the buffer's own duration; -1 when neither is known.
  int64_t Duration() const { return duration_; }
  // The frame as a 32-bit picture of the full video size, top row first,
  // each pixel 0xFFRRGGBB (QImage::Format_RGB32). Null on failure.
  QImage ToImage() const;
  // The frame as its surface shows it: the surface's size (SurfaceSize when
  // the frame was delivered), QImage::Format_RGB32. Null when the surface
  // gave no size or the conversion failed; ToImage is the fallback then.
  const QImage& Picture() const { return picture_; }

 private:
  std::shared_ptr<GstSample> sample_;
  int width_ = 0;
  int height_ = 0;
  int64_t timestamp_ = -1;
  int64_t duration_ = -1;
  QImage picture_;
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
  // Size of the area the picture is stretched to (the window's client size),
  // in pixels. Read on the streaming threads for every frame (the engine
  // scales each frame's Picture to it), so it must be safe from any thread;
  // an empty size asks for no picture.
  virtual QSize SurfaceSize() const = 0;
};

// Stretches a picture over the whole target rectangle: no aspect-ratio
// preservation, as the video view has always drawn it. A picture of the
// target's own size is copied as it is.
void DrawStretched(QPainter& painter, const QRect& target, const QImage& picture);
// The picture to draw for a frame: its Picture, or, when it has none, the
// full-size conversion (ToImage).
QImage ShownPicture(const VideoFrame& frame);

// A surface without a window: keeps the newest frame and counts frames, so the
// engine can be driven and checked with no display at all. Its size is what
// the engine scales the pictures to (empty: no pictures are made).
class HeadlessSurface : public VideoSurface {
 public:
  explicit HeadlessSurface(QSize size = QSize(320, 180)) : size_(size) {}
  void PresentFrame(const VideoFrame& frame) override;
  void Repaint() override { repaints_.fetch_add(1); }
  QSize SurfaceSize() const override;
  // As a window's resize: frames delivered from now on come at the new size.
  void SetSurfaceSize(QSize size);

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
