#pragma once
// The about box (skin "ABOUT", template 136): title, the release date and the
// version on two lines, OK. User-interface thread only.

#include <QString>

#include "player/controls/VxDialog.h"

namespace skin {
class ApplicationDescription;
}

namespace device {

class CAboutDlg : public controls::VxDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
  // The texts of the application description; set before the dialog runs.
  void SetRelease(const QString& date, const QString& version);
  // "日付 : <date>", a line break, "バージョン : <version>".
  static QString VersionText(const QString& date, const QString& version);

 protected:
  void RegisterSkinControls() override;
  bool OnInitDialog() override;

 private:
  QString date_, version_;
};

// The about command: a parentless about box when the description has a
// usable "ABOUT" skin, run modally (its result); 0 when nothing was shown.
int ShowAbout(const skin::ApplicationDescription& app);

}  // namespace device
