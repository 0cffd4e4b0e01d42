// The main window's trip mode over the shipped pack, offscreen, with real
// recordings and the real engines: a card of three consecutive recordings
// (and one of another drive) lists as two trip rows; playing the first puts
// the whole trip on the time slider, a seek across a file boundary shows the
// recording of that time with its own telemetry, playing on hands over to
// the next recording, the trip ends paused on its last picture, and the
// other tabs bring the recordings' list back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <cmath>
#include <cstdlib>

#include "platform/SettingsStore.h"
#include "player/app/PlayerStartup.h"
#include "player/controls/VxButton.h"
#include "player/controls/VxListCtrl.h"
#include "player/controls/VxSlider.h"
#include "player/device/NotifyDlg.h"
#include "player/device/ShowMessage.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/mainwnd/TripEngine.h"
#include "player/skin/ApplicationDescription.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace mainwnd {

namespace {

// A recording of `seconds` named for its start on the camera's clock
// (hh:mm:ss on 2026-03-23), with a GPS fix every second carrying the UTC
// time of that moment (nine hours behind the camera) and, when `shockAt` is
// not negative, a 1.6 g jolt there.
void MakeRecording(const QString& folder, int hh, int mm, int ss, int seconds, double shockAt,
                   const vxtest::TempDir& tmp) {
  const QString name = QString::asprintf("NORM260323_%02d%02d%02d.mp4", hh, mm, ss);
  std::string lines;
  for (int s = 0; s < seconds; ++s) {
    const int t = (hh - 9) * 3600 + mm * 60 + ss + s;
    lines += std::to_string(s * 1000) +
             QString::asprintf(
                 "\tGPRMC,%02d%02d%02d.000,A,4807.%03d,N,01131.000,E,030.0,000.0,"
                 "230326,,*00\n",
                 t / 3600, t / 60 % 60, t % 60, 100 + s * 8)
                 .toStdString();
  }
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file(name + ".txt"), lines));
  QString g = QStringLiteral("ms,x,y,z\n");
  for (int ms = 0; ms < seconds * 1000; ms += 100)
    g += QStringLiteral("%1,%2,0.0,1.0\n")
             .arg(ms)
             .arg(shockAt >= 0 && ms == int(shockAt * 1000) ? 1.6 : 0.0);
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file(name + ".g.csv"), g.toStdString()));
  ASSERT_EQ(std::system(QString("'%1/make-recording' -o '%2' --pattern 320x180 --duration %3 "
                                "--lines '%4' --gsensor '%5' >/dev/null 2>&1")
                            .arg(vxtest::BinDir(), folder + u'/' + name)
                            .arg(seconds)
                            .arg(tmp.file(name + ".txt"), tmp.file(name + ".g.csv"))
                            .toLocal8Bit()
                            .constData()),
            0);
}

class TripModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("XDG_CACHE_HOME", dir_.file("cache").toLocal8Bit());
    const char* main = nullptr;
    ASSERT_EQ(app::LoadPlayerResources(vxtest::BinDir(), &description_, &main),
              app::ResourceResult::kOk);
    settings_ = std::make_unique<platform::SettingsStore>(dir_.file("Torvane.ini"));
    dlg_ = std::make_unique<CTorvaneDlg>(description_, settings_.get(), nullptr);
    ASSERT_TRUE(
        dlg_->LoadSkin(main, {description_.DefaultFontFace(), description_.DefaultFontSize()}));
    dlg_->show();
    QApplication::processEvents();
    device::SetNotifyRunnerForTesting([this](device::CNotifyDlg&) {
      ++notices_;
      return 1;
    });
  }
  void TearDown() override {
    dlg_.reset();
    device::SetNotifyRunnerForTesting({});
  }

  // What the capture and password commands see of the window.
  IMainWindow& Window() { return *dlg_; }
  controls::VxButton* Button(const char* key) const {
    return dlg_->SkinControlAs<controls::VxButton>(skin::SkinKey(key));
  }
  QString Text(const char* key) const {
    controls::VxControl* c = dlg_->SkinControl(skin::SkinKey(key));
    return c ? c->WindowText() : QString();
  }
  void Key(QWidget* to, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(to, &press);
    QApplication::processEvents();
  }

  vxtest::TempDir dir_;
  skin::ApplicationDescription description_;
  std::unique_ptr<platform::SettingsStore> settings_;
  std::unique_ptr<CTorvaneDlg> dlg_;
  int notices_ = 0;
};

