/*
 * Provides two GStreamer decoder elements, H.264 video and AAC sound, that run on libavcodec
 * loaded with dlopen. RegisterEngineDecoders puts them in the registry; the function table they
 * share is loaded once, on first need, and stays for the life of the process. In both, set_format
 * opens a CodecState, handle_frame sends it one packet and then collects what is ready, and stop
 * closes it. Video pictures find their input frame again by a number carried through the decoder,
 * and are lent downstream or copied. Sound is gathered into one planar buffer per packet.
 */
#include "player/playback/EngineDecoders.h"

#include <dlfcn.h>
#include <gst/audio/audio.h>
#include <gst/audio/gstaudiodecoder.h>
#include <gst/video/gstvideodecoder.h>
#include <gst/video/video.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

#include "player/playback/MediaGraph.h"
#include "player/telemetry/RuntimeLink.h"

namespace playback {

namespace {

// The major version is taken from the headers because CodecState and the output code read and
// write libav structures directly, so the loaded library has to share their layout.
constexpr const char* kAvUtil = VX_AV_LIBRARY("avutil", LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kAvCodec = VX_AV_LIBRARY("avcodec", LIBAVCODEC_VERSION_MAJOR);

// The part of libavcodec and libavutil the two decoders call.
struct Codecs {
  // decltype takes each signature from the headers without evaluating the function, so the table
  // follows the declarations and creates no link-time dependency on the libraries.
  decltype(&::avcodec_find_decoder) find_decoder;
  decltype(&::avcodec_alloc_context3) alloc_context;
  decltype(&::avcodec_free_context) free_context;
  decltype(&::avcodec_open2) open;
  decltype(&::avcodec_send_packet) send_packet;
  decltype(&::avcodec_receive_frame) receive_frame;
  decltype(&::avcodec_flush_buffers) flush_buffers;
  decltype(&::av_packet_alloc) packet_alloc;
  decltype(&::av_packet_free) packet_free;
  decltype(&::av_frame_alloc) frame_alloc;
  decltype(&::av_frame_free) frame_free;
  decltype(&::av_frame_unref) frame_unref;
  decltype(&::av_frame_move_ref) frame_move_ref;
  decltype(&::av_frame_clone) frame_clone;
  decltype(&::av_mallocz) mallocz;
  decltype(&::av_log_set_level) log_set_level;
};

// Filled inside gCodecsOnce and not changed afterwards, which lets streaming threads read it
// without a lock. It also outlives the elements: a lent picture may be released after its decoder
// has stopped, and GiveBack still calls through it.
Codecs gCodecs{};
std::once_flag gCodecsOnce;
bool gCodecsLoaded = false;

using telemetry::BindFunction;

// The result is a new reference that the caller must unref, or null when the registry has no such
// feature.
GstPluginFeature* FindFeature(const char* name) {
  return gst_registry_lookup_feature(gst_registry_get(), name);
}

// Takes the engine's elements out of automatic selection when the libraries cannot be loaded, so
// that choice by rank falls to other installed decoders. A name that is not registered is skipped.
void DropRanks() {
  for (const char* name : {kEngineH264Decoder, kEngineAacDecoder}) {
    if (GstPluginFeature* f = FindFeature(name)) {
      gst_plugin_feature_set_rank(f, GST_RANK_NONE);
      gst_object_unref(f);
    }
  }
}

bool LoadCodecs() {
  // Never closed: decoders may be made at any time in the life of the process.
  const int flags = LibraryLinkFlags();
  // libavutil comes first since half of the table is looked up in it; without it libavcodec is not
  // tried.
  void* util = ::dlopen(kAvUtil, flags);
  void* codec = util ? ::dlopen(kAvCodec, flags) : nullptr;
  if (!util || !codec) return false;
  Codecs& c = gCodecs;
  // `&=` does not short-circuit, so every pointer gets set, to null where a symbol is missing. One
  // missing function rejects the whole table, which is why later calls need no null tests.
  bool ok = true;
  ok &= BindFunction(codec, "avcodec_find_decoder", &c.find_decoder);
  ok &= BindFunction(codec, "avcodec_alloc_context3", &c.alloc_context);
  ok &= BindFunction(codec, "avcodec_free_context", &c.free_context);
  ok &= BindFunction(codec, "avcodec_open2", &c.open);
  ok &= BindFunction(codec, "avcodec_send_packet", &c.send_packet);
  ok &= BindFunction(codec, "avcodec_receive_frame", &c.receive_frame);
  ok &= BindFunction(codec, "avcodec_flush_buffers", &c.flush_buffers);
  ok &= BindFunction(codec, "av_packet_alloc", &c.packet_alloc);
  ok &= BindFunction(codec, "av_packet_free", &c.packet_free);
  ok &= BindFunction(util, "av_frame_alloc", &c.frame_alloc);
  ok &= BindFunction(util, "av_frame_free", &c.frame_free);
  ok &= BindFunction(util, "av_frame_unref", &c.frame_unref);
  ok &= BindFunction(util, "av_frame_move_ref", &c.frame_move_ref);
  ok &= BindFunction(util, "av_frame_clone", &c.frame_clone);
  ok &= BindFunction(util, "av_mallocz", &c.mallocz);
  ok &= BindFunction(util, "av_log_set_level", &c.log_set_level);
  if (!ok) return false;
  // A libavcodec may have been built without some decoders, so their presence is checked here and
  // not first when a stream arrives. The log level set below is global to the loaded libavutil and
  // so reaches its other users too.
  ok = c.find_decoder(AV_CODEC_ID_H264) && c.find_decoder(AV_CODEC_ID_AAC);
  // A damaged recording shows in the pictures and the player's own report,
  // not as decoder chatter on the terminal.
  if (ok && !std::getenv("VX_AV_LOG")) c.log_set_level(AV_LOG_QUIET);
  return ok;
}

// Null means the codecs could not be loaded. A failure is remembered like a success, so a later
// call does not try again.
const Codecs* TheCodecs() { return LoadEngineCodecs() ? &gCodecs : nullptr; }

// One libavcodec decoder, its packet and its frame. A packet's bytes are
// copied into a buffer of our own, because the decoder reads a little past
// the end of the data it is given and the end must be zeros.
struct CodecState {
  // These three are owned here and freed by Close. A non-null `context` is what the elements take
  // as "a stream is open", so a failed Open has to be followed by Close.
  AVCodecContext* context = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  std::vector<uint8_t> bytes;

  void Close() {
    // The library's free functions set the pointer they are given to null, so Close can be called
    // repeatedly: stop and finalize both do. Before the codecs are loaded the pointers are null
    // and the empty table is not called.
    const Codecs* c = &gCodecs;
    if (context) c->free_context(&context);
    if (packet) c->packet_free(&packet);
    if (frame) c->frame_free(&frame);
  }

  // Opens a decoder of `id` with the stream's configuration (`setup`, may be
  // null) and `threads` (0: the library's choice). Closes any decoder first.
  bool Open(AVCodecID id, GstBuffer* setup, int threads, int sampleRate, int channels) {
    Close();
    const Codecs* c = TheCodecs();
    if (!c) return false;
    const AVCodec* codec = c->find_decoder(id);
    // An unknown `id` gives a null context and is caught by the joint test below, together with
    // failed allocations. What was allocated by then stays in the members for Close.
    context = codec ? c->alloc_context(codec) : nullptr;
    packet = c->packet_alloc();
    frame = c->frame_alloc();
    if (!context || !packet || !frame) return false;
    if (setup) {
      GstMapInfo map;
      if (!gst_buffer_map(setup, &map, GST_MAP_READ)) return false;
      // The configuration must come from libav's allocator, because the context takes ownership
      // and frees it in free_context. mallocz also zeroes the padding behind the copied bytes,
      // which the parser may read.
      auto* copy = static_cast<uint8_t*>(c->mallocz(map.size + AV_INPUT_BUFFER_PADDING_SIZE));
      if (copy) {
        std::memcpy(copy, map.data, map.size);
        context->extradata = copy;
        context->extradata_size = static_cast<int>(map.size);
      }
      gst_buffer_unmap(setup, &map);
      // Tested after the unmap so that a failed allocation does not leave `setup` mapped.
      if (!copy) return false;
    }
    // Thread count, flags and sound parameters have to be in place before `open`, which sets up
    // the decoder from them.
    context->thread_count = threads;
    // Pictures with damage the decoder could not hide are shown too, as the
    // usual decoders show them: a recording cut off mid-frame still shows
    // what it holds.
    context->flags |= AV_CODEC_FLAG_OUTPUT_CORRUPT;
    // Zero means the caller has no value, as for video; the library's default then stays.
    if (sampleRate > 0) context->sample_rate = sampleRate;
    if (channels > 0) {
      // The caps give a number of channels but no speaker positions, so the layout is marked as
      // unspecified order with just the count.
      context->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
      context->ch_layout.nb_channels = channels;
    }
    return c->open(context, codec, nullptr) == 0;
  }

  // The packet for `buffer`, tagged with `tag` (given back on the frames it
  // decodes to); null when the buffer cannot be read.
  AVPacket* Packet(GstBuffer* buffer, int64_t tag) {
    // The result is the member `packet`, not a new one: it is overwritten by the next call and
    // must not be freed by the caller. It carries no reference-counted buffer, so libavcodec makes
    // its own copy when it accepts the packet, and `bytes` can then be reused.
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return nullptr;
    bytes.resize(map.size + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(bytes.data(), map.data, map.size);
    // The clearing is needed because `bytes` is reused. After a 5000-byte packet, a 1000-byte one
    // shrinks the vector, and the padding from offset 1000 on would still hold the old packet's
    // data.
    std::memset(bytes.data() + map.size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    gst_buffer_unmap(buffer, &map);
    packet->data = bytes.data();
    // The size leaves the padding out; the decoder must not take it for stream data.
    packet->size = static_cast<int>(map.size);
    // libavcodec hands this value back on the frame, even when pictures come out in another order
    // than the packets went in. H.264 passes the frame number here; AAC passes no value.
    packet->pts = tag;
    packet->dts = AV_NOPTS_VALUE;
    // GStreamer marks the frames that depend on others, libav marks the key frames, so the flag is
    // inverted.
    packet->flags =
        GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT) ? 0 : AV_PKT_FLAG_KEY;
    return packet;
  }
};

// ---------------------------------------------------------------- colours

// The colours the stream's own headers give, for what the container's caps
// (in `upstream`) leave unsaid: a colour the container names wins, as it did
// with the FFmpeg plugin's decoder, so the pictures convert to the same RGB.
void ApplyColours(const AVFrame* f, const GstVideoInfo& upstream, bool upstreamSite,
                  GstVideoInfo* info) {
  // `info` arrives filled from the output state, and codes without a case below leave its fields
  // untouched. The stream's values are written first and the container's afterwards, so the order
  // of the two halves is what gives the container its precedence.
  GstVideoColorimetry& c = info->colorimetry;
  const GstVideoColorimetry& u = upstream.colorimetry;
  switch (f->color_range) {
    case AVCOL_RANGE_MPEG:
      c.range = GST_VIDEO_COLOR_RANGE_16_235;
      break;
    case AVCOL_RANGE_JPEG:
      c.range = GST_VIDEO_COLOR_RANGE_0_255;
      break;
    default:
      break;
  }
  switch (f->colorspace) {
    case AVCOL_SPC_BT709:
      c.matrix = GST_VIDEO_COLOR_MATRIX_BT709;
      break;
    case AVCOL_SPC_FCC:
      c.matrix = GST_VIDEO_COLOR_MATRIX_FCC;
      break;
    // Two codes, one set of BT.601 coefficients; the difference between the systems lies in the
    // primaries, handled separately below.
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
      c.matrix = GST_VIDEO_COLOR_MATRIX_BT601;
      break;
    case AVCOL_SPC_SMPTE240M:
      c.matrix = GST_VIDEO_COLOR_MATRIX_SMPTE240M;
      break;
    case AVCOL_SPC_BT2020_NCL:
      c.matrix = GST_VIDEO_COLOR_MATRIX_BT2020;
      break;
    case AVCOL_SPC_RGB:
      c.matrix = GST_VIDEO_COLOR_MATRIX_RGB;
      break;
    default:
      break;
  }
  switch (f->color_primaries) {
    case AVCOL_PRI_BT709:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_BT709;
      break;
    case AVCOL_PRI_BT470M:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_BT470M;
      break;
    case AVCOL_PRI_BT470BG:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_BT470BG;
      break;
    case AVCOL_PRI_SMPTE170M:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_SMPTE170M;
      break;
    case AVCOL_PRI_SMPTE240M:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_SMPTE240M;
      break;
    case AVCOL_PRI_FILM:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_FILM;
      break;
    case AVCOL_PRI_BT2020:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_BT2020;
      break;
    case AVCOL_PRI_SMPTE428:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_SMPTEST428;
      break;
    case AVCOL_PRI_SMPTE431:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_SMPTERP431;
      break;
    case AVCOL_PRI_SMPTE432:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_SMPTEEG432;
      break;
    case AVCOL_PRI_JEDEC_P22:
      c.primaries = GST_VIDEO_COLOR_PRIMARIES_EBU3213;
      break;
    default:
      break;
  }
  switch (f->color_trc) {
    case AVCOL_TRC_BT709:
      c.transfer = GST_VIDEO_TRANSFER_BT709;
      break;
    case AVCOL_TRC_GAMMA22:
      c.transfer = GST_VIDEO_TRANSFER_GAMMA22;
      break;
    case AVCOL_TRC_GAMMA28:
      c.transfer = GST_VIDEO_TRANSFER_GAMMA28;
      break;
    case AVCOL_TRC_SMPTE170M:
      c.transfer = GST_VIDEO_TRANSFER_BT601;
      break;
    case AVCOL_TRC_SMPTE240M:
      c.transfer = GST_VIDEO_TRANSFER_SMPTE240M;
      break;
    case AVCOL_TRC_LINEAR:
      c.transfer = GST_VIDEO_TRANSFER_GAMMA10;
      break;
    case AVCOL_TRC_LOG:
      c.transfer = GST_VIDEO_TRANSFER_LOG100;
      break;
    case AVCOL_TRC_LOG_SQRT:
      c.transfer = GST_VIDEO_TRANSFER_LOG316;
      break;
    case AVCOL_TRC_IEC61966_2_1:
      c.transfer = GST_VIDEO_TRANSFER_SRGB;
      break;
    case AVCOL_TRC_BT2020_10:
      c.transfer = GST_VIDEO_TRANSFER_BT2020_10;
      break;
    case AVCOL_TRC_BT2020_12:
      c.transfer = GST_VIDEO_TRANSFER_BT2020_12;
      break;
    case AVCOL_TRC_SMPTE2084:
      c.transfer = GST_VIDEO_TRANSFER_SMPTE2084;
      break;
    case AVCOL_TRC_ARIB_STD_B67:
      c.transfer = GST_VIDEO_TRANSFER_ARIB_STD_B67;
      break;
    default:
      break;
  }
  // Each part is overridden on its own. If the container names only the transfer, the range,
  // matrix and primaries found in the stream remain.
  if (u.range != GST_VIDEO_COLOR_RANGE_UNKNOWN) c.range = u.range;
  if (u.matrix != GST_VIDEO_COLOR_MATRIX_UNKNOWN) c.matrix = u.matrix;
  if (u.transfer != GST_VIDEO_TRANSFER_UNKNOWN) c.transfer = u.transfer;
  if (u.primaries != GST_VIDEO_COLOR_PRIMARIES_UNKNOWN) c.primaries = u.primaries;
  // Positions without a case, such as the bottom ones, leave the site already in `info`.
  switch (f->chroma_location) {
    case AVCHROMA_LOC_LEFT:
      info->chroma_site = GST_VIDEO_CHROMA_SITE_MPEG2;
      break;
    case AVCHROMA_LOC_CENTER:
      info->chroma_site = GST_VIDEO_CHROMA_SITE_JPEG;
      break;
    case AVCHROMA_LOC_TOPLEFT:
      info->chroma_site = GST_VIDEO_CHROMA_SITE_DV;
      break;
    case AVCHROMA_LOC_TOP:
      info->chroma_site = GST_VIDEO_CHROMA_SITE_V_COSITED;
      break;
    default:
      break;
  }
  // `upstream` may hold a site filled in by default, so it counts only when H264SetFormat found
  // the field in the caps.
  if (upstreamSite) info->chroma_site = upstream.chroma_site;
  // Here the stream wins over the container, unlike the colours. A ratio of 0/1, libav's
  // "unknown", is ignored, so the container's pixel shape survives.
  if (f->sample_aspect_ratio.num > 0 && f->sample_aspect_ratio.den > 0) {
    info->par_n = f->sample_aspect_ratio.num;
    info->par_d = f->sample_aspect_ratio.den;
  }
}

// The planar pictures the H.264 decoder gives, as GStreamer names them (the
// planes in the same order, each sample in the same bytes); unknown for any
// other.
GstVideoFormat PictureFormat(int format) {
  // Each result also has to be listed in VX_PICTURE_FORMATS, or the source pad's template would
  // refuse it. The full-range YUVJ variants share the plain formats because H264Output passes
  // their range on through ApplyColours.
  switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
      return GST_VIDEO_FORMAT_I420;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
      return GST_VIDEO_FORMAT_Y42B;
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUVJ444P:
      return GST_VIDEO_FORMAT_Y444;
    case AV_PIX_FMT_GRAY8:
      return GST_VIDEO_FORMAT_GRAY8;
    case AV_PIX_FMT_YUV420P10LE:
      return GST_VIDEO_FORMAT_I420_10LE;
    case AV_PIX_FMT_YUV422P10LE:
      return GST_VIDEO_FORMAT_I422_10LE;
    case AV_PIX_FMT_YUV444P10LE:
      return GST_VIDEO_FORMAT_Y444_10LE;
    case AV_PIX_FMT_YUV420P12LE:
      return GST_VIDEO_FORMAT_I420_12LE;
    case AV_PIX_FMT_YUV422P12LE:
      return GST_VIDEO_FORMAT_I422_12LE;
    case AV_PIX_FMT_YUV444P12LE:
      return GST_VIDEO_FORMAT_Y444_12LE;
    case AV_PIX_FMT_GBRP:
      return GST_VIDEO_FORMAT_GBR;
    case AV_PIX_FMT_GBRP10LE:
      return GST_VIDEO_FORMAT_GBR_10LE;
    case AV_PIX_FMT_GBRP12LE:
      return GST_VIDEO_FORMAT_GBR_12LE;
    default:
      return GST_VIDEO_FORMAT_UNKNOWN;
  }
}

// What a negotiated output was made from, to know when to negotiate again.
struct PictureKind {
  // The default format of -1 matches no real picture, so a freshly reset value makes the next
  // picture negotiate.
  int format = -1, width = 0, height = 0;
  int range = 0, space = 0, primaries = 0, transfer = 0, site = 0, sarN = 0, sarD = 0;

  // The order of the values must follow the order of the members, since this is aggregate
  // initialisation and most of them are ints that could be swapped unnoticed.
  static PictureKind Of(const AVFrame* f) {
    return {f->format,
            f->width,
            f->height,
            f->color_range,
            f->colorspace,
            f->color_primaries,
            f->color_trc,
            f->chroma_location,
            f->sample_aspect_ratio.num,
            f->sample_aspect_ratio.den};
  }
  // The defaulted comparison covers each member, so a field added to the struct takes part in the
  // decision to negotiate without further code.
  bool operator==(const PictureKind&) const = default;
};

}  // namespace

// ---------------------------------------------------------------- H.264

struct VxH264Dec {
  // Must stay first: GObject and the H264() cast treat a pointer to the instance and a pointer to
  // its parent as the same address.
  GstVideoDecoder parent;
  // Held by pointer because GObject allocates the instance as raw zeroed memory and runs no C++
  // constructors. vx_h264_dec_init creates the object, and H264Finalize deletes it.
  CodecState* codec;
  // The element's own reference to the input state of the current stream, null before the first
  // format and after stop.
  GstVideoCodecState* input;
  // What the last successful negotiation was made from; compared with each picture in H264Output.
  PictureKind* shown;
  gint maxThreads;
  bool upstreamSite;  // the container's caps name the chroma site
  bool lentPictures;  // downstream reads pictures laid out as their meta says
};

struct VxH264DecClass {
  GstVideoDecoderClass parent_class;
};

// The macro declares the static init and class_init functions defined further down and supplies
// vx_h264_dec_get_type and vx_h264_dec_parent_class, so the names and their place outside the
// unnamed namespace have to match it.
G_DEFINE_TYPE(VxH264Dec, vx_h264_dec, GST_TYPE_VIDEO_DECODER)

namespace {

// Property numbers start at 1, as GObject reserves 0.
enum { kPropMaxThreads = 1 };

// "au" alignment promises one whole access unit per buffer, which is what lets H264HandleFrame
// make one packet of each. In avc form the parameter sets come as codec_data; in byte-stream form
// they may be in the data, and a null configuration is accepted.
GstStaticPadTemplate gH264Sink = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("video/x-h264, stream-format = (string) { avc, byte-stream }, "
                    "alignment = (string) au"));

// Keep in step with PictureFormat: the list holds exactly the formats that function can return.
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
  // A reference of its own to the decoder's picture, which keeps the planes alive while any block
  // is in use.
  AVFrame* frame;
  std::atomic<int> blocks;
};

// Runs once per plane, possibly on different downstream threads, hence the atomic counter.
// fetch_sub returns the value before the subtraction: for three planes the calls see 3, 2 and 1,
// and the one that sees 1 frees the picture.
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
  // A missing plane or a negative line size (rows stored bottom up) cannot be described by a block
  // that starts at the plane's pointer. Null sends the caller to the copying path.
  for (guint p = 0; p < planes; ++p)
    if (!f->data[p] || f->linesize[p] <= 0) return nullptr;
  // Cloning adds a reference to the picture's buffers and copies no pixels. It is needed because
  // H264Receive unrefs the decoder's frame as soon as H264Output returns.
  AVFrame* ref = gCodecs.frame_clone(f);
  if (!ref) return nullptr;
  // The counter starts at the number of planes, so exactly one block must be appended per plane
  // below; otherwise the picture would be freed too early or not at all.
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
    // The last row counts without its padding, so the block does not claim bytes past it. For 1920
    // × 1080 luma with a line size of 1984 this is 1079 × 1984 + 1920 = 2142656 bytes.
    const gsize size = (rows - 1) * static_cast<gsize>(ref->linesize[p]) + bytes;
    gst_buffer_append_memory(buffer, gst_memory_new_wrapped(GST_MEMORY_FLAG_READONLY, ref->data[p],
                                                            size, 0, size, lent, GiveBack));
    // Offsets count through the blocks as if they were joined: with the luma above, the second
    // plane starts at 2142656 although its memory lies elsewhere. The meta is what tells
    // downstream about these offsets and strides.
    offsets[p] = at;
    strides[p] = ref->linesize[p];
    at += size;
  }
  gst_buffer_add_video_meta_full(buffer, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_INFO_FORMAT(&info),
                                 GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info), planes,
                                 offsets, strides);
  return buffer;
}

