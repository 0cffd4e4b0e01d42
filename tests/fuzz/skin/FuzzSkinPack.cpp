// Any bytes as a skin pack: the load either fails cleanly or gives entries
// that lie inside the bytes and add up to the file as the layout says.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "player/skin/ImageCache.h"
#include "player/skin/SkinPack.h"

using skin::ImageCache;
using skin::SkinKey;
using skin::SkinPack;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  SkinPack pack;
  if (!pack.LoadBytes(bytes)) {
    if (pack.ImageCount() != 0 || pack.TextCount() != 0) std::abort();
    return 0;
  }
  int64_t total =
      SkinPack::kHeaderSize + int64_t(SkinPack::kRecordSize) *
                                  int64_t(pack.TextRecords().size() + pack.ImageRecords().size());
  for (const auto& r : pack.TextRecords()) total += r.length;
  for (const auto& r : pack.ImageRecords()) total += r.length;
  if (total != int64_t(size)) std::abort();
  for (int i = 0; i < pack.TextCount(); ++i) {
    const char* t = pack.FindText(pack.TextNameAt(i).c_str());
    if (!t) std::abort();
    (void)std::strlen(t);
  }
  for (int i = 0; i < pack.ImageCount(); ++i) {
    SkinKey name;
    int32_t length = -1;
    const char* p = pack.ImageAt(i, &name, &length);
    if (!p || length <= 0) std::abort();
    // The last byte of every entry is readable (ASan checks the pack's copy).
    volatile char last = p[length - 1];
    (void)last;
  }
  if (pack.ImageAt(pack.ImageCount(), nullptr)) std::abort();
  // Decoding the pictures must be as safe as reading the archive.
  ImageCache::Instance().SetFileFallback(false);
  ImageCache::Instance().AddPackImages(&pack);
  ImageCache::Destroy();
  return 0;
}
