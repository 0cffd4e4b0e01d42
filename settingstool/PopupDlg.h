#pragma once
// The settings tool's notices: white text on black under a "お知らせ"
// heading, with OK, or YES and NO.

#include <QDialog>
#include <QPixmap>

#include "settingstool/DeviceSettingsFile.h"

class QLabel;

namespace quillon {

class PictureButton;

class CPopupDlg : public QDialog {
  Q_OBJECT
 public:
  // The notice to show is the popup mode of the settings window that owns the
  // popup; another popupMode shows that one instead (parent of another kind).
  explicit CPopupDlg(QWidget* parent, NoticeMode popupMode = kNoticeOfOwner);

  NoticeMode PopupMode() const { return mode_; }
  QLabel* Text() const { return text1079_; }
  QLabel* SecondText() const { return text1080_; }
  PictureButton* OkButton() const { return ok_; }
  PictureButton* CancelButton() const { return cancel_; }

  // The two lines of a notice (the second is a space unless the notice has one).
  static QString NoticeLine(NoticeMode popupMode, int line);
  static bool HasTwoButtons(NoticeMode popupMode) { return popupMode == kNoticeAskChange; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void showEvent(QShowEvent*) override;

 private:
  NoticeMode mode_;
  QPixmap background_;
  QLabel* text1079_ = nullptr;
  QLabel* text1080_ = nullptr;
  PictureButton* ok_ = nullptr;
  PictureButton* cancel_ = nullptr;
};

}  // namespace quillon
