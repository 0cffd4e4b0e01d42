#include "player/controls/VxControl.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include "player/controls/VxAccessible.h"
#include "player/skin/TextItem.h"

namespace controls {

VxControl::VxControl(QWidget* parent, int controlNumber) : QWidget(parent) {
  InstallControlAccessibility();
  SetControlNumber(controlNumber);
  // Every paint covers the whole control from its background copy, so the
  // dialog underneath is never asked to repaint for it.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
}

VxControl::~VxControl() = default;

void VxControl::SetControlNumber(int number) {
  number_ = number;
  setObjectName(QStringLiteral("ctl%1").arg(number));
  setProperty("controlNumber", number);
}

void VxControl::Bind(skin::VxContainer* record) {
  record_ = record;
  if (record_) OnBind();
}

void VxControl::SetWindowText(const QString& text) {
  if (text_ == text) return;
  text_ = text;
  if (QAccessible::isActive()) {
    QAccessibleEvent ev(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&ev);
  }
}

void VxControl::SetText(const QString& text) {
  SetWindowText(text);
  update();
}

QRect VxControl::Geometry() const { return geometry(); }

QSize VxControl::ParentClientSize() const {
  return parentWidget() ? parentWidget()->size() : QSize(0, 0);
}

void VxControl::Move(const QRect& g, bool repaint) {
  // Zero or negative sizes are what a skin may give; a widget cannot be
  // smaller than nothing.
  const QRect r(g.x(), g.y(), std::max(0, g.width()), std::max(0, g.height()));
  if (r != geometry()) setGeometry(r);
  if (repaint) update();
}

void VxControl::Show() { setVisible(true); }
void VxControl::Hide() { setVisible(false); }
void VxControl::Enable(bool enabled) { setEnabled(enabled); }
void VxControl::Repaint() { update(); }
bool VxControl::IsVisible() const { return !isHidden(); }
bool VxControl::IsEnabled() const { return isEnabled(); }

void VxControl::TransferBackground(const QImage& composed) {
  const QRect place = geometry();
  if (place.isEmpty()) {
    background_ = QImage();
  } else {
    // The part of the composition beneath the control; parts outside the
    // dialog are black, as the composition starts black.
    QImage copy(place.size(), QImage::Format_RGB32);
    copy.fill(Qt::black);
    QPainter p(&copy);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), composed, place);
    p.end();
    background_ = std::move(copy);
  }
  ++transfers_;
  OnBackgroundTransferred();
  update();
}

QString VxControl::AccessibleName() const {
  // A name the window gave outright comes first (controls whose tooltip, if
  // any, only tells a key).
  if (!accessibleName().isEmpty()) return accessibleName();
  // A tooltip's first line names the control; later lines (a key that does
  // the same) are no part of its name.
  if (!toolTip().isEmpty()) return toolTip().section(QLatin1Char('\n'), 0, 0);
  // As drawn: the caption's line-break escapes read as line breaks.
  return skin::TextItem::ProcessEscapes(text_, true);
}

void VxControl::AccessibleState(QAccessible::State* state) const {
  state->disabled = !isEnabled();
  state->invisible = !isVisible();
  state->focusable = focusPolicy() != Qt::NoFocus;
  state->focused = hasFocus();
}

void VxControl::paintEvent(QPaintEvent*) {
  ++paints_;
  BeforeDraw();
  QPainter p(this);
  if (!DrawCoversControl()) {
    p.setCompositionMode(QPainter::CompositionMode_Source);
    if (background_.isNull())
      p.fillRect(rect(), Qt::black);
    else
      p.drawImage(QPoint(0, 0), background_);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
  }
  Draw(p);
  if (FocusRingVisible()) {
    // Two pixels inside the control's edge, over whatever it drew.
    QPen pen(focusColour_, 2);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
  }
}

void VxControl::focusInEvent(QFocusEvent* e) {
  switch (e->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
      ringVisible_ = true;
      break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
      break;  // the focus comes back as it was
    default:
      ringVisible_ = false;
      break;
  }
  update();
  QWidget::focusInEvent(e);
}

void VxControl::focusOutEvent(QFocusEvent* e) {
  // Losing it to another window or a popup keeps the ring for the return.
  if (e->reason() != Qt::ActiveWindowFocusReason && e->reason() != Qt::PopupFocusReason)
    ringVisible_ = false;
  update();
  QWidget::focusOutEvent(e);
}

void VxControl::mousePressEvent(QMouseEvent* e) {
  if (Press(e))
    e->accept();
  else
    e->ignore();
}

void VxControl::mouseReleaseEvent(QMouseEvent* e) {
  if (Release(e))
    e->accept();
  else
    e->ignore();
}

void VxControl::mouseMoveEvent(QMouseEvent* e) {
  if (Motion(e))
    e->accept();
  else
    e->ignore();
}

void VxControl::mouseDoubleClickEvent(QMouseEvent* e) {
  if (DoubleClick(e)) {
    e->accept();
    return;
  }
  // Like a second press for controls that do not tell the two apart.
  mousePressEvent(e);
}

void VxControl::enterEvent(QEnterEvent*) { Enter(); }
void VxControl::leaveEvent(QEvent*) { Leave(); }

void VxControl::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Resized();
}

}  // namespace controls
