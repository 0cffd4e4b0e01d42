#include "settingstool/QuillonDlg.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include "platform/ProgramFolder.h"
#include "platform/Volumes.h"
#include "settingstool/PictureButton.h"
#include "settingstool/PopupDlg.h"

// The pictures are compiled into the library; a static library has to ask for
// its resources to be registered.
static void RegisterQuillonArt() {
  static const bool done = [] {
    Q_INIT_RESOURCE(quillon_art);
    return true;
  }();
  (void)done;
}

namespace quillon {

namespace {

enum class Row { kVideo, kParking, kMic, kSpeaker, kFrameRate, kChannel, kGSensor };

struct OptionButton {
  int id;
  Row row;
  int value;
  int x, y, w, h;
  const char* picture;  // base name; G-sensor levels 1-8 take theirs from the label tables
};

const OptionButton kOptions[] = {
    {1046, Row::kVideo, 0, 114, 99, 107, 17, "video_front"},
    {1047, Row::kVideo, 1, 241, 99, 107, 17, "video_rear"},
    {1048, Row::kVideo, 2, 368, 99, 70, 17, "video_both"},
    {1041, Row::kParking, 0, 71, 191, 70, 17, "level_off"},
    {1042, Row::kParking, 1, 156, 191, 70, 17, "level_always"},
    {1043, Row::kParking, 2, 241, 191, 70, 17, "level_low"},
    {1044, Row::kParking, 3, 326, 191, 70, 17, "level_mid"},
    {1045, Row::kParking, 4, 411, 191, 70, 17, "level_high"},
    {1049, Row::kMic, 0, 185, 269, 70, 17, "vol_0"},
    {1050, Row::kMic, 1, 261, 269, 70, 17, "vol_1"},
    {1051, Row::kMic, 2, 336, 269, 70, 17, "vol_2"},
    {1052, Row::kMic, 3, 397, 269, 70, 17, "vol_3"},
    {1053, Row::kSpeaker, 0, 185, 304, 70, 17, "vol_0"},
    {1054, Row::kSpeaker, 1, 261, 304, 70, 17, "vol_1"},
    {1055, Row::kSpeaker, 2, 336, 304, 70, 17, "vol_2"},
    {1056, Row::kSpeaker, 3, 397, 304, 70, 17, "vol_3"},
    {1057, Row::kFrameRate, 0, 185, 411, 118, 17, "fps_low"},
    {1058, Row::kFrameRate, 1, 185, 439, 118, 17, "fps_mid"},
    {1059, Row::kFrameRate, 2, 185, 466, 118, 17, "fps_high"},
    {1060, Row::kChannel, 0, 185, 503, 107, 17, "ch_1"},
    {1061, Row::kChannel, 1, 299, 503, 107, 17, "ch_2"},
    {1062, Row::kChannel, 2, 411, 503, 70, 17, "ch_auto"},
    {1065, Row::kGSensor, 0, 56, 608, 48, 13, "g_off"},
    {1066, Row::kGSensor, 1, 118, 608, 43, 13, nullptr},
    {1067, Row::kGSensor, 2, 164, 608, 43, 13, nullptr},
    {1068, Row::kGSensor, 3, 210, 608, 43, 13, nullptr},
    {1069, Row::kGSensor, 4, 256, 608, 43, 13, nullptr},
    {1070, Row::kGSensor, 5, 302, 608, 43, 13, nullptr},
    {1071, Row::kGSensor, 6, 348, 608, 43, 13, nullptr},
    {1072, Row::kGSensor, 7, 394, 608, 43, 13, nullptr},
    {1073, Row::kGSensor, 8, 440, 608, 43, 13, nullptr},
};

// The shock thresholds the G-sensor levels 1-8 stand for, in g: with the
// vertical axis counted, and without it.
const char* const kGLabelsWithVertical[8] = {"g_0_6",  "g_0_7", "g_0_8", "g_0_9",
                                             "g_0_95", "g_1_0", "g_1_1", "g_1_2"};
const char* const kGLabelsIgnoreVertical[8] = {"g_0_4", "g_0_5", "g_0_6", "g_0_7",
                                               "g_0_8", "g_0_9", "g_1_0", "g_1_2"};

QPixmap Picture(const QString& name) {
  return QPixmap(QStringLiteral(":/quillon/") + name + ".png");
}

void SetOptionPictures(PictureButton* b, const QString& base) {
  b->SetPictures(Picture(base + "_off"), Picture(base + "_on"), Picture(base + "_grey"));
}

int* SettingOf(DevicePreferences& p, Row row) {
  switch (row) {
    case Row::kVideo:
      return &p.videoOutput;
    case Row::kParking:
      return &p.parkingMode;
    case Row::kMic:
      return &p.micLevel;
    case Row::kSpeaker:
      return &p.speakerLevel;
    case Row::kFrameRate:
      return &p.frameRateLevel;
    case Row::kChannel:
      return &p.channelMode;
    case Row::kGSensor:
      return &p.gSensorLevel;
  }
  return nullptr;
}

const OptionButton* FindOption(int id) {
  for (const OptionButton& o : kOptions)
    if (o.id == id) return &o;
  return nullptr;
}

constexpr int kDragStripHeight = 36;

}  // namespace

CQuillonDlg::CQuillonDlg(std::unique_ptr<platform::VolumeSource> volumes, QString programFolder,
                         QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
  RegisterQuillonArt();

  // 1. The settings path: the card's file, otherwise the one beside the program.
  if (!volumes) volumes = platform::DefaultVolumeSource();
  if (programFolder.isEmpty()) programFolder = platform::ProgramFolder();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  location_ = ChooseSettingsPath(*volumes, programFolder);
  QGuiApplication::restoreOverrideCursor();

  // 2. Icons and window text (the window menu is offered on the title strip).
  const QPixmap icon = Picture("icon");
  setWindowIcon(QIcon(icon));
  setWindowTitle(QString::fromUtf8("設定"));

  // 3. Size, background and every picture button at its place.
  background_ = Picture("background");
  setFixedSize(498, 758);
  for (const OptionButton& o : kOptions) {
    auto* b = new PictureButton(o.id, this);
    b->setGeometry(o.x, o.y, o.w, o.h);
    if (o.picture) SetOptionPictures(b, QString::fromLatin1(o.picture));
    connect(b, &QAbstractButton::clicked, this, [this, id = o.id] { OnButton(id); });
    buttons_[o.id] = b;
  }
  for (int id : {int(kIdIgnoreVertical), int(kIdEditNumber)}) {
    auto* b = new PictureButton(id, this);
    b->setGeometry(id == kIdIgnoreVertical ? QRect(256, 549, 19, 19) : QRect(185, 650, 19, 19));
    b->SetPictures(Picture("check_off"), Picture("check_on"));
    connect(b, &QAbstractButton::clicked, this, [this, id] { OnButton(id); });
    buttons_[id] = b;
  }
  struct Push {
    int id;
    QRect geometry;
    const char* picture;
  } pushes[] = {{kIdSave, {65, 708, 148, 31}, "save"}, {kIdClose, {285, 708, 148, 31}, "close"}};
  for (const Push& p : pushes) {
    auto* b = new PictureButton(p.id, this);
    b->setGeometry(p.geometry);
    b->SetPushButton(true);
    b->SetPictures(Picture(QString::fromLatin1(p.picture) + "_normal"),
                   Picture(QString::fromLatin1(p.picture) + "_pressed"));
    connect(b, &QAbstractButton::clicked, this, [this, id = p.id] { OnButton(id); });
    buttons_[p.id] = b;
  }

  // 4. The vehicle number: masked and disabled until its box is checked.
  number_ = new QLineEdit(this);
  number_->setObjectName(QString::number(kIdVehicleNumber));
  number_->setProperty("controlId", int(kIdVehicleNumber));
  number_->setGeometry(285, 650, 148, 19);
  number_->setEchoMode(QLineEdit::Password);
  number_->setEnabled(false);
  number_->setStyleSheet(QStringLiteral(
      "QLineEdit { background: #14181d; color: #f2f5f8; border: 1px solid #4c5562;"
      " border-radius: 3px; padding: 0 4px; font-family: 'Noto Sans CJK JP'; font-size: 12px;"
      " selection-background-color: #2a84bb; }"
      "QLineEdit:focus { border-color: #4cb3e8; }"
      "QLineEdit:disabled { background: #1b1f25; color: #8d96a3; border-color: #343a44; }"));

  // 5. The file, then the pictures that show it.
  LoadDeviceSettings(location_.path, prefs_);
  RefreshOptionImages();

  // 6. The stored number in the field.
  number_->setText(QString::fromLatin1(prefs_.VehicleNumber().c_str(), 6));
}

CQuillonDlg::~CQuillonDlg() = default;

PictureButton* CQuillonDlg::Button(int id) const {
  const auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

void CQuillonDlg::RefreshOptionImages() {
  const bool parkingGreyed = prefs_.frameRateLevel != 2;
  const char* const* gLabels =
      prefs_.ignoreVertical ? kGLabelsIgnoreVertical : kGLabelsWithVertical;
  for (const OptionButton& o : kOptions) {
    PictureButton* b = buttons_.at(o.id);
    if (o.row == Row::kGSensor && o.value >= 1)
      SetOptionPictures(b, QString::fromLatin1(gLabels[o.value - 1]));
    const bool greyed = o.row == Row::kParking && parkingGreyed;
    b->SetGreyed(greyed);
    b->SetMarked(!greyed && *SettingOf(prefs_, o.row) == o.value);
  }
  buttons_.at(kIdIgnoreVertical)->SetMarked(prefs_.ignoreVertical == 1);
  buttons_.at(kIdEditNumber)->SetMarked(editNumber_);
  update();
}

void CQuillonDlg::OnButton(int id) {
  if (id == kIdSave) return OnSave();
  if (id == kIdClose) return reject();
  if (id == kIdIgnoreVertical) {
    prefs_.ignoreVertical = 1 - prefs_.ignoreVertical;
  } else if (id == kIdEditNumber) {
    OnEditNumberToggled();
  } else if (const OptionButton* o = FindOption(id)) {
    switch (o->row) {
      case Row::kParking:
        // Parking recording needs the high frame rate.
        if (prefs_.frameRateLevel == 2) prefs_.parkingMode = o->value;
        break;
      case Row::kFrameRate:
        prefs_.frameRateLevel = o->value;
        if (o->value != 2) prefs_.parkingMode = 0;
        break;
      default:
        *SettingOf(prefs_, o->row) = o->value;
        break;
    }
  }
  RefreshOptionImages();
}

void CQuillonDlg::OnEditNumberToggled() {
  editNumber_ = !editNumber_;
  if (editNumber_) {
    number_->setEchoMode(QLineEdit::Normal);
    number_->setEnabled(true);
    number_->setText(number_->text());  // shows the text in clear
    number_->setFocus();
  } else {
    number_->setEchoMode(QLineEdit::Password);
    number_->setEnabled(false);
  }
}

void CQuillonDlg::OnSave() {
  const SaveResult result = SaveDeviceSettings(location_.folder, prefs_, *this);
  if (result == kSaveDone) {
    RunNotice(kNoticeSaved);
    accept();
  } else if (result == kSaveNotBegun) {
    RunNotice(kNoticeNotSaved);
  }
  // kSaveNotSaved: the window stays for correction. kSaveWriteFailed: the
  // file error was already shown; the window stays and nothing changed.
}

QString CQuillonDlg::VehicleNumberText() const { return number_->text(); }

bool CQuillonDlg::ShowNotice(NoticeMode popupMode) {
  return RunNotice(popupMode) == QDialog::Accepted;
}

int CQuillonDlg::RunNotice(NoticeMode popupMode) {
  popupMode_ = popupMode;
  emit NoticeShown(popupMode);
  CPopupDlg popup(this);
  return popup.exec();
}

void CQuillonDlg::ShowFileError(const QString& path, const QString& reason) {
  QMessageBox box(
      QMessageBox::Critical, windowTitle(),
      QString::fromUtf8("設定ファイルを書き込めませんでした。設定は保存されていません。"),
      QMessageBox::Ok, this);
  box.setObjectName(QStringLiteral("fileError"));
  box.setInformativeText(QString::fromUtf8("ファイル: %1\n理由: %2").arg(path, reason));
  box.exec();
}

void CQuillonDlg::ShowWindowMenu(const QPoint& globalPos) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("windowMenu"));
  QAction* about = menu.addAction(QStringLiteral("&About Quillon..."));
  about->setData(kIdmAboutBox);
  menu.addSeparator();
  QAction* close = menu.addAction(QString::fromUtf8("閉じる(&C)"));
  QAction* chosen = menu.exec(globalPos);
  if (chosen == about) ShowAbout();
  if (chosen == close) reject();
}

