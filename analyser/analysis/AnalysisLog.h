#pragma once
// The analysis core's log category "vx.analysis": what failed and why (an
// unreadable log folder, a file that cannot be written). Silent unless asked
// for, e.g. QT_LOGGING_RULES="vx.analysis.warning=true"; the user learns of
// failures through the run's messages, never through the log.

#include <QLoggingCategory>

namespace analysis {
Q_DECLARE_LOGGING_CATEGORY(lcAnalysis)
}  // namespace analysis
