#pragma once
// The skin engine's trace: why a pack, an application description or a skin
// description was refused, at warning level. Silent unless turned on, e.g.
// QT_LOGGING_RULES="vx.skin.warning=true".

#include <QLoggingCategory>

namespace skin {
Q_DECLARE_LOGGING_CATEGORY(lcSkin)
}