void CQuillonDlg::ShowAbout() {
  QMessageBox box(this);
  box.setObjectName(QStringLiteral("aboutBox"));
  box.setWindowTitle(QStringLiteral("About Quillon"));
  box.setIconPixmap(Picture("icon"));
  box.setText(QStringLiteral("Quillon, Version 1.0"));
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void CQuillonDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (background_.isNull())
    p.fillRect(rect(), QColor(0x1d, 0x22, 0x29));
  else
    p.drawPixmap(0, 0, background_);
}

void CQuillonDlg::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OnSave();
      return;
    case Qt::Key_Escape:
      reject();
      return;
    case Qt::Key_Space:
      // Alt+Space opens the window menu, as a captioned window's does.
      if (e->modifiers() & Qt::AltModifier) {
        ShowWindowMenu(mapToGlobal(QPoint(0, kDragStripHeight)));
        return;
      }
      break;
    default:
      break;
  }
  QDialog::keyPressEvent(e);
}

void CQuillonDlg::mousePressEvent(QMouseEvent* e) {
  if (e->position().y() < kDragStripHeight) {
    if (e->button() == Qt::LeftButton) {
      // Moving as if the caption had been grabbed: the window manager moves
      // it where it can; otherwise the window follows the pointer itself.
      if (windowHandle() && windowHandle()->startSystemMove()) return;
      dragging_ = true;
      dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
      return;
    }
    if (e->button() == Qt::RightButton) {
      ShowWindowMenu(e->globalPosition().toPoint());
      return;
    }
  }
  QDialog::mousePressEvent(e);
}

void CQuillonDlg::mouseMoveEvent(QMouseEvent* e) {
  if (dragging_ && (e->buttons() & Qt::LeftButton)) {
    move(e->globalPosition().toPoint() - dragOffset_);
    return;
  }
  QDialog::mouseMoveEvent(e);
}

void CQuillonDlg::mouseReleaseEvent(QMouseEvent* e) {
  if (dragging_ && e->button() == Qt::LeftButton) {
    dragging_ = false;
    return;
  }
  QDialog::mouseReleaseEvent(e);
}

}  // namespace quillon
