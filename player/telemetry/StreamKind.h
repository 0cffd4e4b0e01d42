#pragma once
// Which streams of a recording are video and which are audio. The playback
// graph (from the demuxer's stream types) and the stream source of the
// telemetry reader and recording-info (from the container's track types) both
// ask here, so they always agree on the "Video n" and "Audio n" pins.

#include <optional>
#include <string>
#include <string_view>

namespace telemetry {

enum class PinKind { Video, Audio };

// The kind of a stream by its media type: a MIME-style type ("video/x-h264",
// "image/jpeg", "audio/mpeg", "audio/x-raw") or a bare major type as a
// container reader names it ("video", "image", "audio"). Pictures of any kind
// are video; text, subtitles and data are neither (nullopt).
std::optional<PinKind> ClassifyStream(std::string_view mediaType);

// The pin name of the n-th stream of its kind, n from 1: "Video 1", "Audio 2".
std::string PinName(PinKind kind, int ordinal);

}  // namespace telemetry
