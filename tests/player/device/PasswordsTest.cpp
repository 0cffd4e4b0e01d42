#include <gtest/gtest.h>

#include <QFile>

#include "platform/SettingsStore.h"
#include "player/device/InitsetRules.h"
#include "player/device/Passwords.h"
#include "tests/support/TestSupport.h"

using device::InitsetEntries;
using device::InitsetOutcome;
using device::PasswordState;

namespace {

const char* const kSize = device::kErrorPassSize;
const char* const kValid = device::kErrorValidPass;

// The outcome of a dialog left open. A login text is given where the login half has already passed
// and is to be stored although the card half failed. A null message means staying open silently.
InitsetOutcome Stay(const char* message, int subMode = 0,
                    std::optional<QString> login = std::nullopt) {
  InitsetOutcome o;
  o.message = message ? QString(message) : QString();
  o.subMode = subMode;
  o.storeLogin = login;
  return o;
}

// The outcome that ends the dialog, with an empty message. The optional texts are what is to be
// stored; one left at nullopt must not touch its stored value.
InitsetOutcome Ok(int subMode = 0, std::optional<QString> login = std::nullopt,
                  std::optional<QString> optionCam = std::nullopt) {
  InitsetOutcome o;
  o.endOk = true;
  o.subMode = subMode;
  o.storeLogin = login;
  o.storeOptionCam = optionCam;
  return o;
}

// Entries with only the login half checked: the current password, the new one and its repeat.
InitsetEntries Login(const QString& cur, const QString& n1, const QString& n2) {
  InitsetEntries e;
  e.loginChecked = true;
  e.current = cur;
  e.newLogin = n1;
  e.newLoginAgain = n2;
  return e;
}

InitsetEntries File(const QString& cur, const QString& n1, const QString& n2) {
  InitsetEntries e;
  e.fileChecked = true;
  e.currentFile = cur;
  e.newFile = n1;
  e.newFileAgain = n2;
  return e;
}

// Starts from the login entries and lays the card half over them, which sets both check flags and
// gives sub-mode 32.
InitsetEntries Both(const InitsetEntries& login, const InitsetEntries& file) {
  InitsetEntries e = login;
  e.fileChecked = true;
  e.currentFile = file.currentFile;
  e.newFile = file.newFile;
  e.newFileAgain = file.newFileAgain;
  return e;
}

// A single entry with nothing checked, as the login and unlock modes use it.
InitsetEntries Only(const QString& entry) {
  InitsetEntries e;
  e.current = entry;
  return e;
}

}  // namespace

TEST(LoginPassword, StoredFormIsArgon2id) {
  const QString hash = device::HashLoginPassword("123456");
  // Pins the algorithm and its cost: 65536 KiB of memory, two passes and one lane. A change of
  // these parameters alters the stored text and fails here.
  ASSERT_TRUE(hash.startsWith("$argon2id$v=19$m=65536,t=2,p=1$")) << hash.toStdString();
  EXPECT_TRUE(device::IsHashedLoginValue(hash));
  EXPECT_NE(hash, device::HashLoginPassword("123456"));  // a fresh salt each time
  EXPECT_TRUE(device::LoginPasswordMatches(hash, "123456"));
  EXPECT_FALSE(device::LoginPasswordMatches(hash, "123457"));
  // The extra character must count; a comparison of the first six would wrongly accept this entry.
  EXPECT_FALSE(device::LoginPasswordMatches(hash, "1234567"));
  EXPECT_FALSE(device::LoginPasswordMatches(hash, ""));
  // Typing the stored text itself must not match, or the hash would work as a password. That could
  // happen if a hash were compared as text like an old plain value.
  EXPECT_FALSE(device::LoginPasswordMatches(hash, hash));
  // A legacy plain value is compared as text.
  EXPECT_FALSE(device::IsHashedLoginValue("123456"));
  EXPECT_TRUE(device::LoginPasswordMatches("123456", "123456"));
  EXPECT_FALSE(device::LoginPasswordMatches("123456", "123465"));
  // A damaged hash matches nothing.
  EXPECT_FALSE(device::LoginPasswordMatches(hash.left(hash.size() - 4), "123456"));
}

