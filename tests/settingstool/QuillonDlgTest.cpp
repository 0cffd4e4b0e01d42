// The settings window on the offscreen platform: layout, the click rules,
// the vehicle-number box, Save / Enter, Close / Escape, the notices, the
// window menu's about box and dragging by the title strip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <functional>

#include "platform/Volumes.h"
#include "settingstool/PictureButton.h"
#include "settingstool/PopupDlg.h"
#include "settingstool/QuillonDlg.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

using quillon::CPopupDlg;
using quillon::CQuillonDlg;
using quillon::PictureButton;

namespace {

// A card folder presented as the removable volume "QRV-SD".
struct Card {
  // Removed when the Card is destroyed. Tests declare the Card before the dialog, so the folder
  // outlives the window that works on it.
  vxtest::TempDir dir;
  QString SettingsFile() const { return dir.path() + "/SETTING/HX_Setting.cfg"; }
  // Builds a new source at each call because the dialog takes it by unique_ptr. The path ends in a
  // slash to look like a mount point.
  std::unique_ptr<platform::VolumeSource> Volumes() const {
    return std::make_unique<platform::FakeVolumeSource>(
        std::vector<platform::VolumeInfo>{{dir.path().toStdString() + "/", true, "QRV-SD"}});
  }
  // Call this before building the dialog, which reads the settings in its constructor. ASSERT_TRUE
  // needs a void function, and on failure it leaves only this helper, not the test.
  void Write(const std::string& bytes) const {
    QDir().mkpath(dir.path() + "/SETTING");
    ASSERT_TRUE(vxtest::WriteFileBytes(SettingsFile(), bytes));
  }
};

// Answers modal notices, message boxes and menus as they come up, the way a
// user would, and records what was shown.
class User : public QObject {
 public:
  // "ok"/"yes", "no", "escape", or "about" (for the window menu).
  std::deque<QString> answers;
  // PopupMode() of each notice in the order shown. The save tests see 1 for saved, 2 for the
  // question about the changed number, 3 for a wrong length and 4 for a character that is not
  // allowed.
  std::vector<int> notices;
  QStringList messages;  // texts of message boxes

  // Notices, menus and boxes block the test in their own event loops, so a timer that fires inside
  // those loops has to answer them. Create the User before the action that opens one, or nothing
  // closes it and the test hangs.
  User() {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
    timer_.start();
  }

 private:
  // Takes one answer for each thing shown, in order; once the list is used up the answer is "ok",
  // so simple flows need not list any.
  QString Next() {
    if (answers.empty()) return QStringLiteral("ok");
    QString a = answers.front();
    answers.pop_front();
    return a;
  }
  // Deals with one item per tick. An open menu is looked at first, since it is a popup and not a
  // modal widget; then come the notices, and last the message boxes.
  void Poll() {
    if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
      const QString a = Next();
      for (QAction* act : menu->actions())
        if (a == "about" && act->text() == QStringLiteral("&About Quillon...")) {
          // The Return key triggers the active action, so the entry has to be made active first.
          // The menu then closes itself, and the box it opens is left to a later tick.
          menu->setActiveAction(act);
          QTest::keyClick(menu, Qt::Key_Return);
          return;
        }
      // Any other answer, or a menu without the about entry, closes the menu with nothing chosen,
      // so the blocked test can go on.
      menu->close();
      return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* popup = qobject_cast<CPopupDlg*>(modal)) {
      // A notice that is not on screen is left for another tick, so it is neither recorded nor
      // given an answer before it can take a click.
      if (!popup->isVisible()) return;
      notices.push_back(popup->PopupMode());
      const QString a = Next();
      if (a == "escape")
        QTest::keyClick(popup, Qt::Key_Escape);
      else
        QTest::mouseClick(a == "no" ? popup->CancelButton() : popup->OkButton(), Qt::LeftButton);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      if (!box->isVisible()) return;
      // The object name tells the boxes apart, and the separator stays even when there is no
      // informative text: a box "aboutBox" with the text "T" is recorded as "aboutBox: T | ".
      messages << box->objectName() + ": " + box->text() + " | " + box->informativeText();
      Next();
      box->button(QMessageBox::Ok)->click();
    }
  }
  QTimer timer_;
};

