#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileDialog>

#include "platform/Language.h"
#include "platform/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace {

using platform::Language;

TEST(Language, SettingAndDesktopLanguages) {
  struct Case {
    const char* setting;
    QStringList ui;
    Language want;
    Language own = Language::kJapanese;
  };
  const Case cases[] = {
      {"ja", {"en-US"}, Language::kJapanese},  // the setting wins over the desktop
      {"en", {"ja-JP"}, Language::kEnglish},
      {" EN ", {"ja-JP"}, Language::kEnglish},  // as a user types it in the file
      {"auto", {"ja-JP", "ja"}, Language::kJapanese},
      {"auto", {"en-US", "en"}, Language::kEnglish},
      {"", {"de-DE", "de"}, Language::kEnglish},            // no Japanese: English
      {"", {"de", "ja-JP"}, Language::kEnglish},            // the first language counts
      {"fr", {"ja-JP"}, Language::kJapanese},               // an unknown value is auto
      {"", {"C"}, Language::kJapanese},                     // the C locale chooses no language:
      {"", {"C"}, Language::kEnglish, Language::kEnglish},  // the program's own
      {"auto", {}, Language::kJapanese},
      {"auto", {"ja-JP"}, Language::kJapanese, Language::kEnglish},
      {"en", {"C"}, Language::kEnglish},
      {"ja", {"C"}, Language::kJapanese, Language::kEnglish},
  };
  for (const Case& c : cases)
    EXPECT_EQ(platform::ResolveLanguage(QString::fromUtf8(c.setting), c.ui, c.own), c.want)
        << c.setting << " / " << c.ui.join(u',').toStdString();
  EXPECT_STREQ(platform::LanguageCode(Language::kJapanese), "ja");
  EXPECT_STREQ(platform::LanguageCode(Language::kEnglish), "en");
}

// The setting is read from the player's user store, the machine-wide one
// giving the default.
TEST(Language, ChosenFromTheUserStoreElseTheMachine) {
  vxtest::TempDir dir;
  qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/user")).toUtf8());
  qputenv("VX_SYSTEM_CONFIG_DIR", (dir.path() + QStringLiteral("/etc")).toUtf8());
  qputenv("LANGUAGE", "de");
  const QString company = QStringLiteral("VOZeriv Viewer"), program = QStringLiteral("Torvane");
  const QString section = QStringLiteral("Settings"), name = QStringLiteral("Language");
  platform::SettingsStore user = platform::SettingsStore::ForUser(company, program);
  platform::SettingsStore machine = platform::SettingsStore::ForSystem(company, program);
  EXPECT_EQ(platform::ChosenLanguage(), Language::kEnglish);  // from the desktop
  ASSERT_TRUE(machine.WriteString(section, name, QStringLiteral("ja")));
  EXPECT_EQ(platform::ChosenLanguage(), Language::kJapanese);
  ASSERT_TRUE(user.WriteString(section, name, QStringLiteral("auto")));
  EXPECT_EQ(platform::ChosenLanguage(), Language::kJapanese);  // auto leaves the machine's
  ASSERT_TRUE(user.WriteString(section, name, QStringLiteral("en")));
  EXPECT_EQ(platform::ChosenLanguage(), Language::kEnglish);
  qunsetenv("LANGUAGE");
  qunsetenv("VX_SYSTEM_CONFIG_DIR");
  qunsetenv("XDG_CONFIG_HOME");
}

// Japanese loads Qt's own translation: a standard button of a file dialog
// reads in Japanese; the player's English catalog turns its Japanese texts
// into English.
TEST(Language, TranslationsReachQtsDialogsAndThePlayersTexts) {
  ASSERT_TRUE(platform::InstallTranslations(Language::kJapanese, nullptr));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "&Open"), QStringLiteral("開く(&O)"));
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
  ASSERT_TRUE(platform::InstallTranslations(Language::kEnglish, "Torvane", vxtest::BinDir()));
  EXPECT_EQ(QCoreApplication::translate("Torvane", "ファイルオープン"), QStringLiteral("Open"));
  EXPECT_FALSE(
      platform::InstallTranslations(Language::kEnglish, "NoSuchCatalog", vxtest::BinDir()));
}

}  // namespace
