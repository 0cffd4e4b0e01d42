#include "player/media/EngineCodecs.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "player/media/EngineDecoders.h"
#include "player/media/RuntimeLink.h"

namespace media {

Codecs gCodecs{};

namespace {

constexpr const char* kAvUtil = VX_AV_LIBRARY("avutil", LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kAvCodec = VX_AV_LIBRARY("avcodec", LIBAVCODEC_VERSION_MAJOR);

std::once_flag gCodecsOnce;
bool gCodecsLoaded = false;

GstPluginFeature* FindFeature(const char* name) {
  return gst_registry_lookup_feature(gst_registry_get(), name);
}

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
  void* util = ::dlopen(kAvUtil, flags);
  void* codec = util ? ::dlopen(kAvCodec, flags) : nullptr;
  if (!util || !codec) return false;
  Codecs& c = gCodecs;
  bool ok = true;
  ok &= BindFunction(codec, "avcodec_find_decoder", &c.find_decoder);
  ok &= BindFunction(codec, "avcodec_alloc_context3", &c.alloc_context);
  ok &= BindFunction(codec, "avcodec_free_context", &c.free_context);
  ok &= BindFunction(codec, "avcodec_open2", &c.open);
  ok &= BindFunction(codec, "avcodec_send_packet", &c.send_packet);
  ok &= BindFunction(codec, "avcodec_receive_frame", &c.receive_frame);
  ok &= BindFunction(codec, "avcodec_flush_buffers", &c.flush_buffers);
  ok &= BindFunction(codec, "avcodec_default_get_buffer2", &c.default_get_buffer2);
  ok &= BindFunction(codec, "av_packet_alloc", &c.packet_alloc);
  ok &= BindFunction(codec, "av_packet_free", &c.packet_free);
  ok &= BindFunction(util, "av_frame_alloc", &c.frame_alloc);
  ok &= BindFunction(util, "av_frame_free", &c.frame_free);
  ok &= BindFunction(util, "av_frame_unref", &c.frame_unref);
  ok &= BindFunction(util, "av_frame_move_ref", &c.frame_move_ref);
  ok &= BindFunction(util, "av_frame_clone", &c.frame_clone);
  ok &= BindFunction(util, "av_mallocz", &c.mallocz);
  ok &= BindFunction(util, "av_buffer_create", &c.buffer_create);
  ok &= BindFunction(util, "av_buffer_unref", &c.buffer_unref);
  ok &= BindFunction(util, "av_buffer_get_opaque", &c.buffer_get_opaque);
  ok &= BindFunction(util, "av_log_set_level", &c.log_set_level);
  if (!ok) return false;
  ok = c.find_decoder(AV_CODEC_ID_H264) && c.find_decoder(AV_CODEC_ID_AAC);
  // A damaged recording shows in the pictures and the player's own report,
  // not as decoder chatter on the terminal.
  if (ok && !std::getenv("VX_AV_LOG")) c.log_set_level(AV_LOG_QUIET);
  return ok;
}

}  // namespace

const Codecs* TheCodecs() { return LoadEngineCodecs() ? &gCodecs : nullptr; }

bool LoadEngineCodecs() {
  std::call_once(gCodecsOnce, [] {
    gCodecsLoaded = LoadCodecs();
    if (!gCodecsLoaded) DropRanks();
  });
  return gCodecsLoaded;
}

}  // namespace media
