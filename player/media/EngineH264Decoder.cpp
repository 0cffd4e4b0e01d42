// The engine's H.264 decoder element (vxavdec_h264): H.264 access units in,
// the planar pictures libavcodec decodes lent downstream without a copy.
#include <gst/video/gstvideodecoder.h>
#include <gst/video/video.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "player/media/EngineCodecs.h"
#include "player/media/EngineElements.h"
#include "player/media/H264Units.h"
#include "player/media/PictureColours.h"

namespace media {

struct VxH264Dec {
  GstVideoDecoder parent;
  CodecState* codec;
  GstVideoCodecState* input;
  PictureKind* shown;
  gint maxThreads;    // the most threads the decoder may take (0: one per core)
  gint threadsNow;    // the threads the open decoder has
  int lengthSize;     // of each unit's length in "avc" form; 0 in byte-stream form
  guint lateFrames;   // frames that came late since the stream last kept up
  guint onTimeRun;    // frames in a row that came in time
  guint64 skipped;    // late pictures not decoded, since the element was made
  bool upstreamSite;  // the container's caps name the chroma site
  bool lentPictures;  // downstream reads pictures laid out as their meta says
};

struct VxH264DecClass {
  GstVideoDecoderClass parent_class;
};

G_DEFINE_TYPE(VxH264Dec, vx_h264_dec, GST_TYPE_VIDEO_DECODER)

namespace {

enum { kPropMaxThreads = 1, kPropThreads, kPropSkipped };

// One thread decodes a camera's 1080p30 many times faster than it plays, and
// every further thread costs wake-ups and pictures in flight for nothing. The
// decoder takes more only when pictures come late (the sinks' QoS reports
// say so) or when it plays faster than real time; after this many pictures
// in a row in time at up to 1.0× it goes back to one.
constexpr guint kLateBeforeMoreThreads = 3;
constexpr guint kOnTimeBeforeFewerThreads = 300;

// The threads the decoder should have now. Called with the stream lock held.
int WantedThreads(GstVideoDecoder* decoder) {
  const VxH264Dec* self = reinterpret_cast<VxH264Dec*>(decoder);
  const int most =
      self->maxThreads > 0 ? self->maxThreads : static_cast<int>(g_get_num_processors());
  if (most <= 1) return 1;
  const double rate = decoder->output_segment.rate * decoder->output_segment.applied_rate;
  if (rate > 1.0 || rate < -1.0 || self->lateFrames >= kLateBeforeMoreThreads) return most;
  return 1;
}

GstStaticPadTemplate gH264Sink = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-h264, stream-format = (string) { avc, byte-stream }, "
                    "alignment = (string) au"));

#define VX_PICTURE_FORMATS                                                             \
  "{ I420, Y42B, Y444, GRAY8, I420_10LE, I422_10LE, Y444_10LE, I420_12LE, I422_12LE, " \
  "Y444_12LE, GBR, GBR_10LE, GBR_12LE }"

GstStaticPadTemplate gH264Src = GST_STATIC_PAD_TEMPLATE(
    "src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(GST_VIDEO_CAPS_MAKE(VX_PICTURE_FORMATS)));

VxH264Dec* H264(GstVideoDecoder* d) { return reinterpret_cast<VxH264Dec*>(d); }

// A decoded picture lent to downstream as it lies in the decoder's own
// memory (one block per plane, described by a video meta), instead of being
// copied: the copy of every 1080p picture cost more than a tenth of the
// playing CPU.
// The memory is read-only (the decoder still predicts from it); an element
// that writes gets its own copy. The picture goes back to the decoder when
// the last block is let go.
struct LentPicture {
  AVFrame* frame;
  std::atomic<int> blocks;
};

void GiveBack(gpointer data) {
  auto* lent = static_cast<LentPicture*>(data);
  if (lent->blocks.fetch_sub(1) == 1) {
    gCodecs.frame_free(&lent->frame);
    delete lent;
  }
}

// Null when the picture cannot be lent as it lies.
GstBuffer* Lend(const AVFrame* f, const GstVideoInfo& info) {
  const guint planes = GST_VIDEO_INFO_N_PLANES(&info);
  for (guint p = 0; p < planes; ++p)
    if (!f->data[p] || f->linesize[p] <= 0) return nullptr;
  AVFrame* ref = gCodecs.frame_clone(f);
  if (!ref) return nullptr;
  auto* lent = new LentPicture{ref, static_cast<int>(planes)};
  GstBuffer* buffer = gst_buffer_new();
  gsize offsets[GST_VIDEO_MAX_PLANES] = {};
  gint strides[GST_VIDEO_MAX_PLANES] = {};
  gsize at = 0;
  for (guint p = 0; p < planes; ++p) {
    // Every component of a plane has the plane's size in these formats.
    const gsize rows = static_cast<gsize>(GST_VIDEO_INFO_COMP_HEIGHT(&info, p));
    const gsize bytes = static_cast<gsize>(GST_VIDEO_INFO_COMP_WIDTH(&info, p)) *
                        static_cast<gsize>(GST_VIDEO_INFO_COMP_PSTRIDE(&info, p));
    const gsize size = (rows - 1) * static_cast<gsize>(ref->linesize[p]) + bytes;
    gst_buffer_append_memory(buffer, gst_memory_new_wrapped(GST_MEMORY_FLAG_READONLY, ref->data[p],
                                                            size, 0, size, lent, GiveBack));
    offsets[p] = at;
    strides[p] = ref->linesize[p];
    at += size;
  }
  gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_INFO_FORMAT(&info),
                                 GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), planes,
                                 offsets, strides);
  return buffer;
}

