/*
 * Turns decoded GStreamer samples into pictures that can be drawn. A VideoFrame reads size, time
 * and duration from its sample once, at construction, while the costly conversion to a 32-bit
 * image waits until ToImage is called. ShownPicture skips that conversion when the frame already
 * carries a picture, and DrawStretched paints the result. HeadlessSurface draws nothing: it keeps
 * the newest frame under a mutex and counts the frames presented.
 */
#include "player/playback/VideoSurface.h"

#include <gst/video/video.h>

#include <QPainter>

#include "player/media/GstHandles.h"

namespace playback {

using media::BufferRef;

VideoFrame::VideoFrame(std::shared_ptr<GstSample> sample, QImage picture)
    : sample_(std::move(sample)), picture_(std::move(picture)) {
  // Without a sample the picture is kept, but size and times stay at their defaults.
  if (!sample_) return;
  GstVideoInfo info;
  GstCaps* caps = gst_sample_get_caps(sample_.get());
  if (!caps || !gst_video_info_from_caps(&info, caps)) {
    // Caps that do not describe raw video empty the whole frame, picture included, so ToImage
    // returns a null image.
    sample_.reset();
    picture_ = QImage();
    return;
  }
  width_ = GST_VIDEO_INFO_WIDTH(&info);
  height_ = GST_VIDEO_INFO_HEIGHT(&info);
  GstBuffer* buffer = gst_sample_get_buffer(sample_.get());
  GstSegment* segment = gst_sample_get_segment(sample_.get());
  if (buffer && GST_BUFFER_PTS_IS_VALID(buffer)) {
    GstClockTime t = GST_BUFFER_PTS(buffer);
    if (segment) {
      // Stream time is the position in the recording. A time outside the segment has none, and the
      // buffer's own timestamp is kept.
      guint64 streamTime = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, t);
      if (streamTime != GST_CLOCK_TIME_NONE) t = streamTime;
    }
    timestamp_ = static_cast<int64_t>(t / 100);
  }
  // The caps' frame rate wins over the buffer's duration: 30000/1001 gives 333666 counts of 100
  // ns, rounded down. A rate of 0/1 falls through to the buffer.
  if (GST_VIDEO_INFO_FPS_N(&info) > 0 && GST_VIDEO_INFO_FPS_D(&info) > 0)
    duration_ = static_cast<int64_t>(
        gst_util_uint64_scale(10000000, static_cast<guint64>(GST_VIDEO_INFO_FPS_D(&info)),
                              static_cast<guint64>(GST_VIDEO_INFO_FPS_N(&info))));
  else if (buffer && GST_BUFFER_DURATION_IS_VALID(buffer))
    duration_ = static_cast<int64_t>(GST_BUFFER_DURATION(buffer) / 100);
}

QImage VideoFrame::ToImage() const {
  if (!sample_ || width_ <= 0 || height_ <= 0) return {};
  GstVideoInfo in;
  if (!gst_video_info_from_caps(&in, gst_sample_get_caps(sample_.get()))) return {};
  GstBuffer* buffer = gst_sample_get_buffer(sample_.get());
  if (!buffer) return {};

  // 0xAARRGGBB in native byte order is what QImage's 32-bit formats hold.
  GstVideoInfo out;
  gst_video_info_set_format(
      &out, G_BYTE_ORDER == G_LITTLE_ENDIAN ? GST_VIDEO_FORMAT_BGRA : GST_VIDEO_FORMAT_ARGB,
      static_cast<guint>(width_), static_cast<guint>(height_));
  // The converter changes only the pixel format: timing and shape stay.
  GST_VIDEO_INFO_FPS_N(&out) = GST_VIDEO_INFO_FPS_N(&in);
  GST_VIDEO_INFO_FPS_D(&out) = GST_VIDEO_INFO_FPS_D(&in);
  GST_VIDEO_INFO_PAR_N(&out) = GST_VIDEO_INFO_PAR_N(&in);
  GST_VIDEO_INFO_PAR_D(&out) = GST_VIDEO_INFO_PAR_D(&in);
  GST_VIDEO_INFO_INTERLACE_MODE(&out) = GST_VIDEO_INFO_INTERLACE_MODE(&in);
  QImage image(width_, height_, QImage::Format_RGB32);
  if (image.isNull()) return {};

  GstVideoFrame src;
  if (!gst_video_frame_map(&src, &in, buffer, GST_MAP_READ)) return {};
  GstVideoFrame dst;
  // Wrap the picture's own memory so the converter writes straight into it.
  out.stride[0] = static_cast<gint>(image.bytesPerLine());
  out.size = static_cast<gsize>(image.sizeInBytes());
  // The buffer only borrows the image's memory (no free function is passed), so the image must
  // outlive it.
  BufferRef wrapped(gst_buffer_new_wrapped_full(
      static_cast<GstMemoryFlags>(0), image.bits(), static_cast<gsize>(image.sizeInBytes()), 0,
      static_cast<gsize>(image.sizeInBytes()), nullptr, nullptr));
  bool ok = gst_video_frame_map(&dst, &out, wrapped.get(), GST_MAP_WRITE);
  if (ok) {
    std::unique_ptr<GstVideoConverter, void (*)(GstVideoConverter*)> converter(
        gst_video_converter_new(&in, &out, nullptr), &gst_video_converter_free);
    if (converter)
      gst_video_converter_frame(converter.get(), &src, &dst);
    else
      ok = false;
    gst_video_frame_unmap(&dst);
  }
  // The source is mapped on every path that gets here, so it is unmapped even when the conversion
  // failed.
  gst_video_frame_unmap(&src);
  return ok ? image : QImage();
}

// Fills the target without keeping the aspect ratio; equal sizes are drawn unscaled.
void DrawStretched(QPainter& painter, const QRect& target, const QImage& picture) {
  if (picture.isNull() || target.isEmpty()) return;
  if (picture.size() == target.size()) {
    painter.drawImage(target.topLeft(), picture);
    return;
  }
  painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  painter.drawImage(target, picture);
}

// A converted image is not stored, so each call without a ready picture converts again.
QImage ShownPicture(const VideoFrame& frame) {
  if (!frame.Picture().isNull()) return frame.Picture();
  return frame.ToImage();
}

QSize HeadlessSurface::SurfaceSize() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return size_;
}

void HeadlessSurface::SetSurfaceSize(QSize size) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_ = size;
}

void HeadlessSurface::PresentFrame(const VideoFrame& frame) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = frame;
  }
  // Counted after the frame is stored, so whoever sees the new count finds that frame or a later
  // one in LastFrame.
  frames_.fetch_add(1);
}

VideoFrame HeadlessSurface::LastFrame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_;
}

}  // namespace playback
