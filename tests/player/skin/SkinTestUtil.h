#pragma once
// Small builders shared by the skin tests: packs in memory, test pictures.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <string>

#include "player/skin/ImageCache.h"
#include "player/skin/SkinKey.h"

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

// Puts a picture into the process cache under `key` by way of a one-image pack.
void AddToCache(const std::string& key, const QImage& image);

inline uint32_t Argb(const QImage& img, int x, int y) { return uint32_t(img.pixel(x, y)); }

}  // namespace skintest

}  // namespace skin