TEST_F(TripModeTest, ATripPlaysOnOneClockAndItsRecordingsFollowOneAnother) {
  const QString card = dir_.file("card");
  ASSERT_TRUE(QDir().mkpath(card + "/NORMAL"));
  ASSERT_TRUE(QDir().mkpath(card + "/EVENT"));
  // 10:00:00, 10:00:04 and 10:00:08, four seconds each, a jolt 2 s into the
  // second; then a drive of its own at 10:05:00.
  MakeRecording(card + "/NORMAL", 10, 0, 0, 4, -1, dir_);
  MakeRecording(card + "/NORMAL", 10, 0, 4, 4, 2.0, dir_);
  MakeRecording(card + "/NORMAL", 10, 0, 8, 4, -1, dir_);
  MakeRecording(card + "/NORMAL", 10, 5, 0, 4, -1, dir_);
  ASSERT_TRUE(dlg_->ShowCard(card + u'/'));
  ASSERT_EQ(dlg_->Playlist().RowCount(), 4);

  auto* list = qobject_cast<controls::VxListCtrl*>(dlg_->Control(kCtlFileList));
  auto* slider = dlg_->SkinControlAs<controls::VxSlider>(skin::SkinKey(key::kSliderTime));
  controls::VxButton* tripTab = Button(key::kButtonTabtrip);
  ASSERT_TRUE(list && slider && tripTab);
  EXPECT_TRUE(tripTab->IsVisible());
  tripTab->Click();
  ASSERT_TRUE(dlg_->InTripMode());
  // The rows come in as the recordings are examined.
  ASSERT_TRUE(vxtest::WaitFor([&] { return !dlg_->Trips().Examining(); }, 10000));
  EXPECT_TRUE(tripTab->IsChecked());
  EXPECT_FALSE(Button(key::kButtonTabnormal)->IsChecked());
  ASSERT_EQ(list->ItemCount(), 2);
  EXPECT_EQ(list->ItemText(0, 0), QStringLiteral("10:00:00 – 10:00:12"));
  EXPECT_EQ(list->ItemText(0, 1), QStringLiteral("0:12"));
  EXPECT_EQ(list->ItemText(1, 0), QStringLiteral("10:05:00 – 10:05:04"));
  EXPECT_EQ(dlg_->Playlist().RowCount(), 4);  // the recordings' list is kept

  // Enter on the first row (the list reached by Tab) plays the trip: the
  // slider spans all of it.
  dlg_->activateWindow();
  list->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(vxtest::WaitFor([&] { return list->FocusRingVisible(); }, 2000));
  list->SetSelectedItem(0);
  Key(list, Qt::Key_Return);
  ASSERT_NE(dlg_->PlayingTrip(), nullptr);
  EXPECT_EQ(notices_, 0);
  EXPECT_NEAR(slider->Max(), 12000, 100);
  EXPECT_EQ(Text(key::kTextDuration), QStringLiteral("00:00:12"));
  EXPECT_EQ(Text(key::kTextFile), QStringLiteral("NORM260323_100000.mp4"));
  // The jolt is marked at its time on the trip's clock.
  ASSERT_EQ(slider->Marks().size(), 1u);
  EXPECT_NEAR(slider->Marks()[0].position, 6000, 150);
  EXPECT_TRUE(slider->Marks()[0].tip.startsWith(QStringLiteral("衝撃")));

  // Paused, N goes to the jolt: 2 s into the second recording, whose own
  // telemetry (its first fix at 01:00:04 UTC) the window now holds.
  dlg_->Commands().Play();
  ASSERT_EQ(dlg_->Engine().State(), playback::PlayState::kPaused);
  Key(dlg_.get(), Qt::Key_N);
  EXPECT_EQ(slider->Pos(), slider->Marks()[0].position);
  ASSERT_TRUE(vxtest::WaitFor(
      [&] { return Text(key::kTextFile) == QStringLiteral("NORM260323_100004.mp4"); }, 5000));
  EXPECT_TRUE(Window().RecordingPath().endsWith(QStringLiteral("NORMAL/NORM260323_100004.mp4")));
  EXPECT_NEAR(double(dlg_->Engine().GetPosition().count()) / 1e7,
              slider->Marks()[0].position / 1000.0 - 4.0, 0.05);
  EXPECT_NEAR(double(Window().Playback().Position().count()), slider->Marks()[0].position - 4000,
              50);
  ASSERT_GT(dlg_->TextData().GpsCount(), 0);
  EXPECT_EQ(telemetry::FixUtcMs(dlg_->TextData().GpsFixes().front()),
            QDateTime(QDate(2026, 3, 23), QTime(1, 0, 4), Qt::UTC).toMSecsSinceEpoch());
  dlg_->RunTick();
  EXPECT_NEAR(slider->Pos(), slider->Marks()[0].position, 50);

  // Played on from 7.5 s, the third recording takes over by itself.
  dlg_->Commands().SliderMoved(key::kSliderTime, 7500);
  dlg_->Commands().Play();
  ASSERT_EQ(dlg_->Engine().State(), playback::PlayState::kRunning);
  ASSERT_TRUE(vxtest::WaitFor(
      [&] {
        return Text(key::kTextFile) == QStringLiteral("NORM260323_100008.mp4") &&
               dlg_->Engine().GetPosition().count() > 3'000'000;
      },
      8000));
  dlg_->RunTick();
  EXPECT_GT(slider->Pos(), 8250);
  EXPECT_EQ(telemetry::FixUtcMs(dlg_->TextData().GpsFixes().front()),
            QDateTime(QDate(2026, 3, 23), QTime(1, 0, 8), Qt::UTC).toMSecsSinceEpoch());
  QDir().mkpath(vxtest::ScreenshotDir());
  dlg_->grab().save(vxtest::ScreenshotDir() + QStringLiteral("/main-trip-mode.png"));

  // The trip ends paused on its last picture, not in the recordings' list.
  ASSERT_TRUE(vxtest::WaitFor([&] { return !Button(key::kButtonPlay)->IsChecked(); }, 8000));
  EXPECT_EQ(dlg_->Engine().State(), playback::PlayState::kPaused);
  EXPECT_NEAR(slider->Pos(), 12000, 150);
  EXPECT_EQ(Text(key::kTextFile), QStringLiteral("NORM260323_100008.mp4"));
  EXPECT_EQ(dlg_->Playlist().CurrentIndex(), -1);
  // Space plays it again from its start.
  list->clearFocus();
  Key(dlg_.get(), Qt::Key_Space);
  EXPECT_EQ(dlg_->Engine().State(), playback::PlayState::kRunning);
  ASSERT_TRUE(vxtest::WaitFor(
      [&] { return Text(key::kTextFile) == QStringLiteral("NORM260323_100000.mp4"); }, 5000));
  dlg_->RunTick();
  EXPECT_LT(slider->Pos(), 1500);

  // PageDown plays the next trip (the list, without the focus, leaves the
  // key to the window).
  Key(dlg_.get(), Qt::Key_PageDown);
  ASSERT_NE(dlg_->PlayingTrip(), nullptr);
  EXPECT_EQ(Text(key::kTextFile), QStringLiteral("NORM260323_100500.mp4"));
  EXPECT_NEAR(slider->Max(), 4000, 100);
  EXPECT_TRUE(slider->Marks().empty());

  // The normal tab brings the recordings back and closes the trip.
  Button(key::kButtonTabnormal)->Click();
  EXPECT_FALSE(dlg_->InTripMode());
  EXPECT_FALSE(tripTab->IsChecked());
  EXPECT_TRUE(Button(key::kButtonTabnormal)->IsChecked());
  EXPECT_EQ(list->ItemCount(), 4);
  EXPECT_EQ(list->ItemText(0, 0), QStringLiteral("NORM260323_100000.mp4"));
  EXPECT_EQ(dlg_->PlayingTrip(), nullptr);
  EXPECT_EQ(dlg_->Engine().State(), playback::PlayState::kNone);
  // And a recording plays on its own again.
  dlg_->Commands().DoubleClick(1);
  EXPECT_EQ(Text(key::kTextFile), QStringLiteral("NORM260323_100004.mp4"));
  EXPECT_NEAR(slider->Max(), 4000, 100);
  EXPECT_EQ(notices_, 0);
}

