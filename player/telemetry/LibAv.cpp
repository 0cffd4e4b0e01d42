#include "player/telemetry/LibAv.h"

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace telemetry {

namespace {

#define VX_STR2(x) #x
#define VX_STR(x) VX_STR2(x)

// The exact major versions the structure layouts were compiled against: a
// library of another major version would not match them.
constexpr const char* kAvUtil = "libavutil.so." VX_STR(LIBAVUTIL_VERSION_MAJOR);
constexpr const char* kAvCodec = "libavcodec.so." VX_STR(LIBAVCODEC_VERSION_MAJOR);
constexpr const char* kAvFormat = "libavformat.so." VX_STR(LIBAVFORMAT_VERSION_MAJOR);

template <typename F>
bool Bind(void* library, const char* name, F* out) {
  void* symbol = library ? ::dlsym(library, name) : nullptr;
  *out = reinterpret_cast<F>(symbol);
  return symbol != nullptr;
}

// Loads the three libraries and every function, or nothing. The libraries
// stay loaded for the life of the process (demuxer state may outlive any one
// stream source, and unloading would gain nothing).
bool Load(LibAv* t) {
  void* util = ::dlopen(kAvUtil, RTLD_NOW | RTLD_LOCAL);
  void* codec = ::dlopen(kAvCodec, RTLD_NOW | RTLD_LOCAL);
  void* format = ::dlopen(kAvFormat, RTLD_NOW | RTLD_LOCAL);
  if (!util || !codec || !format) return false;
  bool ok = true;
  ok &= Bind(format, "av_find_input_format", &t->find_input_format);
  ok &= Bind(format, "avformat_alloc_context", &t->format_alloc_context);
  ok &= Bind(format, "avformat_open_input", &t->format_open_input);
  ok &= Bind(format, "avformat_find_stream_info", &t->format_find_stream_info);
  ok &= Bind(format, "avformat_close_input", &t->format_close_input);
  ok &= Bind(format, "avformat_index_get_entries_count", &t->index_get_entries_count);
  ok &= Bind(format, "avformat_index_get_entry", &t->index_get_entry);
  ok &= Bind(format, "av_read_frame", &t->read_frame);
  ok &= Bind(format, "avio_alloc_context", &t->io_alloc_context);
  ok &= Bind(format, "avio_context_free", &t->io_context_free);
  ok &= Bind(codec, "avcodec_get_name", &t->codec_get_name);
  ok &= Bind(codec, "av_packet_alloc", &t->packet_alloc);
  ok &= Bind(codec, "av_packet_free", &t->packet_free);
  ok &= Bind(codec, "av_packet_unref", &t->packet_unref);
  ok &= Bind(util, "av_malloc", &t->malloc);
  ok &= Bind(util, "av_free", &t->free);
  ok &= Bind(util, "av_freep", &t->freep);
  ok &= Bind(util, "av_rescale_q", &t->rescale_q);
  ok &= Bind(util, "av_log_set_level", &t->log_set_level);
  ok &= Bind(util, "av_get_media_type_string", &t->get_media_type_string);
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
