// The main window over the shipped pack, offscreen: its controls, tooltips,
// keys and maximised geometry.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScreen>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/SettingsStore.h"
#include "player/app/PlayerStartup.h"
#include "player/capture/CaptureCommands.h"
#include "player/controls/VxButton.h"
#include "player/controls/VxListCtrl.h"
#include "player/controls/VxSlider.h"
#include "player/device/NotifyDlg.h"
#include "player/device/ShowMessage.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/review/Thumbnails.h"
#include "player/skin/ApplicationDescription.h"
#include "tests/support/FileAccessOverride.h"
#include "tests/support/QtTestSupport.h"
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
    // The list's thumbnails are cached in the test's own folder.
    qputenv("XDG_CACHE_HOME", dir_.file("cache").toLocal8Bit());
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
  ASSERT_EQ(MainWindowKeys().size(), 51u);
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

// Tab walks the skinned controls in reading order, never into the map, and
// a click gives no skinned control the focus.
TEST_F(TorvaneDlgTest, TabGoesInReadingOrderAndNeverIntoTheMap) {
  dlg_->activateWindow();
  QApplication::processEvents();
  QWidget* exit = dlg_->Control(kCtlExit);
  ASSERT_NE(exit, nullptr);
  exit->setFocus(Qt::TabFocusReason);
  std::vector<QWidget*> seen;
  for (int i = 0; i < 80; ++i) {
    QWidget* w = QApplication::focusWidget();
    ASSERT_NE(w, nullptr);
    if (!seen.empty() && w == seen.front()) break;
    seen.push_back(w);
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(w, &tab);
  }
  // With nothing open: the title bar's four buttons and Open (the disabled
  // ones are passed over).
  ASSERT_GE(seen.size(), 5u);
  EXPECT_NE(std::find(seen.begin(), seen.end(), dlg_->Control(kCtlOpen)), seen.end());
  QWidget* map = dlg_->Control(kCtlMap);
  // Around the circle the regions (title bar, left column, right column)
  // fall back only once: where the last control wraps to the first.
  int drops = 0;
  for (size_t i = 0; i < seen.size(); ++i) {
    QWidget* w = seen[i];
    EXPECT_TRUE(qobject_cast<controls::VxControl*>(w)) << w->metaObject()->className();
    EXPECT_FALSE(map && map->isAncestorOf(w)) << "Tab reached the map";
    auto region = [](const QWidget* c) {
      const QRect r = c->geometry();
      return r.center().y() < 44 ? 0 : r.center().x() < 660 ? 1 : 2;
    };
    drops += region(seen[(i + 1) % seen.size()]) < region(w);
  }
  EXPECT_EQ(drops, 1);
  // The ring shows on the control Tab reached.
  auto* focused = qobject_cast<controls::VxControl*>(QApplication::focusWidget());
  ASSERT_NE(focused, nullptr);
  EXPECT_TRUE(focused->FocusRingVisible());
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

// A recording the user may not read: the window's notice says why on its
// second line, in the pack's words, not only that the file is unusable.
TEST_F(TorvaneDlgTest, UnreadableRecordingIsRefusedWithTheReason) {
  vxtest::ScopedFileAccessOverrideOff asUser;
  if (!asUser.active()) GTEST_SKIP() << "file permissions cannot be enforced here";
  vxtest::TempDir folder;
  const QString path = folder.file("NORM140503_083000.mp4");
  ASSERT_TRUE(vxtest::WriteFileBytes(path, std::string("\0\0\0\x18"
                                                       "ftypisom",
                                                       12) +
                                               std::string(500, 'x')));
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
  QStringList comments;
  device::SetNotifyRunnerForTesting([&](device::CNotifyDlg& dlg) {
    dlg.Create();
    auto* comment = dlg.SkinControl(skin::SkinKey("notify.text.comment"));
    comments << (comment ? comment->WindowText() : QString());
    // For a look at the two lines as the user sees them.
    vxtest::SaveScreenshot(&dlg, vxtest::ScreenshotDir() + "/notice-unreadable-recording.png");
    return 1;
  });
  dlg_->ShowFolder(folder.path());
  ASSERT_EQ(dlg_->Playlist().RowCount(), 1);
  dlg_->Commands().DoubleClick(0);
  device::SetNotifyRunnerForTesting({});
  ::chmod(QFile::encodeName(path).constData(), 0644);
  EXPECT_EQ(dlg_->Engine().State(), playback::PlayState::kNone);
  const QString expected =
      description_.FindMessage(skin::SkinKey("error-invalid-stream"))->comment +
      QStringLiteral("\\n") +
      description_.FindMessage(skin::SkinKey("reason-permission-denied"))->comment;
  EXPECT_EQ(comments, QStringList{expected});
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

// An event recording with a knock planted at 3.4 s (the project's recording
// maker): the time slider carries the recording's start and the knock as
// marks, N and Shift+N go to them.
TEST_F(TorvaneDlgTest, TheTimeSliderMarksTheEventsAndNJumpsToThem) {
  vxtest::TempDir folder;
  QDir(folder.path()).mkpath(QStringLiteral("EVENT"));
  QString g = QStringLiteral("ms,x,y,z\n");
  for (int ms = 0; ms < 6000; ms += 100)
    g += QStringLiteral("%1,%2,0.0,1.0\n").arg(ms).arg(ms == 3400 ? -1.6 : ms == 3300 ? 0.7 : 0.0);
  ASSERT_TRUE(vxtest::WriteFileBytes(folder.file("g.csv"), g.toStdString()));
  // A fix a second at 40 kn, 30 kn from 5 s: a hard braking at the fix at 4 s.
  std::string lines;
  for (int s = 0; s < 6; ++s)
    lines += std::to_string(s * 1000) + "\tGPRMC,1235" + std::to_string(19 + s) +
             ".000,A,4807.038,N,01131.000,E," + (s < 5 ? "040.0" : "030.0") +
             ",084.4,230326,,*00\n";
  ASSERT_TRUE(vxtest::WriteFileBytes(folder.file("lines.txt"), lines));
  const QString rec = folder.file("EVENT/EVNT260323_213519.mp4");
  ASSERT_EQ(
      std::system(QString("'%1/make-recording' -o '%2' --pattern 320x180 --duration 6 "
                          "--gsensor '%3' --lines '%4' >/dev/null 2>&1")
                      .arg(vxtest::BinDir(), rec, folder.file("g.csv"), folder.file("lines.txt"))
                      .toLocal8Bit()
                      .constData()),
      0);
  device::SetNotifyRunnerForTesting([](device::CNotifyDlg&) { return 1; });
  dlg_->ShowFolder(folder.file("EVENT"));
  ASSERT_EQ(dlg_->Playlist().RowCount(), 1);
  dlg_->Commands().DoubleClick(0);
  ASSERT_NE(dlg_->Engine().State(), playback::PlayState::kNone);
  dlg_->Engine().Pause();
  auto* slider = dlg_->SkinControlAs<controls::VxSlider>(skin::SkinKey("main.slider.time"));
  ASSERT_NE(slider, nullptr);
  ASSERT_EQ(slider->Marks().size(), 3u);
  EXPECT_EQ(slider->Marks()[0].position, 0);
  EXPECT_TRUE(slider->Marks()[0].tip.startsWith(QStringLiteral("イベント録画の開始")));
  EXPECT_NEAR(slider->Marks()[1].position, 3400, 500);
  EXPECT_TRUE(slider->Marks()[1].tip.startsWith(QStringLiteral("衝撃")));
  EXPECT_TRUE(slider->Marks()[1].tip.contains(QStringLiteral("1.60 G")) ||
              slider->Marks()[1].tip.contains(QStringLiteral("1.59 G")))
      << slider->Marks()[1].tip.toStdString();
  EXPECT_NEAR(slider->Marks()[2].position, 4000, 500);
  EXPECT_EQ(slider->Marks()[2].tip, QStringLiteral("急ブレーキ 00:00:04  -18 km/h"));

  QDir().mkpath(vxtest::ScreenshotDir());
  dlg_->grab().save(vxtest::ScreenshotDir() + QStringLiteral("/main-event-marks.png"));
  const auto key = [&](Qt::KeyboardModifiers modifiers) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_N, modifiers);
    QApplication::sendEvent(dlg_.get(), &press);
  };
  key(Qt::NoModifier);
  EXPECT_EQ(slider->Pos(), slider->Marks()[1].position);
  EXPECT_NEAR(double(dlg_->Engine().GetPosition().count()) / 10000.0, slider->Marks()[1].position,
              1.0);
  key(Qt::NoModifier);
  EXPECT_EQ(slider->Pos(), slider->Marks()[2].position);
  key(Qt::NoModifier);  // no mark after the last: nothing moves
  EXPECT_EQ(slider->Pos(), slider->Marks()[2].position);
  key(Qt::ShiftModifier);
  EXPECT_EQ(slider->Pos(), slider->Marks()[1].position);
  key(Qt::ShiftModifier);
  EXPECT_EQ(slider->Pos(), 0);
  EXPECT_NEAR(double(dlg_->Engine().GetPosition().count()) / 10000.0, 0.0, 1.0);
  // Stopping takes the marks away.
  dlg_->Commands().StopPlayback();
  EXPECT_TRUE(slider->Marks().empty());
  device::SetNotifyRunnerForTesting({});
}

