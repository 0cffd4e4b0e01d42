#pragma once
// What the skin model needs of a skinned control: the few window operations
// that applying a layout mode uses. The skinned Qt controls implement it; the
// model itself stays free of any widget toolkit.

#include <QRect>
#include <QSize>

namespace skin {

class ISkinControl {
 public:
  virtual ~ISkinControl() = default;
  // The control's current position and size inside its parent.
  virtual QRect Geometry() const = 0;
  // The client size of the parent that geometries are resolved in.
  virtual QSize ParentClientSize() const = 0;
  // Moves and sizes the control; `repaint` false defers the repaint.
  virtual void Move(const QRect& geometry, bool repaint) = 0;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void Enable(bool enabled) = 0;
  virtual void Repaint() = 0;
  virtual bool IsVisible() const = 0;
  virtual bool IsEnabled() const = 0;
};

}  // namespace skin
