#pragma once
// File names of any bytes, carried in a QString and back without loss.
//
// A card written by a camera or another computer can hold names that are
// not UTF-8. The system's own decoding turns such bytes into U+FFFD, and the
// file can then no longer be opened by its name. Here every byte that is not
// part of a valid UTF-8 sequence becomes the lone low surrogate U+DC00 + byte
// (U+DC80..U+DCFF, which valid UTF-8 never yields), so PathBytes gives back
// exactly the bytes PathFromBytes was given, for every byte string. Names that
// are valid UTF-8 decode as the system decodes them.
//
// Every place that hands a recording's path to the system (open, a media
// source's location, a library's file name) goes through PathBytes; text
// shown to the user goes through DisplayText, which shows each escaped byte
// as U+FFFD. Threads: any; pure functions.

#include <QByteArray>
#include <QString>

namespace platform {

// The name's bytes as a QString (see above).
QString PathFromBytes(const char* bytes, qsizetype size);
inline QString PathFromBytes(const QByteArray& bytes) {
  return PathFromBytes(bytes.constData(), bytes.size());
}
// The bytes a path stands for: UTF-8, with every escaped byte given back as
// itself. A surrogate that is part of a valid pair is ordinary text.
QByteArray PathBytes(const QString& path);
// The text to show: every escaped byte as U+FFFD.
QString DisplayText(const QString& path);

}  // namespace platform
