/*
 * Shows the about box as a skinned modal dialog. One binding table serves twice: to register the
 * controls with the skin, then to show them once the base dialog has initialised. The release date
 * and version wait in members until OnInitDialog writes them into their text control, so they have
 * to be set before that runs.
 */
#include "player/device/AboutDlg.h"

#include "player/controls/VxControl.h"
#include "player/skin/ApplicationDescription.h"

namespace device {

namespace {
struct Binding {
  int number;
  int kind;
  const char* key;
};
constexpr Binding kBindings[] = {
    {1604, skin::kKindText, "about.text.title"},
    {1600, skin::kKindText, "about.text.viewerver"},
    {1, skin::kKindButton, "about.button.ok"},
};
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : VxDialog(136, parent) {}

// Only stores the texts; a box already initialised keeps showing what it had.
void CAboutDlg::SetRelease(const QString& date, const QString& version) {
  date_ = date;
  version_ = version;
}

QString CAboutDlg::VersionText(const QString& date, const QString& version) {
  return QStringLiteral("日付 : ") + date + QStringLiteral("\nバージョン : ") + version;
}

void CAboutDlg::RegisterSkinControls() {
  for (const Binding& b : kBindings)
    Skin()->RegisterControl(skin::SkinKey(b.key), b.kind, b.number);
}

bool CAboutDlg::OnInitDialog() {
  if (!VxDialog::OnInitDialog()) return false;
  for (const Binding& b : kBindings) ShowSkinControl(skin::SkinKey(b.key), true);
  if (controls::VxControl* c = SkinControl(skin::SkinKey("about.text.viewerver")))
    c->SetText(VersionText(date_, version_));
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
