/*
 * Initialises GStreamer under a call_once and keeps the outcome in a static, so a failed first
 * start is returned to later callers too, without a retry.
 */
#include "player/media/GStreamerStart.h"

#include <gst/gst.h>

#include <mutex>

#include "player/media/EngineDecoders.h"
#include "player/media/GstHandles.h"
#include "player/media/MediaLog.h"

namespace media {

bool EnsureGStreamer() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    GError* failure = nullptr;
    ok = gst_init_check(nullptr, nullptr, &failure);
    // Wrapped only after the call has filled the pointer; the handle frees the error when the
    // lambda ends, after the trace below has read its message.
    ErrorRef error(failure);
    // Neither decoder branch changes ok, so the result reports GStreamer's start alone.
    if (ok && !EngineDecodersEnabled())
      qCWarning(lcMedia) << "VX_ENGINE_DECODERS is off: the installed decoders are used";
    else if (ok && !RegisterEngineDecoders())
      qCWarning(lcMedia) << "the engine's own decoders cannot be registered";
    if (!ok)
      qCWarning(lcMedia) << "GStreamer does not start:"
                         << (error ? error->message : "no reason given");
  });
  return ok;
}

}  // namespace media