gboolean H264DecideAllocation(GstVideoDecoder* decoder, GstQuery* query) {
  // Called by the base class during negotiation, so the answer is known before H264Output chooses
  // between lending and copying. Without support for the video meta, downstream would assume
  // default strides and misread a lent picture. The parent still settles the buffer pool, which
  // the copying path uses.
  H264(decoder)->lentPictures =
      gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
  return GST_VIDEO_DECODER_CLASS(vx_h264_dec_parent_class)->decide_allocation(decoder, query);
}

GstFlowReturn H264Output(GstVideoDecoder* decoder, AVFrame* f) {
  // Turns one decoded picture into output: find its input frame, negotiate if needed, then lend or
  // copy. `f` stays the caller's. From get_frame on, this function holds a reference to the input
  // frame, and each way out has to give it up through finish_frame or release_frame.
  VxH264Dec* self = H264(decoder);
  // Each packet carries its frame's number as its time; a picture without
  // one belongs to no frame handed in.
  if (f->pts < 0 || f->pts > G_MAXUINT32) return GST_FLOW_OK;
  // The pts is the tag H264HandleFrame set: a picture with pts 7 belongs to system frame 7,
  // whatever was sent since. The casts keep the bits of numbers that do not fit a signed int.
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
  // Renegotiates when the picture's properties changed or when downstream asked for it, for
  // example after being relinked.
  if (kind != *self->shown || gst_pad_check_reconfigure(GST_VIDEO_DECODER_SRC_PAD(decoder))) {
    GstVideoCodecState* out =
        gst_video_decoder_set_output_state(decoder, format, f->width, f->height, self->input);
    // Has to come before the caps are built, as they are made from this info.
    ApplyColours(f, self->input->info, self->upstreamSite, &out->info);
    // The caps are made here: the base class would name a single view
    // ("mono"), which the FFmpeg plugin's decoder leaves unsaid.
    if (GST_VIDEO_INFO_MULTIVIEW_MODE(&out->info) == GST_VIDEO_MULTIVIEW_MODE_MONO)
      GST_VIDEO_INFO_MULTIVIEW_MODE(&out->info) = GST_VIDEO_MULTIVIEW_MODE_NONE;
    // A separate test, not an else: it also catches the mode just changed from mono. Real
    // multiview streams skip this and leave the caps to the base class.
    if (GST_VIDEO_INFO_MULTIVIEW_MODE(&out->info) == GST_VIDEO_MULTIVIEW_MODE_NONE) {
      GST_VIDEO_INFO_MULTIVIEW_FLAGS(&out->info) = GST_VIDEO_MULTIVIEW_FLAGS_NONE;
      if (out->caps) gst_caps_unref(out->caps);
      out->caps = gst_video_info_to_caps(&out->info);
    }
    // Drops only the reference returned by set_output_state; the base class keeps the state
    // itself.
    gst_video_codec_state_unref(out);
    // On failure `shown` keeps its old value, so the next picture of this kind tries to negotiate
    // again.
    if (!gst_video_decoder_negotiate(decoder)) {
      gst_video_decoder_release_frame(decoder, frame);
      return GST_FLOW_NOT_NEGOTIATED;
    }
    *self->shown = kind;
  }
  if (self->lentPictures) {
    GstVideoCodecState* state = gst_video_decoder_get_output_state(decoder);
    // A null result is not an error: the code falls through to allocate a buffer and copy.
    frame->output_buffer = Lend(f, state->info);
    gst_video_codec_state_unref(state);
    if (frame->output_buffer) return gst_video_decoder_finish_frame(decoder, frame);
  }
  // The copying path, for downstream elements without video meta support and for pictures that
  // cannot be lent.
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
  // Copied row by row because the two strides may differ, for instance 1984 in the decoder and
  // 1920 in the output. `bytes` covers the visible samples only: a 10-bit luma row of 1920 samples
  // takes 3840 bytes.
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
  // The write mapping has to end before the buffer is pushed downstream.
  gst_video_frame_unmap(&out);
  return gst_video_decoder_finish_frame(decoder, frame);
}

