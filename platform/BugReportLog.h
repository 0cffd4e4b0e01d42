#pragma once
// The log a user attaches to a bug report: every warning of the suite's own
// logging categories ("vx.*") is also written, with its time, level and
// category, to <XDG state home>/torvane/<program>.log. When the file reaches
// its size limit it is renamed to <program>.log.1 (replacing the older one)
// and a new file starts, so the two together stay below twice the limit.
//
// The vx.* categories print nothing by default; the log turns on their
// warnings for the file alone: they reach the standard error stream only when
// QT_LOGGING_RULES asks for them, as before. Messages of other categories are
// left to the previous handler untouched.
//
// Nothing secret goes in: the suite's categories never log passwords, their
// hashes or the contents of the card's password files, and the log holds
// only what those categories say.
//
// Thread-safe: messages may come from any thread (the media pipeline's
// threads log too); writes are serialised and each line is flushed.

#include <QString>
#include <QtGlobal>

namespace platform {

// <XDG_STATE_HOME>/torvane when XDG_STATE_HOME is set and absolute, else
// $HOME/.local/state/torvane.
QString BugReportLogFolder();

// Starts the log of `program` for this process (once; a later call only
// returns the path) and returns the file's path. `limitBytes` is the size at
// which the file is rotated. Returns an empty string when the folder cannot
// be made; the program runs on without a log then.
QString StartBugReportLog(const QString& program, qint64 limitBytes = 1024 * 1024);

// The file StartBugReportLog writes to, empty before it is started.
QString BugReportLogPath();

}  // namespace platform
