#pragma once
// A skinned picture: one image layer over the background copy. The layer is
// prepared over the backdrop of its first paint and keeps it, even when the
// dialog later gives the control another background.

#include "player/controls/VxControl.h"

namespace controls {

class VxImage : public VxControl {
  Q_OBJECT
 public:
  using VxControl::VxControl;
  QAccessible::Role AccessibleRole() const override { return QAccessible::Graphic; }

 protected:
  void Draw(QPainter& p) override;
};

}  // namespace controls
