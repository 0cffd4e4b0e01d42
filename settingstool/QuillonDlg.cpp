/*
 * Builds a frameless, fixed-size settings window from a table of option buttons and keeps the
 * edited values in one preferences object. The constructor picks the settings location, creates
 * the controls, loads the file and then draws the loaded values. A click on an option or check box
 * changes the stored state first, and one refresh then redraws the buttons from it, so the
 * pictures follow the data and not the other way round. Saving hands the preferences to the file
 * code together with this window, which answers its questions through the SaveInteraction
 * overrides. Closing leaves without calling the save code.
 */
#include "settingstool/QuillonDlg.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <cstring>

#include "platform/BugReportLog.h"
#include "platform/ProgramFolder.h"
#include "platform/Volumes.h"
#include "settingstool/PictureButton.h"
#include "settingstool/PopupDlg.h"

// The pictures are compiled into the library; a static library has to ask for
// its resources to be registered.
static void RegisterQuillonArt() {
  // The function-local static runs the registration once, however many windows are created.
  static const bool done = [] {
    // Q_INIT_RESOURCE does not work inside a namespace, which is why this function stands outside
    // quillon.
    Q_INIT_RESOURCE(quillon_art);
    return true;
  }();
  (void)done;
}

namespace quillon {

namespace {

// A new row needs a case in both RowText and SettingOf, because RefreshOptionImages dereferences
// what SettingOf returns without checking it.
enum class Row { kVideo, kParking, kMic, kSpeaker, kFrameRate, kChannel, kGSensor };

// One option: clicking button id stores value in the setting of its row, and the button is marked
// while that setting equals value. Ids must be unique, since they are the keys of buttons_. The
// position and size are window pixels.
struct OptionButton {
  int id;
  Row row;
  int value;
  int x, y, w, h;
  const char* picture;  // base name; G-sensor levels 1-8 take theirs from the label tables
};

// Both the constructor and RefreshOptionImages walk this table, so an entry added here gets its
// button, click handling and marking from it. It also needs a place in the constructor's tab order
// list.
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
// Both tables are indexed by level minus one and need eight entries. Level 3 reads index 2: g_0_8
// with the vertical axis counted, g_0_6 without it.
const char* const kGLabelsIgnoreVertical[8] = {"g_0_4", "g_0_5", "g_0_6", "g_0_7",
                                               "g_0_8", "g_0_9", "g_1_0", "g_1_2"};

// What each picture shows, said to assistive technology as the button's name.
struct PictureText {
  // The base name, without the _off, _on or _grey ending.
  const char* picture;
  const char* text;
};
const PictureText kPictureTexts[] = {
    {"video_front", "フロントカメラ"},
    {"video_rear", "リアカメラ"},
    {"video_both", "両方"},
    {"level_off", "OFF"},
    {"level_always", "常時"},
    {"level_low", "低"},
    {"level_mid", "中"},
    {"level_high", "高"},
    {"vol_0", "OFF"},
    {"vol_1", "低"},
    {"vol_2", "中"},
    {"vol_3", "高"},
    {"fps_low", "低（前方 5fps）"},
    {"fps_mid", "中（前方 10fps）"},
    {"fps_high", "高（前方 30fps）"},
    {"ch_1", "1CH（前方）"},
    {"ch_2", "2CH（前方+後方）"},
    {"ch_auto", "自動"},
    {"g_off", "OFF"},
    {"g_0_4", "0.4G"},
    {"g_0_5", "0.5G"},
    {"g_0_6", "0.6G"},
    {"g_0_7", "0.7G"},
    {"g_0_8", "0.8G"},
    {"g_0_9", "0.9G"},
    {"g_0_95", "0.95G"},
    {"g_1_0", "1.0G"},
    {"g_1_1", "1.1G"},
    {"g_1_2", "1.2G"},
};

// Compares whole names, so g_0_9 does not match g_0_95. An unlisted name gives an empty string.
// The argument must not be null, because strcmp reads it.
QString TextOfPicture(const char* picture) {
  for (const PictureText& t : kPictureTexts)
    if (std::strcmp(t.picture, picture) == 0) return QString::fromUtf8(t.text);
  return QString();
}

// The row label of the background picture each option belongs to.
QString RowText(Row row) {
  switch (row) {
    case Row::kVideo:
      return QString::fromUtf8("映像出力選択");
    case Row::kParking:
      return QString::fromUtf8("駐車録画モード");
    case Row::kMic:
      return QString::fromUtf8("録音感度");
    case Row::kSpeaker:
      return QString::fromUtf8("音声ガイド");
    case Row::kFrameRate:
      return QString::fromUtf8("フレームレート設定");
    case Row::kChannel:
      return QString::fromUtf8("チャンネル");
    case Row::kGSensor:
      return QString::fromUtf8("Gセンサー");
  }
  return QString();
}

// Takes the resource name without folder or extension. A picture that cannot be loaded comes back
// as a null pixmap, with no error raised.
QPixmap Picture(const QString& name) {
  return QPixmap(QStringLiteral(":/quillon/") + name + ".png");
}

// Sets pictures and accessible name together, so that what is read out matches what is shown. The
// state is appended to the base name: level_off gives level_off_off, level_off_on and
// level_off_grey.
void SetOptionPictures(PictureButton* b, const char* base) {
  const QString name = QString::fromLatin1(base);
  b->SetPictures(Picture(name + "_off"), Picture(name + "_on"), Picture(name + "_grey"));
  b->setAccessibleName(TextOfPicture(base));
}

// Returns a pointer into p, so the same lookup serves for reading in RefreshOptionImages and for
// writing in OnButton. It stays valid as long as p does.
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

// Gives null for ids that are not options, such as the check boxes, Save and Close.
const OptionButton* FindOption(int id) {
  for (const OptionButton& o : kOptions)
    if (o.id == id) return &o;
  return nullptr;
}

// Height in pixels of the strip at the top that stands in for a caption: y 0 to 35 drags the
// window or opens its menu, 36 and below does not.
constexpr int kDragStripHeight = 36;

}  // namespace

// The order matters: resources before the first picture, buttons before the tab order and the
// refresh that look them up, and the file loaded before the refresh that shows it.
CQuillonDlg::CQuillonDlg(std::unique_ptr<platform::VolumeSource> volumes, QString programFolder,
                         QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint) {
  RegisterQuillonArt();

  // The settings path: the card's file, otherwise the one beside the program.
  if (!volumes) volumes = platform::DefaultVolumeSource();
  if (programFolder.isEmpty()) programFolder = platform::ProgramFolder();
  // Override cursors stack, so this call must be paired with the restore below; leaving between
  // the two would keep the wait cursor on the whole application.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // The location is chosen once. Loading and saving both use location_, so a volume that appears
  // later is not considered by this window.
  location_ = ChooseSettingsPath(*volumes, programFolder);
  QGuiApplication::restoreOverrideCursor();

  // Icons and window text (the window menu is offered on the title strip).
  const QPixmap icon = Picture("icon");
  setWindowIcon(QIcon(icon));
  setWindowTitle(QString::fromUtf8("設定"));

  // Size, background and every picture button at its place.
  background_ = Picture("background");
  // The controls have absolute positions that match the background picture, so the window must not
  // be resized.
  setFixedSize(498, 758);
  for (const OptionButton& o : kOptions) {
    auto* b = new PictureButton(o.id, this);
    b->setGeometry(o.x, o.y, o.w, o.h);
    // G-sensor levels 1-8 have no picture yet; the RefreshOptionImages call at the end of the
    // constructor gives them their first one.
    if (o.picture) SetOptionPictures(b, o.picture);
    b->setAccessibleDescription(RowText(o.row));
    // The id is captured by value, so the handler does not depend on the loop variable.
    connect(b, &QAbstractButton::clicked, this, [this, id = o.id] { OnButton(id); });
    // The map only refers to the button; the window owns it as its parent and deletes it.
    buttons_[o.id] = b;
  }
  for (int id : {int(kIdIgnoreVertical), int(kIdEditNumber)}) {
    auto* b = new PictureButton(id, this);
    b->setGeometry(id == kIdIgnoreVertical ? QRect(256, 549, 19, 19) : QRect(185, 650, 19, 19));
    b->SetPictures(Picture("check_off"), Picture("check_on"));
    b->SetCheckBox(true);
    b->setAccessibleName(QString::fromUtf8(id == kIdIgnoreVertical ? "Z軸（上下振動）を無視"
                                                                   : "車両ナンバーを編集する"));
    b->setAccessibleDescription(
        QString::fromUtf8(id == kIdIgnoreVertical ? "Gセンサー" : "車両ナンバー"));
    connect(b, &QAbstractButton::clicked, this, [this, id] { OnButton(id); });
    buttons_[id] = b;
  }
  struct Push {
    int id;
    QRect geometry;
    const char* picture;
    const char* text;
  } pushes[] = {{kIdSave, {65, 708, 148, 31}, "save", "設定を保存"},
                {kIdClose, {285, 708, 148, 31}, "close", "閉じる"}};
  for (const Push& p : pushes) {
    auto* b = new PictureButton(p.id, this);
    b->setGeometry(p.geometry);
    b->SetPushButton(true);
    b->SetPictures(Picture(QString::fromLatin1(p.picture) + "_normal"),
                   Picture(QString::fromLatin1(p.picture) + "_pressed"));
    b->setAccessibleName(QString::fromUtf8(p.text));
    // Copying the id is essential here, because pushes is a local array that is gone by the time a
    // button is clicked.
    connect(b, &QAbstractButton::clicked, this, [this, id = p.id] { OnButton(id); });
    buttons_[p.id] = b;
  }

  // The vehicle number: masked and disabled until its box is checked.
  number_ = new QLineEdit(this);
  number_->setObjectName(QString::number(kIdVehicleNumber));
  number_->setProperty("controlId", int(kIdVehicleNumber));
  number_->setGeometry(285, 650, 148, 19);
  // Password mode changes the display only: text() still returns the real characters, so
  // VehicleNumberText works while the field is masked.
  number_->setEchoMode(QLineEdit::Password);
  number_->setEnabled(false);
  number_->setAccessibleName(QString::fromUtf8("車両ナンバー"));
  number_->setStyleSheet(QStringLiteral(
      "QLineEdit { background: #14181d; color: #f2f5f8; border: 1px solid #4c5562;"
      " border-radius: 3px; padding: 0 4px; font-family: 'Noto Sans CJK JP'; font-size: 12px;"
      " selection-background-color: #2a84bb; }"
      "QLineEdit:focus { border-color: #4cb3e8; }"
      "QLineEdit:disabled { background: #1b1f25; color: #8d96a3; border-color: #343a44; }"));

  // Tab goes through the window as it reads: row by row, top to bottom, the
  // vehicle number after its box, then Save and Close.
  const int tabOrder[] = {1046,
                          1047,
                          1048,
                          1041,
                          1042,
                          1043,
                          1044,
                          1045,
                          1049,
                          1050,
                          1051,
                          1052,
                          1053,
                          1054,
                          1055,
                          1056,
                          1057,
                          1058,
                          1059,
                          1060,
                          1061,
                          1062,
                          int(kIdIgnoreVertical),
                          1065,
                          1066,
                          1067,
                          1068,
                          1069,
                          1070,
                          1071,
                          1072,
                          1073,
                          int(kIdEditNumber)};
  QWidget* previous = nullptr;
  // setTabOrder puts its second widget right after its first, so the chain has to be built pair by
  // pair from the front. The list follows the screen, not the ids: 1046-1048 lie above 1041-1045.
  // An id without a button makes at() throw.
  for (int id : tabOrder) {
    if (previous) setTabOrder(previous, buttons_.at(id));
    previous = buttons_.at(id);
  }
  // After the loop, previous is the edit-number box, so the field follows the box that enables it.
  setTabOrder(previous, number_);
  setTabOrder(number_, buttons_.at(kIdSave));
  setTabOrder(buttons_.at(kIdSave), buttons_.at(kIdClose));

  // The file, then the pictures that show it.
  LoadDeviceSettings(location_.path, prefs_);
  RefreshOptionImages();

  // The stored number in the field.
  number_->setText(QString::fromLatin1(prefs_.VehicleNumber().c_str(), 6));
}

CQuillonDlg::~CQuillonDlg() = default;

// Unlike the at() lookups elsewhere, an unknown id gives null here, so callers have to check.
PictureButton* CQuillonDlg::Button(int id) const {
  const auto it = buttons_.find(id);
  return it == buttons_.end() ? nullptr : it->second;
}

// Derives every button's state from prefs_ and editNumber_ and changes neither, so it can be
// called at any time once the buttons exist.
void CQuillonDlg::RefreshOptionImages() {
  // Frame-rate level 2 is the high one, the only level at which the parking row can be used.
  const bool parkingGreyed = prefs_.frameRateLevel != 2;
  const char* const* gLabels =
      prefs_.ignoreVertical ? kGLabelsIgnoreVertical : kGLabelsWithVertical;
  for (const OptionButton& o : kOptions) {
    PictureButton* b = buttons_.at(o.id);
    // Repeated on each refresh because the vertical-axis box may have switched the table. Level 0
    // keeps its g_off picture and must be skipped, as its index would be -1.
    if (o.row == Row::kGSensor && o.value >= 1) SetOptionPictures(b, gLabels[o.value - 1]);
    const bool greyed = o.row == Row::kParking && parkingGreyed;
    b->SetGreyed(greyed);
    // A greyed row shows no mark, whatever its setting holds. In the other rows a value that
    // matches no button leaves the row unmarked.
    b->SetMarked(!greyed && *SettingOf(prefs_, o.row) == o.value);
  }
  buttons_.at(kIdIgnoreVertical)->SetMarked(prefs_.ignoreVertical == 1);
  buttons_.at(kIdEditNumber)->SetMarked(editNumber_);
  update();
}

// Save and Close return at once, since they may end the dialog. The other ids change the state and
// fall through to the shared refresh; an unknown id changes nothing.
void CQuillonDlg::OnButton(int id) {
  if (id == kIdSave) return OnSave();
  if (id == kIdClose) return reject();
  if (id == kIdIgnoreVertical) {
    // Flips between 0 and 1, and relies on the value being one of these two.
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
        // Keeps parking recording off without the high frame rate. With frame rate 2 and parking
        // 3, choosing level 1 sets parking to 0; going back to level 2 leaves it at 0 until the
        // user picks a mode again.
        if (o->value != 2) prefs_.parkingMode = 0;
        break;
      default:
        *SettingOf(prefs_, o->row) = o->value;
        break;
    }
  }
  RefreshOptionImages();
}

