#pragma once
// A skinned text: its window text drawn with the skin's text item (face, size,
// colour, format) over the background copy. The text is read at every paint,
// so SetWindowText without a repaint shows the old text until the next paint.

#include "player/controls/VxControl.h"

namespace controls {

class VxText : public VxControl {
  Q_OBJECT
 public:
  using VxControl::VxControl;
  QAccessible::Role AccessibleRole() const override { return QAccessible::StaticText; }

 protected:
  void Draw(QPainter& p) override;
};

}  // namespace controls