// Clicks the middle of the button's face, the part that takes clicks, since a button's rectangle
// can reach under its neighbour. A missing id fails the test but returns only from here, so the
// caller carries on.
void Click(CQuillonDlg& dlg, int id) {
  PictureButton* b = dlg.Button(id);
  ASSERT_NE(b, nullptr) << id;
  QTest::mouseClick(b, Qt::LeftButton, {}, b->Face().center());
}

// The marked button of a row, -1 for none.
int Marked(const CQuillonDlg& dlg, int firstId, int count) {
  // Only the state "on" counts, so a greyed row gives -1 like a row with nothing marked. Every id
  // from firstId to firstId + count - 1 must exist, as the pointers are not checked.
  int marked = -1;
  for (int i = 0; i < count; ++i)
    if (dlg.Button(firstId + i)->ShownState() == "on") {
      if (marked != -1) return -2;  // two marked: a fault of its own
      marked = i;
    }
  return marked;
}

// Renders the widget into an image, which works without showing the window, so two looks can be
// compared pixel by pixel.
QImage Look(QWidget* w) { return w->grab().toImage(); }

}  // namespace

TEST(QuillonDlgTest, LayoutOfTheWindow) {
  Card card;
  // The second argument is the folder used when no card is found. With a card present it must not
  // matter, so a path that does not exist will do.
  CQuillonDlg dlg(card.Volumes(), "/nowhere");
  EXPECT_EQ(dlg.size(), QSize(498, 758));
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("設定"));
  EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);

  // Control ids with their expected rectangles in window coordinates. Neighbours may overlap: 1051
  // covers x 336 to 405 while 1052 starts at 397, which is why a face is tested and not just the
  // rectangle.
  struct Place {
    int id;
    QRect geometry;
  } places[] = {
      {1046, {114, 99, 107, 17}},  {1047, {241, 99, 107, 17}},  {1048, {368, 99, 70, 17}},
      {1041, {71, 191, 70, 17}},   {1042, {156, 191, 70, 17}},  {1043, {241, 191, 70, 17}},
      {1044, {326, 191, 70, 17}},  {1045, {411, 191, 70, 17}},  {1049, {185, 269, 70, 17}},
      {1050, {261, 269, 70, 17}},  {1051, {336, 269, 70, 17}},  {1052, {397, 269, 70, 17}},
      {1053, {185, 304, 70, 17}},  {1054, {261, 304, 70, 17}},  {1055, {336, 304, 70, 17}},
      {1056, {397, 304, 70, 17}},  {1057, {185, 411, 118, 17}}, {1058, {185, 439, 118, 17}},
      {1059, {185, 466, 118, 17}}, {1060, {185, 503, 107, 17}}, {1061, {299, 503, 107, 17}},
      {1062, {411, 503, 70, 17}},  {1078, {256, 549, 19, 19}},  {1065, {56, 608, 48, 13}},
      {1066, {118, 608, 43, 13}},  {1067, {164, 608, 43, 13}},  {1068, {210, 608, 43, 13}},
      {1069, {256, 608, 43, 13}},  {1070, {302, 608, 43, 13}},  {1071, {348, 608, 43, 13}},
      {1072, {394, 608, 43, 13}},  {1073, {440, 608, 43, 13}},  {1075, {185, 650, 19, 19}},
      {1, {65, 708, 148, 31}},     {2, {285, 708, 148, 31}},
  };
  for (const Place& p : places) {
    PictureButton* b = dlg.Button(p.id);
    ASSERT_NE(b, nullptr) << p.id;
    EXPECT_EQ(b->geometry(), p.geometry) << p.id;
    EXPECT_FALSE(b->Face().isEmpty()) << p.id << ": no picture";
  }
  QLineEdit* field = dlg.VehicleNumberField();
  EXPECT_EQ(field->geometry(), QRect(285, 650, 148, 19));
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(field->isEnabled());
  EXPECT_FALSE(dlg.VehicleNumberEditFlag());

  // Every option picture differs between its unselected and selected state.
  PictureButton* rear = dlg.Button(1047);
  // The card holds no settings file, so the window shows its defaults, in which 1047 is not
  // picked; the click then has a visible change to make.
  const QImage unselected = Look(rear);
  Click(dlg, 1047);
  EXPECT_NE(Look(rear), unselected);
  dlg.show();
  EXPECT_TRUE(
      vxtest::SaveScreenshot(&dlg, vxtest::ScreenshotDir() + "/quillon-window-offscreen.png"));
}

