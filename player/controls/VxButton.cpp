/*
 * Turns pointer, key and focus events into a few flags and picks the state picture to draw from
 * them. PaintState derives the picture from the flags, but direct_, set by the hover and leave
 * reports, overrides it until a press, a focus change or a similar event clears it; that is why
 * many handlers reset direct_ before they call update(). Mouse, Space, Enter and assistive
 * technology all end in Click().
 */
#include "player/controls/VxButton.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "player/skin/SkinDescription.h"
#include "player/skin/SkinPainting.h"

namespace controls {

VxButton::VxButton(QWidget* parent, int controlNumber) : VxControl(parent, controlNumber) {
  setFocusPolicy(Qt::TabFocus);
  hoverTimer_.setSingleShot(true);
  hoverTimer_.setInterval(1);
  connect(&hoverTimer_, &QTimer::timeout, this, &VxButton::HoverReport);
}

// Bind calls this only with a record, so Record() needs no null check here;
// OnBackgroundTransferred can run on an unbound control and has one.
void VxButton::OnBind() {
  if (auto* props = Record()->PropsAs<skin::SkinButtonProps>()) {
    kind_ = props->kind;
    // The skin's caption names the button; the template's text only when the
    // skin gives none.
    if (props->caption && !props->caption->Caption().isEmpty())
      SetWindowText(props->caption->Caption());
  }
}

void VxButton::OnBackgroundTransferred() {
  // The state pictures are prepared again over the new background.
  if (auto* props = Record() ? Record()->PropsAs<skin::SkinButtonProps>() : nullptr)
    for (auto& s : props->states)
      if (s) s->Reset();
}

// The focus is tested first: pushed and hover count only with it, disabled only without it. A
// focused, checked check button that is hovered but not pushed gives kStateHover2; without the
// focus it gives kStateChecked.
int VxButton::PaintState(bool focused, bool pushed, bool disabled, int kind, bool checked,
                         bool hover) {
  const bool shownChecked = kind == skin::kButtonCheck && checked;
  if (focused) {
    if (pushed) return shownChecked ? skin::kStatePushed2 : skin::kStatePushed;
    if (shownChecked) return hover ? skin::kStateHover2 : skin::kStateChecked;
    return hover ? skin::kStateHover : skin::kStateNormal;
  }
  if (disabled) return skin::kStateDisabled;
  return shownChecked ? skin::kStateChecked : skin::kStateNormal;
}

// Does not emit Clicked, so a click handler may set the flag without being called again. The
// accessibility event names which flag changed, not its new value.
void VxButton::SetChecked(bool on) {
  checked_ = on;
  direct_.reset();
  update();
  if (QAccessible::isActive()) {
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent ev(this, changed);
    QAccessible::updateAccessibility(&ev);
  }
}

void VxButton::Draw(QPainter& p) {
  const int state = direct_
                        ? *direct_
                        : PaintState(hasFocus(), IsPushed(), !isEnabled(), kind_, checked_, hover_);
  // Keeps the state asked for even when an earlier picture stands in for it below: if state 4 has
  // no picture and state 0 was drawn before, shownState_ is 4 and picture is 0.
  shownState_ = state;
  auto* props = Record() ? Record()->PropsAs<skin::SkinButtonProps>() : nullptr;
  if (!props) return;
  const QImage* backdrop = BackgroundCopy().isNull() ? nullptr : &BackgroundCopy();
  // A state without picture keeps showing the picture drawn before it.
  int picture = state;
  if (!props->states[size_t(state)]) picture = lastPicture_;
  if (picture >= 0) lastPicture_ = picture;
  skin::PaintButtonState(*props, picture, p, size(), backdrop);
}

void VxButton::DrawDirect(int state) {
  direct_ = state;
  update();
}

void VxButton::HoverReport() {
  if (hover_ || !inside_) return;
  hover_ = true;
  DrawDirect(kind_ == skin::kButtonCheck && checked_ ? skin::kStateHover2 : skin::kStateHover);
}

void VxButton::LeaveReport() {
  hoverTimer_.stop();
  if (!hover_) return;
  hover_ = false;
  const bool shownChecked = kind_ == skin::kButtonCheck && checked_;
  // "Pushed" and nothing else: held down without the focus.
  if (IsPushed() && !hasFocus())
    DrawDirect(shownChecked ? skin::kStatePushed2 : skin::kStatePushed);
  else
    DrawDirect(shownChecked ? skin::kStateChecked : skin::kStateNormal);
}

// Returns true for every mouse button, since an unhandled press would go on to the dialog.
bool VxButton::Press(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return true;
  pressed_ = true;
  inside_ = rect().contains(e->position().toPoint());
  direct_.reset();
  update();
  return true;
}

bool VxButton::Release(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !pressed_) return true;
  pressed_ = false;
  const bool inside = rect().contains(e->position().toPoint());
  direct_.reset();
  update();
  if (inside) Click();
  return true;
}

