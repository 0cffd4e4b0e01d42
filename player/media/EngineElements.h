#pragma once
// The GObject types of the engine's own decoder elements (the H.264 one in
// EngineH264Decoder.cpp, the AAC one in EngineAacDecoder.cpp), for their
// registration in EngineDecoders.cpp. Private to the media layer.

#include <gst/gst.h>

namespace media {

GType vx_h264_dec_get_type();
GType vx_aac_dec_get_type();

}  // namespace media