// Each picture's own field flags, as the FFmpeg plugin's decoder sets them.
void MarkFields(GstBuffer* buffer, const AVFrame* f) {
  if (!f->interlaced_frame) return;
  GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_INTERLACED);
  if (f->top_field_first) GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_TFF);
  if (f->repeat_pict) GST_BUFFER_FLAG_SET(buffer, GST_VIDEO_BUFFER_FLAG_RFF);
}

gboolean H264DecideAllocation(GstVideoDecoder* decoder, GstQuery* query) {
  H264(decoder)->lentPictures =
      gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
  return GST_VIDEO_DECODER_CLASS(vx_h264_dec_parent_class)->decide_allocation(decoder, query);
}

GstFlowReturn H264Output(GstVideoDecoder* decoder, AVFrame* f) {
  VxH264Dec* self = H264(decoder);
  // Each packet carries its frame's number as its time; a picture without
  // one belongs to no frame handed in.
  if (f->pts < 0 || f->pts > G_MAXUINT32) return GST_FLOW_OK;
  GstVideoCodecFrame* frame =
      gst_video_decoder_get_frame(decoder, static_cast<int>(static_cast<guint32>(f->pts)));
  if (!frame) return GST_FLOW_OK;  // a picture of no frame we handed in
  const GstVideoFormat format = PictureFormat(f->format);
  if (format == GST_VIDEO_FORMAT_UNKNOWN || f->width <= 0 || f->height <= 0) {
    gst_video_decoder_release_frame(decoder, frame);
    GST_ELEMENT_ERROR(decoder, STREAM, DECODE, ("unsupported picture format"),
                      ("libavcodec picture format %d", f->format));
    return GST_FLOW_NOT_NEGOTIATED;
  }
  const PictureKind kind = PictureKind::Of(f);
  if (kind != *self->shown || gst_pad_check_reconfigure(GST_VIDEO_DECODER_SRC_PAD(decoder))) {
    GstVideoCodecState* out =
        gst_video_decoder_set_output_state(decoder, format, f->width, f->height, self->input);
    ApplyColours(f, self->input->info, self->upstreamSite, &out->info);
    // An interlaced picture is said so on the caps, with the field that
    // comes first, as the FFmpeg plugin's decoder says it: a deinterlacer
    // or a display that weaves needs it, or combing shows on every motion.
    // What the container states (the base class took it from the input)
    // stands as it is.
    const bool containerSays =
        GST_VIDEO_INFO_INTERLACE_MODE(&self->input->info) != GST_VIDEO_INTERLACE_MODE_PROGRESSIVE;
    if (!containerSays && kind.interlaced) {
      GST_VIDEO_INFO_INTERLACE_MODE(&out->info) = GST_VIDEO_INTERLACE_MODE_INTERLEAVED;
      GST_VIDEO_INFO_FIELD_ORDER(&out->info) = kind.topFirst
                                                   ? GST_VIDEO_FIELD_ORDER_TOP_FIELD_FIRST
                                                   : GST_VIDEO_FIELD_ORDER_BOTTOM_FIELD_FIRST;
    } else if (!containerSays) {
      GST_VIDEO_INFO_INTERLACE_MODE(&out->info) = GST_VIDEO_INTERLACE_MODE_PROGRESSIVE;
    }
    // The caps are made here: the base class would name a single view
    // ("mono"), which the FFmpeg plugin's decoder leaves unsaid.
    if (GST_VIDEO_INFO_MULTIVIEW_MODE(&out->info) == GST_VIDEO_MULTIVIEW_MODE_MONO)
      GST_VIDEO_INFO_MULTIVIEW_MODE(&out->info) = GST_VIDEO_MULTIVIEW_MODE_NONE;
    if (GST_VIDEO_INFO_MULTIVIEW_MODE(&out->info) == GST_VIDEO_MULTIVIEW_MODE_NONE) {
      GST_VIDEO_INFO_MULTIVIEW_FLAGS(&out->info) = GST_VIDEO_MULTIVIEW_FLAGS_NONE;
      if (out->caps) gst_caps_unref(out->caps);
      out->caps = gst_video_info_to_caps(&out->info);
    }
    gst_video_codec_state_unref(out);
    if (!gst_video_decoder_negotiate(decoder)) {
      gst_video_decoder_release_frame(decoder, frame);
      return GST_FLOW_NOT_NEGOTIATED;
    }
    *self->shown = kind;
  }
  if (self->lentPictures) {
    GstVideoCodecState* state = gst_video_decoder_get_output_state(decoder);
    frame->output_buffer = Lend(f, state->info);
    gst_video_codec_state_unref(state);
    if (frame->output_buffer) {
      MarkFields(frame->output_buffer, f);
      return gst_video_decoder_finish_frame(decoder, frame);
    }
  }
  GstFlowReturn ret = gst_video_decoder_allocate_output_frame(decoder, frame);
  if (ret != GST_FLOW_OK) {
    gst_video_decoder_release_frame(decoder, frame);
    return ret;
  }
  GstVideoCodecState* state = gst_video_decoder_get_output_state(decoder);
  GstVideoFrame out;
  const bool mapped = gst_video_frame_map(&out, &state->info, frame->output_buffer, GST_MAP_WRITE);
  gst_video_codec_state_unref(state);
  if (!mapped) {
    gst_video_decoder_release_frame(decoder, frame);
    return GST_FLOW_ERROR;
  }
  for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(&out); ++p) {
    auto* dst = static_cast<uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&out, p));
    const int dstStride = GST_VIDEO_FRAME_PLANE_STRIDE(&out, p);
    const int rows = GST_VIDEO_FRAME_COMP_HEIGHT(&out, p);
    const int bytes = GST_VIDEO_FRAME_COMP_WIDTH(&out, p) * GST_VIDEO_FRAME_COMP_PSTRIDE(&out, p);
    const uint8_t* src = f->data[p];
    for (int y = 0; y < rows; ++y)
      std::memcpy(dst + static_cast<ptrdiff_t>(y) * dstStride,
                  src + static_cast<ptrdiff_t>(y) * f->linesize[p], static_cast<size_t>(bytes));
  }
  gst_video_frame_unmap(&out);
  MarkFields(frame->output_buffer, f);
  return gst_video_decoder_finish_frame(decoder, frame);
}

