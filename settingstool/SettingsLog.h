#pragma once
// The settings tool's trace: what failed with the card's settings file and
// why, at warning level. Silent unless turned on, e.g.
// QT_LOGGING_RULES="vx.settings.warning=true".

#include <QLoggingCategory>

namespace quillon {
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
}