// Changes the field only; the check box itself is marked by the refresh that OnButton runs
// afterwards.
void CQuillonDlg::OnEditNumberToggled() {
  editNumber_ = !editNumber_;
  if (editNumber_) {
    number_->setEchoMode(QLineEdit::Normal);
    // Must come before setFocus, because a disabled widget cannot take the focus.
    number_->setEnabled(true);
    number_->setText(number_->text());  // shows the text in clear
    number_->setFocus();
  } else {
    number_->setEchoMode(QLineEdit::Password);
    number_->setEnabled(false);
  }
}

void CQuillonDlg::OnSave() {
  // The window passes itself as the SaveInteraction, so the save code can read the number field
  // and open notices or the file error before this call returns.
  const SaveResult result = SaveDeviceSettings(location_.folder, prefs_, *this);
  if (result == kSaveDone) {
    RunNotice(kNoticeSaved);
    // Closes the window after the notice has been dismissed, as RunNotice blocks until then.
    accept();
  } else if (result == kSaveNotBegun) {
    RunNotice(kNoticeNotSaved);
  }
  // kSaveNotSaved: the window stays for correction. kSaveWriteFailed: the
  // file error was already shown; the window stays and nothing changed.
}

QString CQuillonDlg::VehicleNumberText() const { return number_->text(); }