TEST(QuillonDlgTest, OpensWithTheCardsSettings) {
  Card card;
  // One character per setting: parking 4, microphone and speaker 3, frame rate 7, channel 0, then
  // video 1 in the seventh place, G-sensor 9 and ignore-vertical 1. The number is the six
  // characters after these nine, "1ABCDE", and the last F is left out. Video is stored one higher
  // than its value, so 1 means front, value 0.
  card.Write("4337051911ABCDEF");
  CQuillonDlg dlg(card.Volumes(), "/nowhere");
  EXPECT_TRUE(dlg.Location().onCard);
  EXPECT_EQ(dlg.Location().path, card.SettingsFile());
  EXPECT_EQ(dlg.Preferences().VehicleNumber(), "1ABCDE");
  EXPECT_EQ(dlg.VehicleNumberField()->text(), "1ABCDE");
  EXPECT_EQ(Marked(dlg, 1041, 5), 4);  // parking high (frame rate high: not greyed)
  EXPECT_EQ(Marked(dlg, 1049, 4), 3);  // microphone high
  EXPECT_EQ(Marked(dlg, 1053, 4), 3);  // speaker high
  EXPECT_EQ(Marked(dlg, 1057, 3), 2);  // frame rate high (7 out of range)
  EXPECT_EQ(Marked(dlg, 1060, 3), 2);  // channel automatic (0 out of range)
  EXPECT_EQ(Marked(dlg, 1046, 3), 0);  // video front
  EXPECT_EQ(Marked(dlg, 1065, 9), 6);  // G-sensor 6 (9 out of range)
  EXPECT_EQ(dlg.Button(1078)->ShownState(), "on");
  EXPECT_EQ(dlg.Button(1075)->ShownState(), "off");
}

TEST(QuillonDlgTest, WithoutACardUsesTheFileBesideTheProgram) {
  vxtest::TempDir programDir;
  // Beside the program the file lies directly in the folder, without the SETTING folder that a
  // card has.
  ASSERT_TRUE(vxtest::WriteFileBytes(programDir.file("HX_Setting.cfg"), "213330361AB-123 "));
  CQuillonDlg dlg(std::make_unique<platform::FakeVolumeSource>(), programDir.path());
  EXPECT_FALSE(dlg.Location().onCard);
  EXPECT_EQ(dlg.Location().folder, programDir.path());
  EXPECT_EQ(dlg.Preferences().parkingMode, 2);
  EXPECT_EQ(dlg.Preferences().VehicleNumber(), "AB-123");
}

