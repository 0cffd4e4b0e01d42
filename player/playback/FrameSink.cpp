#include "player/playback/FrameSink.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QImage>
#include <memory>

namespace playback {

using media::BufferRef;
using media::ShareSample;

// The picture a surface shows, made from the full-size decoded frame on the
// streaming thread that delivers it, so the user-interface thread neither
// converts the full picture nor scales it. Two steps: the frame is first
// scaled down in its own (planar) format, plane by plane, which reads each
// full-size line only as far as the filter needs it; only the small picture
// is then converted to 32-bit RGB. (Converting and scaling in one pass
// unpacks every full-size line to RGB first, which costs more than the
// full-size conversion it replaces.) A surface's size changes only by a
// resize, so the converters (and their scaling tables) are made again only
// when the size or the stream's format changes: at most once per frame while
// a window is being dragged larger or smaller, with no renegotiation of the
// pipeline.
class FrameScaler {
 public:
  // Null when `size` is empty or the frame cannot be converted.
  QImage Scale(GstSample* sample, QSize size) {
    if (!sample || size.isEmpty()) return {};
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstVideoInfo in;
    if (!caps || !buffer || !gst_video_info_from_caps(&in, caps)) return {};
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) return {};
    if (size != size_ || !gst_video_info_is_equal(&in, &in_)) {
      if (!Prepare(in, size)) return {};
    }
    GstVideoFrame src;
    if (!gst_video_frame_map(&src, &in, buffer, GST_MAP_READ)) return {};
    bool ok = true;
    GstVideoFrame scaledFrame;
    const bool twoSteps = scale_ != nullptr;
    if (twoSteps) {
      ok = gst_video_frame_map(&scaledFrame, &scaled_, scaledBuffer_.get(), GST_MAP_READWRITE);
      if (ok) gst_video_converter_frame(scale_.get(), &src, &scaledFrame);
    }
    const bool scaledMapped = twoSteps && ok;
    if (ok) {
      // Wrap the picture's own memory so the converter writes straight into it.
      GstVideoInfo out = out_;
      out.stride[0] = static_cast<gint>(image.bytesPerLine());
      out.size = static_cast<gsize>(image.sizeInBytes());
      BufferRef wrapped(gst_buffer_new_wrapped_full(
          static_cast<GstMemoryFlags>(0), image.bits(), static_cast<gsize>(image.sizeInBytes()), 0,
          static_cast<gsize>(image.sizeInBytes()), nullptr, nullptr));
      GstVideoFrame dst;
      ok = gst_video_frame_map(&dst, &out, wrapped.get(), GST_MAP_WRITE);
      if (ok) {
        gst_video_converter_frame(convert_.get(), twoSteps ? &scaledFrame : &src, &dst);
        gst_video_frame_unmap(&dst);
      }
    }
    if (scaledMapped) gst_video_frame_unmap(&scaledFrame);
    gst_video_frame_unmap(&src);
    return ok ? image : QImage();
  }

 private:
  using Converter = std::unique_ptr<GstVideoConverter, void (*)(GstVideoConverter*)>;

  // Bilinear from the two nearest pixels each way, as the surfaces' own
  // stretching drew it (by default the filter widens with the scale: 8 taps
  // for 1080p shown at 480 × 270, which costs more CPU than the stretching
  // did); no dithering (8-bit in, 8-bit out).
  static GstStructure* Options() {
    return gst_structure_new("GstVideoConverter", GST_VIDEO_CONVERTER_OPT_RESAMPLER_METHOD,
                             GST_TYPE_VIDEO_RESAMPLER_METHOD, GST_VIDEO_RESAMPLER_METHOD_LINEAR,
                             GST_VIDEO_CONVERTER_OPT_RESAMPLER_TAPS, G_TYPE_UINT, 2u,
                             GST_VIDEO_CONVERTER_OPT_DITHER_METHOD, GST_TYPE_VIDEO_DITHER_METHOD,
                             GST_VIDEO_DITHER_NONE, nullptr);
  }

