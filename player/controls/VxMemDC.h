#pragma once
// The double buffer of the skinned windows: a picture composed off screen and
// copied to its target in one drawImage when the buffer closes, so a window
// never shows a half-drawn composition. Drawing uses the target's
// coordinates. A printer target is drawn on directly (no buffer).
//
// User-interface thread; the target painter must outlive the buffer.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <optional>

namespace controls {

class VxMemDC {
 public:
  // A buffer over `rect` of `target`. It starts as a copy of `current` (the
  // content the target shows there, in target coordinates) when given, else
  // filled with `fill`.
  VxMemDC(QPainter* target, const QRect& rect, const QImage* current = nullptr,
          QColor fill = Qt::black);
  // Copies the buffer to the target (unless it was drawn on directly).
  ~VxMemDC();
  VxMemDC(const VxMemDC&) = delete;
  VxMemDC& operator=(const VxMemDC&) = delete;

  // The painter to draw with, in the target's coordinates.
  QPainter& Painter();
  // Whether drawing goes off screen (false for a printer target).
  bool OffScreen() const { return offScreen_; }
  // The composed picture so far (rect-sized; null when not off screen).
  // Ends drawing on it first, so it is complete.
  const QImage& Surface();
  const QRect& Rect() const { return rect_; }

 private:
  QPainter* target_;
  QRect rect_;
  bool offScreen_;
  QImage surface_;
  std::optional<QPainter> painter_;
};

}  // namespace controls
