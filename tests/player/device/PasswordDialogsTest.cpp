// The password dialog in its three modes with the default pack's skins, and
// the password commands over a stand-in main window: login, unlock of the
// rear picture, the change with the card password file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSet>
#include <QTimer>

#include "platform/SettingsStore.h"
#include "platform/Volumes.h"
#include "player/controls/VxButton.h"
#include "player/controls/VxControl.h"
#include "player/device/InitsetDlg.h"
#include "player/device/NotifyDlg.h"
#include "player/device/PassingNotice.h"
#include "player/device/PasswordCommands.h"
#include "player/device/Passwords.h"
#include "player/device/ShowMessage.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinPack.h"
#include "tests/player/device/CommandDialogsFixture.h"
#include "tests/player/mainwnd/MainWindowFakes.h"
#include "tests/support/FileAccessOverride.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

using device::CInitsetDlg;

namespace {

// One user's entries, then what the dialog should do with them.
struct Typed {
  // Texts by entry control number, such as 1092. Fields not named here keep what they already hold
  // in the dialog.
  std::map<int, QString> fields;
  // Each flag stands for one click on its check button, and a click toggles. Applying the same
  // entries twice to one dialog would therefore uncheck the half again.
  bool checkLogin = false;
  bool checkFile = false;
};

class PasswordDialogsTest : public vxtest::CommandDialogsFixture {
 protected:
  PasswordDialogsTest() : CommandDialogsFixture({"error-no-passsize", "error-no-validpass"}) {}
  void TearDown() override {
    CommandDialogsFixture::TearDown();
    device::SetInitsetRunnerForTesting({});
  }

