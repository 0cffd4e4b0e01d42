/*
 * Moves 8-bit text between files and memory without decoding it, and leaves conversion to QString
 * to separate helpers for two code pages. Both writers end in WriteFileSafely, so a line file is
 * built whole in memory before anything reaches the disk.
 */
#include "platform/TextFile8.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include "platform/PlatformLog.h"
#include "platform/SafeWrite.h"

namespace platform {

// A read error midway also returns false, and lines then still holds what was read before it.
// "a\r\nb" gives "a" and "b"; a final LF adds no empty line.
bool ReadLines8(const QString& path, std::vector<std::string>& lines) {
  lines.clear();
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    qCWarning(lcPlatform, "cannot read %s: %s", qPrintable(path), qPrintable(f.errorString()));
    return false;
  }
  // Lives outside the read loop so that a line, or a CR LF pair, split across two buffers is
  // joined again.
  std::string current;
  char buf[65536];
  for (;;) {
    const qint64 n = f.read(buf, sizeof buf);
    if (n < 0) {
      qCWarning(lcPlatform, "cannot read %s: %s", qPrintable(path), qPrintable(f.errorString()));
      return false;
    }
    if (n == 0) break;
    for (qint64 i = 0; i < n; ++i) {
      if (buf[i] == '\n') {
        if (!current.empty() && current.back() == '\r') current.pop_back();
        lines.push_back(std::move(current));
        // A moved-from string has no guaranteed content, so it is emptied before reuse.
        current.clear();
      } else {
        current.push_back(buf[i]);
      }
    }
  }
  if (!current.empty()) {
    if (current.back() == '\r') current.pop_back();
    lines.push_back(std::move(current));
  }
  return true;
}

bool WriteFileAtomic(const QString& path, const std::string& bytes, QString* errorText) {
  // A link at the final name is replaced, never written through.
  QString why;
  // Passing the size keeps zero bytes in the data.
  if (WriteFileSafely(path, QByteArray(bytes.data(), qsizetype(bytes.size())), WriteRules{}, &why))
    return true;
  qCWarning(lcPlatform, "cannot write %s: %s", qPrintable(path), qPrintable(why));
  if (errorText) *errorText = why;
  return false;
}

bool WriteLinesCrLf(const QString& path, const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) {
    all += l;
    all += "\r\n";
  }
  return WriteFileAtomic(path, all);
}

std::string ToLatin1(const QString& text) {
  std::string out;
  out.reserve(size_t(text.size()));
  // Works on UTF-16 units, so a character beyond U+FFFF becomes two question marks.
  for (QChar c : text) out.push_back(c.unicode() <= 0xFF ? char(c.unicode()) : '?');
  return out;
}

QString FromLatin1(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), qsizetype(bytes.size()));
}

namespace {
// Windows-1252 differs from Latin-1 only in 0x80-0x9F.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
}  // namespace

std::string ToWindows1252(const QString& text) {
  std::string out;
  out.reserve(size_t(text.size()));
  for (QChar qc : text) {
    const char16_t c = qc.unicode();
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out.push_back(char(c));
      continue;
    }
    char mapped = '?';
    // The index gives the byte: U+20AC at 0 becomes 0x80, U+0178 at 31 becomes 0x9F. U+FFFD marks
    // unassigned slots and is excluded, or it would match one of them.
    for (int i = 0; i < 32; ++i)
      if (kCp1252High[i] == c && c != 0xFFFD) mapped = char(0x80 + i);
    out.push_back(mapped);
  }
  return out;
}

QString FromWindows1252(const std::string& bytes) {
  QString out;
  out.reserve(qsizetype(bytes.size()));
  // The bytes must be unsigned here: as a negative char, 0x80 would miss the table range.
  for (unsigned char b : bytes)
    out.append(QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t(b)));
  return out;
}

}  // namespace platform
