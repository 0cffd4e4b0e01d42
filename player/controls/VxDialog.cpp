/*
 * Builds a dialog in two steps: the constructor creates the template's plain controls, and after
 * LoadSkin the first Create, show or exec runs OnInitDialog, which places the window and swaps
 * template controls for skinned ones. Painting then goes through one saved picture: Compose draws
 * the skin's layers for the current mode and hands each control its part, and later paints only
 * copy the picture until it is marked stale. Button clicks and Escape meet in OnCommand, and a
 * left press that no control handled can drag the window.
 */
#include "player/controls/VxDialog.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "player/controls/DialogTemplates.h"
#include "player/controls/VxButton.h"
#include "player/controls/VxGSensorGraph.h"
#include "player/controls/VxImage.h"
#include "player/controls/VxListCtrl.h"
#include "player/controls/VxMemDC.h"
#include "player/controls/VxSlider.h"
#include "player/controls/VxText.h"
#include "player/controls/VxVideoView.h"
#include "player/skin/SkinGrammar.h"

namespace controls {

// Gives null for a type it does not know, and AttachControls then leaves the template control as
// it is. A map is a bare VxControl, whose Draw adds nothing to its background copy. The parent
// owns the result.
VxControl* CreateSkinControl(int type, QWidget* parent, int controlNumber) {
  switch (type) {
    case skin::kKindImage:
      return new VxImage(parent, controlNumber);
    case skin::kKindText:
      return new VxText(parent, controlNumber);
    case skin::kKindButton:
      return new VxButton(parent, controlNumber);
    case skin::kKindSlider:
      return new VxSlider(parent, controlNumber);
    case skin::kKindList:
      return new VxListCtrl(parent, controlNumber);
    case skin::kKindVideo:
      return new VxVideoView(parent, controlNumber);
    case skin::kKindMap:
      return new VxControl(parent, controlNumber);
    case skin::kKindGSensor:
      return new VxGSensorGraph(parent, controlNumber);
    default:
      return nullptr;
  }
}

VxDialog::VxDialog(int templateNumber, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), template_(templateNumber) {
  // The whole client area is painted from the composed background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  BuildDialogTemplate(templateNumber, this);
  if (const DialogTemplate* t = FindDialogTemplate(templateNumber)) resize(t->size);
}

VxDialog::~VxDialog() {
  // The controls go before the description whose records they read.
  for (VxControl* c : controls_) {
    c->Bind(nullptr);
    // Deleting a child also takes it off the dialog's child list, so the QWidget destructor does
    // not delete it again.
    delete c;
  }
  controls_.clear();
  skin_.reset();
}

bool VxDialog::LoadSkin(const char* skinText, skin::SkinFontDefaults fonts) {
  if (!skinText) return false;
  skin_ = std::make_unique<skin::SkinDescription>(std::move(fonts));
  // RegisterBindings does nothing while there is no description, so the registration comes after
  // it is made and before the text is loaded into it.
  RegisterSkinControls();
  skin_->Load(skinText);
  return true;
}

bool VxDialog::Create() {
  if (!skin_) return false;
  return EnsureInitialised();
}

bool VxDialog::EnsureInitialised() {
  if (initialised_) return true;
  // Set before the call, so that an OnInitDialog that shows the dialog itself does not start a
  // second initialisation. Only the first caller gets OnInitDialog's result; later ones get true.
  initialised_ = true;
  return OnInitDialog();
}

void VxDialog::setVisible(bool visible) {
  if (visible) {
    EnsureInitialised();
    if (endedEarly_) return;  // ended itself while initialising: never shown
  }
  QDialog::setVisible(visible);
}

int VxDialog::exec() {
  EnsureInitialised();
  if (endedEarly_) {
    const int r = *endedEarly_;
    // Cleared so that the next exec() runs normally instead of returning this result again.
    endedEarly_.reset();
    setResult(r);
    return r;
  }
  return QDialog::exec();
}

// While the dialog is not visible there is nothing to close, so the result is parked: EndDialog(2)
// from within OnInitDialog makes exec() return 2 without showing a window.
void VxDialog::EndDialog(int result) {
  if (isVisible()) {
    done(result);
  } else {
    endedEarly_ = result;
    setResult(result);
  }
}

bool VxDialog::OnInitDialog() {
  if (!skin_) return false;
  // The size must be settled before AttachControls, whose ApplyMode(0) lays the controls out in
  // the dialog's client area.
  Place();
  setWindowTitle(skin_->Title());
  AttachControls();
  return true;
}

void VxDialog::Place() {
  const skin::PixelRect& g = skin_->Geometry();
  // A skin's numbers are kept to what a screen can hold, so the window
  // rectangle's arithmetic cannot wrap.
  int x = skin::ClampCoord(g.x), y = skin::ClampCoord(g.y);
  // A skin without a usable size keeps the template's size.
  const int w = g.w > 0 ? skin::ClampCoord(g.w) : width();
  const int h = g.h > 0 ? skin::ClampCoord(g.h) : height();
  // With an owner, x and y count from the corner of its frame, and a negative one means centred on
  // it. An owner at left 100 and 800 wide with a dialog 300 wide gives (800 - 300) / 2 + 100 =
  // 350, while x = 20 gives 120. Without an owner, values from 0 up are screen positions.
  if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
    const QRect pr = owner->frameGeometry();
    if (x < 0) x = (pr.width() - w) / 2;
    if (y < 0) y = (pr.height() - h) / 2;
    x += pr.left();
    y += pr.top();
  } else if (x < 0 || y < 0) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect sr = screen ? screen->geometry() : QRect(0, 0, 0, 0);
    if (x < 0) x = sr.left() + (sr.width() - w) / 2;
    if (y < 0) y = sr.top() + (sr.height() - h) / 2;
  }
  setGeometry(skin::ClampCoord(x), skin::ClampCoord(y), w, h);
}

