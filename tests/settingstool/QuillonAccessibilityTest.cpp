// What assistive technology learns of the settings window: every picture
// button named by what its picture shows, with its row, role and checked or
// unavailable state, and its action clicking it as the pointer would.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <set>

#include "platform/Volumes.h"
#include "settingstool/PictureButton.h"
#include "settingstool/PopupDlg.h"
#include "settingstool/QuillonDlg.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

using quillon::CPopupDlg;
using quillon::CQuillonDlg;

namespace {

// Opens the settings window on a temporary folder posing as the card, and drives it through Qt's
// accessibility interfaces and simulated keys. Card supplies the input: Write puts a record under
// SETTING, and Volumes presents the folder as a removable volume with the label the search wants.
// A record that a test depends on is written before the dialog is built, as the loaded values show
// right after construction. Press acts through a widget's accessible interface, and the outcome is
// read back both there and from Preferences(). The Card is declared before the dialog, so its
// folder outlives it.
struct Card {
  vxtest::TempDir dir;
  std::unique_ptr<platform::VolumeSource> Volumes() const {
    return std::make_unique<platform::FakeVolumeSource>(
        std::vector<platform::VolumeInfo>{{dir.path().toStdString() + "/", true, "QRV-SD"}});
  }
  void Write(const std::string& bytes) const {
    QDir().mkpath(dir.path() + "/SETTING");
    ASSERT_TRUE(vxtest::WriteFileBytes(dir.path() + "/SETTING/HX_Setting.cfg", bytes));
  }
};

// Qt's accessibility cache owns the interface, so callers must not delete it.
QAccessibleInterface* Acc(QWidget* w) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
  EXPECT_NE(a, nullptr);
  return a;
}

QString Name(QWidget* w) { return Acc(w)->text(QAccessible::Name); }
bool Checked(QWidget* w) { return Acc(w)->state().checked; }

// Runs the first action offered, which is a toggle for the edit check box, then lets queued events
// run so that the caller reads settled states. A failed ASSERT here leaves only this function, not
// the calling test.
void Press(QWidget* w) {
  QAccessibleActionInterface* act = Acc(w)->actionInterface();
  ASSERT_NE(act, nullptr);
  ASSERT_FALSE(act->actionNames().isEmpty());
  act->doAction(act->actionNames().first());
  QApplication::processEvents();
}

constexpr auto R = QAccessible::RadioButton;
constexpr auto C = QAccessible::CheckBox;
constexpr auto P = QAccessible::Button;

TEST(QuillonAccessibility, EveryPictureButtonSaysWhatItShowsAndWhereItBelongs) {
  Card card;
  // Ignore vertical is the digit at offset 8. It must be off here because the threshold names
  // depend on it: button 1071 reads 1.0G now and 0.9G once it is on.
  card.Write("0223301601234567");  // defaults; ignore vertical off
  CQuillonDlg dlg(card.Volumes(), "/nowhere");
  const struct {
    int id;
    const char* name;
    const char* row;
    QAccessible::Role role;
  } cases[] = {
      {1046, "フロントカメラ", "映像出力選択", R},
      {1047, "リアカメラ", "映像出力選択", R},
      {1048, "両方", "映像出力選択", R},
      {1041, "OFF", "駐車録画モード", R},
      {1042, "常時", "駐車録画モード", R},
      {1043, "低", "駐車録画モード", R},
      {1044, "中", "駐車録画モード", R},
      {1045, "高", "駐車録画モード", R},
      {1049, "OFF", "録音感度", R},
      {1050, "低", "録音感度", R},
      {1051, "中", "録音感度", R},
      {1052, "高", "録音感度", R},
      {1053, "OFF", "音声ガイド", R},
      {1054, "低", "音声ガイド", R},
      {1055, "中", "音声ガイド", R},
      {1056, "高", "音声ガイド", R},
      {1057, "低（前方 5fps）", "フレームレート設定", R},
      {1058, "中（前方 10fps）", "フレームレート設定", R},
      {1059, "高（前方 30fps）", "フレームレート設定", R},
      {1060, "1CH（前方）", "チャンネル", R},
      {1061, "2CH（前方+後方）", "チャンネル", R},
      {1062, "自動", "チャンネル", R},
      {1065, "OFF", "Gセンサー", R},
      {1066, "0.6G", "Gセンサー", R},
      {1067, "0.7G", "Gセンサー", R},
      {1068, "0.8G", "Gセンサー", R},
      {1069, "0.9G", "Gセンサー", R},
      {1070, "0.95G", "Gセンサー", R},
      {1071, "1.0G", "Gセンサー", R},
      {1072, "1.1G", "Gセンサー", R},
      {1073, "1.2G", "Gセンサー", R},
      {1078, "Z軸（上下振動）を無視", "Gセンサー", C},
      {1075, "車両ナンバーを編集する", "車両ナンバー", C},
      {1, "設定を保存", "", P},
      {2, "閉じる", "", P},
  };
  // Holds name and row together, because a name alone repeats: OFF stands in four rows and only
  // the description tells them apart.
  std::set<std::pair<QString, QString>> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    QWidget* b = dlg.Button(c.id);
    ASSERT_NE(b, nullptr);
    QAccessibleInterface* a = Acc(b);
    EXPECT_EQ(a->text(QAccessible::Name), QString::fromUtf8(c.name));
    EXPECT_EQ(a->text(QAccessible::Description), QString::fromUtf8(c.row));
    EXPECT_EQ(a->role(), c.role);
    EXPECT_TRUE(seen.insert({a->text(QAccessible::Name), a->text(QAccessible::Description)}).second)
        << "two buttons say the same";
  }
  // Every picture button of the window is in the table: none is left unnamed.
  int pictureButtons = 0;
  // The reverse check: the table proves that its buttons exist, and this count fails when the
  // window gains a button that the table lacks.
  for (auto* b : dlg.findChildren<quillon::PictureButton*>()) {
    ++pictureButtons;
    EXPECT_FALSE(Name(b).isEmpty()) << b->ControlId();
  }
  EXPECT_EQ(pictureButtons, int(std::size(cases)));
  EXPECT_EQ(Name(dlg.VehicleNumberField()), QString::fromUtf8("車両ナンバー"));
}

