#pragma once
// The parts of libavformat, libavcodec and libavutil the stream source uses,
// loaded on first use. MP4/MOV and Matroska recordings are read by our own
// readers; the demuxer is needed only for other files, damaged files those
// readers give up on, and the stream report that looks into packets. Loading
// it lazily keeps its hundred-odd libraries out of every start of the tools
// and the player.
//
// Thread safety: LibAv::Get may be called from any thread; the first call
// loads (once), later calls return the same table.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/mathematics.h>
}

namespace telemetry {

struct LibAv {
  // The table, or null when the libraries (of the major versions this was
  // built against) cannot be loaded; the caller then treats the file as one
  // it cannot read.
  static const LibAv* Get();

  decltype(&::av_find_input_format) find_input_format;
  decltype(&::avformat_alloc_context) format_alloc_context;
  decltype(&::avformat_open_input) format_open_input;
  decltype(&::avformat_find_stream_info) format_find_stream_info;
  decltype(&::avformat_close_input) format_close_input;
  decltype(&::avformat_index_get_entries_count) index_get_entries_count;
  decltype(&::avformat_index_get_entry) index_get_entry;
  decltype(&::av_read_frame) read_frame;
  decltype(&::avio_alloc_context) io_alloc_context;
  decltype(&::avio_context_free) io_context_free;
  decltype(&::avcodec_get_name) codec_get_name;
  decltype(&::av_packet_alloc) packet_alloc;
  decltype(&::av_packet_free) packet_free;
  decltype(&::av_packet_unref) packet_unref;
  decltype(&::av_malloc) malloc;
  decltype(&::av_free) free;
  decltype(&::av_freep) freep;
  decltype(&::av_rescale_q) rescale_q;
  decltype(&::av_log_set_level) log_set_level;
  decltype(&::av_get_media_type_string) get_media_type_string;
};

}  // namespace telemetry
