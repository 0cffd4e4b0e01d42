#pragma once
// One decoded picture of a video file at a time: the first video stream's
// frame shown at `seconds`, decoded with the best-ranked decoders GStreamer
// has, the engine's own among them (media::EnsureGStreamer registers them), as a 32-bit picture of
// the stream's full size.
//
// Threads: any thread; each call builds and ends its own pipeline. Bounded:
// a file that does not give its picture within 10 s is a failure.

#include <QImage>
#include <QString>

namespace review {

// False with `error` when the file has no video stream, cannot be decoded or
// `seconds` lies past its end.
bool GrabPicture(const QString& path, double seconds, QImage* picture, QString* error);

}  // namespace review
