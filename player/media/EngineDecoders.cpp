#include "player/media/EngineDecoders.h"

#include <gst/gst.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "player/media/EngineElements.h"

namespace media {

namespace {

gboolean RegisterElements(GstPlugin* plugin) {
  // Above the installed decoders (primary), so the engine's choice by rank
  // and every other choice in the process finds these first.
  const guint rank = GST_RANK_PRIMARY + 1;
  return gst_element_register(plugin, kEngineH264Decoder, rank, vx_h264_dec_get_type()) &&
         gst_element_register(plugin, kEngineAacDecoder, rank, vx_aac_dec_get_type());
}

}  // namespace

bool RegisterEngineDecoders() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = gst_plugin_register_static(GST_VERSION_MAJOR, GST_VERSION_MINOR, "vxavdec",
                                    "The engine's decoders over libavcodec", RegisterElements,
                                    "1.0", "unknown", "torvane", "Torvane", "Torvane");
  });
  return ok;
}

bool EngineDecodersEnabled() {
  const char* value = std::getenv("VX_ENGINE_DECODERS");
  if (!value) return true;
  for (const char* off : {"off", "0", "no", "false"})
    if (g_ascii_strcasecmp(value, off) == 0) return false;
  return true;
}

bool IsEngineDecoder(const char* factoryName) {
  return factoryName && (std::strcmp(factoryName, kEngineH264Decoder) == 0 ||
                         std::strcmp(factoryName, kEngineAacDecoder) == 0);
}

}  // namespace media
