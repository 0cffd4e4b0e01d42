#pragma once
// The platform layer's trace: what failed in it and why, at warning level.
// Silent unless turned on, e.g. QT_LOGGING_RULES="vx.platform.warning=true".

#include <QLoggingCategory>

namespace platform {
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
}