  // Types the entries, presses OK once and reports whether the dialog ended
  // (and with what), the dialog left open otherwise.
  static int Press(CInitsetDlg& dlg, const Typed& t) {
    // setText works on disabled fields as well, so the change dialog can be filled before its
    // check buttons enable them.
    for (const auto& [number, text] : t.fields) dlg.Entry(number)->setText(text);
    if (t.checkLogin)
      dlg.SkinControlAs<controls::VxButton>(skin::SkinKey("initset.button.chkstart"))->Click();
    if (t.checkFile)
      dlg.SkinControlAs<controls::VxButton>(skin::SkinKey("initset.button.chkfile"))->Click();
    // Resets the result so that 0 afterwards means the OK step left the dialog open; the value of
    // an earlier press would otherwise still be there.
    dlg.setResult(0);
    dlg.SkinControlAs<controls::VxButton>(skin::SkinKey("initset.button.ok"))->Click();
    return dlg.result();
  }
  std::unique_ptr<CInitsetDlg> Dialog(int mode, const char* skinName, const QString& first,
                                      const QString& second) {
    // The dialog gets a plain pointer to the store, which belongs to the fixture and outlives
    // dialogs held in a test body.
    auto dlg = std::make_unique<CInitsetDlg>(*app_, store_.get());
    EXPECT_TRUE(dlg->LoadNamedSkin(skinName));
    // The first value is checked against entry 1092 in each mode, as a stored login value or as
    // the recording's password. The second is the current card password, checked against entry
    // 1098 in change mode.
    dlg->SetExpected(first, second);
    dlg->SetMode(mode);
    EXPECT_TRUE(dlg->Create());
    return dlg;
  }
  static bool Shown(CInitsetDlg& dlg, const char* key) {
    controls::VxControl* c = dlg.SkinControl(skin::SkinKey(key));
    // A control the skin does not have counts as not shown.
    return c && !c->isHidden();
  }
};

TEST_F(PasswordDialogsTest, LoginModeShowsOneFieldAndChecksTheEntry) {
  // The dialog is given just the hash, so the comparisons below also go through the hashed form
  // and not through equal text.
  const QString hash = device::HashLoginPassword(QStringLiteral("123456"));
  auto dlg = Dialog(device::kModeLogin, "INITSET", hash, QString());
  QLineEdit* entry = dlg->Entry(1092);
  EXPECT_EQ(entry->geometry(), QRect(143, 80, 114, 20));
  EXPECT_TRUE(entry->isEnabled());
  EXPECT_FALSE(entry->isHidden());
  EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
  // The other five entries exist in this mode too; they are hidden, not absent.
  for (int n : {1093, 1094, 1098, 1099, 1100}) EXPECT_TRUE(dlg->Entry(n)->isHidden()) << n;
  for (const char* key : {"initset.text.title", "initset.button.ok", "initset.button.cancel"})
    EXPECT_TRUE(Shown(*dlg, key)) << key;
  for (const char* key : {"initset.button.chkstart", "initset.text.curpass", "initset.text.newpass",
                          "initset.text.newpasscheck", "initset.button.chkfile"})
    EXPECT_FALSE(Shown(*dlg, key)) << key;
  // The skin's own label beside the field stays.
  EXPECT_TRUE(Shown(*dlg, "initset.text.curfilepass"));

  // Five and seven characters (the first six right) are the wrong size; a
  // wrong six is not valid; each leaves the dialog open.
  EXPECT_EQ(Press(*dlg, {{{1092, QStringLiteral("12345")}}}), 0);
  EXPECT_EQ(Press(*dlg, {{{1092, QStringLiteral("1234567")}}}), 0);
  EXPECT_EQ(Press(*dlg, {{{1092, QStringLiteral("654321")}}}), 0);
  // One message for each refused press, in order. The size is checked first, so an entry that is
  // too long gets the size message even though its start is right.
  EXPECT_EQ(shown_, QStringList({"error-no-passsize", "error-no-passsize", "error-no-validpass"}));
  // The same dialog accepts the right entry after three refusals; wrong attempts are not counted
  // against the user.
  EXPECT_EQ(Press(*dlg, {{{1092, QStringLiteral("123456")}}}), 1);
  vxtest::SaveScreenshot(dlg.get(), vxtest::ScreenshotDir() + QStringLiteral("/initset-login.png"));
}

TEST_F(PasswordDialogsTest, EnterRunsTheOkStepAndEscapeIsSwallowed) {
  // Unlock mode compares with the recording's password as plain text, so no hash is needed here.
  auto dlg = Dialog(device::kModeUnlock, "INITSET", QStringLiteral("abcdef"), QString());
  dlg->Entry(1092)->setText(QStringLiteral("abcdef"));
  dlg->setResult(0);
  // The keys are sent to the entry field, where the focus is while typing, so the test covers the
  // way from there to the dialog.
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(dlg->Entry(1092), &escape);
  EXPECT_EQ(dlg->result(), 0);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(dlg->Entry(1092), &enter);
  EXPECT_EQ(dlg->result(), 1);
  EXPECT_TRUE(shown_.isEmpty());
  // Cancel ends with 2.
  auto other = Dialog(device::kModeUnlock, "INITSET", QStringLiteral("abcdef"), QString());
  other->SkinControlAs<controls::VxButton>(skin::SkinKey("initset.button.cancel"))->Click();
  // Cancel has its own result 2. QDialog::Rejected is 0 and could not be told from the value that
  // Press sets beforehand.
  EXPECT_EQ(other->result(), 2);
}

TEST_F(PasswordDialogsTest, ChangeModePlacesSixDisabledFieldsEnabledByTheirChecks) {
  auto dlg = Dialog(device::kModeChange, "PASSCHANGE", QString(), QString());
  // The first three numbers are the login half (current, new, repeat) and the last three the card
  // half in the same order.
  const int numbers[] = {1092, 1093, 1094, 1098, 1099, 1100};
  const int ys[] = {80, 115, 150, 245, 280, 315};
  // Within a half the fields are 35 pixels apart: 80, 115, 150 and then 245, 280, 315. They start
  // disabled because neither half is checked yet.
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(dlg->Entry(numbers[i])->geometry(), QRect(219, ys[i], 114, 20)) << numbers[i];
    EXPECT_FALSE(dlg->Entry(numbers[i])->isEnabled());
  }
  for (const char* key :
       {"initset.button.chkstart", "initset.text.curpass", "initset.button.chkfile",
        "initset.text.newfilepasscheck", "initset.button.ok"})
    EXPECT_TRUE(Shown(*dlg, key)) << key;
  // Each check button governs its own three fields. The first click enables them and leaves the
  // card half disabled; the second click disables them again.
  auto* login = dlg->SkinControlAs<controls::VxButton>(skin::SkinKey("initset.button.chkstart"));
  login->Click();
  for (int n : {1092, 1093, 1094}) EXPECT_TRUE(dlg->Entry(n)->isEnabled());
  for (int n : {1098, 1099, 1100}) EXPECT_FALSE(dlg->Entry(n)->isEnabled());
  login->Click();
  for (int n : {1092, 1093, 1094}) EXPECT_FALSE(dlg->Entry(n)->isEnabled());
  dlg->SkinControlAs<controls::VxButton>(skin::SkinKey("initset.button.chkfile"))->Click();
  for (int n : {1098, 1099, 1100}) EXPECT_TRUE(dlg->Entry(n)->isEnabled());
  vxtest::SaveScreenshot(dlg.get(),
                         vxtest::ScreenshotDir() + QStringLiteral("/initset-change.png"));
}

