#pragma once
// The source choice of the Open command (skin "SELDRIVE", template 131): the
// removable volumes in drive order fill a hidden drop-down list; OK takes the
// first of them, Browse ends with 1090, Cancel with 2. With no removable
// volume the dialog ends at once with 1090, without showing, so the caller
// goes straight on to the folder browser. User-interface thread only.

#include <QString>
#include <memory>

#include "player/controls/VxDialog.h"

namespace platform {
class VolumeSource;
}

namespace device {

class CSelVavudDlg : public controls::VxDialog {
  Q_OBJECT
 public:
  static constexpr int kBrowse = 1090;

  // `volumes` is read when the dialog initialises; none: the system's.
  explicit CSelVavudDlg(QWidget* parent = nullptr,
                        std::shared_ptr<const platform::VolumeSource> volumes = nullptr);
  ~CSelVavudDlg() override;

  // The chosen root ("E:\" on the card's platform, a mount point with its
  // trailing "/" here) after OK; empty otherwise.
  const QString& ChosenRoot() const { return root_; }

 protected:
  void RegisterSkinControls() override;
  bool OnInitDialog() override;
  void OnCommand(int number) override;

 private:
  std::shared_ptr<const platform::VolumeSource> volumes_;
  QString root_;
};

}  // namespace device
