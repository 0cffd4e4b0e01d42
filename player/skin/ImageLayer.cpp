/*
 * Turns one cached image or a plain colour into a picture of the layer's resolved size, then
 * copies that picture onto the owner's surface. Set takes a use of the image from ImageCache, and
 * ReleaseImage gives it back when the layer is set again or destroyed. Prepare crops, keys, tints
 * and lays out the pixels once; Draw shows nothing before that. Set, SetDestination and Reset drop
 * the rendered result, so Prepare must run again after them.
 */
#include "player/skin/ImageLayer.h"

#include <QBrush>
#include <QPainter>
#include <algorithm>

#include "player/skin/ImageCache.h"

namespace skin {

namespace {
// Larger surfaces than this are not a skin picture; refuse them rather than
// ask for gigabytes.
constexpr int kMaxSide = 16384;

bool SizeUsable(int w, int h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }

// Pixels whose red, green and blue equal those of `key` become transparent.
void ApplyColourKey(QImage& img, uint32_t key) {
  // The key's alpha byte is ignored: 0xFF00FF00 gives 0x0000FF00, which also matches the
  // translucent pixel 0x8000FF00. The image must be in a 32-bit format that is not premultiplied,
  // or translucent colours would no longer equal the key.
  const QRgb k = key & 0x00FFFFFFu;
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if ((line[x] & 0x00FFFFFFu) == k) line[x] = 0;
  }
}

// Multiplies red, green, blue and alpha by the colour's bytes / 255.
void ApplyTint(QImage& img, uint32_t color) {
  const uint32_t ta = color >> 24, tr = (color >> 16) & 0xFF, tg = (color >> 8) & 0xFF,
                 tb = color & 0xFF;
  for (int y = 0; y < img.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = line[x];
      // Integer division rounds down: red 200 with a tint byte of 128 gives 25600 / 255 = 100. A
      // byte of 255 leaves its channel unchanged.
      line[x] = qRgba(int(uint32_t(qRed(p)) * tr / 255), int(uint32_t(qGreen(p)) * tg / 255),
                      int(uint32_t(qBlue(p)) * tb / 255), int(uint32_t(qAlpha(p)) * ta / 255));
    }
  }
}

QColor ToQColor(uint32_t c) {
  return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF), int(c >> 24));
}
}  // namespace

ImageLayer::~ImageLayer() { ReleaseImage(); }

// A null image means no use is held, so nothing is given back twice. key_ must still be the key
// the image was acquired with, so Set calls this before storing the new one.
void ImageLayer::ReleaseImage() {
  if (!image_.isNull()) ImageCache::Instance().Release(key_);
  image_ = QImage();
}

bool ImageLayer::Set(const SkinKey& key, uint32_t color, bool transparency, uint32_t tpcolor,
                     int32_t drawmode, const skin::PixelRect& destination,
                     const skin::PixelRect& source, int32_t flags) {
  ReleaseImage();
  Reset();
  key_ = key;
  color_ = color;
  transparency_ = transparency;
  tpcolor_ = tpcolor;
  drawmode_ = drawmode;
  destination_ = destination;
  source_ = source;
  flags_ = flags;
  if (key.IsEmpty()) return true;
  image_ = ImageCache::Instance().Acquire(key);
  return !image_.isNull();
}

void ImageLayer::SetDestination(const skin::PixelRect& destination, int32_t flags) {
  destination_ = destination;
  flags_ = flags;
  Reset();
}

void ImageLayer::Reset() {
  picture_ = QImage();
  keyedPicture_ = QImage();
  prepared_ = false;
}

QRect ImageLayer::Resolve(const QSize& owner) const {
  const skin::PixelRect r =
      skin::ResolveGeometry(destination_.x, destination_.y, destination_.w, destination_.h,
                            owner.width(), owner.height(), flags_);
  return skin::ToQRect(r);
}

