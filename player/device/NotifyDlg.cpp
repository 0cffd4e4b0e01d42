#include "player/device/NotifyDlg.h"

#include <QKeyEvent>

#include "player/controls/VxButton.h"
#include "player/controls/VxControl.h"

namespace device {

namespace {
struct Binding {
  int number;
  int kind;
  const char* key;
  int forms;  // bit f set: shown in form f
};
constexpr Binding kBindings[] = {
    {1100, skin::kKindText, "notify.text.title", 0b111},
    {1101, skin::kKindText, "notify.text.comment", 0b011},
    {1106, skin::kKindText, "notify.text.cencomment", 0b100},
    {1, skin::kKindButton, "notify.button.ok", 0b001},
    {1102, skin::kKindButton, "notify.button.selok", 0b010},
    {1103, skin::kKindButton, "notify.button.selcancel", 0b010},
    {1104, skin::kKindButton, "notify.button.selyes", 0b100},
    {1105, skin::kKindButton, "notify.button.selno", 0b100},
};
}  // namespace

CNotifyDlg::CNotifyDlg(QWidget* parent) : VxDialog(133, parent) {}

void CNotifyDlg::RegisterSkinControls() {
  for (const Binding& b : kBindings)
    Skin()->RegisterControl(skin::SkinKey(b.key), b.kind, b.number);
}

bool CNotifyDlg::OnInitDialog() {
  if (!VxDialog::OnInitDialog()) return false;
  auto setText = [this](const char* key, const QString& text) {
    if (controls::VxControl* c = SkinControl(skin::SkinKey(key))) c->SetText(text);
  };
  setText("notify.text.title", title_);
  setText("notify.text.comment", comment_);
  setText("notify.text.cencomment", centred_);
  for (const Binding& b : kBindings)
    if (form_ >= 0 && form_ <= 2 && (b.forms & (1 << form_)))
      ShowSkinControl(skin::SkinKey(b.key), true);
  return true;
}

void CNotifyDlg::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  auto* focused = qobject_cast<controls::VxButton*>(focusWidget());
  if (enter && !(focused && focused->FocusRingVisible())) {
    // Enter answers with the form's first button (OK, or Yes), as it did
    // before the buttons took the focus only by Tab.
    for (const Binding& b : kBindings)
      if (b.kind == skin::kKindButton && form_ >= 0 && form_ <= 2 && (b.forms & (1 << form_))) {
        OnCommand(b.number);
        return;
      }
  }
  VxDialog::keyPressEvent(e);
}

void CNotifyDlg::OnCommand(int number) {
  switch (number) {
    case 1:
    case 1102:
      done(kOk);
      break;
    case 2:
    case 1103:
      done(kCancel);
      break;
    case 1104:
      done(kYes);
      break;
    case 1105:
      done(kNo);
      break;
    default:
      break;
  }
}

}  // namespace device
