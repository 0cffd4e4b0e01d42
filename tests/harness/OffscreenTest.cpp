/*
 * Paints a two-colour widget on Qt's offscreen platform, saves it as a PNG through the screenshot
 * helper and reads pixels back, so that widget tests can check real drawing without a display.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
class Swatch : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(0, 0, width() / 2, height(), QColor(200, 30, 40));
    // The right half takes whatever the halving leaves, so an odd width has no unpainted column.
    p.fillRect(width() / 2, 0, width() - width() / 2, height(), QColor(20, 160, 90));
  }
};
}  // namespace

TEST(Harness, WidgetTestsRunOnTheOffscreenPlatform) {
  EXPECT_EQ(QGuiApplication::platformName(), "offscreen");
  Swatch w;
  w.resize(80, 40);
  w.show();
  vxtest::TempDir tmp;
  ASSERT_TRUE(vxtest::SaveScreenshot(&w, tmp.file("swatch.png")));
  QImage img(tmp.file("swatch.png"));
  ASSERT_EQ(img.size(), QSize(80, 40));
  EXPECT_EQ(img.pixelColor(10, 20), QColor(200, 30, 40));
  EXPECT_EQ(img.pixelColor(70, 20), QColor(20, 160, 90));
}
