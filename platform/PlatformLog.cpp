#include "platform/PlatformLog.h"

namespace platform {
// Only critical messages pass by default; the warnings wait for a rule.
Q_LOGGING_CATEGORY(lcPlatform, "vx.platform", QtCriticalMsg)
}  // namespace platform