// Takes every picture the decoder has ready.
GstFlowReturn H264Receive(GstVideoDecoder* decoder) {
  CodecState* codec = H264(decoder)->codec;
  GstFlowReturn ret = GST_FLOW_OK;
  while (ret == GST_FLOW_OK) {
    const int r = gCodecs.receive_frame(codec->context, codec->frame);
    // The two normal ends: EAGAIN means more input is needed, EOF that a drain is complete.
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) {
      // The macro sets `ret`: it stays OK while the base class still tolerates errors, so a
      // damaged picture need not end playback.
      GST_VIDEO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("a picture cannot be decoded"),
                              ("libavcodec error %d", r), ret);
      break;
    }
    // A result other than OK, such as flushing, ends the loop, but the unref below still runs
    // first.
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
  // A null packet tells libavcodec that the input has ended, which makes it release the pictures
  // it held back for reordering or threading. After that it refuses input until flush_buffers
  // resets it, so the flush follows whatever the result was.
  if (gCodecs.send_packet(codec->context, nullptr) == 0) ret = H264Receive(decoder);
  gCodecs.flush_buffers(codec->context);
  return ret;
}

gboolean H264SetFormat(GstVideoDecoder* decoder, GstVideoCodecState* state) {
  VxH264Dec* self = H264(decoder);
  // The old stream's pictures must leave before `input` is replaced, because H264Output builds
  // their caps from it.
  if (self->codec->context) H264Drain(decoder);
  if (self->input) gst_video_codec_state_unref(self->input);
  self->input = gst_video_codec_state_ref(state);
  // Read from the caps because the parsed video info cannot tell a site that was named from one
  // filled in by default.
  self->upstreamSite =
      state->caps && gst_caps_get_size(state->caps) > 0 &&
      gst_structure_has_field(gst_caps_get_structure(state->caps, 0), "chroma-site");
  *self->shown = PictureKind{};
  // No setting: one thread per processor, as the FFmpeg plugin's decoder
  // counts them (a damaged picture is patched up differently with another
  // number of threads).
  const int threads =
      self->maxThreads > 0 ? self->maxThreads : static_cast<int>(g_get_num_processors());
  if (!self->codec->Open(AV_CODEC_ID_H264, state->codec_data, threads, 0, 0)) {
    GST_ELEMENT_ERROR(decoder, LIBRARY, INIT, ("the H.264 decoder cannot be opened"), (nullptr));
    // Clears the half-opened context, so that H264HandleFrame sees no stream and answers "not
    // negotiated".
    self->codec->Close();
    return FALSE;
  }
  return TRUE;
}

