#include "player/device/AboutDlg.h"

#include <QCoreApplication>

#include "platform/BugReportLog.h"
#include "player/controls/VxControl.h"
#include "player/skin/ApplicationDescription.h"

namespace device {

namespace {
constexpr skin::ControlBinding kBindings[] = {
    {"about.text.title", skin::kKindText, 1604},
    {"about.text.viewerver", skin::kKindText, 1600},
    {"about.button.ok", skin::kKindButton, 1},
};
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : VxDialog(136, parent) {}

// Only stores the texts; a box already initialised keeps showing what it had.
void CAboutDlg::SetRelease(const QString& date, const QString& version) {
  date_ = date;
  version_ = version;
}

QString CAboutDlg::VersionText(const QString& date, const QString& version) {
  return QCoreApplication::translate("Torvane", "日付 : ") + date + u'\n' +
         QCoreApplication::translate("Torvane", "バージョン : ") + version;
}

void CAboutDlg::RegisterSkinControls() { RegisterBindings(kBindings); }

bool CAboutDlg::OnInitDialog() {
  if (!VxDialog::OnInitDialog()) return false;
  for (const skin::ControlBinding& b : kBindings) ShowSkinControl(skin::SkinKey(b.key), true);
  if (controls::VxControl* c = SkinControl(skin::SkinKey("about.text.viewerver"))) {
    // The log a bug report asks for is named where the version is.
    const QString log = platform::BugReportLogPath();
    c->SetText(VersionText(date_, version_) +
               (log.isEmpty() ? QString()
                              : u'\n' + QCoreApplication::translate("Torvane", "ログ : ") + log));
  }
  return true;
}

int ShowAbout(const skin::ApplicationDescription& app) {
  // A null and an empty skin text both end here, before any dialog is built.
  const char* text = app.FindSkinText(skin::SkinKey("ABOUT"));
  if (!text || !*text) return 0;
  CAboutDlg dlg(nullptr);
  if (!dlg.LoadSkin(text, skin::SkinFontDefaults{app.DefaultFontFace(), app.DefaultFontSize()}))
    return 0;
  dlg.SetRelease(app.ReleaseDateText(), app.VersionText());
  return dlg.exec();
}

}  // namespace device
