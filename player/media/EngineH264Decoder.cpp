// The engine's H.264 decoder element (vxavdec_h264): H.264 access units in,
// the planar pictures libavcodec decodes lent downstream without a copy.
#include <gst/video/gstvideodecoder.h>
#include <gst/video/video.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "player/media/EngineCodecs.h"
#include "player/media/EngineElements.h"
#include "player/media/H264Units.h"
#include "player/media/PictureColours.h"

namespace media {

namespace {

// What became of each frame handed to libavcodec, followed as the FFmpeg
// plugin's decoder follows it, so that a stream with lost access units comes
// out of both with the same pictures and times:
//  - each picture libavcodec begins belongs to the frame whose access unit
//    it was decoding, and comes out with that frame's times;
//  - memory for a picture is given only while its frame is still waiting:
//    once libavcodec has let go unshown of a picture begun for a frame (a
//    stand-in for a lost reference picture, a picture before the stream
//    recovers at a key frame), the frame is released and begins no other;
//  - a frame that began no picture by the time a later one comes out never
//    will, and is released too.
// Frames released stay out of the base class's list: left waiting, their
// times would be handed to later pictures.
// Shared with the picture memory it follows, which may outlive the element;
// called on the streaming thread, libavcodec's threads and whichever thread
// drops the last reference to a lent picture.
class FrameTracker {
 public:
  ~FrameTracker() { Clear(); }

  // The streaming thread hands `frame` to libavcodec (the tracker takes a
  // reference).
  void HandedIn(GstVideoCodecFrame* frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    frames_.push_back({frame->system_frame_number, gst_video_codec_frame_ref(frame), false, false});
  }
  // Memory for a picture of frame `n` is asked for: the frame (a reference
  // for the picture) while it may have one, else null.
  GstVideoCodecFrame* Begin(guint32 n) {
    std::lock_guard<std::mutex> lock(mutex_);
    Followed* f = Find(n);
    if (!f || f->gone) return nullptr;
    f->begun = true;
    return gst_video_codec_frame_ref(f->frame);
  }
  // libavcodec let go of a picture of frame `n` that was never shown.
  void PictureGone(guint32 n) {
    std::lock_guard<std::mutex> lock(mutex_);
    Followed* f = Find(n);
    if (!f || f->gone) return;
    f->gone = true;
    letGo_.push_back(n);
  }
  // No longer followed: its picture came out, or the frame was released.
  void Done(guint32 n) {
    GstVideoCodecFrame* frame = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto it = std::find_if(frames_.begin(), frames_.end(),
                             [n](const Followed& f) { return f.number == n; });
      if (it == frames_.end()) return;
      frame = it->frame;
      frames_.erase(it);
      letGo_.erase(std::remove(letGo_.begin(), letGo_.end(), n), letGo_.end());
    }
    gst_video_codec_frame_unref(frame);
  }
  bool Begun(guint32 n) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Followed* f = Find(n);
    return f && f->begun;
  }
  // Frames whose picture was let go unshown; they begin no picture from now.
  std::vector<guint32> TakeLetGo() {
    std::vector<guint32> out;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      out.swap(letGo_);
    }
    for (guint32 n : out) Done(n);
    return out;
  }
  void Clear() {
    std::vector<Followed> old;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      old.swap(frames_);
      letGo_.clear();
    }
    for (Followed& f : old) gst_video_codec_frame_unref(f.frame);
  }

  // The pictures whose memory carries a watch (below), so that a picture
  // coming out can be told to be one of them.
  void Watching(const void* watch, bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (on)
      watches_.push_back(watch);
    else
      watches_.erase(std::remove(watches_.begin(), watches_.end(), watch), watches_.end());
  }
  bool Watched(const void* watch) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(watches_.begin(), watches_.end(), watch) != watches_.end();
  }

 private:
  struct Followed {
    guint32 number;
    GstVideoCodecFrame* frame;
    bool begun;  // a picture was begun for it
    bool gone;   // a picture begun for it was let go unshown: it begins no other
  };
  Followed* Find(guint32 n) {
    for (Followed& f : frames_)
      if (f.number == n) return &f;
    return nullptr;
  }
  std::mutex mutex_;
  // A few each: the frames and pictures in flight.
  std::vector<Followed> frames_;
  std::vector<guint32> letGo_;
  std::vector<const void*> watches_;
};