void VxDialog::AttachControls() {
  for (int i = 0; i < skin_->ControlCount(); ++i) {
    skin::SkinControlEntry* e = skin_->ControlAt(i);
    QWidget* tmpl = FindTemplateControl(this, e->number);
    if (!e->record) {
      if (tmpl) tmpl->hide();
      continue;
    }
    skin::VxContainer* rec = e->record.get();
    const int number = rec->ControlNumber() ? rec->ControlNumber() : e->number;
    VxControl* c = CreateSkinControl(rec->Type(), this, number);
    if (!c) continue;
    if (tmpl) {
      // The skinned control takes the template control's place and texts.
      c->setGeometry(tmpl->geometry());
      c->setToolTip(tmpl->toolTip());
      const QVariant text = tmpl->property("text");
      if (text.isValid()) c->SetWindowText(text.toString());
      delete tmpl;
    }
    c->hide();
    c->SetFocusColour(QColor::fromRgba(skin_->FocusColour()));
    c->Bind(rec);
    rec->AttachControl(c);
    if (e->kind == skin::kKindText) {
      const auto* t = rec->PropsAs<skin::SkinTextProps>();
      // A text control takes the skin's caption even when that is empty, which wipes the
      // template's text; a button keeps the template's text in that case.
      c->SetWindowText(t && t->caption ? t->caption->Caption() : QString());
    } else if (e->kind == skin::kKindList) {
      if (auto* list = qobject_cast<VxListCtrl*>(c)) list->SetupFromSkin();
    }
    if (auto* b = qobject_cast<VxButton*>(c))
      connect(b, &VxButton::Clicked, this, [this, number] {
        emit Command(number);
        OnCommand(number);
      });
    if (auto* l = qobject_cast<VxListCtrl*>(c))
      connect(l, &VxListCtrl::ItemDoubleClicked, this, [this, l](int row) {
        emit ListDoubleClicked(l, row);
        OnListDoubleClick(l, row);
      });
    controls_.push_back(c);
    rec->ApplyMode(0);
  }
  // Pictures lie beneath the controls: the map page, then the video views.
  for (VxControl* c : controls_)
    if (c->Record() && c->Record()->Type() == skin::kKindVideo) c->lower();
  // lower() sends a widget to the very bottom, so the loop that runs last wins: maps end up
  // beneath the video views.
  for (VxControl* c : controls_)
    if (c->Record() && c->Record()->Type() == skin::kKindMap) c->lower();
  // Plain template controls (entry fields, drop-down lists) stay on top.
  for (QObject* o : children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !qobject_cast<VxControl*>(w) && !w->isWindow())
      w->raise();
  // Tab order follows the key order of the focusable controls.
  QWidget* prev = nullptr;
  for (VxControl* c : controls_) {
    if (c->focusPolicy() == Qt::NoFocus) continue;
    if (prev) setTabOrder(prev, c);
    prev = c;
  }
}

// Changes which background layers are composed and which mode ShowSkinControl writes to; the
// controls' own layout is not applied here.
void VxDialog::SetLayoutMode(int mode) {
  if (mode == mode_) return;
  mode_ = mode;
  MarkBackgroundStale();
}

void VxDialog::MarkBackgroundStale() {
  stale_ = true;
  update();
}

QWidget* VxDialog::Control(int number) const { return FindTemplateControl(this, number); }

VxControl* VxDialog::SkinControl(const skin::SkinKey& key) const {
  if (!skin_) return nullptr;
  const skin::SkinControlEntry* e = skin_->FindControl(key);
  if (!e || !e->record) return nullptr;
  return dynamic_cast<VxControl*>(e->record->Control());
}

