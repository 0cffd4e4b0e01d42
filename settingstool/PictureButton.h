#pragma once
// The settings window's picture buttons: option buttons (unselected,
// selected and greyed pictures), check boxes (unchecked, checked) and push
// buttons (normal, pressed). The control number of the window's layout is
// kept as the button's id.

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

 private:
  int id_;
  QPixmap off_, on_, grey_;
  QRect face_;
  bool marked_ = false, greyed_ = false, push_ = false, hover_ = false;
};

}  // namespace quillon