// In these rows the value is the button's distance from the first id of its row: 1052 - 1049 gives
// microphone level 3, and 1073 - 1065 gives G-sensor level 8. The dialog is shared by all cases,
// so each click starts from what the one before left.
TEST(QuillonDlgTest, SimpleRowsSetTheirValue) {
  Card card;
  CQuillonDlg dlg(card.Volumes(), "/nowhere");
  struct Case {
    int id;
    int quillon::DevicePreferences::*member;
    int value;
  } cases[] = {
      {1047, &quillon::DevicePreferences::videoOutput, 1},
      {1046, &quillon::DevicePreferences::videoOutput, 0},
      {1048, &quillon::DevicePreferences::videoOutput, 2},
      {1049, &quillon::DevicePreferences::micLevel, 0},
      {1052, &quillon::DevicePreferences::micLevel, 3},
      {1054, &quillon::DevicePreferences::speakerLevel, 1},
      {1056, &quillon::DevicePreferences::speakerLevel, 3},
      {1060, &quillon::DevicePreferences::channelMode, 0},
      {1061, &quillon::DevicePreferences::channelMode, 1},
      {1065, &quillon::DevicePreferences::gSensorLevel, 0},
      {1073, &quillon::DevicePreferences::gSensorLevel, 8},
      {1067, &quillon::DevicePreferences::gSensorLevel, 2},
  };
  for (const Case& c : cases) {
    Click(dlg, c.id);
    EXPECT_EQ(dlg.Preferences().*c.member, c.value) << c.id;
    EXPECT_EQ(dlg.Button(c.id)->ShownState(), "on") << c.id;
  }
  // Where faces of the microphone row overlap (x 397-406), the click lands
  // on no face: neither "middle" nor "high" is picked.
  const int before = dlg.Preferences().micLevel;
  // The first click goes to the window itself, the second straight to 1051 at its local x of 64,
  // so both ways to that spot are tried. The level is 3 here, from the click on 1052; picking
  // "middle" would show as 2.
  QTest::mouseClick(&dlg, Qt::LeftButton, {}, QPoint(400, 277));
  QTest::mouseClick(dlg.Button(1051), Qt::LeftButton, {}, QPoint(400 - 336, 8));
  EXPECT_EQ(dlg.Preferences().micLevel, before);
}

// The parking row can be used only at the high frame rate. Choosing low or middle resets the mode
// to 0 and greys the row, and this test follows the rule in both directions.
TEST(QuillonDlgTest, ParkingModeFollowsTheFrameRate) {
  Card card;
  card.Write("3223303601234567");  // parking 3 (motion middle), frame rate high
  CQuillonDlg dlg(card.Volumes(), "/nowhere");
  ASSERT_EQ(dlg.Preferences().parkingMode, 3);
  EXPECT_EQ(Marked(dlg, 1041, 5), 3);

  // 1058 (middle): the parking mode goes back to 0 and the row greys out.
  Click(dlg, 1058);
  EXPECT_EQ(dlg.Preferences().frameRateLevel, 1);
  EXPECT_EQ(dlg.Preferences().parkingMode, 0);
  // None of the five may show "on" now, not even OFF, although the stored mode is 0.
  for (int id = 1041; id <= 1045; ++id) EXPECT_EQ(dlg.Button(id)->ShownState(), "grey") << id;

  // Greyed buttons take no clicks.
  Click(dlg, 1044);
  EXPECT_EQ(dlg.Preferences().parkingMode, 0);
  // Going from middle to low must not free the row: both levels below high keep it greyed.
  Click(dlg, 1057);
  EXPECT_EQ(dlg.Preferences().frameRateLevel, 0);
  Click(dlg, 1045);
  EXPECT_EQ(dlg.Preferences().parkingMode, 0);
  for (int id = 1041; id <= 1045; ++id) EXPECT_EQ(dlg.Button(id)->ShownState(), "grey") << id;
  dlg.show();
  EXPECT_TRUE(
      vxtest::SaveScreenshot(&dlg, vxtest::ScreenshotDir() + "/quillon-window-parking-greyed.png"));

  // Back to high: the row shows again with OFF marked, and takes clicks.
  Click(dlg, 1059);
  // The mode 3 that was loaded does not come back; it was overwritten with 0 when the frame rate
  // was lowered.
  EXPECT_EQ(Marked(dlg, 1041, 5), 0);
  Click(dlg, 1043);
  EXPECT_EQ(dlg.Preferences().parkingMode, 2);
  // 1059 again keeps the parking mode.
  Click(dlg, 1059);
  EXPECT_EQ(dlg.Preferences().parkingMode, 2);
  EXPECT_EQ(Marked(dlg, 1041, 5), 2);
}