void ImageLayer::Prepare(QPainter* target, const QSize& owner, const QImage* backdrop,
                         bool keyAtCopy) {
  if (!target || !target->device() || prepared_) return;
  const QRect r = Resolve(owner);
  keyAtCopy_ = keyAtCopy;
  // Marked before the size check, so a layer of unusable size counts as prepared and is not tried
  // again until Reset.
  prepared_ = true;
  if (!SizeUsable(r.width(), r.height())) return;  // nothing to show; Draw copies nothing

  QImage temp(r.size(), QImage::Format_ARGB32_Premultiplied);
  if (temp.isNull()) return;
  temp.fill(Qt::transparent);
  QPainter p(&temp);
  if (backdrop && !backdrop->isNull()) {
    // Translucent parts of the picture show the owner's background.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // r is in owner coordinates, so it picks the piece of the backdrop lying under the layer and
    // puts it at the picture's origin.
    p.drawImage(QPoint(0, 0), *backdrop, r);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  const int w = r.width(), h = r.height();
  if (!image_.isNull()) {
    const int sw0 = source_.w == skin::kFullSize ? image_.width() : source_.w;
    const int sh0 = source_.h == skin::kFullSize ? image_.height() : source_.h;
    // The crop is clipped to the image: with a 100 pixel wide image, x 90 and width 20 leave 10
    // columns. A crop wholly outside leaves the picture with just its backdrop.
    const QRect src = skin::ToQRect({source_.x, source_.y, sw0, sh0}).intersected(image_.rect());
    if (src.width() > 0 && src.height() > 0) {
      QImage s = image_.copy(src).convertToFormat(QImage::Format_ARGB32);
      // Keying comes before the tint so that tpcolor_ is compared with the image's own colours,
      // and both work on unpremultiplied values.
      if (transparency_ && !keyAtCopy_) ApplyColourKey(s, tpcolor_);
      if (color_ != 0xFFFFFFFFu) ApplyTint(s, color_);
      s = s.convertToFormat(QImage::Format_ARGB32_Premultiplied);
      const int sw = s.width(), sh = s.height();
      switch (drawmode_) {
        case skin::kDrawPattern: {
          QBrush tile(s);
          p.setBrushOrigin(0, 0);
          p.fillRect(QRect(0, 0, w, h), tile);
          break;
        }
        case skin::kDrawButtonFace: {
          // Nine parts: corners copied, edges and centre stretched from the
          // middle row, column and pixel of the source.
          const int cw = std::min(w, sw) / 2, ch = std::min(h, sh) / 2;
          // For w 100 and sw 21, cw is 10 and mw 80, so source column 10 is stretched over 80
          // pixels. For w 10 and sw 20, cw is 5 and mw 0: the corners meet and part skips the
          // empty middle.
          const int mw = w - 2 * cw, mh = h - 2 * ch;
          auto part = [&](int dx, int dy, int dw, int dh, int sx, int sy, int sW, int sH) {
            if (dw > 0 && dh > 0 && sW > 0 && sH > 0)
              p.drawImage(QRect(dx, dy, dw, dh), s, QRect(sx, sy, sW, sH));
          };
          part(0, 0, cw, ch, 0, 0, cw, ch);
          part(w - cw, 0, cw, ch, sw - cw, 0, cw, ch);
          part(0, h - ch, cw, ch, 0, sh - ch, cw, ch);
          part(w - cw, h - ch, cw, ch, sw - cw, sh - ch, cw, ch);
          part(cw, 0, mw, ch, cw, 0, 1, ch);
          part(cw, h - ch, mw, ch, cw, sh - ch, 1, ch);
          part(0, ch, cw, mh, 0, ch, cw, 1);
          part(w - cw, ch, cw, mh, sw - cw, ch, cw, 1);
          part(cw, ch, mw, mh, cw, ch, 1, 1);
          break;
        }
        default:
          if (sw != w || sh != h) p.setRenderHint(QPainter::SmoothPixmapTransform);
          p.drawImage(QRect(0, 0, w, h), s);
          break;
      }
    }
  } else if (key_.IsEmpty()) {
    // Reached for a pure colour layer; an image that failed to load has a non-empty key and gets
    // no fill.
    p.fillRect(QRect(0, 0, w, h), ToQColor(color_));
  }
  p.end();
  picture_ = temp;
  if (keyAtCopy_ && transparency_) {
    // Here the key is compared with the finished picture, after tint, scaling and backdrop, and in
    // unpremultiplied form.
    QImage k = picture_.convertToFormat(QImage::Format_ARGB32);
    ApplyColourKey(k, tpcolor_);
    keyedPicture_ = k.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
}

void ImageLayer::Draw(const QSize& owner, QPainter* target, const QRect* destination,
                      const QRect* source) const {
  if (!prepared_ || !target || picture_.isNull()) return;
  const QRect r = Resolve(owner);
  const QRect dst = destination ? *destination : r;
  const QRect src = source ? *source : QRect(0, 0, r.width(), r.height());
  target->save();
  if (keyAtCopy_ && transparency_) {
    // Keyed pixels are left out; the destination shows through them.
    target->setCompositionMode(QPainter::CompositionMode_SourceOver);
    target->drawImage(dst, keyedPicture_, src);
  } else if (destination || source) {
    target->setCompositionMode(QPainter::CompositionMode_Source);
    target->drawImage(dst, picture_, src);
  } else {
    // The picture replaces what lies under its rectangle.
    target->setCompositionMode(QPainter::CompositionMode_Source);
    target->drawImage(r.topLeft(), picture_);
  }
  target->restore();
}

}  // namespace skin