// Only an accepted popup counts as yes; every other result is no.
bool CQuillonDlg::ShowNotice(NoticeMode popupMode) {
  return RunNotice(popupMode) == QDialog::Accepted;
}

int CQuillonDlg::RunNotice(NoticeMode popupMode) {
  // Must be set before the popup is built, because the popup takes its notice from its owner's
  // popup mode.
  popupMode_ = popupMode;
  // Sent before exec, which does not return until the popup is closed.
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
  // The two-argument form of arg fills both places in one pass, so a %2 inside the path is left as
  // it is.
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
  // Gives null when the menu is dismissed, which matches neither action below.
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
  // The log a bug report asks for.
  if (const QString log = platform::BugReportLogPath(); !log.isEmpty())
    box.setInformativeText(QStringLiteral("Log: ") + log);
  box.setStandardButtons(QMessageBox::Ok);
  box.exec();
}

void CQuillonDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A plain dark fill keeps the window drawn when the background picture could not be loaded.
  if (background_.isNull())
    p.fillRect(rect(), QColor(0x1d, 0x22, 0x29));
  else
    p.drawPixmap(0, 0, background_);
}

void CQuillonDlg::keyPressEvent(QKeyEvent* e) {
  switch (e->key()) {
    case Qt::Key_Return:
    // Enter has to be handled here: QDialog would look for a default QPushButton, and the Save
    // button is a PictureButton.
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
  // Passes on the remaining keys, including Space without Alt, so the dialog's standard handling
  // still applies.
  QDialog::keyPressEvent(e);
}

void CQuillonDlg::mousePressEvent(QMouseEvent* e) {
  if (e->position().y() < kDragStripHeight) {
    if (e->button() == Qt::LeftButton) {
      // Moving as if the caption had been grabbed: the window manager moves
      // it where it can; otherwise the window follows the pointer itself.
      if (windowHandle() && windowHandle()->startSystemMove()) return;
      // Reached only when the window has no native handle yet or the system refuses the move;
      // otherwise dragging_ stays false and the move handler does nothing of its own.
      dragging_ = true;
      // The pointer's distance from the window corner, kept for the whole drag. A press at (510,
      // 320) on a window at (500, 300) gives (10, 20).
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
    // With that offset, a pointer at (530, 350) puts the corner at (520, 330), so the grabbed spot
    // stays under the pointer.
    move(e->globalPosition().toPoint() - dragOffset_);
    return;
  }
  QDialog::mouseMoveEvent(e);
}

void CQuillonDlg::mouseReleaseEvent(QMouseEvent* e) {
  // Releasing another button does not end the drag.
  if (dragging_ && e->button() == Qt::LeftButton) {
    dragging_ = false;
    return;
  }
  QDialog::mouseReleaseEvent(e);
}

}  // namespace quillon
