#include "player/controls/VxSlider.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "player/skin/SkinDescription.h"

namespace controls {

QEvent::Type SliderNotifyEvent::EventType() {
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType(QEvent::User + 0x0400));
  return type;
}

VxSlider::VxSlider(QWidget* parent, int controlNumber) : VxControl(parent, controlNumber) {
  setFocusPolicy(Qt::TabFocus);
}

void VxSlider::OnBind() {
  if (auto* props = Record()->PropsAs<skin::SkinSliderProps>())
    g_ = skin::SliderGeometryFromSkin(*props);
  lastClient_ = QSize();
}

void VxSlider::SetPos(int position) {
  const int p = std::clamp(position, std::min(g_.min, g_.max), std::max(g_.min, g_.max));
  g_.position = p;
  update();
}

void VxSlider::SetRange(int max) {
  g_.min = 0;
  g_.max = max;
  update();
}

void VxSlider::Draw(QPainter& p) {
  auto* props = Record() ? Record()->PropsAs<skin::SkinSliderProps>() : nullptr;
  if (!props) return;
  thumb_ = skin::PaintSlider(*props, g_, p, size(), &lastClient_);
}

bool VxSlider::Press(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return true;
  const QPoint pt = e->position().toPoint();
  dragging_ = true;
  g_.grabOffset = 0;
  const QRect& t = thumb_;
  if (t.x() < pt.x() && pt.x() < t.x() + t.width() && t.y() < pt.y() && pt.y() < t.y() + t.height())
    g_.grabOffset = g_.vertical ? t.height() / 2 + t.y() - pt.y() : t.x() + t.width() / 2 - pt.x();
  DragTo(pt);
  return true;
}

bool VxSlider::Motion(QMouseEvent* e) {
  if (dragging_) DragTo(e->position().toPoint());
  return true;
}

bool VxSlider::Release(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return true;
  dragging_ = false;
  g_.grabOffset = 0;
  update();
  return true;
}

void VxSlider::DragTo(const QPoint& point) {
  const int32_t e = g_.PositionAt(size(), point);
  if (e == g_.position) return;
  g_.position = std::clamp(e, std::min(g_.min, g_.max), std::max(g_.min, g_.max));
  update();
  Notify();
}

void VxSlider::Notify() {
  ++notifications_;
  if (QWidget* parent = parentWidget())
    QCoreApplication::postEvent(parent, new SliderNotifyEvent(this, g_.position));
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent ev(this, g_.position);
    QAccessible::updateAccessibility(&ev);
  }
}

void VxSlider::MoveBy(int64_t delta) {
  const int64_t lo = std::min(g_.min, g_.max), hi = std::max(g_.min, g_.max);
  const int32_t p = int32_t(std::clamp<int64_t>(int64_t(g_.position) + delta, lo, hi));
  if (p == g_.position) return;
  g_.position = p;
  update();
  Notify();
}

bool VxSlider::WantsKey(const QKeyEvent& e) const {
  if (!FocusRingVisible() || (e.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  switch (e.key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

void VxSlider::keyPressEvent(QKeyEvent* e) {
  if (!WantsKey(*e)) {
    e->ignore();  // the window's key
    return;
  }
  const int64_t step = std::max<int64_t>(1, (int64_t(g_.max) - g_.min) / 100);
  const int64_t page = std::max<int64_t>(1, g_.page);
  switch (e->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
      MoveBy(step);
      break;
    case Qt::Key_Left:
    case Qt::Key_Up:
      MoveBy(-step);
      break;
    case Qt::Key_PageDown:
      MoveBy(page);
      break;
    case Qt::Key_PageUp:
      MoveBy(-page);
      break;
    case Qt::Key_Home:
      MoveBy(int64_t(g_.min) - g_.position);
      break;
    case Qt::Key_End:
      MoveBy(int64_t(g_.max) - g_.position);
      break;
    default:
      VxControl::keyPressEvent(e);
      return;
  }
}

}  // namespace controls
