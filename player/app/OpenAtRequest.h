#pragma once
// "Open this recording at this moment": what a second start of the player
// (`Torvane --open-at SECONDS FILE`, as the analyser starts it for an event
// row) hands the running player over the single-instance channel, and what
// the player checks before acting on it.
//
// The request is one line of JSON, {"open":"/abs/file","at":12.5}. Anyone
// running as this user can write to the channel, so the receiver treats the
// line as data only: the file must be an existing regular file (after
// resolving links) inside one of the folders the player was given or lists,
// and the position a finite number of seconds from 0 to kMaxSeconds. The
// file is then opened with the player's own open command; nothing in the
// request is ever run or spliced into a command.
//
// Threads: any (pure functions over the file system's view).

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace app {

// The option that asks for it on the command line: --open-at SECONDS FILE.
inline constexpr const char* kOpenAtOption = "--open-at";
// No recording is a day long; a larger position is a wrong request.
inline constexpr double kMaxSeconds = 24 * 3600;

struct OpenAtRequest {
  QString file;  // absolute, links resolved
  std::chrono::milliseconds at{0};
};

// The request line (no line break) for `file` (made absolute) at `seconds`.
QByteArray FormatOpenAt(const QString& file, double seconds);

// The position of a request in seconds, from its text ("12", "12.5"):
// none when it is not a plain finite number from 0 to kMaxSeconds.
std::optional<std::chrono::milliseconds> ParseOpenAtSeconds(const QString& text);

// Checks a received request line. `allowedRoots`: the folders a requested
// file may lie in (the removable volumes' roots, folders the player was
// given); a file is inside a root when its resolved path is below the root's
// resolved path. On failure none, with the reason in *why (for the trace).
std::optional<OpenAtRequest> ParseOpenAt(const QByteArray& line, const QStringList& allowedRoots,
                                         QString* why = nullptr);

// The same checks for the command line's pair (the file is trusted as far
// as the user named it, so any folder is allowed): none when either is bad.
std::optional<OpenAtRequest> OpenAtFromArguments(const QString& seconds, const QString& file,
                                                 QString* why = nullptr);

// Finds --open-at SECONDS FILE among a program's arguments (argument 0 is the
// program). *given: whether the option was there at all (a bad pair then
// gives none with the reason in *why).
std::optional<OpenAtRequest> FindOpenAtArguments(const QStringList& arguments, bool* given,
                                                 QString* why = nullptr);

}  // namespace app