TEST_F(PasswordDialogsTest, ChangeModeStoresWhatTheStepNames) {
  // Nothing checked: nothing happens.
  {
    auto dlg = Dialog(device::kModeChange, "PASSCHANGE", QStringLiteral("111111"), QString());
    // With neither half checked, OK does not end the dialog and gives no message either.
    EXPECT_EQ(Press(*dlg, {}), 0);
    EXPECT_TRUE(shown_.isEmpty());
  }
  // Both halves: the login half is stored although the card half fails.
  {
    auto dlg = Dialog(device::kModeChange, "PASSCHANGE", QStringLiteral("111111"),
                      QStringLiteral("aaaaaa"));
    // The login half is right, but 1098 holds bbbbbb while aaaaaa is expected. The two flags at
    // the end check both halves.
    const Typed t{{{1092, "111111"},
                   {1093, "222222"},
                   {1094, "222222"},
                   {1098, "bbbbbb"},
                   {1099, "cccccc"},
                   {1100, "cccccc"}},
                  true,
                  true};
    // The dialog stays open with the card half's message although the login half has already been
    // written. A caller cannot conclude from an open dialog that the store is unchanged.
    EXPECT_EQ(Press(*dlg, t), 0);
    EXPECT_EQ(shown_, QStringList({"error-no-validpass"}));
    const QString stored = store_->GetString(device::kPasswordSection, device::kLoginValue);
    EXPECT_TRUE(device::IsHashedLoginValue(stored));
    EXPECT_TRUE(device::LoginPasswordMatches(stored, QStringLiteral("222222")));
    // The failed half must leave no trace in the store.
    EXPECT_TRUE(store_->GetString(device::kPasswordSection, device::kOptionCamValue).isEmpty());
  }
  // The card half alone, with an empty current entry while none is expected.
  {
    auto dlg = Dialog(device::kModeChange, "PASSCHANGE", QStringLiteral("111111"), QString());
    // Entry 1098 is not typed and stays empty, which is accepted because the expected card
    // password is empty too. The login half is unchecked, so its expected value plays no part.
    EXPECT_EQ(Press(*dlg, {{{1099, "dddddd"}, {1100, "dddddd"}}, false, true}), 1);
    // Unlike the login password, the camera password is stored as plain text, because the same
    // text is later written to the card.
    EXPECT_EQ(store_->GetString(device::kPasswordSection, device::kOptionCamValue), "dddddd");
  }
}

