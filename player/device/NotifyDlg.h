#pragma once
// The one dialog through which the player shows every message of its
// catalogue (skin "NOTIFY", template 133), in one of three forms:
//   0 notice:       title, comment, OK                → 1
//   1 confirmation: title, comment, OK / Cancel        → 1 / 2
//   2 question:     title, centred comment, Yes / No   → 6 / 7
// The controls of the other forms are not shown. Escape ends any form with 2;
// Enter answers with the form's first button (OK, or Yes) unless the user has
// moved to another button with Tab.
// Built on the stack of the operation that shows it, run modally with that
// operation's window as parent. User-interface thread only.

#include <QString>

#include "player/controls/VxDialog.h"

namespace device {

class CNotifyDlg : public controls::VxDialog {
  Q_OBJECT
 public:
  enum Form : int { kNotice = 0, kConfirmation = 1, kQuestion = 2 };
  enum Result : int { kOk = 1, kCancel = 2, kYes = 6, kNo = 7 };

  explicit CNotifyDlg(QWidget* parent = nullptr);

  // Set before the dialog is run.
  void SetForm(int form) { form_ = form; }
  int Form() const { return form_; }
  void SetTitle(const QString& text) { title_ = text; }
  void SetComment(const QString& text) { comment_ = text; }
  void SetCenteredComment(const QString& text) { centred_ = text; }

 protected:
  void RegisterSkinControls() override;
  bool OnInitDialog() override;
  void OnCommand(int number) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  int form_ = kNotice;
  QString title_, comment_, centred_;
};

}  // namespace device