TEST(LoginPassword, FirstStartStoresTheDefaultHashed) {
  vxtest::TempDir tmp;
  platform::SettingsStore user(tmp.file("Torvane.ini"));
  const QString stored = device::EnsureLoginPassword(user, "482913");
  EXPECT_TRUE(device::IsHashedLoginValue(stored));
  EXPECT_TRUE(device::LoginPasswordMatches(stored, "482913"));
  // Read here as LogInPassword while the file has LoginPassword, so the store finds a value
  // regardless of the case of its name.
  EXPECT_EQ(user.GetString("K7_QX_DATA", "LogInPassword"), stored);
  // The raw file is read as well, because the store's own answer would not show whether the plain
  // password had been written to disk.
  const std::string file = vxtest::ReadFileBytes(tmp.file("Torvane.ini"));
  EXPECT_NE(file.find("LoginPassword=$argon2id$"), std::string::npos) << file;
  EXPECT_EQ(file.find("482913"), std::string::npos) << "the plain password reached the file";
  EXPECT_EQ(user.GetString("K7_QX_DATA", "OptionCamPassword"), QString());
  // A second start keeps what is stored.
  EXPECT_EQ(device::EnsureLoginPassword(user, "000000"), stored);

  // A legacy plain value stays until the next change, and logs in.
  platform::SettingsStore legacy(tmp.file("Legacy.ini"));
  // The name is in capitals here. If it were not found, the default would be stored over the
  // user's old password.
  ASSERT_TRUE(legacy.WriteString("K7_QX_DATA", "LOGINPASSWORD", "abc123"));
  const QString old = device::EnsureLoginPassword(legacy, "000000");
  EXPECT_EQ(old, "abc123");
  // The OK step takes the old plain value as its expected password just like a hash, so the user
  // can log in before changing it.
  EXPECT_TRUE(device::InitsetOkStep(device::kModeLogin, old, {}, Only("abc123")).endOk);
  // The change replaces it by the new password's hash.
  const auto change =
      device::InitsetOkStep(device::kModeChange, old, {}, Login("abc123", "NEW999", "NEW999"));
  ASSERT_TRUE(change.endOk);
  // The outcome still carries the new password as plain text; it is hashed on the way into the
  // store, which the next checks confirm.
  ASSERT_TRUE(device::ApplyInitsetOutcome(legacy, change));
  const QString now = legacy.GetString("K7_QX_DATA", "LogInPassword");
  EXPECT_TRUE(device::IsHashedLoginValue(now));
  EXPECT_TRUE(device::LoginPasswordMatches(now, "NEW999"));
  EXPECT_EQ(vxtest::ReadFileBytes(tmp.file("Legacy.ini")).find("NEW999"), std::string::npos);
  // The hashed value now checks the login dialog's entry.
  EXPECT_TRUE(device::InitsetOkStep(device::kModeLogin, now, {}, Only("NEW999")).endOk);
  EXPECT_EQ(device::InitsetOkStep(device::kModeLogin, now, {}, Only("abc123")).message, kValid);
}

TEST(LoginPassword, DefaultIsAnInstallationSetting) {
  vxtest::TempDir tmp;
  platform::SettingsStore installation(tmp.file("system.ini"));
  // The built-in default has to satisfy the same rule as a configured one, since it is the
  // fallback for values that fail it.
  EXPECT_TRUE(device::IsSixDigits(device::BuildDefaultLoginPassword()));
  EXPECT_EQ(device::DefaultLoginPassword(installation), device::BuildDefaultLoginPassword());
  // Too short, too long, a letter, a blank that makes up the sixth character, and six full-width
  // digits. QChar::isDigit accepts the last kind, so the rule has to ask for 0 to 9 themselves.
  for (const char* bad : {"12345", "1234567", "12a456", " 12345", "１２３４５６"}) {
    ASSERT_TRUE(
        installation.WriteString("Installation", "DefaultLoginPassword", QString::fromUtf8(bad)));
    // A bad setting is passed over silently in favour of the built-in default.
    EXPECT_EQ(device::DefaultLoginPassword(installation), device::BuildDefaultLoginPassword())
        << bad;
  }
  ASSERT_TRUE(installation.WriteString("Installation", "DefaultLoginPassword", "705318"));
  EXPECT_EQ(device::DefaultLoginPassword(installation), "705318");
}

