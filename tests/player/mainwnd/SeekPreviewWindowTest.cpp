// The time slider's hover preview in a real window (under Xvfb): the pointer
// moved over the slider by the X server shows, above it, the front camera's
// picture at the key frame nearest to the hovered time (checked against the
// frame grabbed there, in the preview and on the screen), with that time;
// going back over a known time shows it again without a decode; leaving
// the slider hides it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <cstdlib>

#include "platform/SettingsStore.h"
#include "player/app/PlayerStartup.h"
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

TEST(SeekPreviewWindow, HoveringTheTimeSliderShowsTheNearestKeyFrame) {
  vxtest::TempDir dir;
  // Ten seconds, a key frame at every whole second (the recording maker's).
  const QString rec = dir.file("card/NORM260323_213500.mp4");
  QDir().mkpath(dir.file("card"));
  ASSERT_EQ(std::system(QString("'%1/make-recording' -o '%2' --pattern 640x360 --rear-pattern "
                                "320x180 --style road --duration 10 >/dev/null 2>&1")
                            .arg(vxtest::BinDir(), rec)
                            .toLocal8Bit()
                            .constData()),
            0);
  windowtest::ShownWindow window;
  ASSERT_TRUE(window.Open(dir));
  CTorvaneDlg& dlg = *window.dlg;
  ASSERT_TRUE(window.OpenPaused(dir.file("card")));
  auto* slider = dlg.SkinControlAs<controls::VxSlider>(skin::SkinKey("main.slider.time"));
  ASSERT_NE(slider, nullptr);
  ASSERT_TRUE(vxtest::WaitFor([&] { return slider->Max() > 9000; }));
  EXPECT_EQ(dlg.PreviewShownMs(), -1);

  // The point of the track for a time, found along its row.
  const auto pointFor = [&](int ms) { return windowtest::PointFor(*slider, ms); };
  struct Case {
    int hoveredMs;
    int keyMs;
  } cases[] = {{6300, 6000}, {3700, 4000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hoveredMs);
    const QPoint at = pointFor(c.hoveredMs);
    const int hovered = slider->PositionAtPoint(at);
    ASSERT_NEAR(hovered, c.hoveredMs, 100);
    QTest::mouseMove(slider, at);
    ASSERT_TRUE(vxtest::WaitFor([&] { return dlg.PreviewShownMs() == c.keyMs; }, 15000))
        << dlg.PreviewShownMs();
    QImage frame;
    QString error;
    ASSERT_TRUE(review::GrabPicture(rec, c.keyMs / 1000.0, &frame, &error));
    const QImage shown = dlg.PreviewPicture();
    const QImage want = frame.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(MeanDiff(shown, want), 2.0);
    // On the screen, above the slider: the pane's picture as the X server
    // shows it.
    auto* pane = dlg.findChild<QWidget*>(QStringLiteral("vxSeekPreview"));
    ASSERT_NE(pane, nullptr);
    EXPECT_LT(pane->mapTo(&dlg, QPoint(0, pane->height())).y(),
              slider->mapTo(&dlg, QPoint(0, 0)).y() + 1);
    // The X server draws it when the loop has run; a loaded machine may take
    // a while.
    const QPoint corner = pane->mapToGlobal(QPoint(3, 3));
    double onScreen = 1e9;
    (void)QTest::qWaitFor(
        [&] {
          const QImage screen =
              dlg.screen()
                  ->grabWindow(0, corner.x(), corner.y(), shown.width(), shown.height())
                  .toImage();
          onScreen = MeanDiff(screen, want);
          return onScreen < 4.0;
        },
        3000);
    EXPECT_LT(onScreen, 4.0);
    QDir().mkpath(vxtest::ScreenshotDir());
    dlg.screen()
        ->grabWindow(dlg.winId())
        .save(vxtest::ScreenshotDir() + QStringLiteral("/main-seek-preview-%1.png").arg(c.keyMs));
  }
  // Back over the first time: shown at once from what is known.
  const int decodes = dlg.Previews()->Decodes();
  QTest::mouseMove(slider, pointFor(6300));
  ASSERT_TRUE(vxtest::WaitFor([&] { return dlg.PreviewShownMs() == 6000; }, 2000));
  QTest::mouseMove(slider, pointFor(3700));
  ASSERT_TRUE(vxtest::WaitFor([&] { return dlg.PreviewShownMs() == 4000; }, 2000));
  EXPECT_EQ(dlg.Previews()->Decodes(), decodes);
  // Off the slider: hidden.
  QTest::mouseMove(&dlg, slider->mapTo(&dlg, QPoint(slider->width() / 2, -60)));
  EXPECT_TRUE(vxtest::WaitFor([&] { return dlg.PreviewShownMs() == -1; }, 2000));
}

// A recording cut short (a card pulled while it was written: the index says
// 20 s, the pictures end near 8 s). Hovering past its end shows no picture:
// the one of an earlier moment that followed the pointer goes once the
// hovered time turns out to have none.
TEST(SeekPreviewWindow, PastTheEndOfARecordingCutShortNoPictureIsShown) {
  vxtest::TempDir dir;
  QDir().mkpath(dir.file("card"));
  const QString whole = dir.file("whole.mp4");
  const QString rec = dir.file("card/NORM260323_213500.mp4");
  ASSERT_EQ(std::system(QString("'%1/make-recording' -o '%2' --pattern 640x360 --style road "
                                "--duration 20 >/dev/null 2>&1 && ffmpeg -v error -y -i '%2' -c "
                                "copy -movflags +faststart '%3'")
                            .arg(vxtest::BinDir(), whole, dir.file("fast.mp4"))
                            .toLocal8Bit()
                            .constData()),
            0);
  QFile fast(dir.file("fast.mp4"));
  ASSERT_TRUE(fast.open(QIODevice::ReadOnly));
  const QByteArray bytes = fast.readAll();
  vxtest::WriteFileBytes(rec, bytes.left(bytes.size() * 2 / 5).toStdString());

  windowtest::ShownWindow window;
  ASSERT_TRUE(window.Open(dir));
  CTorvaneDlg& dlg = *window.dlg;
  ASSERT_TRUE(window.OpenPaused(dir.file("card")));
  auto* slider = dlg.SkinControlAs<controls::VxSlider>(skin::SkinKey("main.slider.time"));
  ASSERT_NE(slider, nullptr);
  ASSERT_TRUE(vxtest::WaitFor([&] { return slider->Max() > 19000; }));
  const auto pointFor = [&](int ms) { return windowtest::PointFor(*slider, ms); };
  QTest::mouseMove(slider, pointFor(2200));
  ASSERT_TRUE(vxtest::WaitFor([&] { return dlg.PreviewShownMs() == 2000; }, 15000))
      << dlg.PreviewShownMs();
  QTest::mouseMove(slider, pointFor(17200));
  ASSERT_TRUE(vxtest::WaitFor([&] { return dlg.Previews()->Idle(); }, 15000));
  EXPECT_TRUE(vxtest::WaitFor([&] { return dlg.PreviewShownMs() == -1; }, 2000))
      << dlg.PreviewShownMs();
  // A time that has pictures shows its own again.
  QTest::mouseMove(slider, pointFor(4200));
  EXPECT_TRUE(vxtest::WaitFor([&] { return dlg.PreviewShownMs() == 4000; }, 15000))
      << dlg.PreviewShownMs();
}

}  // namespace

}  // namespace mainwnd