// Within a row the ids follow the setting's value, so the loaded G level 6 is button 1065 + 6 =
// 1071, and frame rate 2 is 1057 + 2 = 1059.
TEST(QuillonAccessibility, StatesFollowTheSettings) {
  Card card;
  card.Write("0223301601234567");  // frame rate high, parking OFF, video front, G level 6
  CQuillonDlg dlg(card.Volumes(), "/nowhere");
  EXPECT_TRUE(Checked(dlg.Button(1046)));
  EXPECT_FALSE(Checked(dlg.Button(1047)));
  EXPECT_TRUE(Checked(dlg.Button(1041)));
  EXPECT_TRUE(Checked(dlg.Button(1071)));
  EXPECT_FALSE(Checked(dlg.Button(1078)));
  EXPECT_TRUE(Acc(dlg.Button(1046))->state().checkable);
  EXPECT_FALSE(Acc(dlg.Button(1))->state().checkable);
  for (int id = 1041; id <= 1045; ++id) EXPECT_FALSE(Acc(dlg.Button(id))->state().disabled) << id;

  // A low frame rate greys the parking row: unavailable, none checked.
  Press(dlg.Button(1057));
  EXPECT_EQ(dlg.Preferences().frameRateLevel, 0);
  EXPECT_TRUE(Checked(dlg.Button(1057)));
  EXPECT_FALSE(Checked(dlg.Button(1059)));
  // Parking mode is still 0 in the preferences, yet OFF loses its check too: a greyed row shows no
  // choice.
  for (int id = 1041; id <= 1045; ++id) {
    EXPECT_TRUE(Acc(dlg.Button(id))->state().disabled) << id;
    EXPECT_FALSE(Checked(dlg.Button(id))) << id;
  }
  // Pressing a greyed option through its action changes nothing, as a click does not.
  Press(dlg.Button(1044));
  // Button 1044 would have set 1041 + 3, that is mode 3.
  EXPECT_EQ(dlg.Preferences().parkingMode, 0);

  // Ignoring the vertical axis renames the thresholds; the level stays.
  Press(dlg.Button(1078));
  EXPECT_TRUE(Checked(dlg.Button(1078)));
  // Level 4 goes from 0.9G to 0.7G and level 6 from 1.0G to 0.9G, while level 8 keeps 1.2G.
  EXPECT_EQ(Name(dlg.Button(1069)), QString::fromUtf8("0.7G"));
  EXPECT_EQ(Name(dlg.Button(1071)), QString::fromUtf8("0.9G"));
  EXPECT_EQ(Name(dlg.Button(1073)), QString::fromUtf8("1.2G"));
  EXPECT_EQ(dlg.Preferences().gSensorLevel, 6);
  EXPECT_TRUE(Checked(dlg.Button(1071)));
}