TEST(InitsetOkStep, EveryCheckOfEveryMode) {
  // The stored login value is a legacy text here so the table runs fast; the
  // hashed form goes through the same comparison (see above).
  const QString login = "LOG123";
  // The size of an entry is checked before its value. So a seven-character recording password
  // cannot be unlocked even by typing it exactly: Rec0012 gets the size message.
  struct Case {
    const char* what;
    // Written as numbers: 1 is login, 2 is unlock and 4 is change.
    int mode;
    // The first is the stored login value, or the recording's password in unlock mode. The second
    // is the current option-camera password, empty when none is set.
    QString first, second;
    // An empty current camera entry is treated differently by sub-mode: with none expected, 16
    // accepts it and stores OPT222, while 32 refuses it with the size message after the login half
    // has passed.
    InitsetEntries entries;
    // A new camera password must fit Latin-1, where a character is one byte: pässw0 passes, six
    // full-width characters do not. In sub-mode 32 this is decided before the login half is
    // stored, so that row expects no login text, unlike the other failures of the second half.
    InitsetOutcome outcome;
  } cases[] = {
      // Login mode.
      {"login: five characters", 1, login, {}, Only("LOG12"), Stay(kSize)},
      {"login: seven, first six right", 1, login, {}, Only("LOG1234"), Stay(kSize)},
      {"login: wrong", 1, login, {}, Only("LOG124"), Stay(kValid)},
      {"login: other case", 1, login, {}, Only("log123"), Stay(kValid)},
      {"login: right", 1, login, {}, Only("LOG123"), Ok()},
      {"login: empty", 1, login, {}, Only(""), Stay(kSize)},
      // Unlock mode: the recording password, exactly.
      {"unlock: right", 2, "Rec001", {}, Only("Rec001"), Ok()},
      {"unlock: other case", 2, "Rec001", {}, Only("REC001"), Stay(kValid)},
      {"unlock: seven-character recording password",
       2,
       "Rec0012",
       {},
       Only("Rec0012"),
       Stay(kSize)},
      // Change mode, nothing checked.
      {"change: nothing checked", 4, login, "OPT111", InitsetEntries{}, Stay(nullptr, 0)},
      // Sub-mode 8.
      {"8: current too short", 4, login, "", Login("LOG12", "NEW111", "NEW111"), Stay(kSize, 8)},
      {"8: current wrong", 4, login, "", Login("LOG999", "NEW111", "NEW111"), Stay(kValid, 8)},
      {"8: new too short", 4, login, "", Login("LOG123", "NEW11", "NEW11"), Stay(kSize, 8)},
      {"8: repeat too long", 4, login, "", Login("LOG123", "NEW111", "NEW1111"), Stay(kSize, 8)},
      {"8: new and repeat differ", 4, login, "", Login("LOG123", "NEW111", "NEW112"),
       Stay(kValid, 8)},
      {"8: right", 4, login, "", Login("LOG123", "NEW111", "NEW111"), Ok(8, "NEW111")},
      // Sub-mode 16.
      {"16: empty current, none expected", 4, login, "", File("", "OPT222", "OPT222"),
       Ok(16, std::nullopt, "OPT222")},
      {"16: empty current, one expected", 4, login, "OPT111", File("", "OPT222", "OPT222"),
       Stay(kValid, 16)},
      {"16: current too short", 4, login, "OPT111", File("OPT11", "OPT222", "OPT222"),
       Stay(kSize, 16)},
      {"16: current wrong", 4, login, "OPT111", File("OPT112", "OPT222", "OPT222"),
       Stay(kValid, 16)},
      {"16: six entered, none expected", 4, login, "", File("OPT111", "OPT222", "OPT222"),
       Stay(kValid, 16)},
      {"16: new too long", 4, login, "OPT111", File("OPT111", "OPT2222", "OPT2222"),
       Stay(kSize, 16)},
      {"16: new and repeat differ", 4, login, "OPT111", File("OPT111", "OPT222", "OPT223"),
       Stay(kValid, 16)},
      {"16: outside Latin-1", 4, login, "OPT111",
       File("OPT111", QString::fromUtf8("パスワード1"), QString::fromUtf8("パスワード1")),
       Stay(kValid, 16)},
      {"16: Latin-1 accent", 4, login, "OPT111",
       File("OPT111", QString::fromUtf8("pässw0"), QString::fromUtf8("pässw0")),
       Ok(16, std::nullopt, QString::fromUtf8("pässw0"))},
      {"16: right", 4, login, "OPT111", File("OPT111", "OPT222", "OPT222"),
       Ok(16, std::nullopt, "OPT222")},
      // Sub-mode 32: the login half first; stored at once when it passes.
      {"32: login half fails", 4, login, "OPT111",
       Both(Login("LOG999", "NEW111", "NEW111"), File("OPT111", "OPT222", "OPT222")),
       Stay(kValid, 32)},
      {"32: login half too short", 4, login, "OPT111",
       Both(Login("LOG123", "NEW11", "NEW11"), File("OPT111", "OPT222", "OPT222")),
       Stay(kSize, 32)},
      {"32: empty current option-camera entry", 4, login, "",
       Both(Login("LOG123", "NEW111", "NEW111"), File("", "OPT222", "OPT222")),
       Stay(kSize, 32, "NEW111")},
      {"32: current option-camera wrong", 4, login, "OPT111",
       Both(Login("LOG123", "NEW111", "NEW111"), File("OPT333", "OPT222", "OPT222")),
       Stay(kValid, 32, "NEW111")},
      {"32: new option-camera too short", 4, login, "OPT111",
       Both(Login("LOG123", "NEW111", "NEW111"), File("OPT111", "OPT22", "OPT22")),
       Stay(kSize, 32, "NEW111")},
      {"32: new option-camera differ", 4, login, "OPT111",
       Both(Login("LOG123", "NEW111", "NEW111"), File("OPT111", "OPT222", "OPT224")),
       Stay(kValid, 32, "NEW111")},
      {"32: outside Latin-1 stores nothing", 4, login, "OPT111",
       Both(Login("LOG123", "NEW111", "NEW111"),
            File("OPT111", QString::fromUtf8("ＯＰＴ２２２"), QString::fromUtf8("ＯＰＴ２２２"))),
       Stay(kValid, 32)},
      {"32: right", 4, login, "OPT111",
       Both(Login("LOG123", "NEW111", "NEW111"), File("OPT111", "OPT222", "OPT222")),
       Ok(32, "NEW111", "OPT222")},
  };
  // All five parts of the outcome are compared in each row, so a refusal with the right message
  // still fails if it would store something it should not.
  for (const Case& c : cases) {
    const InitsetOutcome got = device::InitsetOkStep(c.mode, c.first, c.second, c.entries);
    EXPECT_EQ(got.endOk, c.outcome.endOk) << c.what;
    EXPECT_EQ(got.message.toStdString(), c.outcome.message.toStdString()) << c.what;
    EXPECT_EQ(got.subMode, c.outcome.subMode) << c.what;
    EXPECT_EQ(got.storeLogin, c.outcome.storeLogin) << c.what;
    EXPECT_EQ(got.storeOptionCam, c.outcome.storeOptionCam) << c.what;
  }
}