// Takes every picture the decoder has ready.
GstFlowReturn H264Receive(GstVideoDecoder* decoder) {
  CodecState* codec = H264(decoder)->codec;
  GstFlowReturn ret = GST_FLOW_OK;
  while (ret == GST_FLOW_OK) {
    const int r = gCodecs.receive_frame(codec->context, codec->frame);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) {
      GST_VIDEO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("a picture cannot be decoded"),
                              ("libavcodec error %d", r), ret);
      break;
    }
    ret = H264Output(decoder, codec->frame);
    gCodecs.frame_unref(codec->frame);
  }
  return ret;
}

// Decodes what is still in the decoder (the stream ended or changes), then
// leaves it ready for more.
GstFlowReturn H264Drain(GstVideoDecoder* decoder) {
  CodecState* codec = H264(decoder)->codec;
  if (!codec->context) return GST_FLOW_OK;
  GstFlowReturn ret = GST_FLOW_OK;
  if (gCodecs.send_packet(codec->context, nullptr) == 0) ret = H264Receive(decoder);
  gCodecs.flush_buffers(codec->context);
  return ret;
}

gboolean H264SetFormat(GstVideoDecoder* decoder, GstVideoCodecState* state) {
  VxH264Dec* self = H264(decoder);
  if (self->codec->context) H264Drain(decoder);
  if (self->input) gst_video_codec_state_unref(self->input);
  self->input = gst_video_codec_state_ref(state);
  self->upstreamSite =
      state->caps && gst_caps_get_size(state->caps) > 0 &&
      gst_structure_has_field(gst_caps_get_structure(state->caps, 0), "chroma-site");
  *self->shown = PictureKind{};
  self->lengthSize = 0;
  if (state->codec_data) {
    GstMapInfo map;
    if (gst_buffer_map(state->codec_data, &map, GST_MAP_READ)) {
      self->lengthSize = UnitLengthSize(map.data, map.size);
      gst_buffer_unmap(state->codec_data, &map);
    }
  }
  const int threads = WantedThreads(decoder);
  if (!self->codec->Open(AV_CODEC_ID_H264, state->codec_data, threads, 0, 0)) {
    GST_ELEMENT_ERROR(decoder, LIBRARY, INIT, ("the H.264 decoder cannot be opened"), (nullptr));
    self->codec->Close();
    return FALSE;
  }
  self->threadsNow = threads;
  return TRUE;
}