// Rides on a picture's first block of memory: holds the picture's frame
// until the picture comes out (then the frame goes with it: the frame holds
// the picture lent downstream, which holds this), tells the tracker when the
// picture is let go unshown, then gives the block back to libavcodec's pool.
struct PictureWatch {
  std::shared_ptr<FrameTracker> tracker;
  guint32 number;
  std::atomic<GstVideoCodecFrame*> frame;  // null once the picture came out
  AVBufferRef* pool;
};

void PictureLetGo(void* opaque, uint8_t*) {
  auto* watch = static_cast<PictureWatch*>(opaque);
  watch->tracker->Watching(watch, false);
  if (GstVideoCodecFrame* unshown = watch->frame.exchange(nullptr)) {
    watch->tracker->PictureGone(watch->number);
    gst_video_codec_frame_unref(unshown);
  }
  gCodecs.buffer_unref(&watch->pool);
  delete watch;
}

// libavcodec's own picture memory, for a frame still waiting (each packet
// carries its frame's number as its time, which libavcodec has put on the
// picture before it asks for memory).
int StartPicture(AVCodecContext* context, AVFrame* picture, int flags) {
  auto* tracker = static_cast<std::shared_ptr<FrameTracker>*>(context->opaque);
  if (picture->pts < 0 || picture->pts > G_MAXUINT32)
    return gCodecs.default_get_buffer2(context, picture, flags);
  GstVideoCodecFrame* frame = (*tracker)->Begin(static_cast<guint32>(picture->pts));
  if (!frame) return AVERROR(EINVAL);
  const int r = gCodecs.default_get_buffer2(context, picture, flags);
  AVBufferRef* watched = nullptr;
  auto* watch =
      new PictureWatch{*tracker, static_cast<guint32>(picture->pts), {frame}, picture->buf[0]};
  if (r == 0 && picture->buf[0])
    watched =
        gCodecs.buffer_create(picture->buf[0]->data, picture->buf[0]->size, PictureLetGo, watch, 0);
  if (!watched) {
    // The picture keeps its plain memory (or has none); it is matched to
    // its frame by its time when it comes out.
    gst_video_codec_frame_unref(frame);
    delete watch;
    return r;
  }
  (*tracker)->Watching(watch, true);
  picture->buf[0] = watched;
  return r;
}

// While draining at the end or at new caps: no frame is being decoded.
constexpr gint64 kNoFrameNow = G_MAXINT64;

// A frame this far behind the one being decoded that has begun no picture
// never will (a camera's stream has at most a few pictures in flight).
constexpr gint64 kMostFramesBehind = 64;

}  // namespace

struct VxH264Dec {
  GstVideoDecoder parent;
  CodecState* codec;
  GstVideoCodecState* input;
  PictureKind* shown;
  gint maxThreads;   // the most threads the decoder may take (0: one per core)
  gint threadsNow;   // the threads the open decoder has
  int lengthSize;    // of each unit's length in "avc" form; 0 in byte-stream form
  guint lateFrames;  // frames that came late since the stream last kept up
  guint onTimeRun;   // frames in a row that came in time
  guint64 skipped;   // late pictures not decoded, since the element was made
  std::shared_ptr<FrameTracker>* tracker;
  gint64 handling;  // the frame being decoded now (kNoFrameNow while draining)
  // Decoding in bursts (see WaitForNeed). Under waitLock: the flags and the
  // clock wait in progress.
  GstClockTime runAhead;  // 0: no waits
  GMutex waitLock;
  GCond waitCond;
  GstClockID waitId;
  bool playing;               // the element is PLAYING
  bool flushing;              // a flush or a stop is under way
  GstClockTime newestPushed;  // running time of the newest picture handed on since
                              // the last flush (none: nothing handed on)
  bool upstreamSite;          // the container's caps name the chroma site
  bool lentPictures;          // downstream reads pictures laid out as their meta says
};

struct VxH264DecClass {
  GstVideoDecoderClass parent_class;
};

G_DEFINE_TYPE(VxH264Dec, vx_h264_dec, GST_TYPE_VIDEO_DECODER)