// A refused entry is named, so the dialog empties it (and only it): the user
// retypes six characters instead of adding six to the six refused.
TEST(InitsetOkStep, TheRefusedEntriesAreNamed) {
  using V = std::vector<int>;
  const QString login = "LOG123";
  struct Case {
    const char* what;
    int mode;
    QString second;
    InitsetEntries entries;
    V refused;
  } cases[] = {
      {"login: wrong", 1, {}, Only("LOG124"), V{1092}},
      {"login: short", 1, {}, Only("LOG12"), V{1092}},
      {"login: right", 1, {}, Only("LOG123"), V{}},
      {"unlock: wrong", 2, {}, Only("LOG999"), V{1092}},
      {"8: current wrong", 4, "", Login("LOG999", "NEW111", "NEW111"), V{1092}},
      {"8: repeat too long", 4, "", Login("LOG123", "NEW111", "NEW1111"), V{1094}},
      {"8: both new too short", 4, "", Login("LOG123", "NEW11", "NEW1"), V{1093, 1094}},
      {"8: new and repeat differ", 4, "", Login("LOG123", "NEW111", "NEW112"), V{1093, 1094}},
      {"16: current wrong", 4, "OPT111", File("OPT112", "OPT222", "OPT222"), V{1098}},
      {"16: new too long", 4, "OPT111", File("OPT111", "OPT2222", "OPT222"), V{1099}},
      {"16: outside Latin-1", 4, "OPT111",
       File("OPT111", QString::fromUtf8("パスワード1"), QString::fromUtf8("パスワード1")),
       V{1099, 1100}},
      {"32: second half's current wrong", 4, "OPT111",
       Both(Login("LOG123", "NEW111", "NEW111"), File("OPT333", "OPT222", "OPT222")), V{1098}},
      {"32: right", 4, "OPT111",
       Both(Login("LOG123", "NEW111", "NEW111"), File("OPT111", "OPT222", "OPT222")), V{}},
  };
  for (const Case& c : cases) {
    const InitsetOutcome got = device::InitsetOkStep(c.mode, login, c.second, c.entries);
    EXPECT_EQ(got.refusedFields, c.refused) << c.what;
    EXPECT_EQ(got.message.isEmpty(), c.refused.empty()) << c.what;
  }
}