// Follows the sinks' lateness reports; true when this frame is late already.
bool NoteLateness(VxH264Dec* self, GstVideoDecoder* decoder, GstVideoCodecFrame* frame) {
  const bool late = gst_video_decoder_get_max_decode_time(decoder, frame) < 0;
  if (late) {
    self->onTimeRun = 0;
    if (self->lateFrames < G_MAXUINT) ++self->lateFrames;
  } else if (++self->onTimeRun >= kOnTimeBeforeFewerThreads) {
    self->onTimeRun = 0;
    self->lateFrames = 0;
  }
  return late;
}

// At a key frame, where a new decoder can start, changes the decoder's
// threads to what the stream needs now. Only for streams whose parameter
// sets come in the caps ("avc" form): a byte stream may carry them only
// once, at its start.
void FollowNeed(VxH264Dec* self, GstVideoDecoder* decoder, GstVideoCodecFrame* frame) {
  if (!GST_VIDEO_CODEC_FRAME_IS_SYNC_POINT(frame) || self->lengthSize == 0 || !self->input) return;
  const int wanted = WantedThreads(decoder);
  if (wanted == self->threadsNow) return;
  H264Drain(decoder);  // the pictures still inside go out first
  if (self->codec->Open(AV_CODEC_ID_H264, self->input->codec_data, wanted, 0, 0)) {
    self->threadsNow = wanted;
    return;
  }
  // Cannot happen with the same library unless memory runs out: keep going
  // with the threads that worked before.
  if (self->codec->Open(AV_CODEC_ID_H264, self->input->codec_data, self->threadsNow, 0, 0)) return;
  self->codec->Close();
}

GstFlowReturn H264HandleFrame(GstVideoDecoder* decoder, GstVideoCodecFrame* frame) {
  VxH264Dec* self = H264(decoder);
  CodecState* codec = self->codec;
  const bool late = NoteLateness(self, decoder, frame);
  FollowNeed(self, decoder, frame);
  if (!codec->context) {
    gst_video_decoder_drop_frame(decoder, frame);
    return GST_FLOW_NOT_NEGOTIATED;
  }
  // Late, a picture no other one predicts from is not decoded at all (the
  // base class reports it dropped): the time goes to the pictures that
  // others need, and the stream catches up.
  if (late && !GST_VIDEO_CODEC_FRAME_IS_SYNC_POINT(frame)) {
    GstMapInfo map;
    bool reference = true;
    if (gst_buffer_map(frame->input_buffer, &map, GST_MAP_READ)) {
      reference = HoldsReferencePicture(map.data, map.size, self->lengthSize);
      gst_buffer_unmap(frame->input_buffer, &map);
    }
    if (!reference) {
      ++self->skipped;
      if (GstVideoCodecFrame* held =
              gst_video_decoder_get_frame(decoder, static_cast<int>(frame->system_frame_number)))
        gst_video_decoder_drop_frame(decoder, held);
      gst_video_codec_frame_unref(frame);
      return GST_FLOW_OK;
    }
  }
  AVPacket* packet = codec->Packet(frame->input_buffer, frame->system_frame_number);
  GstFlowReturn ret = GST_FLOW_OK;
  if (!packet) {
    GST_VIDEO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("a frame cannot be read"), (nullptr), ret);
    gst_video_decoder_drop_frame(decoder, frame);
    return ret;
  }
  // The base class keeps the frame until its picture is finished; this
  // reference is only for the call.
  for (;;) {
    const int r = gCodecs.send_packet(codec->context, packet);
    if (r == AVERROR(EAGAIN)) {
      // Full: take the pictures that are ready, then hand the packet in again.
      ret = H264Receive(decoder);
      if (ret != GST_FLOW_OK) break;
      continue;
    }
    if (r < 0) {
      GST_VIDEO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("a frame cannot be decoded"),
                              ("libavcodec error %d", r), ret);
      if (GstVideoCodecFrame* held =
              gst_video_decoder_get_frame(decoder, static_cast<int>(frame->system_frame_number)))
        gst_video_decoder_drop_frame(decoder, held);
      break;
    }
    ret = H264Receive(decoder);
    break;
  }
  gst_video_codec_frame_unref(frame);
  return ret;
}