bool VxDialog::ShowSkinControl(const skin::SkinKey& key, bool shown, bool enabled) {
  if (!skin_ || !skin_->SetModeState(key, mode_, shown, enabled)) return false;
  // Relies on SetModeState returning true only for a key whose entry has a record; neither pointer
  // is tested here.
  skin_->FindControl(key)->record->ApplyMode(mode_);
  return true;
}

void VxDialog::resizeEvent(QResizeEvent* e) {
  if (saved_.size() != size()) stale_ = true;
  QDialog::resizeEvent(e);
}

void VxDialog::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!stale_ && !saved_.isNull() && saved_.size() == size()) {
    // An unchanged dialog: one copy of the saved background.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), saved_);
    return;
  }
  Compose();
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(0, 0), saved_);
}

void VxDialog::Compose() {
  ++compositions_;
  QImage target(size(), QImage::Format_RGB32);
  QPainter tp(&target);
  {
    // The inner scope ends dc, which paints through tp, before tp.end() closes the painter on the
    // target.
    VxMemDC dc(&tp, rect(), nullptr, Qt::black);
    QPainter& q = dc.Painter();
    const std::vector<skin::ImageLayer*> layers =
        skin_ ? skin_->BackgroundLayers(mode_) : std::vector<skin::ImageLayer*>();
    // Compared before composedSize_ is overwritten below. A lone layer is reset only when the size
    // changed since the last composition; when there are several, each is reset every time.
    const bool resized = composedSize_ != size();
    if (layers.size() <= 1) {
      if (!layers.empty()) {
        // A layer prepared for another window size is rendered again.
        if (resized) layers.front()->Reset();
        layers.front()->Prepare(&q, size());
        layers.front()->Draw(size(), &q);
      }
    } else {
      // Each layer replaces what lies under its rectangle; later ones cover
      // earlier ones.
      for (skin::ImageLayer* layer : layers) {
        layer->Reset();
        layer->Prepare(&q, size());
        layer->Draw(size(), &q);
      }
    }
    composedSize_ = size();
  }
  tp.end();
  saved_ = std::move(target);
  // Cleared before the transfers, so that if a control's hook marks the background stale again,
  // the mark survives until the next paint.
  stale_ = false;
  for (VxControl* c : controls_) c->TransferBackground(saved_);
}

bool VxDialog::event(QEvent* e) {
  if (e->type() == SliderNotifyEvent::EventType()) {
    auto* n = static_cast<SliderNotifyEvent*>(e);
    emit SliderNotified(n->Slider(), n->Position());
    OnSliderNotify(n->Slider(), n->Position());
    return true;
  }
  return QDialog::event(e);
}

void VxDialog::OnCommand(int number) {
  if (number == 1) done(1);
  if (number == 2) done(2);
}

void VxDialog::mousePressEvent(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton && draggable_) {
    // A press on the client area moves the window: through the window
    // manager's own move where one runs, by hand otherwise.
    QWindow* w = windowHandle();
    if (w && w->startSystemMove()) return;
    dragging_ = true;
    // A press at (500, 300) with the frame at (400, 250) stores (100, 50); when the pointer
    // reaches (520, 310) the frame moves to (420, 260), which keeps the grabbed point under the
    // pointer.
    dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
    return;
  }
  QDialog::mousePressEvent(e);
}

void VxDialog::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_ && (e->buttons() & Qt::LeftButton)) {
    move(e->globalPosition().toPoint() - dragOffset_);
    return;
  }
  QDialog::mouseMoveEvent(e);
}

void VxDialog::mouseReleaseEvent(QMouseEvent* e) {
  if (dragging_ && e->button() == Qt::LeftButton) {
    dragging_ = false;
    return;
  }
  QDialog::mouseReleaseEvent(e);
}

void VxDialog::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    // Returns before QDialog sees the key, whose own Escape handling would reject the dialog with
    // result 0 instead of running command 2.
    case Qt::Key_Escape:
      // The platform's cancel command.
      emit Command(2);
      OnCommand(2);
      return;
    // A focused button showing its ring takes a plain Enter itself, so for such a button what
    // arrives here is an Enter it ignored, for instance with Shift held.
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Only a button whose focus ring shows is pressed by Enter.
      if (auto* b = qobject_cast<VxButton*>(focusWidget());
          b && b->isEnabled() && b->FocusRingVisible()) {
        b->Click();
        return;
      }
      break;
    default:
      break;
  }
  QDialog::keyPressEvent(e);
}

void VxDialog::RegisterBindings(std::span<const skin::ControlBinding> bindings) {
  if (!Skin()) return;
  for (const skin::ControlBinding& b : bindings)
    Skin()->RegisterControl(skin::SkinKey(b.key), b.kind, b.number);
}

}  // namespace controls
