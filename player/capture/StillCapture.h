#pragma once
// Still capture (command 1003): the names of the JPEG files a capture writes
// and the writing itself.
//
// A capture writes stem + "_front" + N + ".jpg" and stem + "_rear" + N +
// ".jpg" for a recording with two video streams, stem + N + ".jpg" for one.
// The stem is the path chosen in the save dialog without its extension; N is
// "_%03d" of the number of captures already in the folder when the chosen
// name is as long as the recording's base name (only the lengths are
// compared), otherwise empty.
//
// Threads: the user-interface thread (the folder is read and the files are
// written while playback is paused). Paths use "/"; nothing is kept between
// captures.

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

namespace capture {

// The save dialog's filter, in the system's "text|pattern||" form.
inline constexpr const char* kCaptureFilter = "jpeg file (*.jpg)|*.jpg||";

// The recording's file name (no folder) cut before its last "."; empty when
// the name holds no ".".
QString RecordingBaseName(const QString& recordingPath);
// The name the save dialog proposes: base name + ".jpg" (".jpg" for a
// recording whose name holds no ".").
QString ProposedCaptureName(const QString& recordingPath);
// The chosen path without its extension: cut before the last "." of its file
// name when something follows that "."; otherwise the whole path.
QString ChosenStem(const QString& chosenPath);
// The files in the stem's folder whose names match stem + "_front_*.jpg"
// (two streams) or stem + "_*.jpg" (one stream); "*" stands for any text,
// every other character for itself (letter case included).
int CountMatchingCaptures(const QString& stem, bool twoStreams);
// The files a capture writes, in order (front first): reads the folder to
// number them. streamCount 2 gives two names, anything else one.
QStringList CaptureFileNames(const QString& recordingPath, const QString& chosenPath,
                             int streamCount);

// JPEG through QImageWriter with its default settings, whatever the file's
// extension, written whole through a temporary file beside it (an existing
// file of that name is replaced only by a complete picture, and a link of
// that name is replaced, not written through). False when the picture is
// empty or the file cannot be written; *why (when given) says why then.
bool WriteJpeg(const QImage& picture, const QString& path, QString* why = nullptr);
// Writes the front picture to files[0]; with a second name, grabs the rear
// frame then and writes it to files[1] when the grab succeeds. Returns the
// number of files written. *why (when given) gets the reason of a failed
// write.
int WriteCaptureFiles(const QStringList& files, const QImage& front,
                      const std::function<bool(QImage*)>& grabRear, QString* why = nullptr);

}  // namespace capture