gboolean H264Flush(GstVideoDecoder* decoder) {
  CodecState* codec = H264(decoder)->codec;
  if (codec->context) gCodecs.flush_buffers(codec->context);
  return TRUE;
}

gboolean H264Stop(GstVideoDecoder* decoder) {
  VxH264Dec* self = H264(decoder);
  self->codec->Close();
  if (self->input) gst_video_codec_state_unref(self->input);
  self->input = nullptr;
  *self->shown = PictureKind{};
  return TRUE;
}

gboolean H264Start(GstVideoDecoder* decoder) { return TheCodecs() != nullptr; }

void H264SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  if (id == kPropMaxThreads)
    reinterpret_cast<VxH264Dec*>(object)->maxThreads = g_value_get_int(value);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

void H264GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  if (id == kPropMaxThreads)
    g_value_set_int(value, reinterpret_cast<VxH264Dec*>(object)->maxThreads);
  else if (id == kPropThreads)
    g_value_set_int(value, reinterpret_cast<VxH264Dec*>(object)->threadsNow);
  else if (id == kPropSkipped)
    g_value_set_uint64(value, reinterpret_cast<VxH264Dec*>(object)->skipped);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

void H264Finalize(GObject* object) {
  VxH264Dec* self = reinterpret_cast<VxH264Dec*>(object);
  self->codec->Close();
  delete self->codec;
  delete self->shown;
  if (self->input) gst_video_codec_state_unref(self->input);
  G_OBJECT_CLASS(vx_h264_dec_parent_class)->finalize(object);
}

}  // namespace

static void vx_h264_dec_class_init(VxH264DecClass* klass) {
  GObjectClass* object = G_OBJECT_CLASS(klass);
  object->set_property = H264SetProperty;
  object->get_property = H264GetProperty;
  object->finalize = H264Finalize;
  g_object_class_install_property(
      object, kPropMaxThreads,
      g_param_spec_int("max-threads", "Maximum decoder threads",
                       "Threads the decoder may use (0: one per core)", 0, G_MAXINT, 0,
                       static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  g_object_class_install_property(
      object, kPropThreads,
      g_param_spec_int("threads", "Decoder threads now",
                       "Threads the decoder uses now: one while it keeps up at up to 1.0x, up to "
                       "max-threads while pictures come late or it plays faster",
                       0, G_MAXINT, 0,
                       static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
  g_object_class_install_property(
      object, kPropSkipped,
      g_param_spec_uint64("skipped-pictures", "Pictures skipped",
                          "Late pictures that no other picture predicts from, not decoded", 0,
                          G_MAXUINT64, 0,
                          static_cast<GParamFlags>(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS)));
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_add_static_pad_template(element, &gH264Sink);
  gst_element_class_add_static_pad_template(element, &gH264Src);
  gst_element_class_set_static_metadata(element, "H.264 decoder (libavcodec)",
                                        "Codec/Decoder/Video", "Decodes the camera's H.264 video",
                                        "Torvane");
  GstVideoDecoderClass* video = GST_VIDEO_DECODER_CLASS(klass);
  video->start = H264Start;
  video->stop = H264Stop;
  video->set_format = H264SetFormat;
  video->handle_frame = H264HandleFrame;
  video->flush = H264Flush;
  video->decide_allocation = H264DecideAllocation;
  video->drain = H264Drain;
  video->finish = H264Drain;
}

static void vx_h264_dec_init(VxH264Dec* self) {
  self->codec = new CodecState;
  self->shown = new PictureKind;
  self->input = nullptr;
  self->maxThreads = 0;
  self->threadsNow = 0;
  self->lengthSize = 0;
  self->lateFrames = 0;
  self->onTimeRun = 0;
  self->skipped = 0;
  self->upstreamSite = false;
  self->lentPictures = false;
  gst_video_decoder_set_packetized(GST_VIDEO_DECODER(self), TRUE);
  gst_video_decoder_set_needs_format(GST_VIDEO_DECODER(self), TRUE);
}

}  // namespace media