// A browsed folder has no tabs, so no trip mode; a card whose trip cannot
// be opened says so and plays nothing.
TEST_F(TripModeTest, NoTripTabForAFolderAndAnUnplayableTripIsRefused) {
  const QString card = dir_.file("card");
  ASSERT_TRUE(QDir().mkpath(card + "/NORMAL"));
  MakeRecording(card + "/NORMAL", 10, 0, 0, 2, -1, dir_);
  dlg_->ShowFolder(card + "/NORMAL");
  EXPECT_FALSE(Button(key::kButtonTabtrip)->IsVisible());

  ASSERT_TRUE(dlg_->ShowCard(card + u'/'));
  EXPECT_TRUE(Button(key::kButtonTabtrip)->IsVisible());
  Button(key::kButtonTabtrip)->Click();
  ASSERT_TRUE(vxtest::WaitFor([&] { return !dlg_->Trips().Examining(); }, 10000));
  auto* list = qobject_cast<controls::VxListCtrl*>(dlg_->Control(kCtlFileList));
  ASSERT_EQ(list->ItemCount(), 1);
  // The recording is damaged after the listing: the trip cannot start.
  ASSERT_TRUE(vxtest::WriteFileBytes(card + "/NORMAL/NORM260323_100000.mp4", "not a recording"));
  Key(dlg_.get(), Qt::Key_Space);  // no trip open yet: Space plays the first row
  EXPECT_EQ(dlg_->PlayingTrip(), nullptr);
  EXPECT_EQ(notices_, 1);
  EXPECT_EQ(dlg_->Engine().State(), playback::PlayState::kNone);
  EXPECT_TRUE(Window().RecordingPath().isEmpty());
}

