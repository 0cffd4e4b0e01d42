#include "player/capture/StillCapture.h"

#include <dirent.h>

#include <QBuffer>
#include <QImageWriter>
#include <cstring>

#include "platform/PathBytes.h"
#include "platform/SafeWrite.h"

namespace capture {

namespace {

QString FileNameOf(const QString& path) {
  const qsizetype slash = path.lastIndexOf(u'/');
  return slash < 0 ? path : path.mid(slash + 1);
}

}  // namespace

QString RecordingBaseName(const QString& recordingPath) {
  const QString name = FileNameOf(recordingPath);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.left(dot);
}

QString ProposedCaptureName(const QString& recordingPath) {
  return RecordingBaseName(recordingPath) + QStringLiteral(".jpg");
}

QString ChosenStem(const QString& chosenPath) {
  const qsizetype slash = chosenPath.lastIndexOf(u'/');
  const qsizetype dot = chosenPath.lastIndexOf(u'.');
  // A dot before the last slash belongs to a folder: "/a.b/clip" stays whole, as does "clip." with
  // nothing after its dot.
  if (dot < 0 || dot < slash || dot == chosenPath.size() - 1) return chosenPath;
  return chosenPath.left(dot);
}

int CountMatchingCaptures(const QString& stem, bool twoStreams) {
  const qsizetype slash = stem.lastIndexOf(u'/');
  const QString folder = slash < 0 ? QStringLiteral(".") : slash == 0 ? "/" : stem.left(slash);
  const QString prefix =
      (slash < 0 ? stem : stem.mid(slash + 1)) + (twoStreams ? QStringLiteral("_front_") : "_");
  const QString suffix = QStringLiteral(".jpg");
  // Names of any bytes: the folder opens by its bytes and each name is read
  // the way the listing reads it, so a stem taken from such a name matches.
  DIR* d = opendir(platform::PathBytes(folder).constData());
  if (!d) return 0;
  int count = 0;
  while (const dirent* e = readdir(d)) {
    const QString name = platform::PathFromBytes(e->d_name, qsizetype(std::strlen(e->d_name)));
    if (name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix) &&
        name.endsWith(suffix))
      ++count;
  }
  closedir(d);
  return count;
}

QStringList CaptureFileNames(const QString& recordingPath, const QString& chosenPath,
                             int streamCount) {
  const bool two = streamCount == 2;
  const QString stem = ChosenStem(chosenPath);
  QString number;
  // For "trip01.mp4", both "trip01.jpg" and "garden.jpg" have six-character stems and get a
  // number; "yard.jpg" gets none.
  if (FileNameOf(stem).size() == RecordingBaseName(recordingPath).size())
    number = QString::asprintf("_%03d", CountMatchingCaptures(stem, two));
  if (two)
    return {stem + QStringLiteral("_front") + number + QStringLiteral(".jpg"),
            stem + QStringLiteral("_rear") + number + QStringLiteral(".jpg")};
  return {stem + number + QStringLiteral(".jpg")};
}

bool WriteJpeg(const QImage& picture, const QString& path, QString* why) {
  if (picture.isNull()) {
    if (why) *why = QStringLiteral("no picture to save");
    return false;
  }
  // Encoded in memory first, then written whole through a temporary file:
  // a full or pulled disk leaves an earlier capture of that name intact.
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return false;
  QImageWriter writer(&buffer, "jpeg");
  if (!writer.write(picture)) {
    if (why) *why = writer.errorString();
    return false;
  }
  // A link at the chosen name is replaced by the picture, never written through.
  return platform::WriteFileSafely(path, bytes, platform::WriteRules{}, why);
}

int WriteCaptureFiles(const QStringList& files, const QImage& front,
                      const std::function<bool(QImage*)>& grabRear, QString* why) {
  if (files.isEmpty()) return 0;
  int written = WriteJpeg(front, files[0], why) ? 1 : 0;
  if (files.size() > 1 && grabRear) {
    QImage rear;
    if (grabRear(&rear) && WriteJpeg(rear, files[1], why)) ++written;
  }
  return written;
}

}  // namespace capture