  bool Prepare(const GstVideoInfo& in, QSize size) {
    scale_.reset();
    convert_.reset();
    scaledBuffer_.reset();
    in_ = in;
    size_ = size;
    const auto w = static_cast<guint>(size.width()), h = static_cast<guint>(size.height());
    // 0xAARRGGBB in native byte order is what QImage's 32-bit formats hold.
    gst_video_info_set_format(
        &out_, G_BYTE_ORDER == G_LITTLE_ENDIAN ? GST_VIDEO_FORMAT_BGRx : GST_VIDEO_FORMAT_xRGB, w,
        h);
    GST_VIDEO_INFO_FPS_N(&out_) = GST_VIDEO_INFO_FPS_N(&in);
    GST_VIDEO_INFO_FPS_D(&out_) = GST_VIDEO_INFO_FPS_D(&in);
    GST_VIDEO_INFO_INTERLACE_MODE(&out_) = GST_VIDEO_INFO_INTERLACE_MODE(&in);
    const bool sameSize =
        GST_VIDEO_INFO_WIDTH(&in) == size.width() && GST_VIDEO_INFO_HEIGHT(&in) == size.height();
    if (!sameSize && GST_VIDEO_INFO_IS_YUV(&in)) {
      // The first step keeps the format, colours and timing: only the size.
      scaled_ = in;
      gst_video_info_set_interlaced_format(&scaled_, GST_VIDEO_INFO_FORMAT(&in),
                                           GST_VIDEO_INFO_INTERLACE_MODE(&in), w, h);
      scaled_.colorimetry = in.colorimetry;
      scaled_.chroma_site = in.chroma_site;
      GST_VIDEO_INFO_FPS_N(&scaled_) = GST_VIDEO_INFO_FPS_N(&in);
      GST_VIDEO_INFO_FPS_D(&scaled_) = GST_VIDEO_INFO_FPS_D(&in);
      GST_VIDEO_INFO_PAR_N(&scaled_) = GST_VIDEO_INFO_PAR_N(&in);
      GST_VIDEO_INFO_PAR_D(&scaled_) = GST_VIDEO_INFO_PAR_D(&in);
      scale_.reset(gst_video_converter_new(&in_, &scaled_, Options()));
      scaledBuffer_.reset(gst_buffer_new_allocate(nullptr, GST_VIDEO_INFO_SIZE(&scaled_), nullptr));
      if (!scale_ || !scaledBuffer_) return Fail();
      convert_.reset(gst_video_converter_new(&scaled_, &out_, Options()));
    } else {
      convert_.reset(gst_video_converter_new(&in_, &out_, Options()));
    }
    return convert_ ? true : Fail();
  }
  bool Fail() {
    scale_.reset();
    convert_.reset();
    scaledBuffer_.reset();
    size_ = QSize();
    return false;
  }

  Converter scale_{nullptr, &gst_video_converter_free};    // own format, surface size
  Converter convert_{nullptr, &gst_video_converter_free};  // to 32-bit RGB
  BufferRef scaledBuffer_;
  GstVideoInfo in_{};
  GstVideoInfo scaled_{};
  GstVideoInfo out_{};
  QSize size_;
};

FrameSink::~FrameSink() = default;

FrameSink::FrameSink(GstElement* appsink, VideoSurface* surface)
    : appsink_(appsink), surface_(surface), scaler_(std::make_unique<FrameScaler>()) {
  GstAppSinkCallbacks callbacks{};
  callbacks.new_preroll = &FrameSink::OnPreroll;
  callbacks.new_sample = &FrameSink::OnSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(appsink_), &callbacks, this, nullptr);
}

GstFlowReturn FrameSink::OnPreroll(GstAppSink* sink, gpointer self) {
  GstSample* sample = gst_app_sink_pull_preroll(sink);
  if (sample) static_cast<FrameSink*>(self)->Take(ShareSample(sample));
  return GST_FLOW_OK;
}

GstFlowReturn FrameSink::OnSample(GstAppSink* sink, gpointer self) {
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (sample) static_cast<FrameSink*>(self)->Take(ShareSample(sample));
  return GST_FLOW_OK;
}

void FrameSink::Take(SampleRef sample) {
  const GstSegment* segment = sample ? gst_sample_get_segment(sample.get()) : nullptr;
  const GstBuffer* buffer = sample ? gst_sample_get_buffer(sample.get()) : nullptr;
  const GstClockTime pts = buffer ? GST_BUFFER_PTS(buffer) : GST_CLOCK_TIME_NONE;
  QImage picture;
  if (surface_) {
    const QSize size = surface_->SurfaceSize();
    {
      // The first picture played is the cued one, made for its surface when
      // it was cued: it shows at once, as the next recording of a trip must.
      // (The newest frame holds its buffer, so the same buffer is the same
      // picture.)
      std::lock_guard<std::mutex> lock(mutex_);
      if (buffer && buffer == lastBuffer_ && pts == lastPts_ && !last_.Picture().isNull() &&
          last_.Picture().size() == size)
        picture = last_.Picture();
    }
    if (picture.isNull()) picture = scaler_->Scale(sample.get(), size);
  }
  VideoFrame frame(std::move(sample), std::move(picture));
  if (frame.IsNull()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = frame;
    hasSegment_ = segment && segment->format == GST_FORMAT_TIME;
    if (hasSegment_) gst_segment_copy_into(segment, &segment_);
    lastPts_ = pts;
    lastBuffer_ = buffer;
  }
  frames_.fetch_add(1);
  if (surface_) surface_->PresentFrame(frame);
}

bool FrameSink::RunningTime(int64_t streamNs, int64_t* runningNs) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!hasSegment_) return false;
  const guint64 position = streamNs < 0
                               ? lastPts_
                               : gst_segment_position_from_stream_time(
                                     &segment_, GST_FORMAT_TIME, static_cast<guint64>(streamNs));
  if (position == GST_CLOCK_TIME_NONE) return false;
  const guint64 rt = gst_segment_to_running_time(&segment_, GST_FORMAT_TIME, position);
  if (rt == GST_CLOCK_TIME_NONE) return false;
  *runningNs = static_cast<int64_t>(rt);
  return true;
}

int64_t FrameSink::SegmentStop() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!hasSegment_ || segment_.stop == GST_CLOCK_TIME_NONE) return -1;
  const guint64 t = gst_segment_to_stream_time(&segment_, GST_FORMAT_TIME, segment_.stop);
  return t == GST_CLOCK_TIME_NONE ? -1 : static_cast<int64_t>(t);
}

VideoFrame FrameSink::LastFrame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_;
}

}  // namespace playback