// No record is written, so the window starts from the missing-file defaults with the front camera,
// and picking the rear one is a real change.
TEST(QuillonAccessibility, ActionsClickLikeThePointer) {
  Card card;
  CQuillonDlg dlg(card.Volumes(), "/nowhere");
  Press(dlg.Button(1047));
  EXPECT_EQ(dlg.Preferences().videoOutput, 1);
  EXPECT_TRUE(Checked(dlg.Button(1047)));
  EXPECT_FALSE(Checked(dlg.Button(1046)));
  // The check box's action is a toggle.
  QAccessibleActionInterface* act = Acc(dlg.Button(1075))->actionInterface();
  ASSERT_NE(act, nullptr);
  EXPECT_EQ(act->actionNames().value(0), QAccessibleActionInterface::toggleAction());
  Press(dlg.Button(1075));
  EXPECT_TRUE(dlg.VehicleNumberEditFlag());
  EXPECT_TRUE(dlg.VehicleNumberField()->isEnabled());
  // Close through its action ends the window.
  dlg.show();
  // The window is shown first because result() starts out as Rejected anyway; its disappearance is
  // what proves that the button acted.
  Press(dlg.Button(2));
  EXPECT_EQ(dlg.result(), QDialog::Rejected);
  EXPECT_FALSE(dlg.isVisible());
}

// The owner is declared first, so it outlives both notices. The saved notice is checked for its OK
// button, the change question for yes and no.
TEST(QuillonAccessibility, NoticeButtonsAreNamed) {
  Card card;
  CQuillonDlg owner(card.Volumes(), "/nowhere");
  CPopupDlg one(&owner, quillon::kNoticeSaved);
  EXPECT_EQ(Name(one.OkButton()), QStringLiteral("OK"));
  EXPECT_EQ(Acc(one.OkButton())->role(), QAccessible::Button);
  CPopupDlg two(&owner, quillon::kNoticeAskChange);
  EXPECT_EQ(Name(two.OkButton()), QString::fromUtf8("はい"));
  EXPECT_EQ(Name(two.CancelButton()), QString::fromUtf8("いいえ"));
}

}  // namespace

namespace {

TEST(QuillonKeyboard, TabReadsTheWindowInOrderAndSpacePresses) {
  Card card;
  card.Write("0223301601234567");
  CQuillonDlg dlg(card.Volumes(), "/nowhere");
  dlg.show();
  dlg.activateWindow();
  // Focus and key presses reach the buttons reliably only once the window is active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  dlg.Button(1046)->setFocus(Qt::TabFocusReason);
  // This is not the order of the ids: video output comes before parking, and the ignore-vertical
  // box before the G-sensor levels it renames. Each option is a Tab stop of its own, not one stop
  // per row.
  const int order[] = {1046, 1047, 1048, 1041, 1042, 1043, 1044, 1045, 1049, 1050, 1051, 1052,
                       1053, 1054, 1055, 1056, 1057, 1058, 1059, 1060, 1061, 1062, 1078, 1065,
                       1066, 1067, 1068, 1069, 1070, 1071, 1072, 1073, 1075, 1,    2};
  // The number field is disabled while its box is clear, so Tab passes it.
  for (size_t i = 0; i < std::size(order); ++i) {
    // The cast gives null when focus lands on something other than a picture button, such as the
    // number field, and the step is then reported.
    auto* focused = qobject_cast<quillon::PictureButton*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr) << "step " << i;
    EXPECT_EQ(focused->ControlId(), order[i]) << "step " << i;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  // Space on the rear camera picks it; the ring shows only for the keyboard.
  dlg.Button(1047)->setFocus(Qt::TabFocusReason);
  // Taken while the focus came from Tab, to compare with the same button focused by the mouse.
  const QImage ringed = dlg.Button(1047)->grab().toImage();
  EXPECT_TRUE(
      vxtest::SaveScreenshot(&dlg, vxtest::ScreenshotDir() + "/quillon-keyboard-focus.png"));
  QTest::keyClick(dlg.Button(1047), Qt::Key_Space);
  EXPECT_EQ(dlg.Preferences().videoOutput, 1);
  // Focus must be dropped first: setting it on a widget that already has it sends no new focus
  // event, so the mouse reason would not arrive.
  dlg.Button(1047)->clearFocus();
  dlg.Button(1047)->setFocus(Qt::MouseFocusReason);
  const QImage plain = dlg.Button(1047)->grab().toImage();
  EXPECT_NE(ringed.pixel(dlg.Button(1047)->Face().left() + 1, 8),
            plain.pixel(dlg.Button(1047)->Face().left() + 1, 8));
  // Enter still saves with a button focused (no notice answered: the window stays).
  card.Write("0223301601234567");
  // Queued before the key press, because the notice is modal and holds up keyClick until it
  // closes. The timer fires inside the notice's own event loop and closes it.
  QTimer::singleShot(0, [] {
    if (QWidget* w = QApplication::activeModalWidget()) w->close();
  });
  // Return goes to the rear camera button but must save, not pick the camera; the notice mode read
  // afterwards shows that the save went through.
  QTest::keyClick(dlg.Button(1047), Qt::Key_Return);
  EXPECT_EQ(dlg.PopupMode(), quillon::kNoticeSaved);
}

}  // namespace
