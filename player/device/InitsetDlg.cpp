#include "player/device/InitsetDlg.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

#include "platform/SettingsStore.h"
#include "player/controls/VxButton.h"
#include "player/controls/VxControl.h"
#include "player/device/ShowMessage.h"
#include "player/skin/ApplicationDescription.h"

namespace device {

namespace {

constexpr skin::ControlBinding kBindings[] = {
    {"initset.text.title", skin::kKindText, 1091},
    {"initset.button.chkstart", skin::kKindButton, 1105},
    {"initset.text.subtitlestart", skin::kKindText, 1106},
    {"initset.text.curpass", skin::kKindText, 1095},
    {"initset.text.newpass", skin::kKindText, 1096},
    {"initset.text.newpasscheck", skin::kKindText, 1097},
    {"initset.button.chkfile", skin::kKindButton, 1108},
    {"initset.text.subtitlefile", skin::kKindText, 1107},
    {"initset.text.curfilepass", skin::kKindText, 1101},
    {"initset.text.newfilepass", skin::kKindText, 1102},
    {"initset.text.newfilepasscheck", skin::kKindText, 1103},
    {"initset.button.ok", skin::kKindButton, 1},
    {"initset.button.cancel", skin::kKindButton, 2},
};

// The entry login and unlock modes never show, and the change mode's places.
constexpr int kLoginFields[] = {1092, 1093, 1094};
constexpr int kFileFields[] = {1098, 1099, 1100};
// The first three heights belong to kLoginFields, the last three to kFileFields, in the same
// order.
constexpr int kChangeY[] = {80, 115, 150, 245, 280, 315};

// What screen readers call each entry of the change form (the labels beside
// them repeat "現在のパスワード" for both halves), and its check buttons.
struct FieldName {
  int number;
  const char* name;
};
constexpr FieldName kChangeNames[] = {
    {1092, "現在のログインパスワード"},
    {1093, "新しいログインパスワード"},
    {1094, "新しいログインパスワード（確認）"},
    {1098, "現在のオプションカメラのパスワード"},
    {1099, "新しいオプションカメラのパスワード"},
    {1100, "新しいオプションカメラのパスワード（確認）"},
};

// What the one-entry modes never show, whatever their skin says.
constexpr const char* kHiddenInEntryModes[] = {"initset.button.chkstart", "initset.text.curpass",
                                               "initset.text.newpass", "initset.text.newpasscheck",
                                               "initset.button.chkfile"};

// A function-local static is built on first use, so the setter works whatever the order of static
// initialisation. An empty function selects the default.
FileErrorReporter& Reporter() {
  static FileErrorReporter r;
  return r;
}
InitsetRunner& Runner() {
  static InitsetRunner r;
  return r;
}

}  // namespace

void SetFileErrorReporterForTesting(FileErrorReporter reporter) {
  Reporter() = std::move(reporter);
}

void ReportFileError(QWidget* parent, const QString& text) {
  if (Reporter()) {
    Reporter()(parent, text);
    return;
  }
  QMessageBox::warning(parent, QStringLiteral("Torvane"), text);
}

void SetInitsetRunnerForTesting(InitsetRunner runner) { Runner() = std::move(runner); }

int RunInitsetDialog(CInitsetDlg& dlg) { return Runner() ? Runner()(dlg) : dlg.exec(); }

CInitsetDlg::CInitsetDlg(const skin::ApplicationDescription& app, platform::SettingsStore* store,
                         QWidget* parent)
    : VxDialog(155, parent), app_(app), store_(store) {}

bool CInitsetDlg::LoadNamedSkin(const char* skinName) {
  const char* text = app_.FindSkinText(skin::SkinKey(skinName));
  if (!text || !*text) return false;
  return LoadSkin(text, skin::SkinFontDefaults{app_.DefaultFontFace(), app_.DefaultFontSize()});
}

void CInitsetDlg::RegisterSkinControls() { RegisterBindings(kBindings); }

QLineEdit* CInitsetDlg::Entry(int number) const {
  // Null when the number has no control or the control is not a line edit, which is why callers
  // test the result.
  return qobject_cast<QLineEdit*>(Control(number));
}

void CInitsetDlg::EnableFields(std::initializer_list<int> numbers, bool on) {
  for (int n : numbers)
    if (QLineEdit* e = Entry(n)) e->setEnabled(on);
}

bool CInitsetDlg::OnInitDialog() {
  if (!VxDialog::OnInitDialog()) return false;
  if (mode_ == kModeChange) {
    for (int i = 0; i < 6; ++i) {
      const int number = i < 3 ? kLoginFields[i] : kFileFields[i - 3];
      if (QLineEdit* e = Entry(number)) {
        e->setGeometry(219, kChangeY[i], 114, 20);
        e->setEnabled(false);
        e->show();
      }
    }
    for (const FieldName& f : kChangeNames)
      if (QLineEdit* e = Entry(f.number))
        e->setAccessibleName(QCoreApplication::translate("Torvane", f.name));
    // The check buttons are named by the heading beside them.
    for (const auto& [check, heading] :
         {std::pair{"initset.button.chkstart", "initset.text.subtitlestart"},
          std::pair{"initset.button.chkfile", "initset.text.subtitlefile"}}) {
      controls::VxControl* box = SkinControl(skin::SkinKey(check));
      controls::VxControl* label = SkinControl(skin::SkinKey(heading));
      if (box && label && box->AccessibleName().isEmpty())
        box->setAccessibleName(label->AccessibleName());
    }
    for (const skin::ControlBinding& b : kBindings) ShowSkinControl(skin::SkinKey(b.key), true);
    return true;
  }
  // Login and unlock: one entry field; the labels the skin gives stay.
  for (int n : {1093, 1094, 1098, 1099, 1100})
    if (QLineEdit* e = Entry(n)) e->hide();
  if (QLineEdit* e = Entry(kCtlCurrent)) {
    e->setGeometry(143, 80, 114, 20);
    e->setEnabled(true);
    e->show();
    e->setFocus();
    e->setAccessibleName(mode_ == kModeUnlock
                             ? QCoreApplication::translate("Torvane", "録画ファイルのパスワード")
                             : QCoreApplication::translate("Torvane", "ログインパスワード"));
  }
  for (const skin::ControlBinding& b : kBindings) ShowSkinControl(skin::SkinKey(b.key), true);
  for (const char* key : kHiddenInEntryModes) ShowSkinControl(skin::SkinKey(key), false);
  return true;
}

// A missing field reads as empty text and a missing check button as unticked, so the rules always
// get a complete set of entries.
InitsetEntries CInitsetDlg::Entries() const {
  InitsetEntries e;
  auto text = [this](int n) {
    QLineEdit* edit = Entry(n);
    return edit ? edit->text() : QString();
  };
  e.current = text(1092);
  e.newLogin = text(1093);
  e.newLoginAgain = text(1094);
  e.currentFile = text(1098);
  e.newFile = text(1099);
  e.newFileAgain = text(1100);
  auto checked = [this](const char* key) {
    auto* b = SkinControlAs<controls::VxButton>(skin::SkinKey(key));
    return b && b->IsChecked();
  };
  e.loginChecked = checked("initset.button.chkstart");
  e.fileChecked = checked("initset.button.chkfile");
  return e;
}

void CInitsetDlg::OkStep() {
  const int mode = mode_;
  const InitsetOutcome out = InitsetOkStep(mode, first_, second_, Entries());
  // The change mode shows its sub-mode while the step runs.
  if (mode == kModeChange) mode_ = out.subMode;
  bool stored = true;
  if (store_ && (out.storeLogin || out.storeOptionCam)) stored = ApplyInitsetOutcome(*store_, out);
  if (!stored) {
    mode_ = mode;
    ReportFileError(this,
                    QCoreApplication::translate("Torvane", "パスワードを保存できませんでした: ") +
                        (store_ ? store_->FilePath() : QString()));
    return;
  }
  if (!out.message.isEmpty()) ShowMessageByKey(app_, skin::SkinKey(out.message), 0, this, 1);
  mode_ = mode;
  // The refused entries are emptied (the message said why), and the first of
  // them takes the focus, so the user types afresh.
  QLineEdit* first = nullptr;
  for (int number : out.refusedFields)
    if (QLineEdit* e = Entry(number)) {
      e->clear();
      if (!first && e->isEnabled() && e->isVisible()) first = e;
    }
  if (first) first->setFocus();
  if (out.endOk) done(1);
}

void CInitsetDlg::OnCommand(int number) {
  switch (number) {
    case 1:
      OkStep();
      break;
    case 2:
      done(2);
      break;
    case kCtlCheckLogin:
    // Both check buttons share this branch; each switches only its own three fields, and the text
    // already typed in them is kept.
    case kCtlCheckFile: {
      const bool login = number == kCtlCheckLogin;
      auto* b = SkinControlAs<controls::VxButton>(
          skin::SkinKey(login ? "initset.button.chkstart" : "initset.button.chkfile"));
      const bool on = b && b->IsChecked();
      if (login)
        EnableFields({1092, 1093, 1094}, on);
      else
        EnableFields({1098, 1099, 1100}, on);
      break;
    }
    default:
      break;
  }
}

// Escape and both Enter keys return without reaching the base class, so its own handling of them
// cannot close the dialog or run a second action.
void CInitsetDlg::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Escape:
      return;  // swallowed: only the Cancel button cancels
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OkStep();
      return;
    default:
      VxDialog::keyPressEvent(e);
  }
}

}  // namespace device
