/*
 * Shows a painted window on a real X server, waits until it is exposed, then grabs it repeatedly
 * until the saved picture has the expected size and background colour.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <QWindow>

#include "tests/support/QtTestSupport.h"

namespace {
class Swatch : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(30, 60, 200));
    p.fillRect(0, 0, 20, 20, QColor(250, 250, 0));
  }
};
}  // namespace

TEST(Harness, RealWindowUnderXvfbCanBeScreenshot) {
  ASSERT_EQ(QGuiApplication::platformName(), "xcb") << "run through tests/support/run-xvfb";
  Swatch w;
  w.setWindowTitle("harness swatch");
  w.resize(120, 90);
  w.show();
  ASSERT_TRUE(vxtest::WaitFor(
      [&] { return w.isVisible() && w.windowHandle() && w.windowHandle()->isExposed(); }));
  // Declared outside the lambda so that the grab that ended the wait can still be checked below.
  QImage img;
  // The X server shows the window once it has painted; grab until it has.
  ASSERT_TRUE(vxtest::WaitFor([&] {
    const QString path = vxtest::ScreenshotDir() + "/harness_swatch.png";
    if (!vxtest::SaveScreenshot(&w, path)) return false;
    img = QImage(path);
    // The point (60, 60) lies outside the yellow 20 by 20 corner, so a blank or unfinished grab
    // fails here and is taken again.
    return img.size() == QSize(120, 90) && img.pixelColor(60, 60) == QColor(30, 60, 200);
  }));
  EXPECT_EQ(img.pixelColor(5, 5), QColor(250, 250, 0));
}