// After a refused entry the refused field is empty (typing again gives six
// characters, not twelve) and the others keep their text; every field and
// check button has a name of its own for screen readers.
TEST_F(PasswordDialogsTest, RefusedEntriesAreEmptiedAndEveryFieldIsNamed) {
  auto login = Dialog(device::kModeLogin, "INITSET", QStringLiteral("111111"), QString());
  EXPECT_EQ(login->Entry(1092)->accessibleName(), QStringLiteral("ログインパスワード"));
  EXPECT_EQ(Press(*login, {{{1092, QStringLiteral("654321")}}}), 0);
  EXPECT_EQ(login->Entry(1092)->text(), QString());
  // Typing the right six now logs in.
  EXPECT_EQ(Press(*login, {{{1092, QStringLiteral("111111")}}}), 1);
  auto unlock = Dialog(device::kModeUnlock, "INITSET", QStringLiteral("rec123"), QString());
  EXPECT_EQ(unlock->Entry(1092)->accessibleName(), QStringLiteral("録画ファイルのパスワード"));

  auto change = Dialog(device::kModeChange, "PASSCHANGE", QStringLiteral("111111"), QString());
  QStringList names;
  for (int n : {1092, 1093, 1094, 1098, 1099, 1100}) names << change->Entry(n)->accessibleName();
  names << change->SkinControl(skin::SkinKey("initset.button.chkstart"))->AccessibleName()
        << change->SkinControl(skin::SkinKey("initset.button.chkfile"))->AccessibleName();
  for (const QString& n : names) EXPECT_FALSE(n.isEmpty()) << names.join(u'|').toStdString();
  EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size())
      << names.join(u'|').toStdString();
  EXPECT_EQ(names[6], QStringLiteral("ログインパスワードを変更する"));
  // The repetition is too long: it alone is emptied.
  EXPECT_EQ(Press(*change, {{{1092, "111111"}, {1093, "222222"}, {1094, "2222222"}}, true, false}),
            0);
  EXPECT_EQ(change->Entry(1092)->text(), "111111");
  EXPECT_EQ(change->Entry(1093)->text(), "222222");
  EXPECT_EQ(change->Entry(1094)->text(), "");
  // A wrong current password: that field is emptied.
  EXPECT_EQ(Press(*change, {{{1092, "999999"}, {1094, "222222"}}}), 0);
  EXPECT_EQ(change->Entry(1092)->text(), "");
  EXPECT_EQ(change->Entry(1094)->text(), "222222");
  EXPECT_EQ(shown_, QStringList({"error-no-validpass", "error-no-passsize", "error-no-validpass"}));
}

class PasswordCommandsTest : public PasswordDialogsTest {
 protected:
  void SetUp() override {
    PasswordDialogsTest::SetUp();
    card_ = dir_.file(QStringLiteral("card"));
    QDir().mkpath(card_);
    volumes_ = std::make_shared<platform::FakeVolumeSource>(
        std::vector<platform::VolumeInfo>{{(card_ + u'/').toStdString(), true, "QRV-SD"}});
    host_.Engine().echo = &host_.log;
    host_.recording = QStringLiteral("/rec/NORM140503_083000.mp4");
    host_.index = 0;
    host_.Engine().state = playback::PlayState::kRunning;
  }
  // Every password dialog run answers with these entries, pressing OK until
  // the dialog ends or `presses` are used up, then Cancel.
  void Answer(std::vector<Typed> presses) {
    device::SetInitsetRunnerForTesting([this, presses](CInitsetDlg& dlg) {
      modes_.push_back(dlg.Mode());
      dlg.Create();
      for (const Typed& t : presses)
        if (Press(dlg, t) == 1) return 1;
      return 2;
    });
  }
  QString CardFile() const { return card_ + QStringLiteral("/SETTING/HX_PW.cfg"); }

  QString card_;
  std::shared_ptr<platform::FakeVolumeSource> volumes_;
  vxtest::FakeMainWindow host_;  // logs its engine's calls too
  std::vector<int> modes_;
};

