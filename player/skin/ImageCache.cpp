/*
 * Keeps decoded pictures by key, each with a use count, in one cache shared by the whole process.
 * AddPackImages fills it in bulk from a pack; Acquire hands out a stored picture or, when
 * fileFallback_ is set, reads it from a file, and Release counts down. Where both locks are
 * needed, the cache lock is taken before entriesLock_, and new code must keep that order to avoid
 * a deadlock.
 */
#include "player/skin/ImageCache.h"

#include <QBuffer>
#include <QImageReader>
#include <memory>

#include "player/skin/ApplicationDescription.h"
#include "player/skin/SkinLog.h"
#include "player/skin/SkinPack.h"

namespace skin {

namespace {
// The one lock of the player: it guards the cache's creation, Acquire,
// Release and Destroy.
std::mutex& CacheLock() {
  static std::mutex m;
  return m;
}
std::unique_ptr<ImageCache>& CacheSlot() {
  static std::unique_ptr<ImageCache> cache;
  return cache;
}

QImage Decode(const char* data, int32_t length) {
  // The bytes are not copied here, so data must stay valid until the read is done.
  QByteArray bytes = QByteArray::fromRawData(data, length);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  // Skin pictures are small; refuse the decoder's largest allocations outright.
  reader.setAllocationLimit(256);
  // The decoded picture owns its pixels, so it outlives the pack's bytes.
  return reader.read();
}
}  // namespace

ImageCache& ImageCache::Instance() {
  std::lock_guard<std::mutex> guard(CacheLock());
  auto& slot = CacheSlot();
  if (!slot) slot.reset(new ImageCache());
  return *slot;
}

// References obtained from Instance are invalid afterwards; the next Instance call creates a new,
// empty cache.
void ImageCache::Destroy() {
  std::lock_guard<std::mutex> guard(CacheLock());
  CacheSlot().reset();
}

bool ImageCache::AddPackImages(const SkinPack* pack) {
  if (!pack) return false;
  for (int i = 0; i < pack->ImageCount(); ++i) {
    SkinKey name;
    int32_t length = 0;
    const char* data = pack->ImageAt(i, &name, &length);
    if (!data) continue;
    {
      std::lock_guard<std::mutex> g(entriesLock_);
      // A name already stored keeps its picture and its count. The lock ends with this block, so
      // other threads can use the entries during the decoding.
      if (entries_.count(name)) continue;
    }
    QImage image = Decode(data, length);
    if (image.isNull()) {
      qCWarning(lcSkin, "pack picture %s left out: not a picture this build can decode",
                qPrintable(name.Text()));
      continue;
    }
    std::lock_guard<std::mutex> g(entriesLock_);
    entries_.emplace(name, Entry{std::move(image), 1});
  }
  return true;
}

// The cache lock is held during the file read too, so a second thread asking for the same new key
// waits and then finds the entry.
QImage ImageCache::Acquire(const SkinKey& key) {
  if (key.IsEmpty()) return QImage();
  std::lock_guard<std::mutex> guard(CacheLock());
  {
    std::lock_guard<std::mutex> g(entriesLock_);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
      ++it->second.count;
      return it->second.image;
    }
  }
  if (!fileFallback_) return QImage();
  QImageReader reader(NormalisePath(key.Text()));
  reader.setAllocationLimit(256);
  QImage image = reader.read();
  if (image.isNull()) {
    qCWarning(lcSkin, "picture %s: %s", qPrintable(reader.fileName()),
              qPrintable(reader.errorString()));
    // A failure is not stored, so the next Acquire of this key tries the file again.
    return image;
  }
  std::lock_guard<std::mutex> g(entriesLock_);
  entries_.emplace(key, Entry{image, 1});
  return image;
}

bool ImageCache::Release(const SkinKey& key) {
  std::lock_guard<std::mutex> guard(CacheLock());
  std::lock_guard<std::mutex> g(entriesLock_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return false;
  // The entry goes when the count falls below 0, not at 0: from 1, the first Release leaves 0 and
  // keeps the picture, the second erases it.
  if (--it->second.count < 0) entries_.erase(it);
  return true;
}

bool ImageCache::Contains(const SkinKey& key) const {
  std::lock_guard<std::mutex> g(entriesLock_);
  return entries_.count(key) != 0;
}

// A count of 0 can belong to a picture that is still cached.
int ImageCache::UseCount(const SkinKey& key) const {
  std::lock_guard<std::mutex> g(entriesLock_);
  const auto it = entries_.find(key);
  return it == entries_.end() ? kNotCached : it->second.count;
}

int ImageCache::Count() const {
  std::lock_guard<std::mutex> g(entriesLock_);
  return int(entries_.size());
}

}  // namespace skin