// Both boxes give 32 and not 8 + 16 = 24, so the values are separate cases and cannot be combined
// as flags.
TEST(InitsetOkStep, SubModeFromTheCheckButtons) {
  EXPECT_EQ(device::InitsetSubModeOf(false, false), 0);
  EXPECT_EQ(device::InitsetSubModeOf(true, false), 8);
  EXPECT_EQ(device::InitsetSubModeOf(false, true), 16);
  EXPECT_EQ(device::InitsetSubModeOf(true, true), 32);
}

TEST(InitsetOkStep, FailedSecondHalfKeepsTheNewLoginStored) {
  vxtest::TempDir tmp;
  platform::SettingsStore user(tmp.file("Torvane.ini"));
  const QString first = device::EnsureLoginPassword(user, "111111");
  ASSERT_TRUE(user.WriteString("K7_QX_DATA", "OptionCamPassword", "OPT111"));
  // The login half is right, but OPT999 is not the stored OPT111. The outcome thus carries a login
  // to store together with a message that keeps the dialog open.
  const auto out = device::InitsetOkStep(
      device::kModeChange, first, "OPT111",
      Both(Login("111111", "222222", "222222"), File("OPT999", "OPT222", "OPT222")));
  EXPECT_FALSE(out.endOk);
  EXPECT_EQ(out.message, kValid);
  // Applied although the dialog does not end: what is stored depends on the outcome's texts, not
  // on endOk.
  ASSERT_TRUE(device::ApplyInitsetOutcome(user, out));
  EXPECT_TRUE(
      device::LoginPasswordMatches(user.GetString("K7_QX_DATA", "LogInPassword"), "222222"));
  EXPECT_EQ(user.GetString("K7_QX_DATA", "OptionCamPassword"), "OPT111");
  // The main window's copy changes only when a dialog ends with OK.
  PasswordState state;
  // Still the old hash, so the match below can only come from the reload.
  state.loginPassword = first;
  device::ReloadPasswords(state, user);
  EXPECT_TRUE(device::LoginPasswordMatches(state.loginPassword, "222222"));
  EXPECT_EQ(state.optionCamPassword, "OPT111");
}

