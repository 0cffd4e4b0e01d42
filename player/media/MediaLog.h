#pragma once
// The media layer's trace: it writes to the category "vx.playback", as the
// engine does, so the one rule that shows why a recording does not play
// (QT_LOGGING_RULES="vx.playback=true") also shows GStreamer's start-up and
// the elements that cannot be made.

#include <QLoggingCategory>

namespace media {
Q_DECLARE_LOGGING_CATEGORY(lcMedia)
}  // namespace media