TEST_F(PasswordCommandsTest, FirstStartStoresTheDefaultHashedAndAsksForIt) {
  // The constructor itself replaces the missing login value by the default's hash; the store is
  // read right after it, before a command runs.
  device::PasswordCommands commands(*app_, store_.get(), volumes_, QStringLiteral("482913"));
  const QString stored = store_->GetString(device::kPasswordSection, device::kLoginValue);
  EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
  EXPECT_FALSE(stored.contains(QStringLiteral("482913")));
  // Two presses within one dialog run: the first is refused, the second ends it. That is why one
  // mode and one message are expected below.
  Answer({{{{1092, "000000"}}}, {{{1092, "482913"}}}});
  EXPECT_TRUE(commands.LoginAtStartup(nullptr));
  EXPECT_EQ(modes_, std::vector<int>({device::kModeLogin}));
  EXPECT_EQ(shown_, QStringList({"error-no-validpass"}));
  // A cancelled login refuses the start.
  Answer({});
  EXPECT_FALSE(commands.LoginAtStartup(nullptr));
}

TEST_F(PasswordCommandsTest, LegacyPlainLoginValueStillLogsIn) {
  store_->WriteString(device::kPasswordSection, device::kLoginValue, QStringLiteral("135790"));
  device::PasswordCommands commands(*app_, store_.get(), volumes_, QStringLiteral("000000"));
  Answer({{{{1092, "135790"}}}});
  EXPECT_TRUE(commands.LoginAtStartup(nullptr));
  // Logging in does not convert the old plain value, and the default 000000 does not replace it
  // because a value is already stored.
  EXPECT_EQ(store_->GetString(device::kPasswordSection, device::kLoginValue), "135790");
}

TEST_F(PasswordCommandsTest, UnlockPausesAsksAndResumes) {
  device::PasswordCommands commands(*app_, store_.get(), volumes_, QStringLiteral("000000"));
  commands.SetHost(&host_);
  EXPECT_EQ(commands.UpdateLock(true, QStringLiteral("qwerty")), device::kLockLocked);
  // Cancel: the view command does not go on; playback resumes.
  Answer({});
  EXPECT_FALSE(commands.UnlockOptionCamera(1033));
  EXPECT_EQ(host_.log, QStringList({"pause", "play"}));
  EXPECT_EQ(commands.State().lock, device::kLockLocked);
  // The right password: lock 2 to the layout, layout command 5 for 1033.
  host_.log.clear();
  Answer({{{{1092, "qwertz"}}}, {{{1092, "qwerty"}}}});
  EXPECT_TRUE(commands.UnlockOptionCamera(1033));
  EXPECT_EQ(host_.log, QStringList({"pause", "lock2", "opened-look", "play"}));
  EXPECT_EQ(modes_.back(), device::kModeUnlock);
  // Unlocked now: the commands go on without asking.
  host_.log.clear();
  EXPECT_TRUE(commands.UnlockOptionCamera(1048));
  EXPECT_TRUE(host_.log.isEmpty());
  // Swap (1032) after a new lock: no layout command 5; paused stays paused.
  EXPECT_EQ(commands.UpdateLock(true, QStringLiteral("zzzzzz")), device::kLockLocked);
  host_.Engine().state = playback::PlayState::kPaused;
  Answer({{{{1092, "zzzzzz"}}}});
  EXPECT_TRUE(commands.UnlockOptionCamera(1032));
  EXPECT_EQ(host_.log, QStringList({"pause", "lock2"}));
  // Unlocked while paused to see the rear: the look stays paused (the play
  // button and the skips said playing while the picture stood still).
  EXPECT_EQ(commands.UpdateLock(true, QStringLiteral("xxxxxx")), device::kLockLocked);
  host_.log.clear();
  Answer({{{{1092, "xxxxxx"}}}});
  EXPECT_TRUE(commands.UnlockOptionCamera(1033));
  EXPECT_EQ(host_.log, QStringList({"pause", "lock2", "opened-look-paused"}));
  // Stopped: nothing is asked.
  EXPECT_EQ(commands.UpdateLock(true, QStringLiteral("yyyyyy")), device::kLockLocked);
  host_.Engine().state = playback::PlayState::kStopped;
  host_.log.clear();
  EXPECT_TRUE(commands.UnlockOptionCamera(1033));
  EXPECT_TRUE(host_.log.isEmpty());
}

