#pragma once
// The engine's own H.264 and AAC decoders: GStreamer elements that hand the
// camera's streams straight to libavcodec.
//
// The usual decoders of these streams come in GStreamer's FFmpeg plugin,
// which links libavcodec together with libavformat, libavfilter and their
// hundred and more libraries before it can decode a single frame; loading it
// was most of the time from opening a recording to its first pictures. These
// elements need libavcodec alone, loaded at run time (LoadEngineCodecs), so
// the first pictures wait for about a third of the libraries. They decode with
// the same library, so the pictures and samples are the ones the usual
// decoders give.
//
// The video decoder takes H.264 access units (as MP4 and Matroska carry them,
// or as a byte stream) and gives the planar pictures the library decodes to
// (4:2:0, 4:2:2, 4:4:4, grey; 8, 10 or 12 bits). The sound decoder takes raw
// AAC with its configuration, mono or stereo. Other sound (ADTS, more
// channels) goes to whatever decoder the installed plugins offer, as before.
//
// They live in the media layer, below the engine, because EnsureGStreamer
// (GStreamerStart.h) registers them for every graph in the process, the
// export's included. Registration is in EngineDecoders.cpp, the libavcodec
// loader in EngineCodecs.cpp, the pictures' formats and colours in
// PictureColours.cpp, the elements in EngineH264Decoder.cpp and
// EngineAacDecoder.cpp.
//
// Thread safety: RegisterEngineDecoders and LoadEngineCodecs may be called
// from any thread, any number of times; the first call does the work.

namespace media {

inline constexpr const char* kEngineH264Decoder = "vxavdec_h264";
inline constexpr const char* kEngineAacDecoder = "vxavdec_aac";

// Registers both elements with GStreamer (which must be initialised), ranked
// above the installed decoders of the same streams. Cheap: libavcodec is not
// loaded here. False when GStreamer refuses the registration.
bool RegisterEngineDecoders();

// Loads libavcodec (of the major version the engine was built against) and
// its functions, once. When it cannot be loaded both elements drop to no
// rank, so every later choice falls to the installed decoders, and this
// returns false.
bool LoadEngineCodecs();

// False when the environment value VX_ENGINE_DECODERS is "off" (or "0",
// "no", "false"): EnsureGStreamer then leaves both elements unregistered and
// every graph of the process decodes with the installed decoders, as a way
// to tell a fault of ours from one of the stream without uninstalling
// anything. Read at each call; EnsureGStreamer reads it once.
bool EngineDecodersEnabled();

// Whether `factoryName` names one of the elements above.
bool IsEngineDecoder(const char* factoryName);

}  // namespace media
