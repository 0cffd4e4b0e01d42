/*
 * Composes into an RGB32 image opened for drawing on the first Painter() call and copied to the
 * target by the destructor.
 */
#include "player/controls/VxMemDC.h"

#include <QPaintDevice>

namespace controls {

VxMemDC::VxMemDC(QPainter* target, const QRect& rect, const QImage* current, QColor fill)
    : target_(target), rect_(rect) {
  offScreen_ = target_ && target_->device() && target_->device()->devType() != QInternal::Printer;
  if (!offScreen_) return;
  surface_ = QImage(rect_.size(), QImage::Format_RGB32);
  if (surface_.isNull()) {
    offScreen_ = false;
    return;
  }
  if (current && !current->isNull()) {
    // The fill stays visible wherever rect_ reaches beyond `current`.
    surface_.fill(fill);
    QPainter p(&surface_);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), *current, rect_);
  } else {
    surface_.fill(fill);
  }
}

VxMemDC::~VxMemDC() {
  if (!offScreen_) return;
  if (painter_) painter_->end();
  target_->save();
  target_->setCompositionMode(QPainter::CompositionMode_Source);
  target_->drawImage(rect_.topLeft(), surface_);
  target_->restore();
}

QPainter& VxMemDC::Painter() {
  if (!offScreen_) return *target_;
  if (!painter_) {
    painter_.emplace(&surface_);
    // With rect_ at (30, 20), target point (35, 28) lands on surface pixel (5, 8).
    painter_->translate(-rect_.topLeft());
  }
  return *painter_;
}

const QImage& VxMemDC::Surface() {
  // A later Painter() call opens a new painter, so pen, font and clip must be set again.
  if (painter_) painter_.reset();
  return surface_;
}

}  // namespace controls
