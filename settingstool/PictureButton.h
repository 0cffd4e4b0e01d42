#pragma once
// The settings window's picture buttons: option buttons (unselected,
// selected and greyed pictures), check boxes (unchecked, checked) and push
// buttons (normal, pressed). The control number of the window's layout is
// kept as the button's id.
//
// The pictures carry the buttons' texts, so each button also tells assistive
// technology what it is: its accessible name is the text its picture shows
// (set by the window with setAccessibleName), its description the row it
// belongs to, its role radio button (option), check box or push button, and
// its state checked while marked and unavailable while greyed. Its one action
// (press, or toggle for a check box) clicks it, exactly as the pointer does.
// Tab reaches every button (a ring marks the one with the keyboard focus)
// and Space presses it.

#include <QAbstractButton>
#include <QPixmap>

namespace quillon {

class PictureButton : public QAbstractButton {
  Q_OBJECT
 public:
  PictureButton(int controlId, QWidget* parent);

  int ControlId() const { return id_; }

  // off: unselected / unchecked / normal; on: selected / checked / pressed;
  // grey: the greyed picture (option buttons only).
  void SetPictures(const QPixmap& off, const QPixmap& on, const QPixmap& grey = QPixmap());
  // Option and check buttons show "on" while marked; push buttons while held down.
  void SetMarked(bool marked);
  bool Marked() const { return marked_; }
  void SetGreyed(bool greyed);
  bool Greyed() const { return greyed_; }
  // True for push buttons: the "on" picture shows while the button is held.
  void SetPushButton(bool push) { push_ = push; }
  bool IsPushButton() const { return push_; }
  // True for check boxes (an option button otherwise, unless a push button).
  void SetCheckBox(bool check) { check_ = check; }
  bool IsCheckBox() const { return check_ && !push_; }

  // What the button shows now: "off", "on" or "grey" (tests read it).
  QString ShownState() const;

  QSize sizeHint() const override;
  // The drawn face inside the picture: where the button takes clicks.
  QRect Face() const { return face_; }

 protected:
  bool hitButton(const QPoint& pos) const override;
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void focusInEvent(QFocusEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

 private:
  int id_;
  QPixmap off_, on_, grey_;
  QRect face_;
  bool marked_ = false, greyed_ = false, push_ = false, check_ = false, hover_ = false;
  bool keyboardFocus_ = false;
};

}  // namespace quillon
