#pragma once
// From an event row to the footage of that moment: which recording on the
// dashcam's card covers the event, and asking the player to show it there.
//
// The card is the folder above the log folder ("<card>/logs", as the player
// hands it over). Its recordings lie in its category folders (every folder at
// the card's root); each name carries its start on the camera's clock
// (UTC+9), and its length is read from the file itself. A recording covers a
// moment from its start up to, not including, its start plus its length.
//
// The player is asked by starting it with --open-at SECONDS FILE: a running
// player takes the request over its single-instance channel (the new start
// ends at once), otherwise the player starts, asks for its login and then
// opens the recording there.
//
// Threads: the UI thread (the lookup reads the few files near the moment, a
// few milliseconds each).

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "analyser/analysis/VavudSample.h"

namespace analysisui {

// An event's moment on the camera's clock from its log date (YYYYMMDD) and
// time (HHMMSS…) as the event file holds them, before the lists' display
// offset: CSV logs are written on the camera's clock, GPS sentences in UTC.
// None when the texts form no date and time.
std::optional<QDateTime> CameraMoment(analysis::LogKind kind, const std::string& date,
                                      const std::string& time);

struct CoveringRecording {
  QString path;
  int64_t offsetMs = 0;  // the moment's place in the recording
};

// A recording's length in milliseconds, -1 when it cannot be read.
using LengthReader = std::function<int64_t(const QString& path)>;
// The length as the recording's own index gives it.
int64_t RecordingLengthMs(const QString& path);

// The recording in the card's category folders that covers `moment`. When
// several do (a normal and an event recording of the same minute), the one
// that started last, so the moment is nearest its start; on a tie the first
// by folder and name. Only files whose name carries a start within the hour
// before the moment are read.
std::optional<CoveringRecording> FindCoveringRecording(
    const QString& cardRoot, const QDateTime& moment,
    const LengthReader& lengthOf = RecordingLengthMs);

// The card of a log folder: the folder above it (empty for an empty name).
QString CardOfLogFolder(const QString& logFolder);

// The player's program beside this one (as the player finds the analyser).
QString PlayerProgram();

// Starts `program` with --open-at for the recording. False when it could
// not be started.
bool AskPlayerToShow(const QString& program, const CoveringRecording& recording);

// The status line after a double-click: which file and time, or that no
// recording covers the moment (in the window's language through tr).
QString FootageStatusText(const std::optional<CoveringRecording>& found, const QDateTime& moment,
                          bool started);

}  // namespace analysisui