GstFlowReturn H264HandleFrame(GstVideoDecoder* decoder, GstVideoCodecFrame* frame) {
  // Owns the reference to `frame` it is given. The early exits pass it to drop_frame; the others
  // release it at the end.
  CodecState* codec = H264(decoder)->codec;
  if (!codec->context) {
    gst_video_decoder_drop_frame(decoder, frame);
    return GST_FLOW_NOT_NEGOTIATED;
  }
  // The frame number serves as the tag by which H264Output finds this frame again.
  AVPacket* packet = codec->Packet(frame->input_buffer, frame->system_frame_number);
  GstFlowReturn ret = GST_FLOW_OK;
  if (!packet) {
    // `ret` may remain OK, in which case this frame is dropped and decoding goes on with the next.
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
    // The packet was refused, so no picture will come for it. drop_frame consumes a reference, so
    // a second one is fetched for it; the one held here is released below.
    if (r < 0) {
      GST_VIDEO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("a frame cannot be decoded"),
                              ("libavcodec error %d", r), ret);
      if (GstVideoCodecFrame* held =
              gst_video_decoder_get_frame(decoder, static_cast<int>(frame->system_frame_number)))
        gst_video_decoder_drop_frame(decoder, held);
      break;
    }
    // The pictures taken now may belong to earlier packets, because of reordering and frame
    // threads. None at all is normal too.
    ret = H264Receive(decoder);
    break;
  }
  gst_video_codec_frame_unref(frame);
  return ret;
}

