#include "player/media/MediaLog.h"

namespace media {
// Warnings are off until a logging rule enables them.
Q_LOGGING_CATEGORY(lcMedia, "vx.playback", QtCriticalMsg)
}  // namespace media
