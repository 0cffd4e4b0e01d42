#include "settingstool/SettingsLog.h"

namespace quillon {
// Only critical messages pass by default; the warnings wait for a rule.
Q_LOGGING_CATEGORY(lcSettings, "vx.settings", QtCriticalMsg)
}  // namespace quillon
