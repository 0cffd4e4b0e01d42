#include "player/playback/PlaybackLog.h"

namespace playback {
// Warnings are off until a logging rule enables them.
Q_LOGGING_CATEGORY(lcPlayback, "vx.playback", QtCriticalMsg)
}  // namespace playback
