/*
 * Converts file names between raw bytes and QString, stepping through UTF-8 by hand. Decoding
 * sends pure ASCII down a short path and otherwise asks ValidSequence at each position, escaping
 * one byte where it finds none. PathBytes reverses this, while the result of DisplayText can no
 * longer be turned back once a byte was escaped.
 */
#include "platform/PathBytes.h"

namespace platform {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// Starts at 0xDC80 because a byte below 0x80 is a valid sequence by itself and is never escaped.
bool IsEscape(char16_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// The length of the valid UTF-8 sequence at p (n bytes left) and its code
// point, or 0 when the bytes there are not one (overlong forms, surrogates
// and values above U+10FFFF are not valid).
int ValidSequence(const unsigned char* p, qsizetype n, char32_t* code) {
  const unsigned char b = p[0];
  if (b < 0x80) {
    *code = b;
    return 1;
  }
  int len = 0;
  char32_t c = 0, min = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
    c = b & 0x1F;
    min = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    len = 3;
    c = b & 0x0F;
    min = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    len = 4;
    c = b & 0x07;
    min = 0x10000;
  } else {
    return 0;
  }
  // Checked before the loop, so a sequence cut off by the end of the name is not read past it.
  if (n < len) return 0;
  for (int i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  // E0 80 80 passes the loop with c = 0 and is refused here, being below 0x800.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  *code = c;
  return len;
}

}  // namespace

QString PathFromBytes(const char* bytes, qsizetype size) {
  // Most names are ASCII (a camera's always): those take the library's fast
  // conversion.
  bool ascii = true;
  for (qsizetype i = 0; i < size && ascii; ++i) ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
  if (ascii) return QString::fromLatin1(bytes, size);
  QString out;
  out.reserve(size);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  for (qsizetype i = 0; i < size;) {
    char32_t code = 0;
    const int len = ValidSequence(p + i, size - i, &code);
    if (len == 0) {
      // Only one byte is consumed, so decoding resumes at the next: E3 41 gives U+DCE3, then 'A'.
      out.append(QChar(char16_t(kEscapeBase + p[i])));
      ++i;
      continue;
    }
    if (code >= 0x10000) {
      out.append(QChar(char16_t(0xD800 + ((code - 0x10000) >> 10))));
      out.append(QChar(char16_t(0xDC00 + ((code - 0x10000) & 0x3FF))));
    } else {
      out.append(QChar(char16_t(code)));
    }
    i += len;
  }
  return out;
}

QByteArray PathBytes(const QString& path) {
  QByteArray out;
  out.reserve(path.size());
  const qsizetype n = path.size();
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t c = path[i].unicode();
    char32_t code = c;
    // The pair test must come before IsEscape, as a real low half can lie in the escape range:
    // U+1F480 is D83D DC80, and DC80 taken alone would come out as the byte 80.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && path[i + 1].unicode() >= 0xDC00 &&
        path[i + 1].unicode() <= 0xDFFF) {
      code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (path[i + 1].unicode() - 0xDC00);
      ++i;
    } else if (IsEscape(c)) {
      out.append(char(c - kEscapeBase));
      continue;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      code = 0xFFFD;  // a lone surrogate that no name decodes to
    }
    if (code < 0x80) {
      out.append(char(code));
    } else if (code < 0x800) {
      out.append(char(0xC0 | (code >> 6)));
      out.append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.append(char(0xE0 | (code >> 12)));
      out.append(char(0x80 | ((code >> 6) & 0x3F)));
      out.append(char(0x80 | (code & 0x3F)));
    } else {
      out.append(char(0xF0 | (code >> 18)));
      out.append(char(0x80 | ((code >> 12) & 0x3F)));
      out.append(char(0x80 | ((code >> 6) & 0x3F)));
      out.append(char(0x80 | (code & 0x3F)));
    }
  }
  return out;
}

QString DisplayText(const QString& path) {
  bool escaped = false;
  for (QChar c : path) escaped = escaped || IsEscape(c.unicode());
  if (!escaped) return path;  // shared, not copied
  QString out = path;
  for (qsizetype i = 0; i < out.size(); ++i) {
    const char16_t c = out[i].unicode();
    // Looking back into the text being changed is sound: only low surrogates are replaced, and
    // U+FFFD is not a high one.
    const bool pairedLow =
        i > 0 && out[i - 1].unicode() >= 0xD800 && out[i - 1].unicode() <= 0xDBFF;
    if (IsEscape(c) && !pairedLow) out[i] = QChar(char16_t(0xFFFD));
  }
  return out;
}

}  // namespace platform