TEST(QuillonDlgTest, IgnoreVerticalRelabelsTheGSensorLevels) {
  Card card;
  CQuillonDlg dlg(card.Volumes(), "/nowhere");
  std::vector<QImage> before;
  // Position in the list is id - 1065, so before[0] is OFF and before[8] is level 8.
  for (int id = 1065; id <= 1073; ++id) before.push_back(Look(dlg.Button(id)));
  const int level = dlg.Preferences().gSensorLevel;
  Click(dlg, 1078);
  EXPECT_EQ(dlg.Preferences().ignoreVertical, 1);
  // Only the labels change with the box; the chosen level stays the same number, though its
  // threshold now reads differently.
  EXPECT_EQ(dlg.Preferences().gSensorLevel, level);
  EXPECT_EQ(dlg.Button(1078)->ShownState(), "on");
  // Levels 1-7 change their thresholds; OFF and level 8 (1.2 g) stay.
  EXPECT_EQ(Look(dlg.Button(1065)), before[0]);
  for (int id = 1066; id <= 1072; ++id)
    EXPECT_NE(Look(dlg.Button(id)), before[size_t(id - 1065)]) << id;
  EXPECT_EQ(Look(dlg.Button(1073)), before[8]);
  // The second click must bring back the very same pictures, so that nothing of the checked state
  // lingers in the labels.
  Click(dlg, 1078);
  EXPECT_EQ(dlg.Preferences().ignoreVertical, 0);
  for (int id = 1065; id <= 1073; ++id)
    EXPECT_EQ(Look(dlg.Button(id)), before[size_t(id - 1065)]) << id;
}

TEST(QuillonDlgTest, VehicleNumberBoxUnmasksAndEnablesTheField) {
  Card card;
  card.Write("213330361AB-123 ");
  CQuillonDlg dlg(card.Volumes(), "/nowhere");
  QLineEdit* field = dlg.VehicleNumberField();
  Click(dlg, 1075);
  EXPECT_TRUE(dlg.VehicleNumberEditFlag());
  EXPECT_EQ(dlg.Button(1075)->ShownState(), "on");
  EXPECT_TRUE(field->isEnabled());
  EXPECT_EQ(field->echoMode(), QLineEdit::Normal);
  // displayText() is what the user sees, while text() gives the real number even when masked. Only
  // the former can show whether the mask is off.
  EXPECT_EQ(field->displayText(), "AB-123");
  Click(dlg, 1075);
  EXPECT_FALSE(dlg.VehicleNumberEditFlag());
  EXPECT_FALSE(field->isEnabled());
  EXPECT_EQ(field->echoMode(), QLineEdit::Password);
  EXPECT_NE(field->displayText(), "AB-123");
}

namespace {

// One run through saving: what is done to the number field, how the save is started, how the
// notices are answered, and what must be left on screen and on the card.
struct SaveFlow {
  const char* name;
  bool check;         // check the vehicle-number box
  QString typed;      // typed into the field while checked (empty: leave it)
  bool uncheckAgain;  // uncheck the box before saving
  bool enterKey;      // save with Enter instead of the button
  // Passed to User; when empty, each notice gets OK.
  std::deque<QString> answers;
  // Modes expected in this exact order: {2, 1} is the question followed by the saved notice. A
  // lone 2, 3 or 4 means that saving stopped there.
  std::vector<int> notices;
  // True when the window went away as accepted, false when it stays open for another try.
  bool closed;
  const char* fileAfter;
};

}  // namespace

