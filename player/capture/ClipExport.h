#pragma once
// Clip export (command 1045): the names and the checks around copying the
// current recording out, unchanged, to a file the user names. The copy itself
// is ClipCopy.
//
// Threads: any; nothing here keeps state. Paths use "/".

#include <QString>
#include <QStringList>

#include "player/capture/ClipCopy.h"

namespace capture {

inline constexpr const char* kErrorCopyFile = "error-copy-file";
inline constexpr const char* kErrorNoSelectFile = "error-no-selectfile";
// The recording could not be read to the end (it shrank, the card was pulled).
inline constexpr const char* kErrorReadRecording = "error-read-recording";

// The recording's file name: the part of the path after its last "/".
QString ExportFileName(const QString& source);
// The recording's extension: the part of its file name after the last ".";
// "*" when the name holds no ".". (A "." in a folder name is not an
// extension.)
QString ExportExtension(const QString& source);
// The save dialog's filter: "video(*.%s)|*.%s||" with the extension twice,
// e.g. "video(*.avi)|*.avi||", "video(*.*)|*.*||".
QString ExportFilter(const QString& extension);
// A filter in the system's "text|pattern|text|pattern||" form as Qt name
// filters ("text (pattern)"); a text that already ends with its pattern in
// parentheses is kept as it is: "video(*.avi)|*.avi||" → {"video(*.avi)"}.
QStringList QtNameFilters(const QString& systemFilter);
// The desktop folder (QStandardPaths::DesktopLocation), falling back to the
// home folder when there is none.
QString DesktopFolder();
// What the save dialog proposes: the desktop folder + "/" + the file name.
QString ProposedExportPath(const QString& source, const QString& desktopFolder);
// The target for the chosen path: ".avi" is appended when the chosen name's
// extension is not exactly three characters long (no extension counts too):
// clip → clip.avi, clip.mpeg → clip.mpeg.avi, clip.mp4 stays.
QString ExportTarget(const QString& chosenPath);
// The target of the export with overlay, which is always an MP4 file: a
// name ending in ".mp4" (any letter case) stays; a three-character
// extension, such as the ".avi" proposed for an AVI recording, becomes
// ".mp4"; any other name gets ".mp4" appended: clip → clip.mp4,
// clip.avi → clip.mp4, clip.mpeg → clip.mpeg.mp4.
QString OverlayExportTarget(const QString& chosenPath);
// "error-copy-file" when the target is the recording itself (an exact,
// case-sensitive comparison of the texts), else empty.
QString CheckExportTarget(const QString& source, const QString& target);
// The message after the copy: "error-read-recording" when the recording
// could not be read to the end, "error-copy-file" when the copy failed
// otherwise or was cancelled in its progress window, else empty.
QString ExportCopyMessage(CopyResult result);

}  // namespace capture