// The second recording of a trip damaged after the listing: the trip plays
// the first, then pauses at its end with the notice, once.
TEST_F(TripModeTest, ATripPausesWithTheNoticeWhereItsNextRecordingCannotBeOpened) {
  const QString card = dir_.file("card");
  ASSERT_TRUE(QDir().mkpath(card + "/NORMAL"));
  MakeRecording(card + "/NORMAL", 10, 0, 0, 2, -1, dir_);
  MakeRecording(card + "/NORMAL", 10, 0, 2, 2, -1, dir_);
  ASSERT_TRUE(dlg_->ShowCard(card + u'/'));
  Button(key::kButtonTabtrip)->Click();
  ASSERT_TRUE(vxtest::WaitFor([&] { return !dlg_->Trips().Examining(); }, 10000));
  ASSERT_EQ(dlg_->Trips().RowCount(), 1);
  ASSERT_TRUE(vxtest::WriteFileBytes(card + "/NORMAL/NORM260323_100002.mp4", "damaged"));
  Key(dlg_.get(), Qt::Key_Space);
  ASSERT_NE(dlg_->PlayingTrip(), nullptr);
  ASSERT_TRUE(vxtest::WaitFor([&] { return notices_ > 0; }, 8000));
  QApplication::processEvents();
  EXPECT_EQ(notices_, 1);
  EXPECT_FALSE(Button(key::kButtonPlay)->IsChecked());
  EXPECT_EQ(dlg_->Engine().State(), playback::PlayState::kPaused);
  EXPECT_EQ(Text(key::kTextFile), QStringLiteral("NORM260323_100000.mp4"));
}

