#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QTranslator>

#include "platform/Language.h"
#include "platform/SettingsStore.h"
#include "player/app/PlayerStartup.h"
#include "player/mainwnd/KeyBindings.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/skin/ApplicationDescription.h"
#include "tests/support/TestSupport.h"

namespace mainwnd {

namespace {

// Kana, kanji and the full-width forms: what an English window must not show.
bool HasJapanese(const QString& s) {
  for (QChar c : s) {
    const ushort u = c.unicode();
    if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
  }
  return false;
}

struct ShownTable {
  bool shown = false;
  QStringList texts;  // title, note, headings, every cell, the close button
};

// What F1 shows in the window, read from the open key table, which is then
// closed.
ShownTable PressF1(CTorvaneDlg& dlg) {
  ShownTable seen;
  QTimer::singleShot(0, [&] {
    QWidget* table = QApplication::activeModalWidget();
    if (!table) return;
    seen.shown = true;
    seen.texts << table->windowTitle();
    for (QLabel* l : table->findChildren<QLabel*>()) seen.texts << l->text();
    for (QTableWidget* g : table->findChildren<QTableWidget*>()) {
      seen.texts << g->accessibleName();
      for (int c = 0; c < g->columnCount(); ++c) {
        if (g->horizontalHeaderItem(c)) seen.texts << g->horizontalHeaderItem(c)->text();
        for (int r = 0; r < g->rowCount(); ++r)
          if (g->item(r, c)) seen.texts << g->item(r, c)->text();
      }
    }
    for (QPushButton* b : table->findChildren<QPushButton*>()) seen.texts << b->text();
    table->close();
  });
  QKeyEvent press(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
  QApplication::sendEvent(&dlg, &press);
  QApplication::processEvents();
  return seen;
}

class KeyTableLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window's map is a browser engine, whose sandbox cannot run as root
    // (tests only).
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const char* main = nullptr;
    ASSERT_EQ(app::LoadPlayerResources(vxtest::BinDir(), &description_, &main),
              app::ResourceResult::kOk);
    settings_ = std::make_unique<platform::SettingsStore>(dir_.file("Torvane.ini"));
    dlg_ = std::make_unique<CTorvaneDlg>(description_, settings_.get(), nullptr);
    ASSERT_TRUE(
        dlg_->LoadSkin(main, {description_.DefaultFontFace(), description_.DefaultFontSize()}));
    dlg_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    // Later tests of this program read the window's Japanese texts.
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(t);
      delete t;
    }
  }
  vxtest::TempDir dir_;
  skin::ApplicationDescription description_;
  std::unique_ptr<platform::SettingsStore> settings_;
  std::unique_ptr<CTorvaneDlg> dlg_;
};

// The key table speaks the window's language: in Japanese it shows the
// bindings' own texts, with the player's English catalog every text of it is
// English (a line missing from the catalog, or a text the table does not
// pass through it, shows up in Japanese).
TEST_F(KeyTableLanguageTest, TheKeyTableIsInTheWindowsLanguage) {
  const ShownTable japanese = PressF1(*dlg_);
  ASSERT_TRUE(japanese.shown);
  EXPECT_TRUE(japanese.texts.contains(QString::fromUtf8(kKeyTableTitle)));
  for (const KeyTableRow& r : KeyTableRows()) {
    EXPECT_TRUE(japanese.texts.contains(QString::fromUtf8(r.keyName))) << r.keyName;
    EXPECT_TRUE(japanese.texts.contains(QString::fromUtf8(r.what))) << r.keyName;
  }
  // The keys the window answers outside its bindings are in the table too.
  EXPECT_TRUE(japanese.texts.contains(QStringLiteral("Ctrl+E")));
  EXPECT_TRUE(japanese.texts.contains(QStringLiteral("Tab / Shift+Tab")));

  ASSERT_TRUE(
      platform::InstallTranslations(platform::Language::kEnglish, "Torvane", vxtest::BinDir()));
  const ShownTable english = PressF1(*dlg_);
  ASSERT_TRUE(english.shown);
  // Title, note, name, two headings, two cells a row, the close button.
  EXPECT_EQ(english.texts.size(), qsizetype(6 + 2 * KeyTableRows().size()));
  for (const QString& t : english.texts) {
    EXPECT_FALSE(t.isEmpty());
    EXPECT_FALSE(HasJapanese(t)) << t.toStdString();
  }
  EXPECT_TRUE(english.texts.contains(QStringLiteral("Close")));
  EXPECT_TRUE(english.texts.contains(QStringLiteral("Save the evidence pack")));
}

}  // namespace

}  // namespace mainwnd
