// Names read off a card are any bytes: every byte string must come back
// exactly from its QString form, its display text must hold no escaped byte,
// and a name that is valid UTF-8 must read as the system reads it.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdlib>

#include "platform/PathBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  const QString path = platform::PathFromBytes(bytes);
  if (platform::PathBytes(path) != bytes) std::abort();
  const QString shown = platform::DisplayText(path);
  if (shown.size() != path.size()) std::abort();
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const char16_t c = shown[i].unicode();
    const bool pairedLow = i > 0 && shown[i - 1].isHighSurrogate();
    if (c >= 0xDC80 && c <= 0xDCFF && !pairedLow) std::abort();
  }
  // Valid UTF-8 (what the system's decoding gives back unchanged) reads as
  // the system reads it.
  const QString system = QString::fromUtf8(bytes);
  if (system.toUtf8() == bytes && system != path) std::abort();
  return 0;
}