gboolean H264Flush(GstVideoDecoder* decoder) {
  // Throws away what the decoder holds, as after a seek, whereas H264Drain outputs it first. The
  // context stays open for the same format.
  CodecState* codec = H264(decoder)->codec;
  if (codec->context) gCodecs.flush_buffers(codec->context);
  return TRUE;
}

gboolean H264Stop(GstVideoDecoder* decoder) {
  VxH264Dec* self = H264(decoder);
  // Pictures still lent downstream stay valid, since each holds its own reference.
  self->codec->Close();
  if (self->input) gst_video_codec_state_unref(self->input);
  self->input = nullptr;
  *self->shown = PictureKind{};
  return TRUE;
}

// Starting fails when the libraries are missing, so the problem shows before data flows and later
// functions may use gCodecs directly.
gboolean H264Start(GstVideoDecoder* decoder) { return TheCodecs() != nullptr; }

void H264SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* spec) {
  // Takes effect at the next H264SetFormat; a decoder already open keeps its thread count.
  if (id == kPropMaxThreads)
    reinterpret_cast<VxH264Dec*>(object)->maxThreads = g_value_get_int(value);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

void H264GetProperty(GObject* object, guint id, GValue* value, GParamSpec* spec) {
  if (id == kPropMaxThreads)
    g_value_set_int(value, reinterpret_cast<VxH264Dec*>(object)->maxThreads);
  else
    G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, spec);
}