namespace {

enum { kPropMaxThreads = 1, kPropThreads, kPropSkipped, kPropRunAhead };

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

// Lets go of the frames that will never get a picture: those whose picture
// libavcodec let go unshown (as the FFmpeg plugin's decoder lets them go),
// and those so far behind the one being decoded that began none (an access
// unit libavcodec could not use) that they never will: the FFmpeg plugin's
// decoder keeps these until the stream ends, which on a long damaged
// recording would hold every unusable unit in memory.
void ReleaseLostFrames(VxH264Dec* self, GstVideoDecoder* decoder) {
  FrameTracker& tracker = **self->tracker;
  for (guint32 n : tracker.TakeLetGo())
    if (GstVideoCodecFrame* lost = gst_video_decoder_get_frame(decoder, static_cast<int>(n)))
      gst_video_decoder_release_frame(decoder, lost);
  if (self->handling == kNoFrameNow) return;
  GList* frames = gst_video_decoder_get_frames(decoder);
  for (GList* l = frames; l; l = l->next) {
    auto* waiting = static_cast<GstVideoCodecFrame*>(l->data);
    const guint32 n = waiting->system_frame_number;
    if (static_cast<gint64>(n) + kMostFramesBehind < self->handling && !tracker.Begun(n)) {
      tracker.Done(n);
      gst_video_decoder_release_frame(decoder, waiting);  // takes the list's reference
    } else {
      gst_video_codec_frame_unref(waiting);
    }
  }
  g_list_free(frames);
}

// The frame a picture belongs to (a reference), null when none: the one it
// was begun for, else the one its time names.
GstVideoCodecFrame* FrameOf(VxH264Dec* self, GstVideoDecoder* decoder, const AVFrame* f) {
  FrameTracker& tracker = **self->tracker;
  void* opaque = f->buf[0] ? gCodecs.buffer_get_opaque(f->buf[0]) : nullptr;
  if (opaque && tracker.Watched(opaque)) {
    auto* watch = static_cast<PictureWatch*>(opaque);
    if (GstVideoCodecFrame* frame = watch->frame.exchange(nullptr)) {
      tracker.Done(watch->number);
      return frame;  // the watch's reference
    }
  }
  if (f->pts < 0 || f->pts > G_MAXUINT32) return nullptr;
  const auto number = static_cast<guint32>(f->pts);
  tracker.Done(number);
  return gst_video_decoder_get_frame(decoder, static_cast<int>(number));
}

GstFlowReturn H264Output(GstVideoDecoder* decoder, AVFrame* f) {
  VxH264Dec* self = H264(decoder);
  GstVideoCodecFrame* frame = FrameOf(self, decoder, f);
  if (!frame) return GST_FLOW_OK;  // a picture of no frame we handed in
  ReleaseLostFrames(self, decoder);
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

// Decodes what is still in the decoder, then leaves it ready for more.
GstFlowReturn DrainCodec(GstVideoDecoder* decoder) {
  VxH264Dec* self = H264(decoder);
  CodecState* codec = self->codec;
  if (!codec->context) return GST_FLOW_OK;
  GstFlowReturn ret = GST_FLOW_OK;
  if (gCodecs.send_packet(codec->context, nullptr) == 0) ret = H264Receive(decoder);
  gCodecs.flush_buffers(codec->context);
  return ret;
}

// The stream ended or changes: every frame handed in is behind us.
GstFlowReturn H264Drain(GstVideoDecoder* decoder) {
  H264(decoder)->handling = kNoFrameNow;
  return DrainCodec(decoder);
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
  DrainCodec(decoder);  // the pictures still inside go out first
  if (self->codec->Open(AV_CODEC_ID_H264, self->input->codec_data, wanted, 0, 0)) {
    self->threadsNow = wanted;
    return;
  }
  // Cannot happen with the same library unless memory runs out: keep going
  // with the threads that worked before.
  if (self->codec->Open(AV_CODEC_ID_H264, self->input->codec_data, self->threadsNow, 0, 0)) return;
  self->codec->Close();
}

// Decoding in bursts. Decoding each picture only when it is due (as a sink
// that waits for the clock makes a decoder do) costs about half as much
// again as decoding the same pictures back to back: between two pictures
// 33 ms apart the references leave the processor's caches and the core
// sleeps. With a queue after it, the decoder may instead hand on pictures
// up to `run-ahead` ahead of the clock, rest until the newest one it handed
// on is due within a quarter of that, and decode the next few in one go.
// What counts is the pictures handed on (in the order they are shown), not
// the access unit in hand: with B pictures a P picture comes in well before
// the pictures shown ahead of it, which would be late if the rest were
// measured from it. While paused it decodes until one picture has gone
// downstream (the sinks' preroll after a seek) and then rests until it
// plays, so that a seek decodes no pictures beyond the one it shows.
//
// Called with the stream lock held (a flush cannot complete meanwhile: its
// start wakes the wait first). False when a flush or a stop ended the wait:
// the frame is not decoded.
bool WaitForNeed(VxH264Dec* self) {
  if (self->runAhead == 0) return true;
  GstElement* element = GST_ELEMENT(self);
  g_mutex_lock(&self->waitLock);
  bool go = true;
  for (;;) {
    if (self->flushing) {
      go = false;
      break;
    }
    if (!self->playing) {
      if (!GST_CLOCK_TIME_IS_VALID(self->newestPushed)) break;
      g_cond_wait(&self->waitCond, &self->waitLock);
      continue;
    }
    if (!GST_CLOCK_TIME_IS_VALID(self->newestPushed)) break;
    GstClock* clock = gst_element_get_clock(element);
    if (!clock) break;
    const GstClockTime base = gst_element_get_base_time(element);
    const GstClockTime now = gst_clock_get_time(clock);
    // How long until the newest picture handed on is due.
    const GstClockTimeDiff ahead = GST_CLOCK_DIFF(now, base + self->newestPushed);
    if (ahead <= static_cast<GstClockTimeDiff>(self->runAhead)) {
      gst_object_unref(clock);
      break;
    }
    self->waitId =
        gst_clock_new_single_shot_id(clock, base + self->newestPushed - self->runAhead / 4);
    gst_object_unref(clock);
    GstClockID id = self->waitId;
    g_mutex_unlock(&self->waitLock);
    gst_clock_id_wait(id, nullptr);
    g_mutex_lock(&self->waitLock);
    self->waitId = nullptr;
    gst_clock_id_unref(id);
  }
  g_mutex_unlock(&self->waitLock);
  return go;
}

// Ends any wait at once; with `flushing`, the waiting frame is not decoded.
void WakeWait(VxH264Dec* self, bool flushing) {
  g_mutex_lock(&self->waitLock);
  if (flushing) self->flushing = true;
  if (self->waitId) gst_clock_id_unschedule(self->waitId);
  g_cond_broadcast(&self->waitCond);
  g_mutex_unlock(&self->waitLock);
}

// Runs on the streaming thread as each picture is handed on (the stream
// lock held, so the output segment stands still).
GstPadProbeReturn NotePushed(GstPad*, GstPadProbeInfo* info, gpointer data) {
  auto* self = static_cast<VxH264Dec*>(data);
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  GstClockTime running = gst_segment_to_running_time(&GST_VIDEO_DECODER(self)->output_segment,
                                                     GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
  if (!GST_CLOCK_TIME_IS_VALID(running)) running = 0;  // a picture without a time: due now
  g_mutex_lock(&self->waitLock);
  if (!GST_CLOCK_TIME_IS_VALID(self->newestPushed) || running > self->newestPushed)
    self->newestPushed = running;
  g_mutex_unlock(&self->waitLock);
  return GST_PAD_PROBE_OK;
}

gboolean H264SinkEvent(GstVideoDecoder* decoder, GstEvent* event) {
  VxH264Dec* self = H264(decoder);
  const GstEventType type = GST_EVENT_TYPE(event);
  if (type == GST_EVENT_FLUSH_START) WakeWait(self, true);
  const gboolean r = GST_VIDEO_DECODER_CLASS(vx_h264_dec_parent_class)->sink_event(decoder, event);
  if (type == GST_EVENT_FLUSH_STOP) {
    g_mutex_lock(&self->waitLock);
    self->flushing = false;
    self->newestPushed = GST_CLOCK_TIME_NONE;
    g_mutex_unlock(&self->waitLock);
  }
  return r;
}

GstStateChangeReturn H264ChangeState(GstElement* element, GstStateChange transition) {
  VxH264Dec* self = reinterpret_cast<VxH264Dec*>(element);
  if (transition == GST_STATE_CHANGE_PLAYING_TO_PAUSED) {
    g_mutex_lock(&self->waitLock);
    self->playing = false;
    g_mutex_unlock(&self->waitLock);
    WakeWait(self, false);
  } else if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) {
    WakeWait(self, true);  // the streaming thread must leave before the pads go
  }
  const GstStateChangeReturn r =
      GST_ELEMENT_CLASS(vx_h264_dec_parent_class)->change_state(element, transition);
  if (transition == GST_STATE_CHANGE_READY_TO_PAUSED) {
    g_mutex_lock(&self->waitLock);
    self->flushing = false;
    self->newestPushed = GST_CLOCK_TIME_NONE;
    self->playing = false;
    g_mutex_unlock(&self->waitLock);
  } else if (transition == GST_STATE_CHANGE_PAUSED_TO_PLAYING) {
    g_mutex_lock(&self->waitLock);
    self->playing = true;
    g_cond_broadcast(&self->waitCond);
    g_mutex_unlock(&self->waitLock);
  }
  return r;
}

GstFlowReturn H264HandleFrame(GstVideoDecoder* decoder, GstVideoCodecFrame* frame) {
  VxH264Dec* self = H264(decoder);
  CodecState* codec = self->codec;
  if (!WaitForNeed(self)) {
    gst_video_codec_frame_unref(frame);  // the flush drops it with the others
    return GST_FLOW_FLUSHING;
  }
  self->handling = frame->system_frame_number;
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
  (*self->tracker)->HandedIn(frame);
  for (;;) {
    const int r = gCodecs.send_packet(codec->context, packet);
    if (r == AVERROR(EAGAIN)) {
      // Full: take the pictures that are ready, then hand the packet in again.
      ret = H264Receive(decoder);
      if (ret != GST_FLOW_OK) break;
      continue;
    }
    if (r < 0) {
      // The frame stays waiting: it is let go with the others that will
      // never get a picture (now, or when its picture is), as the FFmpeg
      // plugin's decoder lets it go, so that both give the same times.
      GST_VIDEO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("a frame cannot be decoded"),
                              ("libavcodec error %d", r), ret);
      ReleaseLostFrames(self, decoder);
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
  (*H264(decoder)->tracker)->Clear();
  return TRUE;
}

gboolean H264Stop(GstVideoDecoder* decoder) {
  VxH264Dec* self = H264(decoder);
  self->codec->Close();
  (*self->tracker)->Clear();
  if (self->input) gst_video_codec_state_unref(self->input);
  self->input = nullptr;
  *self->shown = PictureKind{};
  return TRUE;
}

gboolean H264Start(GstVideoDecoder* decoder) { return TheCodecs() != nullptr; }

void H264SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec) {
  if (id == kPropMaxThreads)
    reinterpret_cast<VxH264Dec*>(object)->maxThreads = g_value_get_int(value);
  else if (id == kPropRunAhead)
    reinterpret_cast<VxH264Dec*>(object)->runAhead = g_value_get_uint64(value);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

void H264GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec) {
  if (id == kPropMaxThreads)
    g_value_set_int(value, reinterpret_cast<VxH264Dec*>(object)->maxThreads);
  else if (id == kPropThreads)
    g_value_set_int(value, reinterpret_cast<VxH264Dec*>(object)->threadsNow);
  else if (id == kPropSkipped)
    g_value_set_uint64(value, reinterpret_cast<VxH264Dec*>(object)->skipped);
  else if (id == kPropRunAhead)
    g_value_set_uint64(value, reinterpret_cast<VxH264Dec*>(object)->runAhead);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

void H264Finalize(GObject* object) {
  VxH264Dec* self = reinterpret_cast<VxH264Dec*>(object);
  self->codec->Close();
  delete self->codec;
  delete self->shown;
  delete self->tracker;
  g_mutex_clear(&self->waitLock);
  g_cond_clear(&self->waitCond);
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
  g_object_class_install_property(
      object, kPropRunAhead,
      g_param_spec_uint64(
          "run-ahead", "Run ahead",
          "While playing, how far ahead of the clock the decoder may run (ns; 0: no waits): it "
          "then rests until the next picture is due within a quarter of that and decodes the "
          "following ones in one go, and while paused it decodes only the picture a seek shows. "
          "Needs a queue after it that holds that much",
          0, G_MAXUINT64, 0, static_cast<GParamFlags>(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS)));
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  element->change_state = H264ChangeState;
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
  video->sink_event = H264SinkEvent;
  video->finish = H264Drain;
}

static void vx_h264_dec_init(VxH264Dec* self) {
  self->codec = new CodecState;
  self->shown = new PictureKind;
  self->tracker = new std::shared_ptr<FrameTracker>(std::make_shared<FrameTracker>());
  self->handling = kNoFrameNow;
  self->runAhead = 0;
  g_mutex_init(&self->waitLock);
  g_cond_init(&self->waitCond);
  self->waitId = nullptr;
  self->playing = false;
  self->flushing = false;
  self->newestPushed = GST_CLOCK_TIME_NONE;
  gst_pad_add_probe(GST_VIDEO_DECODER_SRC_PAD(self), GST_PAD_PROBE_TYPE_BUFFER, NotePushed, self,
                    nullptr);
  self->codec->getBuffer = StartPicture;
  self->codec->owner = self->tracker;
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
