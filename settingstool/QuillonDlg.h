#pragma once
// The settings window: one row of picture buttons per device setting on a
// fixed background picture, the vehicle number, Save and Close.

#include <QDialog>
#include <QPoint>
#include <map>
#include <memory>

#include "platform/Volumes.h"
#include "settingstool/DevicePreferences.h"
#include "settingstool/DeviceSettingsFile.h"

class QLineEdit;

namespace quillon {

class PictureButton;

// Control numbers of the window.
enum QuillonControl : int {
  kIdSave = 1,
  kIdClose = 2,
  kIdVideoFront = 1046,
  kIdVideoRear = 1047,
  kIdVideoBoth = 1048,
  kIdParkingOff = 1041,  // 1041-1045: parking mode 0-4
  kIdMicOff = 1049,      // 1049-1052: microphone level 0-3
  kIdSpeakerOff = 1053,  // 1053-1056: speaker level 0-3
  kIdFrameLow = 1057,    // 1057-1059: frame-rate level 0-2
  kIdFrameMid = 1058,
  kIdFrameHigh = 1059,
  kIdChannel1 = 1060,    // 1060-1062: channel mode 0-2
  kIdGSensorOff = 1065,  // 1065-1073: G-sensor level 0-8
  kIdEditNumber = 1075,
  kIdIgnoreVertical = 1078,
  kIdVehicleNumber = 1081,
};
// The about item of the window menu.
inline constexpr int kIdmAboutBox = 16;

class CQuillonDlg : public QDialog, private SaveInteraction {
  Q_OBJECT
 public:
  // Without arguments: the machine's volumes (or the simulated list) and the
  // program file's folder, as the program runs.
  explicit CQuillonDlg(std::unique_ptr<platform::VolumeSource> volumes = nullptr,
                       QString programFolder = QString(), QWidget* parent = nullptr);
  ~CQuillonDlg() override;

  const DevicePreferences& Preferences() const { return prefs_; }
  const SettingsLocation& Location() const { return location_; }
  bool VehicleNumberEditFlag() const { return editNumber_; }
  // The notice the next (or the open) popup shows.
  NoticeMode PopupMode() const { return popupMode_; }
  PictureButton* Button(int id) const;
  QLineEdit* VehicleNumberField() const { return number_; }

  // Marks the button of each row that matches the setting, greys the parking
  // row while the frame rate is not high, then repaints the window.
  void RefreshOptionImages();

 signals:
  // A notice is about to be shown (mode as in NoticeMode).
  void NoticeShown(int popupMode);

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void OnButton(int id);
  void OnSave();
  void OnEditNumberToggled();
  void ShowWindowMenu(const QPoint& globalPos);
  void ShowAbout();
  int RunNotice(NoticeMode popupMode);  // the popup's QDialog result

  // SaveInteraction
  bool VehicleNumberEditOn() const override { return editNumber_; }
  QString VehicleNumberText() const override;
  bool ShowNotice(NoticeMode popupMode) override;
  void ShowFileError(const QString& path, const QString& reason) override;

  DevicePreferences prefs_;
  SettingsLocation location_;
  bool editNumber_ = false;
  NoticeMode popupMode_ = kNoticeNotSaved;
  QPixmap background_;
  std::map<int, PictureButton*> buttons_;
  QLineEdit* number_ = nullptr;
  bool dragging_ = false;
  QPoint dragOffset_;
};

}  // namespace quillon
