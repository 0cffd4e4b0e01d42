/*
 * Maps the part of a media type before the slash, or all of it without one, to a pin kind, and
 * builds numbered pin names.
 */
#include "player/telemetry/StreamKind.h"

namespace telemetry {

std::optional<PinKind> ClassifyStream(std::string_view mediaType) {
  const std::string_view major = mediaType.substr(0, mediaType.find('/'));
  if (major == "video" || major == "image") return PinKind::Video;
  if (major == "audio") return PinKind::Audio;
  return std::nullopt;
}

std::string PinName(PinKind kind, int ordinal) {
  return (kind == PinKind::Video ? "Video " : "Audio ") + std::to_string(ordinal);
}

}  // namespace telemetry
