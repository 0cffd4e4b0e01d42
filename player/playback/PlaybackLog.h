#pragma once
// The playback library's trace category "vx.playback": what failed and why,
// at warning level (GStreamer that does not start, edges that are left
// unconnected on purpose, elements that cannot be made). Silent unless turned
// on, for example QT_LOGGING_RULES="vx.playback=true".

#include <QLoggingCategory>

namespace playback {
Q_DECLARE_LOGGING_CATEGORY(lcPlayback)
}  // namespace playback
