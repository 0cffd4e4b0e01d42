#pragma once
// One decoded picture of a video file at a time: the first video stream's
// frame shown at `seconds`, decoded with the best-ranked decoders GStreamer
// has, the engine's own among them (media::EnsureGStreamer registers them), as a 32-bit picture of
// the stream's full size.
//
// Threads: any thread; each call builds and ends its own pipeline, whose
// threads are its own and run at the calling thread's priority (a caller at
// idle priority decodes at idle priority). Bounded: a file that does not
// give its picture within 10 s is a failure.

#include <QImage>
#include <QString>

namespace review {

// False with `error` when the file has no video stream, cannot be decoded or
// `seconds` lies past its end.
bool GrabPicture(const QString& path, double seconds, QImage* picture, QString* error);
// The key frames on either side of `seconds`, each decoded alone (a key
// frame needs no other): the last at or before it and the first at or after
// it, with their times on the file's clock. No other key frame lies between
// the two. `after` is null when there is no key frame at or after `seconds`.
struct KeyFramesAround {
  QImage before, after;
  double beforeSeconds = -1.0, afterSeconds = -1.0;
};
bool GrabKeyFramesAround(const QString& path, double seconds, KeyFramesAround* around,
                         QString* error);
// The key frame nearest to `seconds` (before or after it): a cheap picture
// of about that moment. `keySeconds` gets its time. False with `error` as
// for GrabPicture.
bool GrabKeyFrame(const QString& path, double seconds, QImage* picture, double* keySeconds,
                  QString* error);

}  // namespace review