// I and O mark the export range at the playback position, shown as a band
// on the time slider; the export dialog opens with it; Esc clears it, and
// opening another recording starts without one.
TEST_F(TorvaneDlgTest, IAndOMarkTheExportRangeOnTheTimeSlider) {
  vxtest::TempDir folder;
  for (const char* name : {"NORM260323_213500.mp4", "NORM260323_213600.mp4"})
    ASSERT_EQ(std::system(QString("'%1/make-recording' -o '%2' --pattern 320x180 --duration 6 "
                                  ">/dev/null 2>&1")
                              .arg(vxtest::BinDir(), folder.file(name))
                              .toLocal8Bit()
                              .constData()),
              0);
  device::SetNotifyRunnerForTesting([](device::CNotifyDlg&) { return 1; });
  dlg_->ShowFolder(folder.path());
  ASSERT_EQ(dlg_->Playlist().RowCount(), 2);
  auto* slider = dlg_->SkinControlAs<controls::VxSlider>(skin::SkinKey("main.slider.time"));
  ASSERT_NE(slider, nullptr);
  const auto key = [&](int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(dlg_.get(), &press);
  };
  // Nothing open: nothing marked.
  key(Qt::Key_I);
  EXPECT_FALSE(dlg_->MarkedRange().IsSet());

  dlg_->Commands().DoubleClick(0);
  ASSERT_NE(dlg_->Engine().State(), playback::PlayState::kNone);
  dlg_->Engine().Pause();
  const auto at = [&](int ms) {
    dlg_->Engine().SeekTo(std::chrono::milliseconds(ms));
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(dlg_->Engine().GetPosition())
                   .count());
  };
  const int in = at(1500);
  key(Qt::Key_I);
  EXPECT_EQ(dlg_->MarkedRange().InMs(), in);
  EXPECT_EQ(dlg_->MarkedRange().OutMs(), -1);
  EXPECT_EQ(slider->BandFrom(), in);
  EXPECT_EQ(slider->BandTo(), -1);
  const int out = at(4000);
  key(Qt::Key_O);
  EXPECT_NEAR(in, 1500, 40);
  EXPECT_NEAR(out, 4000, 40);
  EXPECT_EQ(dlg_->MarkedRange().OutMs(), out);
  EXPECT_EQ(slider->BandFrom(), in);
  EXPECT_EQ(slider->BandTo(), out);
  EXPECT_FALSE(slider->accessibleDescription().isEmpty());

  // The band is drawn over the track between the two ends: a pixel inside
  // it differs from the same pixel without the band.
  const QImage with = slider->grab().toImage();
  slider->SetBand(-1, -1);
  const QImage without = slider->grab().toImage();
  slider->SetBand(in, out);
  const int mid = (slider->MarkPixel(in) + slider->MarkPixel(out)) / 2;
  const int y = slider->height() / 2;
  EXPECT_NE(with.pixel(mid, y), without.pixel(mid, y));
  QDir().mkpath(vxtest::ScreenshotDir());
  dlg_->grab().save(vxtest::ScreenshotDir() + QStringLiteral("/main-export-range.png"));

  // The export dialog opens with the range.
  capture::CaptureCommands commands(description_, dlg_.get());
  std::vector<capture::SaveRequest> asked;
  commands.SetSaveDialog([&](const capture::SaveRequest& r) {
    asked.push_back(r);
    return capture::SaveChoice{};
  });
  commands.SetClipExporter([](const capture::ExportRequest&, QWidget*, QString*) {
    return capture::CopyResult::kFailed;
  });
  commands.ExportClip();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_DOUBLE_EQ(asked[0].fromSeconds, in / 1000.0);
  EXPECT_DOUBLE_EQ(asked[0].toSeconds, out / 1000.0);

  // Esc clears it; another recording starts without one.
  key(Qt::Key_Escape);
  EXPECT_FALSE(dlg_->MarkedRange().IsSet());
  EXPECT_EQ(slider->BandFrom(), -1);
  EXPECT_EQ(slider->BandTo(), -1);
  EXPECT_TRUE(slider->accessibleDescription().isEmpty());
  key(Qt::Key_O);
  EXPECT_TRUE(dlg_->MarkedRange().IsSet());
  const QString first = dlg_->Playlist().CurrentPath();
  dlg_->Commands().DoubleClick(1);
  EXPECT_NE(dlg_->Playlist().CurrentPath(), first);
  EXPECT_FALSE(dlg_->MarkedRange().IsSet());
  EXPECT_EQ(slider->BandTo(), -1);
  device::SetNotifyRunnerForTesting({});
}

