// The speed and time read-outs in a real window (under Xvfb): the passing
// notice an export or an evidence pack leaves at the bottom of the window
// covers part of the speed read-out; once it goes, what the X server shows
// there is what the window draws, with no piece of the notice left in the
// read-out's gaps (between its digits and its unit).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QScreen>
#include <QTest>
#include <cstdlib>

#include "platform/SettingsStore.h"
#include "player/app/PlayerStartup.h"
#include "player/device/NotifyDlg.h"
#include "player/device/PassingNotice.h"
#include "player/device/ShowMessage.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/skin/ApplicationDescription.h"
#include "tests/player/mainwnd/ShownWindow.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace mainwnd {

namespace {

// Pixels of `a` and `b` (of one size) that differ by more than a little.
int DifferentPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return a.width() * a.height() + 1;
  const QImage x = a.convertToFormat(QImage::Format_RGB32),
               y = b.convertToFormat(QImage::Format_RGB32);
  int n = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width(); ++c) {
      const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
      if (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
              std::abs(qBlue(p) - qBlue(q)) >
          24)
        ++n;
    }
  return n;
}

TEST(ReadOutRepaintWindow, ANoticeThatGoesLeavesNothingInTheSpeedReadOut) {
  vxtest::TempDir dir;
  QDir().mkpath(dir.file("card"));
  ASSERT_EQ(std::system(QString("'%1/make-recording' -o '%2' --pattern 320x180 --duration 4 "
                                ">/dev/null 2>&1")
                            .arg(vxtest::BinDir(), dir.file("card/NORM260323_100000.mp4"))
                            .toLocal8Bit()
                            .constData()),
            0);
  windowtest::ShownWindow window;
  ASSERT_TRUE(window.Open(dir));
  CTorvaneDlg& dlg = *window.dlg;
  ASSERT_TRUE(window.OpenPaused(dir.file("card")));
  QTest::qWait(500);

  device::ShowPassingNotice(&dlg, QStringLiteral("notice over the read-out"), dir.file("card"),
                            60000);
  auto* notice = dlg.findChild<QFrame*>(QString::fromLatin1(device::kNoticeObjectName));
  ASSERT_NE(notice, nullptr);
  const QRect covered = notice->geometry();
  QTest::qWait(300);
  delete notice;
  // The X server shows the window's drawing once the loop has run.
  int different = -1;
  (void)QTest::qWaitFor(
      [&] {
        const QPoint at = dlg.mapToGlobal(covered.topLeft());
        const QImage screen = dlg.screen()
                                  ->grabWindow(0, at.x(), at.y(), covered.width(), covered.height())
                                  .toImage();
        const QImage drawn = dlg.grab(covered).toImage();
        different = DifferentPixels(screen, drawn);
        return different == 0;
      },
      3000);
  EXPECT_EQ(different, 0);
  QDir().mkpath(vxtest::ScreenshotDir());
  dlg.screen()
      ->grabWindow(dlg.winId())
      .save(vxtest::ScreenshotDir() + QStringLiteral("/main-readout-after-notice.png"));
}

}  // namespace

}  // namespace mainwnd
