#pragma once
// A skinned push or check button drawn from up to seven state pictures
// (0 normal, 1 checked, 2 pushed, 3 disabled, 4 hover, 5 pushed2, 6 hover2)
// and a caption.
//
// Which state a paint shows (PaintState):
//   focused:     pressed → pushed2 for a checked check button, else pushed;
//                not pressed → hover2/checked for a checked check button
//                (by hover), else hover/normal;
//   not focused: disabled → disabled; else checked for a checked check
//                button, else normal.
// The mouse draws on top of that: 1 ms after the pointer arrives the button
// shows hover (hover2 when a checked check button); when it leaves, pushed
// (pushed2) only while the button is held down without having the focus, else
// normal (checked). A state without picture leaves the previous picture.
//
// Every left release inside the button toggles the checked flag (a push
// button toggles it too, it only never shows it) and then reports the click
// (Clicked, and the dialog's command with the control number). Space clicks
// the focused button. User-interface thread only.

#include <QTimer>
#include <optional>

#include "player/controls/VxControl.h"

namespace controls {

class VxButton : public VxControl {
  Q_OBJECT
 public:
  explicit VxButton(QWidget* parent = nullptr, int controlNumber = 0);

  // Space (pressed on release) and Enter, while the focus ring shows.
  bool WantsKey(const QKeyEvent& e) const override;

  // Stores the checked flag and repaints.
  void SetChecked(bool on);
  bool IsChecked() const { return checked_; }
  // 0 push, 1 check, 3 other (from the skin's `mode`).
  int Kind() const { return kind_; }
  bool IsHover() const { return hover_; }
  // Held down with the pointer inside (the platform's "pushed" look).
  bool IsPushed() const { return pressed_ && inside_; }
  // The state the last paint drew (-1 before the first paint).
  int ShownState() const { return shownState_; }

  // The paint rule above.
  static int PaintState(bool focused, bool pushed, bool disabled, int kind, bool checked,
                        bool hover);

  QAccessible::Role AccessibleRole() const override;
  void AccessibleState(QAccessible::State* state) const override;
  // Presses the button as a click would (assistive technology's action).
  void Click();

 signals:
  void Clicked();

 protected:
  void OnBind() override;
  void OnBackgroundTransferred() override;
  void Draw(QPainter& p) override;
  bool Press(QMouseEvent* e) override;
  bool Release(QMouseEvent* e) override;
  bool Motion(QMouseEvent* e) override;
  void Enter() override;
  void Leave() override;

 private:
  void keyPressEvent(QKeyEvent* e) final;
  void keyReleaseEvent(QKeyEvent* e) final;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void changeEvent(QEvent* e) final;

  void HoverReport();
  void LeaveReport();
  void DrawDirect(int state);

  int kind_ = 0;
  bool checked_ = false;
  bool hover_ = false;
  bool pressed_ = false;       // left button (or space) held on the button
  bool inside_ = false;        // the pointer is over the button
  std::optional<int> direct_;  // state drawn by the mouse tracking, until the next state change
  int shownState_ = -1;
  int lastPicture_ = -1;  // the state whose picture was drawn last
  QTimer hoverTimer_;
};

}  // namespace controls