// Two recordings of the project's recording maker listed: the listing is
// back with no pictures yet (the maker works on its own thread and the
// window takes pictures in only on its timer); then each row draws its
// recording's picture at its left, the picture the cache holds for it.
TEST_F(TorvaneDlgTest, TheListIsShownAtOnceAndItsRowsFillInWithTheirThumbnails) {
  vxtest::TempDir folder;
  for (const char* name : {"NORM260323_213500.mp4", "NORM260323_213600.mp4"})
    ASSERT_EQ(std::system(QString("'%1/make-recording' -o '%2' --pattern 320x180 --duration 2 "
                                  ">/dev/null 2>&1")
                              .arg(vxtest::BinDir(), folder.file(name))
                              .toLocal8Bit()
                              .constData()),
              0);
  auto* list = qobject_cast<controls::VxListCtrl*>(dlg_->Control(kCtlFileList));
  ASSERT_NE(list, nullptr);
  dlg_->ShowFolder(folder.path());
  ASSERT_EQ(dlg_->Playlist().RowCount(), 2);
  const QImage pending = list->grab().toImage().convertToFormat(QImage::Format_RGB32);

  const review::ThumbnailCache cache(dir_.file("cache") + QStringLiteral("/Torvane/thumbnails"));
  const QRect row0 = list->RowRect(0);
  const int h = row0.height() - 2, w = int(std::lround(h * 16.0 / 9.0));
  const QRect box(row0.left(), row0.top() + 1, w, h);
  // The mean difference of the row's picture area from the cached picture
  // scaled to it, colour by colour.
  auto off = [&](const QImage& shot, const QString& path) {
    const QImage cached = cache.Cached(path);
    if (cached.isNull()) return 1e9;
    const QImage want = cached.scaled(w, h).convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const QRgb a = shot.pixel(box.left() + x, box.top() + y), b = want.pixel(x, y);
        sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
               std::abs(qBlue(a) - qBlue(b));
      }
    return sum / (3.0 * w * h);
  };

  QElapsedTimer clock;
  clock.start();
  QImage shown;
  while (clock.elapsed() < 30000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    shown = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (off(shown, dlg_->Playlist().PathAt(0)) < 12 && off(shown, dlg_->Playlist().PathAt(1)) < 12)
      break;
  }
  const QString first = dlg_->Playlist().PathAt(0);
  ASSERT_FALSE(cache.Cached(first).isNull()) << "the maker cached the recording's picture";
  EXPECT_GT(off(pending, first), 30) << "no picture while the maker is at work";
  EXPECT_LT(off(shown, first), 12);
  // The second row's picture sits in its own row.
  const QRect row1 = list->RowRect(1);
  EXPECT_NE(shown.copy(row1.left(), row1.top() + 1, w, h),
            pending.copy(row1.left(), row1.top() + 1, w, h));
  QDir().mkpath(vxtest::ScreenshotDir());
  dlg_->grab().save(vxtest::ScreenshotDir() + QStringLiteral("/main-list-thumbnails.png"));
  ASSERT_TRUE(vxtest::WaitFor([&] { return dlg_->ThumbnailsIdle(); }, 10000));
  EXPECT_EQ(dlg_->ThumbnailDecodes(), 2);

  // The next start lists the same recordings: every row gets its picture
  // from the cache, none is decoded.
  SetUp();
  dlg_->ShowFolder(folder.path());
  ASSERT_TRUE(vxtest::WaitFor([&] { return dlg_->ThumbnailsHeld() == 2 && dlg_->ThumbnailsIdle(); },
                              10000));
  EXPECT_EQ(dlg_->ThumbnailDecodes(), 0);
  list = qobject_cast<controls::VxListCtrl*>(dlg_->Control(kCtlFileList));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(vxtest::WaitFor(
      [&] {
        const QImage again = list->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return off(again, first) < 12;
      },
      5000));

  // Turned off in the settings: no row has a picture and none is made.
  settings_->WriteString(QStringLiteral("K7_QX_DATA"), QStringLiteral("ListThumbnails"),
                         QStringLiteral("0"));
  SetUp();
  dlg_->ShowFolder(folder.path());
  for (QElapsedTimer t; !t.isValid() || t.elapsed() < 300;) {
    if (!t.isValid()) t.start();
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  EXPECT_TRUE(dlg_->ThumbnailsIdle());
  EXPECT_EQ(dlg_->ThumbnailsHeld(), 0);
  EXPECT_EQ(dlg_->ThumbnailDecodes(), 0);
  list = qobject_cast<controls::VxListCtrl*>(dlg_->Control(kCtlFileList));
  ASSERT_NE(list, nullptr);
  EXPECT_GT(off(list->grab().toImage().convertToFormat(QImage::Format_RGB32), first), 30);
}

}  // namespace

}  // namespace mainwnd
