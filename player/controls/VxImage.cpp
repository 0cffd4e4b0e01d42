/*
 * Hands the record's picture to the skin painter with the background copy, or null before one
 * arrives; an unbound control draws nothing.
 */
#include "player/controls/VxImage.h"

#include "player/skin/SkinDescription.h"
#include "player/skin/SkinPainting.h"

namespace controls {

void VxImage::Draw(QPainter& p) {
  auto* props = Record() ? Record()->PropsAs<skin::SkinImageProps>() : nullptr;
  if (props)
    skin::PaintImageLayer(props->picture.get(), p, size(),
                          BackgroundCopy().isNull() ? nullptr : &BackgroundCopy());
}

}  // namespace controls
