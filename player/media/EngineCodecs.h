#pragma once
// The part of libavcodec the engine's own decoders call, bound at run time
// (see LoadEngineCodecs in EngineDecoders.h), and one opened decoder of it.
// Private to the media layer: only the decoder elements use it.
//
// Thread safety: the function table is written once, inside the first
// LoadEngineCodecs, and only read afterwards. A CodecState belongs to one
// element and is used on that element's streaming thread.

#include <gst/gst.h>

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/avutil.h>
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
#include <libavutil/mem.h>
}

namespace media {

// The part of libavcodec and libavutil the two decoders call.
struct Codecs {
  decltype(&::avcodec_find_decoder) find_decoder;
  decltype(&::avcodec_alloc_context3) alloc_context;
  decltype(&::avcodec_free_context) free_context;
  decltype(&::avcodec_open2) open;
  decltype(&::avcodec_send_packet) send_packet;
  decltype(&::avcodec_receive_frame) receive_frame;
  decltype(&::avcodec_flush_buffers) flush_buffers;
  decltype(&::avcodec_default_get_buffer2) default_get_buffer2;
  decltype(&::av_packet_alloc) packet_alloc;
  decltype(&::av_packet_free) packet_free;
  decltype(&::av_frame_alloc) frame_alloc;
  decltype(&::av_frame_free) frame_free;
  decltype(&::av_frame_unref) frame_unref;
  decltype(&::av_frame_move_ref) frame_move_ref;
  decltype(&::av_frame_clone) frame_clone;
  decltype(&::av_mallocz) mallocz;
  decltype(&::av_buffer_create) buffer_create;
  decltype(&::av_buffer_unref) buffer_unref;
  decltype(&::av_buffer_get_opaque) buffer_get_opaque;
  decltype(&::av_log_set_level) log_set_level;
};

// The table; filled by the first LoadEngineCodecs that finds the library.
extern Codecs gCodecs;

// The table once loaded, null when libavcodec cannot be loaded.
const Codecs* TheCodecs();

// One libavcodec decoder, its packet and its frame. A packet's bytes are
// copied into a buffer of our own, because the decoder reads a little past
// the end of the data it is given and the end must be zeros.
struct CodecState {
  AVCodecContext* context = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  std::vector<uint8_t> bytes;
  // Given to each decoder this state opens, when set: the picture allocator
  // (it must end in the library's default one) and what it gets as the
  // context's opaque. With several threads the library calls it on its own
  // threads.
  int (*getBuffer)(AVCodecContext*, AVFrame*, int) = nullptr;
  void* owner = nullptr;

  void Close() {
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
    context = codec ? c->alloc_context(codec) : nullptr;
    packet = c->packet_alloc();
    frame = c->frame_alloc();
    if (!context || !packet || !frame) return false;
    if (setup) {
      GstMapInfo map;
      if (!gst_buffer_map(setup, &map, GST_MAP_READ)) return false;
      auto* copy = static_cast<uint8_t*>(c->mallocz(map.size + AV_INPUT_BUFFER_PADDING_SIZE));
      if (copy) {
        std::memcpy(copy, map.data, map.size);
        context->extradata = copy;
        context->extradata_size = static_cast<int>(map.size);
      }
      gst_buffer_unmap(setup, &map);
      if (!copy) return false;
    }
    context->thread_count = threads;
    if (getBuffer) {
      context->get_buffer2 = getBuffer;
      context->opaque = owner;
    }
    // Pictures with damage the decoder could not hide are shown too, as the
    // usual decoders show them: a recording cut off mid-frame still shows
    // what it holds.
    context->flags |= AV_CODEC_FLAG_OUTPUT_CORRUPT;
    if (sampleRate > 0) context->sample_rate = sampleRate;
    if (channels > 0) {
      context->ch_layout.order = AV_CHANNEL_ORDER_UNSPEC;
      context->ch_layout.nb_channels = channels;
    }
    return c->open(context, codec, nullptr) == 0;
  }

  // The packet for `buffer`, tagged with `tag` (given back on the frames it
  // decodes to); null when the buffer cannot be read.
  AVPacket* Packet(GstBuffer* buffer, int64_t tag) {
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ)) return nullptr;
    bytes.resize(map.size + AV_INPUT_BUFFER_PADDING_SIZE);
    std::memcpy(bytes.data(), map.data, map.size);
    std::memset(bytes.data() + map.size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    gst_buffer_unmap(buffer, &map);
    packet->data = bytes.data();
    packet->size = static_cast<int>(map.size);
    packet->pts = tag;
    packet->dts = AV_NOPTS_VALUE;
    packet->flags =
        GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT) ? 0 : AV_PKT_FLAG_KEY;
    return packet;
  }
};

}  // namespace media
