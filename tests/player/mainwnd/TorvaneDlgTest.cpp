// The main window over the shipped pack, offscreen: its controls, tooltips,
// keys and maximised geometry.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QUrl>

#include "platform/SettingsStore.h"
#include "player/app/PlayerStartup.h"
#include "player/controls/VxButton.h"
#include "player/device/NotifyDlg.h"
#include "player/device/ShowMessage.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/skin/ApplicationDescription.h"
#include "tests/support/TestSupport.h"

namespace mainwnd {

namespace {

class TorvaneDlgTest : public ::testing::Test {
 protected:
  // Also called again by a test for a second start on the same settings.
  void SetUp() override {
    // The window's map is a browser engine, whose sandbox cannot run as root
    // (tests only).
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    dlg_.reset();
    const char* main = nullptr;
    ASSERT_EQ(app::LoadPlayerResources(vxtest::BinDir(), &description_, &main),
              app::ResourceResult::kOk);
    if (!settings_) settings_ = std::make_unique<platform::SettingsStore>(dir_.file("Torvane.ini"));
    dlg_ = std::make_unique<CTorvaneDlg>(description_, settings_.get(), nullptr);
    ASSERT_TRUE(
        dlg_->LoadSkin(main, {description_.DefaultFontFace(), description_.DefaultFontSize()}));
    dlg_->show();
    QApplication::processEvents();
  }
  vxtest::TempDir dir_;
  skin::ApplicationDescription description_;
  std::unique_ptr<platform::SettingsStore> settings_;
  std::unique_ptr<CTorvaneDlg> dlg_;
};

TEST_F(TorvaneDlgTest, EveryKeyOfTheWindowHasItsNumberedControl) {
  ASSERT_EQ(MainWindowKeys().size(), 50u);
  for (const skin::ControlBinding& k : MainWindowKeys()) {
    controls::VxControl* c = dlg_->SkinControl(skin::SkinKey(k.key));
    ASSERT_NE(c, nullptr) << k.key;
    EXPECT_EQ(c->ControlNumber(), k.number) << k.key;
    EXPECT_EQ(dlg_->Control(k.number), c) << k.key;
  }
}

TEST_F(TorvaneDlgTest, StartsInTheNoSourcePhase) {
  EXPECT_EQ(dlg_->Layout().PhaseNow(), kPhaseNoSource);
  EXPECT_TRUE(dlg_->Control(kCtlOpen)->isEnabled());
  EXPECT_FALSE(dlg_->Control(kCtlPlay)->isEnabled());
  EXPECT_FALSE(dlg_->Control(kCtlFileList)->isVisible());
  EXPECT_FALSE(dlg_->TimerArmed());
}

TEST_F(TorvaneDlgTest, ToolTipsCarryTheirTextsAndKeys) {
  struct Case {
    int number;
    const char* text;
  };
  const Case cases[] = {
      {kCtlMin, "最小化"},
      {kCtlMax, "大画面表示\nF11"},
      {kCtlExit, "終了"},
      {kCtlSetting, "設定"},
      {kCtlGSensor, "Gセンサーグラフ"},
      {kCtlOpen, "ファイルオープン"},
      {kCtlPrev, "前ファイル\nPageUp"},
      {kCtlNext, "次ファイル\nPageDown"},
      {kCtlRew, "コマ戻\n←"},
      {kCtlFf, "コマ送\n→"},
      {kCtlCapture, "静止画保存"},
      {kCtlSave, "動画保存"},
      {kCtlFrontRear, "タブ"},
      {kCtlRearMap, "タブ"},
      {kCtlFrontVideo, "映像表示画面 (大)"},
      {kCtlRearVideo, "映像表示画面 (小)"},
      {kCtlFileList, "プレイリスト"},
      {kCtlPlay, "再生\nSpace"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(dlg_->Control(c.number)->toolTip(), QString::fromUtf8(c.text)) << c.number;
}

TEST_F(TorvaneDlgTest, EnterAndEscapeNeverEndTheWindow) {
  for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(dlg_.get(), &press);
    QApplication::processEvents();
    EXPECT_TRUE(dlg_->isVisible()) << key;
    EXPECT_EQ(dlg_->result(), 0) << key;
  }
}

TEST_F(TorvaneDlgTest, MaximisedGeometryOfBothSurfaces) {
  const QSize screen = QGuiApplication::primaryScreen()->size();
  for (const auto& [key, width] : {std::pair{"main.video.front", kFrontRealWidth},
                                   std::pair{"main.video.rear", kRearRealWidth}}) {
    const skin::SkinControlEntry* e = dlg_->Skin()->FindControl(skin::SkinKey(key));
    ASSERT_TRUE(e && e->record);
    const skin::ModeGeometry* g = e->record->Mode(kSkinMaximised);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->flags, 1);
    EXPECT_EQ(QRect(g->x, g->y, g->w, g->h), SurfaceBox(screen, false, width)) << key;
  }
}

TEST_F(TorvaneDlgTest, SpeedUnitIsRememberedAndShownInMiles) {
  auto* unit = dlg_->SkinControlAs<controls::VxButton>(skin::SkinKey("main.button.speedunit"));
  ASSERT_NE(unit, nullptr);
  ASSERT_FALSE(unit->IsChecked());
  unit->Click();
  EXPECT_TRUE(unit->IsChecked());
  EXPECT_TRUE(dlg_->Commands().SpeedUnitMph());
  EXPECT_EQ(settings_->GetString("K7_QX_DATA", "SpeedUnitMph"), QStringLiteral("1"));
  // The next start shows miles per hour from the first tick on.
  SetUp();
  EXPECT_TRUE(dlg_->Commands().SpeedUnitMph());
  EXPECT_TRUE(
      dlg_->SkinControlAs<controls::VxButton>(skin::SkinKey("main.button.speedunit"))->IsChecked());
}

// A card folder of broken files: the list shows them, opening one tells the
// user and leaves the window working.
TEST_F(TorvaneDlgTest, BrokenRecordingsAreListedAndRefusedWithTheNotice) {
  vxtest::TempDir folder;
  ASSERT_TRUE(vxtest::WriteFileBytes(folder.file("NORM140503_083000.mp4"), ""));
  ASSERT_TRUE(
      vxtest::WriteFileBytes(folder.file("NORM140503_083100.mp4"), std::string("\0\0\0\x18"
                                                                               "ftypisom",
                                                                               12) +
                                                                       std::string(500, 'x')));
  ASSERT_TRUE(vxtest::WriteFileBytes(folder.file("not a camera name.mp4"), "junk"));
  int notices = 0;
  device::SetNotifyRunnerForTesting([&](device::CNotifyDlg&) {
    ++notices;
    return 1;
  });
  dlg_->ShowFolder(folder.path());
  ASSERT_EQ(dlg_->Playlist().RowCount(), 3);
  for (int row = 0; row < 3; ++row) {
    dlg_->Commands().DoubleClick(row);
    EXPECT_EQ(notices, row + 1) << row;
    EXPECT_EQ(dlg_->Engine().State(), playback::PlayState::kNone) << row;
    EXPECT_FALSE(dlg_->TimerArmed()) << row;
    EXPECT_EQ(dlg_->Layout().Open(), kOpenStateClosed) << row;
  }
  // A listed recording deleted before it is opened is refused the same way.
  ASSERT_TRUE(QFile::remove(dlg_->Playlist().PathAt(0)));
  dlg_->Commands().DoubleClick(0);
  EXPECT_EQ(notices, 4);
  device::SetNotifyRunnerForTesting({});
}

// A recording dragged onto the window: its folder becomes the browsed list
// and the recording is the row opened; a folder dragged is listed.
TEST_F(TorvaneDlgTest, DroppedFilesAndFoldersAreOpened) {
  vxtest::TempDir folder;
  for (const char* name : {"NORM140503_083000.mp4", "NORM140503_083100.mp4"})
    ASSERT_TRUE(vxtest::WriteFileBytes(folder.file(name), ""));
  device::SetNotifyRunnerForTesting([](device::CNotifyDlg&) { return 1; });
  auto drop = [&](const QString& path) { return dlg_->OpenDropped({QUrl::fromLocalFile(path)}); };
  EXPECT_TRUE(drop(folder.path()));
  EXPECT_EQ(dlg_->Playlist().RowCount(), 2);
  EXPECT_TRUE(dlg_->Layout().Browsed());
  EXPECT_EQ(dlg_->Layout().PhaseNow(), kPhaseBrowsed);

  dlg_->Playlist().DeleteAllRows();
  EXPECT_TRUE(drop(folder.file("NORM140503_083100.mp4")));
  ASSERT_EQ(dlg_->Playlist().RowCount(), 2);
  // The dropped row is the one opened (its empty file is refused with the
  // notice, as any broken recording is).
  EXPECT_EQ(dlg_->Playlist().CurrentPath(), folder.file("NORM140503_083100.mp4"));
  // Anything else is refused.
  EXPECT_FALSE(drop(folder.file("missing.mp4")));
  EXPECT_FALSE(dlg_->OpenDropped({QUrl(QStringLiteral("https://example.org/x.mp4"))}));
  device::SetNotifyRunnerForTesting({});
}

}  // namespace

}  // namespace mainwnd