TEST_F(PasswordCommandsTest, ChangeWritesTheCardFileOnEverySuccessfulChange) {
  store_->WriteString(device::kPasswordSection, device::kOptionCamValue, QStringLiteral("cam123"));
  device::PasswordCommands commands(*app_, store_.get(), volumes_, QStringLiteral("000000"));
  commands.SetHost(&host_);
  // The login password alone: the card still gets the stored camera password.
  Answer({{{{1092, "000000"}, {1093, "999999"}, {1094, "999999"}}, true, false}});
  commands.ChangePasswords();
  EXPECT_EQ(vxtest::ReadFileBytes(CardFile()), "cam123");
  EXPECT_EQ(host_.log, QStringList({"pause", "play"}));
  EXPECT_TRUE(
      device::LoginPasswordMatches(commands.State().loginPassword, QStringLiteral("999999")));
  // The camera password: the expected current one is the stored one.
  Answer({{{{1098, "cam123"}, {1099, "new456"}, {1100, "new456"}}, false, true}});
  commands.ChangePasswords();
  EXPECT_EQ(vxtest::ReadFileBytes(CardFile()), "new456");
  EXPECT_EQ(QFileInfo(CardFile()).size(), 6);
  // Cancelled: nothing written, playback resumes.
  host_.log.clear();
  Answer({});
  commands.ChangePasswords();
  EXPECT_EQ(vxtest::ReadFileBytes(CardFile()), "new456");
  EXPECT_EQ(host_.log, QStringList({"pause", "play"}));
  // No recording open: nothing happens.
  host_.recording.clear();
  host_.log.clear();
  commands.ChangePasswords();
  EXPECT_TRUE(host_.log.isEmpty());
  EXPECT_TRUE(fileErrors_.isEmpty());
}

// A change that went through is confirmed by a passing notice in the window
// (naming the card's file when it was written); a cancelled one says nothing.
TEST_F(PasswordCommandsTest, AGoodChangeIsConfirmed) {
  QWidget window;
  window.resize(600, 400);
  host_.parent = &window;
  store_->WriteString(device::kPasswordSection, device::kOptionCamValue, QStringLiteral("cam123"));
  device::PasswordCommands commands(*app_, store_.get(), volumes_, QStringLiteral("000000"));
  commands.SetHost(&host_);
  auto notice = [&window] {
    return window.findChild<QFrame*>(QString::fromLatin1(device::kNoticeObjectName));
  };
  Answer({});
  commands.ChangePasswords();
  EXPECT_EQ(notice(), nullptr);
  Answer({{{{1092, "000000"}, {1093, "999999"}, {1094, "999999"}}, true, false}});
  commands.ChangePasswords();
  ASSERT_NE(notice(), nullptr);
  EXPECT_TRUE(notice()->accessibleName().startsWith(QStringLiteral("パスワードを変更しました。")));
  EXPECT_TRUE(notice()->accessibleName().contains(CardFile()))
      << notice()->accessibleName().toStdString();
}

// What was asked for before the login (a recording named on the command
// line) runs from the event loop after a good login, at once after one, and
// never after a cancelled one.
TEST_F(PasswordCommandsTest, WhatWaitsForTheLoginRunsOnlyAfterASuccessfulOne) {
  QObject context;
  {
    device::PasswordCommands commands(*app_, store_.get(), volumes_, QStringLiteral("000000"));
    QStringList ran;
    commands.AfterLogin(&context, [&ran] { ran << "open"; });
    Answer({{{{1092, "000000"}}}});
    EXPECT_TRUE(commands.LoginAtStartup(nullptr));
    // Not inside the login: from the event loop.
    EXPECT_TRUE(ran.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList({"open"}));
    commands.AfterLogin(&context, [&ran] { ran << "dropped"; });
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList({"open", "dropped"}));
  }
  {
    device::PasswordCommands commands(*app_, store_.get(), volumes_, QStringLiteral("000000"));
    QStringList ran;
    commands.AfterLogin(&context, [&ran] { ran << "open"; });
    Answer({});
    EXPECT_FALSE(commands.LoginAtStartup(nullptr));
    commands.AfterLogin(&context, [&ran] { ran << "later"; });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.isEmpty());
  }
}

