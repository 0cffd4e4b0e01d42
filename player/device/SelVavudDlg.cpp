/*
 * Fills a hidden drop-down list with the removable volumes and turns the dialog's buttons into a
 * result code, with the first volume's root as the choice. OnInitDialog has to run before
 * OnCommand, since OK reads back the entry that OnInitDialog selected.
 */
#include "player/device/SelVavudDlg.h"

#include <QComboBox>

#include "platform/Volumes.h"

namespace device {

namespace {
constexpr skin::ControlBinding kBindings[] = {
    {"seldrive.text.title", skin::kKindText, 1402},
    {"seldrive.text.vavud", skin::kKindText, 1401},
    {"seldrive.button.ok", skin::kKindButton, 1},
    {"seldrive.button.browse", skin::kKindButton, 1090},
    {"seldrive.button.cancel", skin::kKindButton, 2},
};
}  // namespace

CSelVavudDlg::CSelVavudDlg(QWidget* parent, std::shared_ptr<const platform::VolumeSource> volumes)
    : VxDialog(131, parent), volumes_(std::move(volumes)) {}

CSelVavudDlg::~CSelVavudDlg() = default;

void CSelVavudDlg::RegisterSkinControls() { RegisterBindings(kBindings); }

bool CSelVavudDlg::OnInitDialog() {
  if (!VxDialog::OnInitDialog()) return false;
  for (const skin::ControlBinding& b : kBindings) ShowSkinControl(skin::SkinKey(b.key), true);
  auto* drives = qobject_cast<QComboBox*>(Control(1400));
  if (drives) {
    drives->hide();
    // Looked up only here, when the list exists and the constructor was given no source, so a
    // source passed in replaces the system's volumes completely.
    if (!volumes_) volumes_ = platform::DefaultVolumeSource();
    for (const platform::VolumeInfo& v : volumes_->List())
      if (v.removable) drives->addItem(QString::fromStdString(v.root));
  }
  if (!drives || drives->count() == 0) {
    // Nothing to choose from: on as if Browse had been pressed.
    EndDialog(kBrowse);
    return true;
  }
  drives->setCurrentIndex(0);
  return true;
}

void CSelVavudDlg::OnCommand(int number) {
  if (number == 1) {
    auto* drives = qobject_cast<QComboBox*>(Control(1400));
    // The list is hidden, so its text is still entry 0 from OnInitDialog. Browse and Cancel leave
    // root_ as it was.
    root_ = drives ? drives->currentText() : QString();
    done(1);
  } else if (number == kBrowse) {
    done(kBrowse);
  } else if (number == 2) {
    done(2);
  }
}

}  // namespace device