void H264Finalize(GObject* object) {
  VxH264Dec* self = reinterpret_cast<VxH264Dec*>(object);
  // CodecState has no destructor that frees the libav objects, so Close must precede the delete.
  // The parent's finalize comes last because it continues the destruction of the instance.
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
  // Drain and finish share one function: in both cases the held pictures go out and the decoder is
  // left able to take more.
  video->drain = H264Drain;
  video->finish = H264Drain;
}

static void vx_h264_dec_init(VxH264Dec* self) {
  // Matched by the deletes in H264Finalize.
  self->codec = new CodecState;
  self->shown = new PictureKind;
  self->input = nullptr;
  self->maxThreads = 0;
  self->upstreamSite = false;
  self->lentPictures = false;
  // Input already comes as whole frames, so the base class need not parse it, and with
  // needs_format it refuses data that arrives before caps.
  gst_video_decoder_set_packetized(GST_VIDEO_DECODER(self), TRUE);
  gst_video_decoder_set_needs_format(GST_VIDEO_DECODER(self), TRUE);
}

// ---------------------------------------------------------------- AAC

struct VxAacDec {
  // First for the same reason as in VxH264Dec; the members below are likewise pointers created in
  // init and released in finalize.
  GstAudioDecoder parent;
  CodecState* codec;
  GstAudioInfo* info;  // the negotiated output; rate 0 before the first
};

struct VxAacDecClass {
  GstAudioDecoderClass parent_class;
};

G_DEFINE_TYPE(VxAacDec, vx_aac_dec, GST_TYPE_AUDIO_DECODER)

namespace {

// Raw AAC has no headers of its own, so its configuration comes from codec_data. The limit of two
// channels matches the check in AacReceive.
GstStaticPadTemplate gAacSink = GST_STATIC_PAD_TEMPLATE(
    "sink", GST_PAD_SINK, GST_PAD_ALWAYS,
    GST_STATIC_CAPS("audio/mpeg, mpegversion = (int) 4, stream-format = (string) raw, "
                    "channels = (int) [ 1, 2 ], rate = (int) [ 1, MAX ]"));

// Planar native-endian floats are what AacReceive accepts from libavcodec, so samples are copied
// without conversion.
GstStaticPadTemplate gAacSrc =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS,
                            GST_STATIC_CAPS("audio/x-raw, format = (string) " GST_AUDIO_NE(
                                F32) ", "
                                     "layout = (string) non-interleaved, rate = (int) [ 1, MAX ], "
                                     "channels = (int) [ 1, 2 ]"));

