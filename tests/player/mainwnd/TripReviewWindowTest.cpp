// The time slider's review aids over a trip in a real window (under Xvfb):
// hovering a time on the trip's bar previews the key frame of the trip's
// recording at that time, with the time on the trip's clock, and I marks
// the export range on the recording that plays, shown where that recording
// lies on the bar and dropped when another recording takes over.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTest>
#include <cmath>
#include <cstdlib>

#include "platform/SettingsStore.h"
#include "player/app/PlayerStartup.h"
#include "player/controls/VxButton.h"
#include "player/controls/VxSlider.h"
#include "player/device/NotifyDlg.h"
#include "player/device/ShowMessage.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/review/FrameGrab.h"
#include "player/skin/ApplicationDescription.h"
#include "tests/player/mainwnd/ShownWindow.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace mainwnd {

namespace {

using windowtest::MeanDiff;

void Key(QWidget* to, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(to, &press);
  QApplication::processEvents();
}

TEST(TripReviewWindow, APreviewAndARangeOnATripsBarBelongToTheRecordingThere) {
  vxtest::TempDir dir;
  // Three consecutive four-second recordings, a key frame every second; the
  // second drawn otherwise than the others, so its pictures tell it apart.
  QDir().mkpath(dir.file("card/NORMAL"));
  const char* names[] = {"NORM260323_100000.mp4", "NORM260323_100004.mp4", "NORM260323_100008.mp4"};
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(std::system(QString("'%1/make-recording' -o '%2' --pattern 320x180 --style %3 "
                                  "--duration 4 >/dev/null 2>&1")
                              .arg(vxtest::BinDir(), dir.file("card/NORMAL/") + names[i],
                                   i == 1 ? "road" : "bars")
                              .toLocal8Bit()
                              .constData()),
              0);
  windowtest::ShownWindow window;
  ASSERT_TRUE(window.Open(dir));
  CTorvaneDlg& dlg = *window.dlg;
  ASSERT_TRUE(dlg.ShowCard(dir.file("card/")));
  dlg.SkinControlAs<controls::VxButton>(skin::SkinKey(key::kButtonTabtrip))->Click();
  ASSERT_TRUE(vxtest::WaitFor([&] { return dlg.InTripMode() && !dlg.Trips().Examining(); }));
  ASSERT_EQ(dlg.Trips().RowCount(), 1);
  // Space with nothing open plays the first trip; again, it pauses.
  Key(&dlg, Qt::Key_Space);
  ASSERT_NE(dlg.PlayingTrip(), nullptr);
  Key(&dlg, Qt::Key_Space);
  EXPECT_EQ(dlg.Engine().State(), playback::PlayState::kPaused);
  auto* slider = dlg.SkinControlAs<controls::VxSlider>(skin::SkinKey(key::kSliderTime));
  ASSERT_NE(slider, nullptr);
  ASSERT_NEAR(slider->Max(), 12000, 100);

  const auto pointFor = [&](int ms) { return windowtest::PointFor(*slider, ms); };
  // 6.3 s is the second recording 2.3 s in (key frame 2 s: 6 s on the bar);
  // 10.3 s the third.
  struct Case {
    int hoveredMs;
    int shownMs;
    int recording;
  } cases[] = {{6300, 6000, 1}, {10300, 10000, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hoveredMs);
    const QPoint at = pointFor(c.hoveredMs);
    ASSERT_NEAR(slider->PositionAtPoint(at), c.hoveredMs, 100);
    QTest::mouseMove(slider, at);
    ASSERT_TRUE(vxtest::WaitFor([&] { return dlg.PreviewShownMs() == c.shownMs; }, 15000))
        << dlg.PreviewShownMs();
    QImage frame;
    QString error;
    ASSERT_TRUE(
        review::GrabPicture(dir.file("card/NORMAL/") + names[c.recording], 2.0, &frame, &error));
    const QImage shown = dlg.PreviewPicture();
    EXPECT_LT(MeanDiff(shown,
                       frame.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
              2.0);
  }
  QDir().mkpath(vxtest::ScreenshotDir());
  dlg.screen()
      ->grabWindow(dlg.winId())
      .save(vxtest::ScreenshotDir() + QStringLiteral("/main-trip-preview.png"));
  QTest::mouseMove(&dlg, slider->mapTo(&dlg, QPoint(slider->width() / 2, -60)));

  // I at 5 s marks 1 s into the second recording, drawn at 5 s on the bar.
  dlg.Commands().SliderMoved(key::kSliderTime, 5000);
  ASSERT_TRUE(vxtest::WaitFor([&] {
    return dlg.Trips().RowCount() == 1 && !dlg.Engine().SeekPending() &&
           static_cast<IMainWindow&>(dlg).RecordingPath().endsWith(QLatin1String(names[1]));
  }));
  Key(&dlg, Qt::Key_I);
  ASSERT_TRUE(dlg.MarkedRange().IsSet());
  EXPECT_NEAR(double(dlg.MarkedRange().InMs()), 1000, 50);
  EXPECT_NEAR(slider->BandFrom(), 5000, 50);
  // Another recording takes over: its range starts unmarked.
  dlg.Commands().SliderMoved(key::kSliderTime, 9000);
  ASSERT_TRUE(vxtest::WaitFor([&] {
    return static_cast<IMainWindow&>(dlg).RecordingPath().endsWith(QLatin1String(names[2])) &&
           !dlg.MarkedRange().IsSet();
  }));
  EXPECT_EQ(slider->BandFrom(), -1);
  EXPECT_EQ(window.notices, 0);
}

}  // namespace

}  // namespace mainwnd
