#pragma once
// The password dialog (template 155) in its three modes:
//   1 login   skin "INITSET"    the login password, one entry field
//   2 unlock  skin "INITSET"    the open recording's password, one entry field
//   4 change  skin "PASSCHANGE" the login and the option-camera password, six
//                               entry fields enabled by their check buttons
// OK (or Enter) runs the OK step of InitsetRules: a message keeps the dialog
// open, values it names are stored in the user's settings, and the dialog
// ends with 1 only when the step says so. Escape does nothing; Cancel ends
// with 2. The edit fields are plain masked entries without a length limit.
//
// Built on the stack of the operation that shows it; user-interface thread
// only. The description and the store outlive the dialog.

#include <QString>
#include <functional>

#include "player/controls/VxDialog.h"
#include "player/device/InitsetRules.h"

class QLineEdit;

namespace platform {
class SettingsStore;
}
namespace skin {
class ApplicationDescription;
}

namespace device {

class CInitsetDlg : public controls::VxDialog {
  Q_OBJECT
 public:
  // Control numbers of the template.
  enum Field : int {
    kCtlTitle = 1091,
    kCtlCheckLogin = 1105,
    kCtlCheckFile = 1108,
    kCtlCurrent = 1092,
    kCtlNewLogin = 1093,
    kCtlNewLoginAgain = 1094,
    kCtlCurrentFile = 1098,
    kCtlNewFile = 1099,
    kCtlNewFileAgain = 1100,
  };

  // `store` receives the values a successful change names (may be null for
  // the login and unlock modes, which store nothing).
  CInitsetDlg(const skin::ApplicationDescription& app, platform::SettingsStore* store,
              QWidget* parent = nullptr);

  // The skin of that name from the description; false when its text is
  // missing or empty or the dialog cannot be built from it (the callers end
  // the player with code 18 then).
  bool LoadNamedSkin(const char* skinName);

  void SetExpected(const QString& first, const QString& second) {
    first_ = first;
    second_ = second;
  }
  void SetMode(int mode) { mode_ = mode; }
  int Mode() const { return mode_; }

  // The entry field of a control number (1092-1094, 1098-1100), or none.
  QLineEdit* Entry(int number) const;
  // The current entries and check buttons.
  InitsetEntries Entries() const;
  // The OK step (button 1 and Enter call it).
  void OkStep();

 protected:
  void RegisterSkinControls() override;
  bool OnInitDialog() override;
  void OnCommand(int number) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void EnableFields(std::initializer_list<int> numbers, bool on);

  const skin::ApplicationDescription& app_;
  platform::SettingsStore* store_;
  int mode_ = kModeLogin;
  QString first_, second_;
};

// How a failure to write a file or a setting is reported: a message box with
// the system's reason. Tests may replace it (empty: the message box).
using FileErrorReporter = std::function<void(QWidget* parent, const QString& text)>;
void SetFileErrorReporterForTesting(FileErrorReporter reporter);
void ReportFileError(QWidget* parent, const QString& text);

// Tests answer the password dialog instead of a user: the hook gets the
// built dialog and returns its result in place of the modal run.
using InitsetRunner = std::function<int(CInitsetDlg&)>;
void SetInitsetRunnerForTesting(InitsetRunner runner);
// Runs the dialog modally (or through the test hook).
int RunInitsetDialog(CInitsetDlg& dlg);

}  // namespace device