VxAacDec* Aac(GstAudioDecoder* d) { return reinterpret_cast<VxAacDec*>(d); }

// The samples of every frame the decoder has ready, planes one after the
// other (the output is not interleaved), or null when there are none.
GstFlowReturn AacReceive(GstAudioDecoder* decoder, GstBuffer** out) {
  VxAacDec* self = Aac(decoder);
  CodecState* codec = self->codec;
  // Frames are collected before anything is written: in planar output the second channel starts
  // after the total sample count, which is known only at the end.
  std::vector<AVFrame*> ready;
  GstFlowReturn ret = GST_FLOW_OK;
  for (;;) {
    const int r = gCodecs.receive_frame(codec->context, codec->frame);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
    if (r < 0) {
      GST_AUDIO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("sound cannot be decoded"),
                              ("libavcodec error %d", r), ret);
      break;
    }
    AVFrame* f = codec->frame;
    const int channels = f->ch_layout.nb_channels;
    // Rejects whatever the source pad's caps could not describe.
    if (f->format != AV_SAMPLE_FMT_FLTP || channels < 1 || channels > 2 || f->sample_rate <= 0) {
      gCodecs.frame_unref(f);
      GST_ELEMENT_ERROR(decoder, STREAM, DECODE, ("unsupported sound format"),
                        ("libavcodec sample format %d, %d channels", f->format, channels));
      ret = GST_FLOW_NOT_NEGOTIATED;
      break;
    }
    // True for the first frame, because `info` is reset to rate 0, and again when the stream's
    // real rate or channel count changes. The decoded frame decides here, not the container's
    // caps.
    if (static_cast<int>(GST_AUDIO_INFO_RATE(self->info)) != f->sample_rate ||
        GST_AUDIO_INFO_CHANNELS(self->info) != channels) {
      gst_audio_info_set_format(self->info, GST_AUDIO_FORMAT_F32, f->sample_rate, channels,
                                nullptr);
      // Must follow set_format, which fills in an interleaved layout.
      self->info->layout = GST_AUDIO_LAYOUT_NON_INTERLEAVED;
      if (!gst_audio_decoder_set_output_format(decoder, self->info)) {
        // Back to rate 0, so that the next frame tries to negotiate again.
        gst_audio_info_init(self->info);
        gCodecs.frame_unref(f);
        ret = GST_FLOW_NOT_NEGOTIATED;
        break;
      }
    }
    AVFrame* kept = gCodecs.frame_alloc();
    if (!kept) {
      gCodecs.frame_unref(f);
      ret = GST_FLOW_ERROR;
      break;
    }
    // Moves the sample buffers to `kept` without copying and leaves the decoder's frame empty for
    // the next receive.
    gCodecs.frame_move_ref(kept, f);
    ready.push_back(kept);
  }
  size_t samples = 0;
  for (AVFrame* f : ready) samples += static_cast<size_t>(f->nb_samples);
  *out = nullptr;
  // Without samples `*out` stays null and the result OK, which the caller treats as a normal case.
  if (ret == GST_FLOW_OK && samples > 0) {
    const int channels = GST_AUDIO_INFO_CHANNELS(self->info);
    // Two stereo frames of 1024 samples give 2048 samples per channel and 2048 × 4 × 2 = 16384
    // bytes. The left channel fills floats 0 to 2047 and the right starts at 2048; the second
    // frame goes to 1024 and 3072.
    GstBuffer* buffer = gst_buffer_new_allocate(
        nullptr, samples * sizeof(float) * static_cast<size_t>(channels), nullptr);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_WRITE)) {
      auto* dst = reinterpret_cast<float*>(map.data);
      size_t at = 0;
      for (AVFrame* f : ready) {
        for (int ch = 0; ch < channels; ++ch)
          std::memcpy(dst + static_cast<size_t>(ch) * samples + at, f->extended_data[ch],
                      static_cast<size_t>(f->nb_samples) * sizeof(float));
        at += static_cast<size_t>(f->nb_samples);
      }
      gst_buffer_unmap(buffer, &map);
      // Non-interleaved buffers need this meta to tell where each channel starts; null offsets
      // mean the planes follow one another without gaps.
      gst_buffer_add_audio_meta(buffer, self->info, samples, nullptr);
      *out = buffer;
    } else {
      if (buffer) gst_buffer_unref(buffer);
      ret = GST_FLOW_ERROR;
    }
  }
  // Reached on the error paths too, so the collected frames are freed whatever the result.
  for (AVFrame* f : ready) gCodecs.frame_free(&f);
  return ret;
}

gboolean AacSetFormat(GstAudioDecoder* decoder, GstCaps* caps) {
  VxAacDec* self = Aac(decoder);
  const GstStructure* s = gst_caps_get_structure(caps, 0);
  // A field missing from the caps leaves 0, which Open takes as "not given".
  gint rate = 0, channels = 0;
  gst_structure_get_int(s, "rate", &rate);
  gst_structure_get_int(s, "channels", &channels);
  GstBuffer* setup = nullptr;
  // `setup` is borrowed from the caps and not unreffed here; Open copies what it needs.
  if (const GValue* v = gst_structure_get_value(s, "codec_data"); v && GST_VALUE_HOLDS_BUFFER(v))
    setup = gst_value_get_buffer(v);
  // Forgetting the old output makes the first frame of the new stream negotiate.
  gst_audio_info_init(self->info);
  if (!self->codec->Open(AV_CODEC_ID_AAC, setup, 1, rate, channels)) {
    GST_ELEMENT_ERROR(decoder, LIBRARY, INIT, ("the AAC decoder cannot be opened"), (nullptr));
    self->codec->Close();
    return FALSE;
  }
  return TRUE;
}

