// The display-free painting arithmetic shared by the preview and the live
// controls: slider positions, list column rectangles, G-sensor geometry.
#include <gtest/gtest.h>

#include "player/skin/SkinPainting.h"

namespace skin {
namespace {

TEST(SkinPaintingTest, SliderPositionFromThePointer) {
  SliderGeometry g;
  g.min = 0;
  g.max = 100;
  g.marginLeft = 10;
  g.marginRight = 10;
  const QSize client(220, 20);  // track 200 pixels from x = 10
  struct Case {
    int x, pos;
  } cases[] = {{110, 50}, {10, 0}, {-40, 0}, {210, 100}, {400, 100}, {11, 0}, {12, 1}};
  for (const Case& c : cases) EXPECT_EQ(g.PositionAt(client, QPoint(c.x, 5)), c.pos) << c.x;
  g.min = -64;
  g.max = 64;
  EXPECT_EQ(g.PositionAt(client, QPoint(110, 5)), 0);
  // Vertical: downward from the track's top.
  g.vertical = true;
  g.marginTop = 5;
  g.marginBottom = 5;
  EXPECT_EQ(g.PositionAt(QSize(20, 110), QPoint(3, 55)), 0);
  EXPECT_EQ(g.PositionAt(QSize(20, 110), QPoint(3, 5)), -64);
  // A track without length stays at min.
  EXPECT_EQ(g.PositionAt(QSize(20, 10), QPoint(3, 50)), -64);
}

TEST(SkinPaintingTest, ListColumnsStartTwoPixelsApart) {
  const std::vector<QRect> r = ListColumnRects({120, 60, 0}, QRect(0, 40, 300, 20));
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0], QRect(2, 40, 118, 20));   // 2 … 2 + 120 − 2
  EXPECT_EQ(r[1], QRect(124, 40, 58, 20));  // previous start + width + 2
  EXPECT_EQ(r[2].left(), 186);
  EXPECT_LE(r[2].width(), 0);
  SkinListProps look;
  look.columns = {{0, 120}, {2, 60}};
  EXPECT_EQ(ListColumnWidths(look), (std::vector<int32_t>{120, 0}));
}

TEST(SkinPaintingTest, GSensorGeometry) {
  const GSensorWindow w{10, 610, 20, 128};
  EXPECT_EQ(w.MidY(), 84);
  EXPECT_EQ(w.PointAt(30000, 0, 64), QPoint(310, 52));
  EXPECT_EQ(w.PointAt(0, 0, 0), QPoint(10, 84));
  EXPECT_EQ(w.PointAt(60000, 0, -128), QPoint(610, 148));
  EXPECT_EQ(w.PointAt(120000, 1, 0), QPoint(610, 84));
  EXPECT_EQ(w.CursorX(45000), 460);
  EXPECT_EQ(w.CursorX(1), 10);  // truncated
}

}  // namespace
}  // namespace skin
