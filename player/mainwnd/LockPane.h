#pragma once
// What shows where a locked rear camera would be: the skin's lock picture
// (lock.png) and its text ("state-locked-camera": the title on the pane, the
// comment for screen readers), over the picture's own dark ground. A click
// (or a screen reader's press) asks for the recording's password, as the
// 後方 buttons do; the rear picture itself never shows while locked.
//
// A button for assistive technology; it takes no keyboard focus (the 後方
// buttons reach the same unlock by keyboard). User-interface thread only;
// the window owns it and places it over the rear camera's place.

#include <QAbstractButton>
#include <QImage>
#include <QString>

namespace mainwnd {

class LockPane : public QAbstractButton {
  Q_OBJECT
 public:
  // `picture` may be null (then the text alone); `text` is the pane's line,
  // `description` what screen readers add.
  LockPane(QWidget* parent, QImage picture, const QString& text, const QString& description);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QImage picture_;
};

}  // namespace mainwnd
