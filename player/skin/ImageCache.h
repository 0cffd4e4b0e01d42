#pragma once
// The process-wide cache of decoded skin pictures by image key, filled from
// the pack at start-up, with a fallback that loads a key as an image file.
// Pictures are counted: every layer that shows one holds a use.

#include <QImage>
#include <map>
#include <mutex>

#include "player/skin/SkinKey.h"

namespace skin {

class SkinPack;

class ImageCache {
 public:
  // The cache, created on first use.
  static ImageCache& Instance();
  // Frees the cache (program exit); a later Instance() starts an empty one.
  static void Destroy();

  // Decodes every image entry of the pack; entries that do not decode are
  // skipped, a name already present keeps its earlier picture. False only
  // without a pack. Runs at start-up before any window exists.
  bool AddPackImages(const SkinPack* pack);
  // The picture for `key` (its use count raised); an absent key is tried as
  // an image file path. A null image when there is none; an empty key never
  // touches the cache.
  QImage Acquire(const SkinKey& key);
  // Lowers the use count; the picture goes when the count becomes negative.
  bool Release(const SkinKey& key);

  // Whether an absent key is tried as a file (on by default). Fuzzing turns
  // it off so that skin texts cannot make it read arbitrary files.
  void SetFileFallback(bool on) { fileFallback_ = on; }

  bool Contains(const SkinKey& key) const;
  static constexpr int kNotCached = -1;
  int UseCount(const SkinKey& key) const;  // kNotCached when absent
  int Count() const;

 private:
  struct Entry {
    QImage image;
    int count;
  };
  ImageCache() = default;
  mutable std::mutex entriesLock_;  // the cache's own lock (AddPackImages vs. readers in tests)
  std::map<SkinKey, Entry> entries_;
  bool fileFallback_ = true;
};

}  // namespace skin