// The flag flips before the signal, so a handler that reads IsChecked() sees the new value.
// Nothing here touches the button after the emit. Whether the button is enabled is for the caller
// to check, as doAction and the dialog's Enter key do.
void VxButton::Click() {
  checked_ = !checked_;
  update();
  emit Clicked();
}

bool VxButton::Motion(QMouseEvent* e) {
  const bool inside = rect().contains(e->position().toPoint());
  if (inside != inside_) {
    inside_ = inside;
    if (pressed_) {
      // The held button pops up and down with the pointer.
      direct_.reset();
      update();
    }
    if (!inside) LeaveReport();
  }
  // Started only while idle: starting a running timer begins its interval anew, and steady pointer
  // movement would hold the hover picture back.
  if (inside && !hover_ && !hoverTimer_.isActive()) hoverTimer_.start();
  return true;
}

void VxButton::Enter() {
  inside_ = true;
  if (!hover_ && !hoverTimer_.isActive()) hoverTimer_.start();
}

void VxButton::Leave() {
  inside_ = false;
  LeaveReport();
}

bool VxButton::WantsKey(const QKeyEvent& e) const {
  if (!FocusRingVisible()) return false;
  switch (e.key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter on the numeric keypad carries KeypadModifier, so that modifier is let through.
      return e.modifiers() == Qt::NoModifier || e.modifiers() == Qt::KeypadModifier;
    default:
      return false;
  }
}

void VxButton::keyPressEvent(QKeyEvent* e) {
  if (!WantsKey(*e)) {
    e->ignore();  // the window's key
    return;
  }
  if (e->key() != Qt::Key_Space) {
    // Enter presses at once, as a default button would.
    if (!e->isAutoRepeat()) Click();
    return;
  }
  if (!e->isAutoRepeat()) {
    pressed_ = true;
    // Set wherever the pointer is, because IsPushed() needs both flags; the key release puts the
    // pointer's real place back.
    inside_ = true;
    direct_.reset();
    update();
  }
}

void VxButton::keyReleaseEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Space && !e->isAutoRepeat() && pressed_) {
    pressed_ = false;
    inside_ = underMouse();
    direct_.reset();
    update();
    Click();
    return;
  }
  VxControl::keyReleaseEvent(e);
}

void VxButton::focusInEvent(QFocusEvent* e) {
  direct_.reset();
  update();
  VxControl::focusInEvent(e);
}

void VxButton::focusOutEvent(QFocusEvent* e) {
  direct_.reset();
  update();
  VxControl::focusOutEvent(e);
}

void VxButton::changeEvent(QEvent* e) {
  if (e->type() == QEvent::EnabledChange) {
    direct_.reset();
    update();
  }
  VxControl::changeEvent(e);
}

QAccessible::Role VxButton::AccessibleRole() const {
  return kind_ == skin::kButtonCheck ? QAccessible::CheckBox : QAccessible::Button;
}

void VxButton::AccessibleState(QAccessible::State* state) const {
  VxControl::AccessibleState(state);
  if (kind_ == skin::kButtonCheck) {
    state->checkable = true;
    state->checked = checked_;
  }
  state->pressed = IsPushed();
  state->hotTracked = hover_;
}

}  // namespace controls