// The export range and the seek bar's preview on a trip's slider: I and O
// mark the current recording on its own clock (what the export and the pack
// cut) and the band sits at the trip's time; the range goes when another
// recording takes over; a hovered time shows the picture of the recording
// that plays then, with its time on the trip's clock.
TEST_F(TripModeTest, TheRangeAndThePreviewFollowTheTripsClock) {
  const QString card = dir_.file("card");
  ASSERT_TRUE(QDir().mkpath(card + "/NORMAL"));
  MakeRecording(card + "/NORMAL", 10, 0, 0, 4, -1, dir_);
  MakeRecording(card + "/NORMAL", 10, 0, 4, 4, -1, dir_);
  MakeRecording(card + "/NORMAL", 10, 0, 8, 4, -1, dir_);
  ASSERT_TRUE(dlg_->ShowCard(card + u'/'));
  auto* slider = dlg_->SkinControlAs<controls::VxSlider>(skin::SkinKey(key::kSliderTime));
  ASSERT_TRUE(slider);
  Button(key::kButtonTabtrip)->Click();
  ASSERT_TRUE(vxtest::WaitFor([&] { return !dlg_->Trips().Examining(); }, 10000));
  Key(dlg_.get(), Qt::Key_Space);  // nothing open: the trip of the first row plays
  ASSERT_NE(dlg_->PlayingTrip(), nullptr);
  Key(dlg_.get(), Qt::Key_Space);  // and pauses
  ASSERT_EQ(dlg_->Engine().State(), playback::PlayState::kPaused);

  dlg_->Commands().SliderMoved(key::kSliderTime, 5000);
  ASSERT_TRUE(vxtest::WaitFor(
      [&] { return Text(key::kTextFile) == QStringLiteral("NORM260323_100004.mp4"); }, 5000));
  Key(dlg_.get(), Qt::Key_I);
  dlg_->Commands().SliderMoved(key::kSliderTime, 7000);
  Key(dlg_.get(), Qt::Key_O);
  EXPECT_NEAR(dlg_->MarkedRange().InMs(), 1000, 50);
  EXPECT_NEAR(dlg_->MarkedRange().OutMs(), 3000, 50);
  EXPECT_NEAR(slider->BandFrom(), 5000, 50);
  EXPECT_NEAR(slider->BandTo(), 7000, 50);

  // Hovering the third recording's stretch while the second is open.
  emit slider->Hovered(9000, QPoint(slider->width() * 3 / 4, slider->height() / 2));
  ASSERT_TRUE(vxtest::WaitFor([&] { return dlg_->PreviewShownMs() >= 0; }, 15000));
  EXPECT_GE(dlg_->PreviewShownMs(), 8000);
  EXPECT_LE(std::abs(dlg_->PreviewShownMs() - 9000), 1000) << dlg_->PreviewShownMs();
  emit slider->HoverLeft();

  // The third recording takes over: the range marked on the second goes.
  dlg_->Commands().SliderMoved(key::kSliderTime, 9000);
  ASSERT_TRUE(vxtest::WaitFor(
      [&] { return Text(key::kTextFile) == QStringLiteral("NORM260323_100008.mp4"); }, 5000));
  EXPECT_FALSE(dlg_->MarkedRange().IsSet());
  EXPECT_EQ(slider->BandFrom(), -1);
  EXPECT_EQ(notices_, 0);
}

}  // namespace

}  // namespace mainwnd
