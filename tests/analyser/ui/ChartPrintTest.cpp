// The chart's scales and drawing, the grade pictures and printing to PDF.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTimer>

#include "analyser/ui/HelperPrint.h"
#include "analyser/ui/LineChart.h"
#include "analyser/ui/TabVerdoVavudIndexDlg.h"
#include "tests/analyser/ui/WindowFixture.h"

using namespace analysisui;

namespace {
uitest::WebEngineForTests webEngine;
// The margins leave a plot 600 wide and 270 high, starting at (80, 30); the scale checks below
// build on these numbers.
const QRect kClient(0, 0, 700, 340);
}  // namespace

TEST(ChartScales, OnePointSitsOnTheCentreLine) {
  MLineChartCtrl chart(nullptr);
  chart.resize(kClient.size());
  chart.AddPoint(0, 57);
  EXPECT_EQ(chart.MinValue(), 57);
  EXPECT_EQ(chart.MaxValue(), 57);
  const ChartScales s = chart.Scales();
  // A single value has no range of its own. One unit on either side gives a span of 2, so the
  // scale, plot height over span, never divides by zero.
  EXPECT_EQ(s.ySpan, 2);
  EXPECT_EQ(s.yBottom, 56);
  EXPECT_EQ(s.yTop, 58);
  EXPECT_EQ(s.PointAt(0, 57).y(), s.centreY);
  EXPECT_EQ(s.plot, QRect(80, 30, 700 - 100, 340 - 70));
  // One point still gets ten slots; twelve points get twelve.
  EXPECT_EQ(s.slotCount, 10);
}

TEST(ChartScales, ThreeDaysSpanFrom32To88) {
  const ChartScales s = ComputeChartScales(MLineChartData(), kClient, 3, 40, 80);
  EXPECT_EQ(s.mid, 60);
  // The values cover 40 units but the axis covers 56, 28 on each side of the middle, so the
  // extremes stay off the plot's edges.
  EXPECT_EQ(s.yBottom, 32);
  EXPECT_EQ(s.yTop, 88);
  EXPECT_EQ(s.ySpan, 56);
  EXPECT_DOUBLE_EQ(s.yScale, 270.0 / 56);
  // Above the centre for more speed, below for less.
  EXPECT_LT(s.PointAt(2, 80).y(), s.centreY);
  // Pixel rows count downwards, so a lower speed has the larger y.
  EXPECT_GT(s.PointAt(0, 40).y(), s.centreY);
}

TEST(ChartScales, TwelvePointsTakeTwelveSlotsTheLastAtTheRightEdge) {
  const ChartScales s = ComputeChartScales(MLineChartData(), kClient, 12, 10, 90);
  EXPECT_EQ(s.slotCount, 12);
  // Each slot is 600 / 12 = 50 pixels, and point 11 lies 12 slots in. The sum is used because
  // QRect::right() is one pixel less than left plus width.
  EXPECT_EQ(s.PointAt(11, 50).x(), s.plot.left() + s.plot.width());
  // Point k is one slot right of label k.
  EXPECT_EQ(s.PointAt(0, 50).x(), s.plot.left() + int(s.step));
}

TEST(Chart, DrawsMarkersInRedOnWhite) {
  MLineChartCtrl chart(nullptr);
  chart.resize(kClient.size());
  for (double v : {40.0, 60.0, 80.0}) chart.AddPoint(0, v);
  chart.SetLabels({QStringLiteral("20140301"), QStringLiteral("20140302")});
  QImage image(kClient.size(), QImage::Format_RGB32);
  chart.DrawTo(image);
  EXPECT_EQ(image.pixelColor(5, 5), QColor(255, 255, 255));
  const QPoint p = chart.Scales().PointAt(1, 60);
  // The marker's outline passes 2 pixels from its centre.
  EXPECT_EQ(image.pixelColor(p.x() - 2, p.y()), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(chart.Scales().plot.topLeft()), QColor(0, 0, 0));  // the frame
  // Kept as a picture to look at; no check depends on it.
  image.save(vxtest::ScreenshotDir() + QStringLiteral("/analyser-chart.png"));
}

TEST(GradePictures, EveryGradeHasItsPicture) {
  for (char g : {'-', 'A', 'B', 'C', 'D', 'F'}) {
    const QImage image(CTabVerdoVavudIndexDlg::GradePicture(g));
    ASSERT_FALSE(image.isNull()) << g;
    EXPECT_EQ(image.size(), QSize(440, 259)) << g;
  }
  // All pictures share one size, so only comparing the pixels shows that two grades differ.
  EXPECT_NE(QImage(CTabVerdoVavudIndexDlg::GradePicture('A')),
            QImage(CTabVerdoVavudIndexDlg::GradePicture('F')));
}
