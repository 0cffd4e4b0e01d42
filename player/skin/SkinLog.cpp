#include "player/skin/SkinLog.h"

namespace skin {
// Only critical messages pass by default; the warnings wait for a rule.
Q_LOGGING_CATEGORY(lcSkin, "vx.skin", QtCriticalMsg)
}  // namespace skin