TEST_F(PasswordCommandsTest, NoCameraPasswordWritesNoCardFile) {
  device::PasswordCommands commands(*app_, store_.get(), volumes_, QStringLiteral("000000"));
  commands.SetHost(&host_);
  Answer({{{{1092, "000000"}, {1093, "999999"}, {1094, "999999"}}, true, false}});
  commands.ChangePasswords();
  // The change itself succeeds, but without a stored camera password there is nothing to write.
  // The SETTING folder is created nonetheless.
  EXPECT_FALSE(QFile::exists(CardFile()));
  EXPECT_TRUE(QDir(card_ + QStringLiteral("/SETTING")).exists());
}

TEST_F(PasswordCommandsTest, ReadOnlyCardKeepsTheOldFileAndStaysPaused) {
  vxtest::ScopedFileAccessOverrideOff asUser;
  if (!asUser.active()) GTEST_SKIP() << "file permissions cannot be enforced here";
  store_->WriteString(device::kPasswordSection, device::kOptionCamValue, QStringLiteral("old111"));
  device::PasswordCommands commands(*app_, store_.get(), volumes_, QStringLiteral("000000"));
  commands.SetHost(&host_);
  QDir().mkpath(card_ + QStringLiteral("/SETTING"));
  ASSERT_TRUE(vxtest::WriteFileBytes(CardFile(), "old111"));
  ::chmod(QFile::encodeName(card_ + QStringLiteral("/SETTING")).constData(), 0555);
  Answer({{{{1098, "old111"}, {1099, "new222"}, {1100, "new222"}}, false, true}});
  commands.ChangePasswords();
  ::chmod(QFile::encodeName(card_ + QStringLiteral("/SETTING")).constData(), 0755);
  EXPECT_EQ(vxtest::ReadFileBytes(CardFile()), "old111");
  ASSERT_EQ(fileErrors_.size(), 1);
  EXPECT_TRUE(fileErrors_[0].contains(CardFile()));
  // The stored password stays changed; playback stays paused.
  EXPECT_EQ(store_->GetString(device::kPasswordSection, device::kOptionCamValue), "new222");
  EXPECT_EQ(host_.log, QStringList({"pause"}));
  EXPECT_EQ(host_.Engine().state, playback::PlayState::kPaused);
  EXPECT_EQ(QDir(card_ + QStringLiteral("/SETTING")).entryList(QDir::Files | QDir::Hidden).size(),
            1);
}

TEST_F(PasswordCommandsTest, MissingSkinEndsThePlayerWithCode18) {
  // A description without the password skins.
  QFile f(QStringLiteral(VX_SOURCE_DIR) + QStringLiteral("/skin/default/Application_k7qx.xml"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  std::string text = f.readAll().toStdString();
  // Both password skins are cut out, each as a whole element; the 9 is again the length of the
  // closing tag.
  for (const std::string target : {"INITSET", "PASSCHANGE"}) {
    const size_t at = text.find("<script target=\"" + target + "\">");
    ASSERT_NE(at, std::string::npos);
    text.erase(at, text.find("</script>", at) + 9 - at);
  }
  skin::ApplicationDescription bare;
  ASSERT_TRUE(bare.LoadText(text.c_str(), pack_, QStringLiteral(VX_BIN_DIR)));
  device::PasswordCommands commands(bare, store_.get(), volumes_, QStringLiteral("000000"));
  commands.SetHost(&host_);
  EXPECT_FALSE(commands.LoginAtStartup(nullptr));
  commands.ChangePasswords();
  // One entry after two commands: a failed login reports through its return value, while the
  // change command asks the window to end with 18.
  EXPECT_EQ(host_.ended, std::vector<int>({18}));
  // Without a closed lock the unlock command would return before it needs a skin, so the lock is
  // set first.
  commands.UpdateLock(true, QStringLiteral("abcdef"));
  EXPECT_FALSE(commands.UnlockOptionCamera(1033));
  EXPECT_EQ(host_.ended, std::vector<int>({18, 18}));
}

}  // namespace