GstFlowReturn AacHandleFrame(GstAudioDecoder* decoder, GstBuffer* buffer) {
  CodecState* codec = Aac(decoder)->codec;
  if (!codec->context) return GST_FLOW_NOT_NEGOTIATED;
  GstFlowReturn ret = GST_FLOW_OK;
  GstBuffer* out = nullptr;
  // The base class passes null to drain, as vx_aac_dec_init declares the element drainable.
  if (!buffer) {
    // Drain. The AAC decoder holds no frames back (each packet gives its
    // samples at once), so there is nothing to take out.
    gCodecs.flush_buffers(codec->context);
    return GST_FLOW_OK;
  }
  // No tag is needed: finish_frame is told how many input frames are done, and the base class
  // works out the times.
  AVPacket* packet = codec->Packet(buffer, AV_NOPTS_VALUE);
  // A buffer that cannot be mapped is given an error code, so it shares the path for damaged data.
  const int r = packet ? gCodecs.send_packet(codec->context, packet) : AVERROR_INVALIDDATA;
  if (r < 0 && r != AVERROR(EAGAIN)) {
    GST_AUDIO_DECODER_ERROR(decoder, 1, STREAM, DECODE, ("sound cannot be decoded"),
                            ("libavcodec error %d", r), ret);
    // A null buffer with a count of 1 tells the base class that this input gave no sound, so its
    // bookkeeping moves on past the damaged frame.
    if (ret == GST_FLOW_OK) ret = gst_audio_decoder_finish_frame(decoder, nullptr, 1);
    return ret;
  }
  ret = AacReceive(decoder, &out);
  if (ret != GST_FLOW_OK) {
    if (out) gst_buffer_unref(out);
    return ret;
  }
  // `out` may be null when the packet produced no samples; the input frame is still counted as
  // done.
  return gst_audio_decoder_finish_frame(decoder, out, 1);
}

void AacFlush(GstAudioDecoder* decoder, gboolean) {
  // Hard and soft flushes are treated alike, so the flag has no name.
  CodecState* codec = Aac(decoder)->codec;
  if (codec->context) gCodecs.flush_buffers(codec->context);
}

// As in H264Start, loading here lets the later callbacks use gCodecs without testing it.
gboolean AacStart(GstAudioDecoder* decoder) { return TheCodecs() != nullptr; }

gboolean AacStop(GstAudioDecoder* decoder) {
  VxAacDec* self = Aac(decoder);
  self->codec->Close();
  // Resets the rate to 0, so a restart negotiates afresh.
  gst_audio_info_init(self->info);
  return TRUE;
}

void AacFinalize(GObject* object) {
  VxAacDec* self = reinterpret_cast<VxAacDec*>(object);
  // Close first, for the same reason as in H264Finalize; `info` came from gst_audio_info_new and
  // needs its matching free function.
  self->codec->Close();
  delete self->codec;
  gst_audio_info_free(self->info);
  G_OBJECT_CLASS(vx_aac_dec_parent_class)->finalize(object);
}

}  // namespace

static void vx_aac_dec_class_init(VxAacDecClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = AacFinalize;
  GstElementClass* element = GST_ELEMENT_CLASS(klass);
  gst_element_class_add_static_pad_template(element, &gAacSink);
  gst_element_class_add_static_pad_template(element, &gAacSrc);
  gst_element_class_set_static_metadata(element, "AAC decoder (libavcodec)", "Codec/Decoder/Audio",
                                        "Decodes the camera's AAC sound", "Torvane");
  GstAudioDecoderClass* audio = GST_AUDIO_DECODER_CLASS(klass);
  audio->start = AacStart;
  audio->stop = AacStop;
  audio->set_format = AacSetFormat;
  audio->handle_frame = AacHandleFrame;
  audio->flush = AacFlush;
}

static void vx_aac_dec_init(VxAacDec* self) {
  self->codec = new CodecState;
  self->info = gst_audio_info_new();
  // Drainable leads to the null-buffer call in AacHandleFrame; needs_format keeps data away until
  // AacSetFormat has run.
  gst_audio_decoder_set_drainable(GST_AUDIO_DECODER(self), TRUE);
  gst_audio_decoder_set_needs_format(GST_AUDIO_DECODER(self), TRUE);
}

// ---------------------------------------------------------------- plugin

namespace {

gboolean RegisterElements(GstPlugin* plugin) {
  // Above the installed decoders (primary), so the engine's choice by rank
  // and every other choice in the process finds these first.
  const guint rank = GST_RANK_PRIMARY + 1;
  // The plugin counts as registered only if both elements are; after a failed first registration
  // the second is not attempted.
  return gst_element_register(plugin, kEngineH264Decoder, rank, vx_h264_dec_get_type()) &&
         gst_element_register(plugin, kEngineAacDecoder, rank, vx_aac_dec_get_type());
}

}  // namespace

bool RegisterEngineDecoders() {
  static std::once_flag once;
  static bool ok = false;
  // Later calls return the first result. GStreamer must be initialised before the first one, since
  // a static plugin goes into its registry. The codec libraries are not loaded here.
  std::call_once(once, [] {
    ok = gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "vxavdec",
                                    "The engine's decoders over libavcodec", RegisterElements,
                                    "1.0", "unknown", "torvane", "Torvane", "Torvane");
  });
  return ok;
}

bool LoadEngineCodecs() {
  // call_once makes concurrent callers wait for the first to finish, so reading gCodecsLoaded
  // afterwards needs no lock. The ranks are lowered once, as part of the failed load.
  std::call_once(gCodecsOnce, [] {
    gCodecsLoaded = LoadCodecs();
    if (!gCodecsLoaded) DropRanks();
  });
  return gCodecsLoaded;
}

bool IsEngineDecoder(const char* factoryName) {
  // A null name gives false and does not reach strcmp.
  return factoryName && (std::strcmp(factoryName, kEngineH264Decoder) == 0 ||
                         std::strcmp(factoryName, kEngineAacDecoder) == 0);
}

}  // namespace playback