TEST(OptionCameraLock, TableAndSequence) {
  struct Row {
    int before;
    QString recording;
    QString unlocked;
    int after;
  } rows[] = {
      {0, "AAAAAA", "", 1}, {1, "AAAAAA", "", 1},       {1, "AAAAAA", "AAAAAA", 1},
      {2, "", "AAAAAA", 0}, {2, "BBBBBB", "AAAAAA", 1}, {2, "AAAAAA", "AAAAAA", 2},
      {0, "", "", 1},  // a recording text that is there but empty still locks from 0
  };
  for (const Row& r : rows) {
    PasswordState s;
    s.lock = r.before;
    s.unlockedPassword = r.unlocked;
    EXPECT_EQ(device::UpdateOptionCameraLock(s, "", true, r.recording), r.after)
        << r.before << " " << r.recording.toStdString();
    EXPECT_EQ(s.recordingPassword, r.recording);
  }
  // No recording password: lock 0 from every state.
  for (int before : {0, 1, 2}) {
    PasswordState s;
    s.lock = before;
    EXPECT_EQ(device::UpdateOptionCameraLock(s, "STORED", false, ""), 0);
    EXPECT_EQ(s.optionCamPassword, "STORED");
  }

  // Unlock with A, another A stays unlocked, B locks, none clears, A locks again.
  PasswordState s;
  EXPECT_EQ(device::UpdateOptionCameraLock(s, "", true, "AAAAAA"), 1);
  EXPECT_EQ(s.optionCamPassword, "AAAAAA");  // none stored: the recording's
  EXPECT_TRUE(device::UnlockNeeded(s, true, true));
  EXPECT_FALSE(device::UnlockNeeded(s, true, false));  // stopped or no graph
  EXPECT_FALSE(device::UnlockNeeded(s, false, true));  // nothing open
  device::MarkUnlocked(s);
  EXPECT_EQ(s.lock, 2);
  EXPECT_EQ(s.unlockedPassword, "AAAAAA");
  EXPECT_FALSE(device::UnlockNeeded(s, true, true));
  EXPECT_EQ(device::UpdateOptionCameraLock(s, "STORED", true, "AAAAAA"), 2);
  EXPECT_EQ(s.optionCamPassword, "STORED");  // a stored password wins
  EXPECT_EQ(device::UpdateOptionCameraLock(s, "", true, "BBBBBB"), 1);
  EXPECT_EQ(device::UpdateOptionCameraLock(s, "", false, ""), 0);
  EXPECT_EQ(device::UpdateOptionCameraLock(s, "", true, "AAAAAA"), 1);
  EXPECT_FALSE(device::UnlockNeeded(s, true, false));
  EXPECT_TRUE(device::PlaybackActive(true, true));
  EXPECT_FALSE(device::PlaybackActive(true, false));
  EXPECT_FALSE(device::PlaybackActive(false, true));
}

TEST(PasswordChange, CardFileWrittenOnEverySuccessfulChange) {
  vxtest::TempDir tmp;
  platform::SettingsStore user(tmp.file("Torvane.ini"));
  const QString card = tmp.file("HX_PW.cfg");
  PasswordState state;
  state.loginPassword = device::EnsureLoginPassword(user, "111111");

  // Only the login password changed, no option-camera password stored: the
  // card file is not written (never six bytes of nothing).
  ASSERT_TRUE(vxtest::WriteFileBytes(card, "OLD123"));
  // This step changes the login alone, with no camera password expected or stored.
  auto out = device::InitsetOkStep(device::kModeChange, state.loginPassword, "",
                                   Login("111111", "222222", "222222"));
  ASSERT_TRUE(device::ApplyInitsetOutcome(user, out));
  // The missing password is reported as a result of its own, and the old card content stays as it
  // was. The state is reloaded in spite of that, as the login check below shows.
  EXPECT_EQ(device::FinishPasswordChange(state, user, card), device::CardFileResult::kNoPassword);
  EXPECT_EQ(vxtest::ReadFileBytes(card), "OLD123");
  EXPECT_TRUE(device::LoginPasswordMatches(state.loginPassword, "222222"));

  // The option-camera password set: written.
  out = device::InitsetOkStep(device::kModeChange, state.loginPassword, state.optionCamPassword,
                              File("", "CAM001", "CAM001"));
  // The empty current entry was accepted because the state held no camera password yet.
  ASSERT_TRUE(device::ApplyInitsetOutcome(user, out));
  EXPECT_EQ(device::FinishPasswordChange(state, user, card), device::CardFileResult::kWritten);
  EXPECT_EQ(vxtest::ReadFileBytes(card), "CAM001");

  // Only the login password changed with the card inserted: the card file is
  // rewritten from the stored option-camera password.
  ASSERT_TRUE(vxtest::WriteFileBytes(card, "XXXXXX"));
  // The current entry 222222 passes because the first FinishPasswordChange put the new hash into
  // the state; with the old one this step would be refused.
  out = device::InitsetOkStep(device::kModeChange, state.loginPassword, state.optionCamPassword,
                              Login("222222", "333333", "333333"));
  ASSERT_TRUE(device::ApplyInitsetOutcome(user, out));
  EXPECT_EQ(device::FinishPasswordChange(state, user, card), device::CardFileResult::kWritten);
  // The content XXXXXX was put there beforehand so that a skipped write could not look like a
  // successful one.
  EXPECT_EQ(vxtest::ReadFileBytes(card), "CAM001");

  // No card: the store changes, nothing is written.
  EXPECT_EQ(device::FinishPasswordChange(state, user, QString()), std::nullopt);
  EXPECT_EQ(state.optionCamPassword, "CAM001");
}
