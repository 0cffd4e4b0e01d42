/*
 * Paints the window text using the caption settings of the skin record, and nothing without such a
 * record.
 */
#include "player/controls/VxText.h"

#include "player/skin/SkinDescription.h"
#include "player/skin/SkinPainting.h"

namespace controls {

void VxText::Draw(QPainter& p) {
  auto* props = Record() ? Record()->PropsAs<skin::SkinTextProps>() : nullptr;
  if (props) skin::PaintTextItem(props->caption.get(), WindowText(), p, size());
}

}  // namespace controls
