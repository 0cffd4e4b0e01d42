#pragma once
// One picture (or colour fill) of a skin element: the image of a key in the
// image cache with its source and destination rectangles, alignment, tint,
// colour key and draw mode. A layer renders itself once into a picture of its
// resolved size (Prepare) and afterwards is only copied (Draw).

#include <QImage>
#include <QRect>
#include <QSize>
#include <cstdint>

#include "player/skin/SkinGrammar.h"
#include "player/skin/SkinKey.h"

class QPainter;

namespace skin {

class ImageLayer {
 public:
  ImageLayer() = default;
  ~ImageLayer();
  ImageLayer(const ImageLayer&) = delete;
  ImageLayer& operator=(const ImageLayer&) = delete;

  // Releases a held picture, drops the prepared picture, stores the values
  // and, for a non-empty key, acquires the picture. False when the key names
  // no picture (the owner then discards the layer).
  bool Set(const SkinKey& key, uint32_t color, bool transparency, uint32_t tpcolor,
           int32_t drawmode, const skin::PixelRect& destination, const skin::PixelRect& source,
           int32_t flags);

  // Renders the prepared picture once. `target` is the painter of the surface
  // the layer will later be drawn on (none: nothing happens); `owner` gives
  // the W x H for alignment; `backdrop` is the owner's background in owner
  // coordinates; `keyAtCopy` moves the colour key from rendering to copying.
  void Prepare(QPainter* target, const QSize& owner, const QImage* backdrop = nullptr,
               bool keyAtCopy = false);
  // Copies the prepared picture into the owner's surface.
  void Draw(const QSize& owner, QPainter* target, const QRect* destination = nullptr,
            const QRect* source = nullptr) const;
  // Drops the prepared picture so that the next Prepare renders again.
  void Reset();

  // Owners that place a layer themselves (the slider's track) set its
  // destination; the prepared picture is dropped.
  void SetDestination(const skin::PixelRect& destination, int32_t flags);

  const SkinKey& Key() const { return key_; }
  bool HasImage() const { return !image_.isNull(); }
  const QImage& Image() const { return image_; }
  uint32_t Color() const { return color_; }
  int32_t DrawMode() const { return drawmode_; }
  bool Transparency() const { return transparency_; }
  uint32_t TpColor() const { return tpcolor_; }
  const skin::PixelRect& Destination() const { return destination_; }
  const skin::PixelRect& Source() const { return source_; }
  int32_t Flags() const { return flags_; }
  bool Prepared() const { return prepared_; }
  const QImage& PreparedPicture() const { return picture_; }
  // The destination rectangle inside an owner of the given size.
  QRect Resolve(const QSize& owner) const;

 private:
  void ReleaseImage();

  SkinKey key_;
  QImage image_;
  uint32_t color_ = 0xFFFFFFFFu;
  int32_t drawmode_ = skin::kDrawStretch;
  bool transparency_ = false;
  uint32_t tpcolor_ = 0xFF000000u;
  skin::PixelRect destination_{0, 0, skin::kFullSize, skin::kFullSize};
  skin::PixelRect source_{0, 0, skin::kFullSize, skin::kFullSize};
  int32_t flags_ = 0;
  QImage picture_;       // the prepared picture
  QImage keyedPicture_;  // the prepared picture with the colour key applied, for key at copy
  bool prepared_ = false;
  bool keyAtCopy_ = false;
};

}  // namespace skin