// The number is checked only while its box is checked. A wrong length or character ends the save
// with a notice; a valid number that differs from the loaded one is asked about first; then the
// file is written, the saved notice shown and the window closed. Each refusal must leave the file
// as it was.
TEST(QuillonDlgTest, SaveFlows) {
  const char* kOld = "213330361AB-123 ";
  const SaveFlow flows[] = {
      {"unchanged settings", false, "", false, false, {}, {1}, true, "213330361AB-123 "},
      {"Enter saves", false, "", false, true, {}, {1}, true, "213330361AB-123 "},
      {"edited then unchecked keeps the loaded number",
       true,
       "ZZZZZZ",
       true,
       false,
       {},
       {1},
       true,
       "213330361AB-123 "},
      {"checked, unchanged: no question",
       true,
       "",
       false,
       false,
       {},
       {1},
       true,
       "213330361AB-123 "},
      {"five characters", true, "AB 12", false, false, {}, {3}, false, kOld},
      {"length notice closed with Escape",
       true,
       "AB 12",
       false,
       false,
       {"escape"},
       {3},
       false,
       kOld},
      {"# in the number", true, "AB#123", false, false, {}, {4}, false, kOld},
      {"declined", true, "AB_123", false, false, {"no"}, {2}, false, kOld},
      {"question closed with Escape", true, "AB_123", false, false, {"escape"}, {2}, false, kOld},
      {"accepted", true, "AB_123", false, false, {"yes", "ok"}, {2, 1}, true, "213330361AB_123 "},
      {"accepted with Enter",
       true,
       "AB_123",
       false,
       true,
       {"yes", "ok"},
       {2, 1},
       true,
       "213330361AB_123 "},
  };
  for (const SaveFlow& f : flows) {
    SCOPED_TRACE(f.name);
    Card card;
    card.Write(kOld);
    CQuillonDlg dlg(card.Volumes(), "/nowhere");
    dlg.show();
    if (f.check) Click(dlg, 1075);
    if (!f.typed.isEmpty()) {
      // Select the loaded number first so that typing replaces it instead of adding to it.
      dlg.VehicleNumberField()->selectAll();
      QTest::keyClicks(dlg.VehicleNumberField(), f.typed);
      // The field must take the text as typed, even "AB#123" or five characters, as these cases
      // are meant to be turned down when saving and not while typing.
      ASSERT_EQ(dlg.VehicleNumberField()->text(), f.typed);
    }
    if (f.uncheckAgain) Click(dlg, 1075);
    // Created only now, after the setup clicks, which bring up no notices. The answers are in
    // place before the event loop can run the first poll.
    User user;
    user.answers = f.answers;
    // Enter goes to the number field where a user would be typing. When the box is not checked the
    // field is disabled and takes no keys, so the window gets the key instead.
    if (f.enterKey)
      QTest::keyClick(
          f.check && !f.uncheckAgain ? static_cast<QWidget*>(dlg.VehicleNumberField()) : &dlg,
          Qt::Key_Return);
    else
      Click(dlg, 1);
    // The notices run inside the click or key press, so when that returns the list is complete and
    // needs no waiting.
    EXPECT_EQ(user.notices, f.notices);
    EXPECT_EQ(!dlg.isVisible(), f.closed);
    if (f.closed) {
      EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(vxtest::ReadFileBytes(card.SettingsFile()), std::string(f.fileAfter));
    EXPECT_TRUE(user.messages.isEmpty());
  }
}

TEST(QuillonDlgTest, EchoHasNoControlAndIsSavedAsLoaded) {
  Card card;
  card.Write("022331360ABCDEF ");  // echo on
  CQuillonDlg dlg(card.Volumes(), "/nowhere");
  dlg.show();
  // Any change will do to make the save differ from the loaded file. Rear video is value 1, stored
  // as 2, so only the seventh character goes from 3 to 2 and the echo setting comes back as it
  // was.
  Click(dlg, 1047);
  User user;
  Click(dlg, 1);
  EXPECT_EQ(user.notices, std::vector<int>{1});
  EXPECT_EQ(vxtest::ReadFileBytes(card.SettingsFile()), "022331260ABCDEF ");
}

TEST(QuillonDlgTest, CloseAndEscapeWriteNothing) {
  // Each way out needs a card and window of its own, because the first pass closes its window.
  for (bool escape : {false, true}) {
    Card card;
    CQuillonDlg dlg(card.Volumes(), "/nowhere");
    dlg.show();
    // Makes a change that would be lost, so that a save on closing would have something to write.
    // The card starts without a settings file, so any file found afterwards came from the dialog.
    Click(dlg, 1047);
    if (escape)
      QTest::keyClick(&dlg, Qt::Key_Escape);
    else
      Click(dlg, 2);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(QFileInfo::exists(card.SettingsFile()));
  }
}

TEST(QuillonDlgTest, WriteFailureShowsTheFileAndKeepsTheWindow) {
  Card card;
  card.Write("213330361AB-123 ");
  CQuillonDlg dlg(card.Volumes(), "/nowhere");
  dlg.show();
  // The card's file has become a folder: nothing can be renamed over it.
  ASSERT_TRUE(QFile::remove(card.SettingsFile()));
  // Done after the dialog has loaded the old number, so only the save meets the folder. The file
  // has to be removed first, as a folder cannot be made under a name in use.
  ASSERT_TRUE(QDir().mkdir(card.SettingsFile()));
  Click(dlg, 1075);
  dlg.VehicleNumberField()->selectAll();
  QTest::keyClicks(dlg.VehicleNumberField(), "CD-456");
  User user;
  // Answers the question about the new number; the error box that follows gets the default "ok".
  user.answers = {"yes"};
  Click(dlg, 1);
  EXPECT_EQ(user.notices, std::vector<int>{2});
  ASSERT_EQ(user.messages.size(), 1);
  EXPECT_TRUE(user.messages[0].startsWith("fileError: ")) << user.messages[0].toStdString();
  EXPECT_TRUE(user.messages[0].contains(card.SettingsFile())) << user.messages[0].toStdString();
  EXPECT_TRUE(dlg.isVisible());
  // The typed CD-456 must not become the loaded number when it was not stored; otherwise a second
  // try would see no change and skip the question.
  EXPECT_EQ(dlg.Preferences().VehicleNumber(), "AB-123");
  EXPECT_TRUE(QFileInfo(card.SettingsFile()).isDir());
}

TEST(QuillonDlgTest, DraggingByTheTitleStrip) {
  Card card;
  CQuillonDlg dlg(card.Volumes(), "/nowhere");
  dlg.move(100, 100);
  dlg.show();
  // Sends press, move and release straight to the window, so each is handled before the call
  // returns and the position can be read at once. The global point is worked out afresh for each
  // drag, since the window may have moved.
  auto drag = [&](QPoint from, QPoint by) {
    const QPoint g = dlg.mapToGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(g), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(&dlg, &press);
    // A move event names no button of its own; the held left button appears only in the set of
    // pressed buttons, as with a real mouse.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + by), QPointF(g + by), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&dlg, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from + by), QPointF(g + by),
                        Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(&dlg, &release);
  };
  // Measured after show() and not taken to be (100, 100), as the platform may place the window
  // elsewhere.
  const QPoint start = dlg.pos();
  drag(QPoint(200, 20), QPoint(40, 30));
  EXPECT_EQ(dlg.pos(), start + QPoint(40, 30));
  drag(QPoint(200, 36), QPoint(40, 30));  // below the strip: no move
  EXPECT_EQ(dlg.pos(), start + QPoint(40, 30));
}

TEST(QuillonDlgTest, WindowMenuOffersTheAboutBox) {
  Card card;
  CQuillonDlg dlg(card.Volumes(), "/nowhere");
  dlg.show();
  User user;
  user.answers = {"about", "ok"};
  // The menu and the about box both run within this click, so the message is already recorded when
  // it returns. The first answer goes to the menu, the second to the box.
  QTest::mouseClick(&dlg, Qt::RightButton, {}, QPoint(150, 18));
  ASSERT_EQ(user.messages.size(), 1);
  // Nothing follows the separator because the box has no informative text.
  EXPECT_EQ(user.messages[0], "aboutBox: Quillon, Version 1.0 | ");
  EXPECT_TRUE(dlg.isVisible());
  // Below the strip a right click offers nothing.
  QTest::mouseClick(&dlg, Qt::RightButton, {}, QPoint(150, 60));
  EXPECT_EQ(user.messages.size(), 1);
}

TEST(CPopupDlgTest, NoticesAndTheirButtons) {
  struct Case {
    quillon::NoticeMode mode;
    const char* line1;
    const char* line2;
    bool twoButtons;
  } cases[] = {
      {quillon::kNoticeNotSaved, "設定は保存されていません。", " ", false},
      {quillon::kNoticeSaved, "設定をSDカードに保存しました。", " ", false},
      {quillon::kNoticeAskChange, "車両ナンバー情報を変更しますか？", " ", true},
      {quillon::kNoticeBadLength, "車両ナンバーは6文字の英数字か記号",
       "('-', '_', 'スペース'）を入力してください", false},
      {quillon::kNoticeBadChars, "使用出来ない文字が含まれています．", " ", false},
  };
  Card card;
  CQuillonDlg owner(card.Volumes(), "/nowhere");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CPopupDlg popup(&owner, c.mode);
    EXPECT_EQ(popup.size(), QSize(323, 200));
    EXPECT_EQ(popup.Text()->text(), QString::fromUtf8(c.line1));
    EXPECT_EQ(popup.SecondText()->text(), QString::fromUtf8(c.line2));
    EXPECT_EQ(popup.Text()->objectName(), "1079");
    EXPECT_EQ(popup.SecondText()->objectName(), "1080");
    if (c.twoButtons) {
      // The pair sits evenly in the 323 wide notice: 58 free on the left, and 323 - (191 + 74) =
      // 58 on the right.
      EXPECT_EQ(popup.OkButton()->geometry(), QRect(58, 150, 74, 31));
      EXPECT_EQ(popup.CancelButton()->geometry(), QRect(191, 150, 74, 31));
      EXPECT_TRUE(popup.CancelButton()->isEnabled());
    } else {
      EXPECT_EQ(popup.OkButton()->geometry(), QRect(87, 150, 148, 31));
      // Asks whether the button would show once the popup does. The popup is still hidden here, so
      // isVisible() would be false for any button.
      EXPECT_FALSE(popup.CancelButton()->isVisibleTo(&popup));
      EXPECT_FALSE(popup.CancelButton()->isEnabled());
    }
    // White text on black: the body behind the text is black, the text white.
    popup.show();
    const QImage img = popup.grab().toImage();
    EXPECT_EQ(img.pixelColor(4, 120), QColor(Qt::black));
    bool white = false;
    // Looks for a single nearly white pixel in the band of the first text line, since smoothed
    // letter edges are grey and the exact shapes depend on the font.
    for (int x = 10; x < 313 && !white; ++x)
      for (int y = 70; y < 96 && !white; ++y) white = img.pixelColor(x, y).lightness() > 240;
    EXPECT_TRUE(white);
    EXPECT_TRUE(vxtest::SaveScreenshot(
        &popup, vxtest::ScreenshotDir() + QString("/quillon-notice-%1.png").arg(c.mode)));
  }
  // Without a mode, the popup shows the owner's popup mode.
  CPopupDlg fromOwner(&owner);
  EXPECT_EQ(fromOwner.PopupMode(), owner.PopupMode());
}
