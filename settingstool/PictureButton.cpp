#include "settingstool/PictureButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

namespace quillon {

namespace {

// What a screen reader (or an end-to-end test over AT-SPI) learns of a
// picture button.
class PictureButtonAccessible : public QAccessibleWidget {
 public:
  explicit PictureButtonAccessible(PictureButton* b) : QAccessibleWidget(b, RoleOf(b), QString()) {}

  static QAccessible::Role RoleOf(const PictureButton* b) {
    if (b->IsPushButton()) return QAccessible::Button;
    return b->IsCheckBox() ? QAccessible::CheckBox : QAccessible::RadioButton;
  }

  PictureButton* Button() const { return static_cast<PictureButton*>(object()); }

  QAccessible::Role role() const override { return RoleOf(Button()); }

  QString text(QAccessible::Text t) const override {
    switch (t) {
      case QAccessible::Name: {
        const QString name = Button()->accessibleName();
        return name.isEmpty() ? Button()->text() : name;
      }
      case QAccessible::Description:
        return Button()->accessibleDescription();
      default:
        return QAccessibleWidget::text(t);
    }
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    const PictureButton* b = Button();
    if (b->IsPushButton()) {
      s.pressed = b->isDown();
    } else {
      s.checkable = true;
      s.checked = b->Marked();
    }
    if (b->Greyed()) s.disabled = true;
    return s;
  }

  QStringList actionNames() const override {
    return QStringList{Button()->IsCheckBox() ? toggleAction() : pressAction()} +
           QAccessibleWidget::actionNames();
  }

  void doAction(const QString& action) override {
    if (action == pressAction() || action == toggleAction()) {
      // Queued, so the caller's request returns before any notice the click
      // opens starts its own event loop.
      QMetaObject::invokeMethod(Button(), &QAbstractButton::click, Qt::QueuedConnection);
      return;
    }
    QAccessibleWidget::doAction(action);
  }

  QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

QAccessibleInterface* PictureButtonFactory(const QString& className, QObject* object) {
  if (className == QLatin1String("quillon::PictureButton") && object && object->isWidgetType())
    return new PictureButtonAccessible(static_cast<PictureButton*>(object));
  return nullptr;
}

void NotifyState(PictureButton* b, bool checked, bool disabled) {
  if (!QAccessible::isActive()) return;
  QAccessible::State changed;
  changed.checked = checked;
  changed.disabled = disabled;
  QAccessibleStateChangeEvent ev(b, changed);
  QAccessible::updateAccessibility(&ev);
}

}  // namespace

PictureButton::PictureButton(int controlId, QWidget* parent)
    : QAbstractButton(parent), id_(controlId) {
  setObjectName(QString::number(controlId));
  setProperty("controlId", controlId);
  setCursor(Qt::PointingHandCursor);
  // Reached with Tab (a click does not take the focus from the number
  // field); Space presses the focused button.
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_Hover);
  static const bool factoryInstalled = [] {
    QAccessible::installFactory(PictureButtonFactory);
    return true;
  }();
  (void)factoryInstalled;
}

void PictureButton::SetPictures(const QPixmap& off, const QPixmap& on, const QPixmap& grey) {
  off_ = off;
  on_ = on;
  grey_ = grey;
  // The face is what the unselected picture covers; clicks on its transparent
  // margin are not the button's.
  face_ = QRect();
  const QImage img = off_.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
    for (int x = 0; x < img.width(); ++x)
      if (qAlpha(line[x]) > 0) face_ |= QRect(x, y, 1, 1);
  }
  update();
}

void PictureButton::SetMarked(bool marked) {
  if (marked_ == marked) return;
  marked_ = marked;
  update();
  NotifyState(this, true, false);
}

void PictureButton::SetGreyed(bool greyed) {
  if (greyed_ == greyed) return;
  greyed_ = greyed;
  setCursor(greyed ? Qt::ArrowCursor : Qt::PointingHandCursor);
  update();
  NotifyState(this, false, true);
}

QString PictureButton::ShownState() const {
  if (greyed_ && !grey_.isNull()) return QStringLiteral("grey");
  if (push_) return isDown() ? QStringLiteral("on") : QStringLiteral("off");
  return marked_ ? QStringLiteral("on") : QStringLiteral("off");
}

QSize PictureButton::sizeHint() const {
  return off_.isNull() ? QSize(16, 16) : off_.deviceIndependentSize().toSize();
}

bool PictureButton::hitButton(const QPoint& pos) const {
  return face_.isNull() ? rect().contains(pos) : face_.contains(pos);
}

void PictureButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QString state = ShownState();
  const QPixmap& pic = state == QLatin1String("grey") ? grey_
                       : state == QLatin1String("on") ? on_
                                                      : off_;
  if (!pic.isNull()) p.drawPixmap(rect(), pic);
  // Hover: a light wash over the picture, so the pointer shows what a click
  // would pick; a greyed button does not react.
  if (hover_ && !greyed_ && !(push_ && isDown())) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRect face = face_.isNull() ? rect() : face_;
    path.addRoundedRect(QRectF(face).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.fillPath(path, QColor(255, 255, 255, 28));
  }
  // The keyboard's place: a ring around the face, shown only when the focus
  // came from the keyboard, so a mouse user never sees it.
  if (hasFocus() && keyboardFocus_) {
    p.setRenderHint(QPainter::Antialiasing);
    const QRect face = face_.isNull() ? rect() : face_;
    p.setPen(QPen(QColor(0x4c, 0xb3, 0xe8), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(face).adjusted(0.75, 0.75, -0.75, -0.75), 3, 3);
  }
}

void PictureButton::focusInEvent(QFocusEvent* e) {
  keyboardFocus_ = e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason ||
                   e->reason() == Qt::ShortcutFocusReason;
  QAbstractButton::focusInEvent(e);
  update();
}

void PictureButton::focusOutEvent(QFocusEvent* e) {
  keyboardFocus_ = false;
  QAbstractButton::focusOutEvent(e);
  update();
}

void PictureButton::enterEvent(QEnterEvent* e) {
  hover_ = true;
  update();
  QAbstractButton::enterEvent(e);
}

void PictureButton::leaveEvent(QEvent* e) {
  hover_ = false;
  update();
  QAbstractButton::leaveEvent(e);
}

}  // namespace quillon
