#include "player/telemetry/LibAv.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include "player/media/RuntimeLink.h"

namespace telemetry {

using media::BindFunction;

namespace {

constexpr const char* kAvUtil = VX_AV_LIBRARY("avutil", LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kAvCodec = VX_AV_LIBRARY("avcodec", LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvFormat = VX_AV_LIBRARY("avformat", LIBAVFORMAT_VERSION_MAJOR);

// Loads the three libraries and every function, or nothing. The libraries
// stay loaded for the life of the process (demuxer state may outlive any one
// stream source, and unloading would gain nothing).
bool Load(LibAv* t) {
  void* util = ::dlopen(kAvUtil, RTLD_NOW | RTLD_LOCAL);
  void* codec = ::dlopen(kAvCodec, RTLD_NOW | RTLD_LOCAL);
  void* format = ::dlopen(kAvFormat, RTLD_NOW | RTLD_LOCAL);
  if (!util || !codec || !format) return false;
  bool ok = true;
  ok &= BindFunction(format, "av_find_input_format", &t->find_input_format);
  ok &= BindFunction(format, "avformat_alloc_context", &t->format_alloc_context);
  ok &= BindFunction(format, "avformat_open_input", &t->format_open_input);
  ok &= BindFunction(format, "avformat_find_stream_info", &t->format_find_stream_info);
  ok &= BindFunction(format, "avformat_close_input", &t->format_close_input);
  ok &= BindFunction(format, "avformat_index_get_entries_count", &t->index_get_entries_count);
  ok &= BindFunction(format, "avformat_index_get_entry", &t->index_get_entry);
  ok &= BindFunction(format, "av_read_frame", &t->read_frame);
  ok &= BindFunction(format, "avio_alloc_context", &t->io_alloc_context);
  ok &= BindFunction(format, "avio_context_free", &t->io_context_free);
  ok &= BindFunction(codec, "avcodec_get_name", &t->codec_get_name);
  ok &= BindFunction(codec, "av_packet_alloc", &t->packet_alloc);
  ok &= BindFunction(codec, "av_packet_free", &t->packet_free);
  ok &= BindFunction(codec, "av_packet_unref", &t->packet_unref);
  ok &= BindFunction(util, "av_malloc", &t->malloc);
  ok &= BindFunction(util, "av_free", &t->free);
  ok &= BindFunction(util, "av_freep", &t->freep);
  ok &= BindFunction(util, "av_rescale_q", &t->rescale_q);
  ok &= BindFunction(util, "av_log_set_level", &t->log_set_level);
  ok &= BindFunction(util, "av_get_media_type_string", &t->get_media_type_string);
  if (!ok) return false;
  // The player keeps no log: a damaged recording is reported through the
  // reader's results, not as demuxer chatter on the terminal.
  if (!std::getenv("VX_AV_LOG")) t->log_set_level(AV_LOG_QUIET);
  return true;
}

}  // namespace

const LibAv* LibAv::Get() {
  static LibAv table;
  static const bool loaded = Load(&table);
  return loaded ? &table : nullptr;
}

}  // namespace telemetry
