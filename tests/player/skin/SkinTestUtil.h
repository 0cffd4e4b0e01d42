#pragma once
// Small builders shared by the skin and control tests: packs in memory, test
// pictures, pictures put into the process's image cache.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <string>
#include <utility>
#include <vector>

#include "player/skin/ImageCache.h"
#include "player/skin/PackWriter.h"
#include "player/skin/SkinKey.h"
#include "player/skin/SkinPack.h"

namespace skin {

namespace skintest {

inline QByteArray Png(const QImage& image) {
  QByteArray bytes;
  QBuffer b(&bytes);
  b.open(QIODevice::WriteOnly);
  image.save(&b, "PNG");
  return bytes;
}

inline QImage Solid(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(c);
  return img;
}

// Puts pictures into the process cache under their keys by way of one pack.
inline void AddAllToCache(const std::vector<std::pair<std::string, QImage>>& pictures) {
  PackWriter w;
  w.AddText("t", "x");
  for (const auto& [key, image] : pictures) w.AddImage(key, Png(image));
  QByteArray bytes;
  ASSERT_TRUE(w.Build(&bytes));
  SkinPack pack;
  ASSERT_TRUE(pack.LoadBytes(bytes));
  ImageCache::Instance().AddPackImages(&pack);
}

// Puts a picture into the process cache under `key` by way of a one-image pack.
inline void AddToCache(const std::string& key, const QImage& image) {
  AddAllToCache({{key, image}});
}

inline uint32_t Argb(const QImage& img, int x, int y) { return uint32_t(img.pixel(x, y)); }

}  // namespace skintest

}  // namespace skin
