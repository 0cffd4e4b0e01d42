#pragma once
// The base of every skinned control: a QWidget that is the skin model's
// control (ISkinControl) and takes its background copy from the dialog
// (IBGTransfer). Each paint starts with the background copy and then calls the
// control's Draw hook; Qt's mouse events become Press/Release/Motion/Enter/
// Leave hooks that say whether the control handled them. The Qt paint, mouse
// and resize events are final: a control paints only through BeforeDraw and
// Draw and hears of its size through Resized, so every control's picture is
// its background copy plus its Draw. An unhandled press
// goes on to the dialog, which is what lets the user drag a window by any part
// of it that is not a working control.
//
// User-interface thread only. The control does not own its skin record
// (`Record()`): the dialog's SkinDescription does, and outlives the control.

#include <QtGui/qaccessible.h>

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include "player/controls/BGTransfer.h"
#include "player/skin/SkinControl.h"

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

namespace skin {
class VxContainer;
}

namespace controls {

class VxControl : public QWidget, public skin::ISkinControl, public IBGTransfer {
  Q_OBJECT
 public:
  explicit VxControl(QWidget* parent = nullptr, int controlNumber = 0);
  ~VxControl() override;

  // The number of the template control this control realises (its id in the
  // dialog); 0 for none.
  int ControlNumber() const { return number_; }
  void SetControlNumber(int number);

  // Gives the control its skin record, whose look it reads; the record must
  // outlive the control or be unbound first (Bind(nullptr)).
  void Bind(skin::VxContainer* record);
  skin::VxContainer* Record() const { return record_; }

  // The window text (a text control's caption, a button's caption for
  // assistive technology). Setting it does not repaint: callers invalidate, as
  // the dialogs do, or use SetText.
  void SetWindowText(const QString& text);
  const QString& WindowText() const { return text_; }
  // Sets the window text and repaints.
  void SetText(const QString& text);

  // ISkinControl: the window operations a layout mode needs.
  QRect Geometry() const override;
  QSize ParentClientSize() const override;
  void Move(const QRect& geometry, bool repaint) override;
  void Show() override;
  void Hide() override;
  void Enable(bool enabled) override;
  void Repaint() override;
  // Whether the control is shown in its dialog (its own flag, so that a
  // layout can be applied before the dialog itself is on screen).
  bool IsVisible() const override;
  bool IsEnabled() const override;

  // IBGTransfer: keeps a copy of the composition at the control's place.
  void TransferBackground(const QImage& composed) override;
  const QImage& BackgroundCopy() const { return background_; }
  int BackgroundTransfers() const { return transfers_; }

  // Paints so far (benchmarks and tests count them).
  int PaintCount() const { return paints_; }

  // Keyboard focus. Controls that take it take it by Tab and Shift+Tab only
  // (a click never moves the focus: the window's keys keep working after
  // any click). The ring shows while the focus came by the keyboard; focus
  // given any other way (by the program, back to a re-activated window that
  // showed none) shows no ring. A control answers its own keys only while its
  // ring shows; every other key goes to the window.
  bool FocusRingVisible() const { return ringVisible_ && hasFocus(); }
  // The ring's colour: the skin's focus colour (the dialog sets it).
  void SetFocusColour(const QColor& colour) { focusColour_ = colour; }
  const QColor& FocusColour() const { return focusColour_; }
  // Whether the control answers this key itself now (its ring shows and the
  // key is one of its own); the window handles every other key.
  virtual bool WantsKey(const QKeyEvent& e) const { return false; }

  // What assistive technology is told about the control.
  virtual QAccessible::Role AccessibleRole() const { return QAccessible::StaticText; }
  // The tooltip, else the window text.
  virtual QString AccessibleName() const;
  virtual void AccessibleState(QAccessible::State* state) const;

 protected:
  // Draws the control over its background copy, which `p` already holds.
  virtual void Draw(QPainter& p) {}
  // True when the coming Draw covers every pixel of the control with opaque
  // paint: the background copy beneath it is then not drawn first.
  virtual bool DrawCoversControl() const { return false; }
  // Mouse hooks; positions in control coordinates. Return true when handled;
  // an unhandled press goes on to the dialog (window drag).
  virtual bool Press(QMouseEvent* e) { return false; }
  virtual bool Release(QMouseEvent* e) { return false; }
  virtual bool Motion(QMouseEvent* e) { return false; }
  virtual bool DoubleClick(QMouseEvent* e) { return false; }
  virtual void Enter() {}
  virtual void Leave() {}
  // After Bind: read the record's properties.
  virtual void OnBind() {}
  // After a new background copy arrived.
  virtual void OnBackgroundTransferred() {}
  // At the start of every paint, before DrawCoversControl and Draw: where a
  // control takes content that arrived meanwhile (a video view its newest
  // frame).
  virtual void BeforeDraw() {}
  // After the control's size changed.
  virtual void Resized() {}
  // The focus ring's state follows the focus; controls that keep their own
  // state of it (a button's pressed look) extend these and call them.
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;

 private:
  void paintEvent(QPaintEvent* e) final;
  void mousePressEvent(QMouseEvent* e) final;
  void mouseReleaseEvent(QMouseEvent* e) final;
  void mouseMoveEvent(QMouseEvent* e) final;
  void mouseDoubleClickEvent(QMouseEvent* e) final;
  void enterEvent(QEnterEvent* e) final;
  void leaveEvent(QEvent* e) final;
  void resizeEvent(QResizeEvent* e) final;

  int number_ = 0;
  skin::VxContainer* record_ = nullptr;
  QString text_;
  QImage background_;
  int transfers_ = 0;
  int paints_ = 0;
  bool ringVisible_ = false;
  QColor focusColour_ = Qt::white;
};

}  // namespace controls
