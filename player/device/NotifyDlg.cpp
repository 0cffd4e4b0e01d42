/*
 * Runs one message box in three forms over a single skin template. A table binds the controls of
 * all forms, and a second table, matched to it row for row, says which forms use each control.
 * Both the first display and the Enter key read that pair of tables, so the visible buttons and
 * the default answer stay in step. A button's number goes to OnCommand, which turns it into the
 * dialog's result.
 */
#include "player/device/NotifyDlg.h"

#include <QKeyEvent>
#include <iterator>

#include "player/controls/VxButton.h"
#include "player/controls/VxControl.h"

namespace device {

namespace {
// Row order matters: Enter takes the first button row of the form, so an accepting button must
// stand above its refusing one. For form 1 the mask is 0b010, whose first button row is 1102, not
// 1103.
constexpr skin::ControlBinding kBindings[] = {
    {"notify.text.title", skin::kKindText, 1100},
    {"notify.text.comment", skin::kKindText, 1101},
    {"notify.text.cencomment", skin::kKindText, 1106},
    {"notify.button.ok", skin::kKindButton, 1},
    {"notify.button.selok", skin::kKindButton, 1102},
    {"notify.button.selcancel", skin::kKindButton, 1103},
    {"notify.button.selyes", skin::kKindButton, 1104},
    {"notify.button.selno", skin::kKindButton, 1105},
};
// The forms each row above is shown in (bit f set: form f), row for row.
constexpr int kForms[] = {0b111, 0b011, 0b100, 0b001, 0b010, 0b010, 0b100, 0b100};
// Catches a row added to one table alone; two rows swapped in one table would still build.
static_assert(std::size(kForms) == std::size(kBindings));
}  // namespace

CNotifyDlg::CNotifyDlg(QWidget* parent) : VxDialog(133, parent) {}

void CNotifyDlg::RegisterSkinControls() { RegisterBindings(kBindings); }

bool CNotifyDlg::OnInitDialog() {
  if (!VxDialog::OnInitDialog()) return false;
  auto setText = [this](const char* key, const QString& text) {
    // A skin without this control just goes without the text.
    if (controls::VxControl* c = SkinControl(skin::SkinKey(key))) c->SetText(text);
  };
  setText("notify.text.title", title_);
  setText("notify.text.comment", comment_);
  setText("notify.text.cencomment", centred_);
  // The range check keeps the shift valid, and a form outside 0 to 2 shows no control here.
  for (size_t i = 0; i < std::size(kBindings); ++i)
    if (form_ >= 0 && form_ <= 2 && (kForms[i] & (1 << form_)))
      ShowSkinControl(skin::SkinKey(kBindings[i].key), true);
  return true;
}

void CNotifyDlg::keyPressEvent(QKeyEvent* e) {
  const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
  auto* focused = qobject_cast<controls::VxButton*>(focusWidget());
  // A button with a visible focus ring was chosen by the user, so Enter is then left to the base
  // class.
  if (enter && !(focused && focused->FocusRingVisible())) {
    // Enter answers with the form's first button (OK, or Yes), as it did
    // before the buttons took the focus only by Tab.
    for (size_t i = 0; i < std::size(kBindings); ++i)
      if (kBindings[i].kind == skin::kKindButton && form_ >= 0 && form_ <= 2 &&
          (kForms[i] & (1 << form_))) {
        OnCommand(kBindings[i].number);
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
