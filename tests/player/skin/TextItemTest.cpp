// Captions drawn into pictures: escapes, line breaking, alignment, colour.
#include <gtest/gtest.h>

#include <QPainter>

#include "player/skin/TextItem.h"

namespace skin {

namespace {

// The rows and columns that hold any pixel of the text colour.
struct Ink {
  int rows = 0;  // number of separate bands of inked rows
  // -1 means that no ink was found.
  int top = -1, bottom = -1, left = -1, right = -1;
};

// Counts a pixel as ink when its red is above 128, which suits the red-on-black text made by Item
// and drops faint antialiased edges. Other colours need their own scan.
Ink Measure(const QImage& img) {
  Ink ink;
  bool inBand = false;
  for (int y = 0; y < img.height(); ++y) {
    bool any = false;
    for (int x = 0; x < img.width(); ++x)
      if (qRed(img.pixel(x, y)) > 128) {
        any = true;
        if (ink.left < 0 || x < ink.left) ink.left = x;
        if (x > ink.right) ink.right = x;
      }
    if (any) {
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
      // A band starts where an inked row follows a blank one. The gap under the dot of an "i" adds
      // no band in "Line1", because the "L" beside it fills those rows.
      if (!inBand) ++ink.rows;
    }
    inBand = any;
  }
  return ink;
}

QImage Draw(TextItem& item, QSize size = {200, 80}) {
  QImage img(size, QImage::Format_ARGB32);
  img.fill(Qt::black);
  QPainter p(&img);
  EXPECT_TRUE(item.Draw(QRect(QPoint(0, 0), size), &p));
  // The painter has to let go of the image before it is returned to the caller.
  p.end();
  return img;
}

TextItem Item(const QString& caption, int32_t format) {
  TextItem t;
  t.SetFace(QStringLiteral("Liberation Sans"));
  t.SetSize(10);
  // Full red, the colour that Measure looks for.
  t.SetColor(0xFFFF0000u);
  t.SetFormat(format);
  t.SetCaption(caption);
  return t;
}

TEST(TextItem, Escapes) {
  const QString raw = QStringLiteral(R"(a\nb/nc\rd)");
  // Both \n and /n become line breaks. The flag decides about \r: true removes it, false turns it
  // into a carriage return.
  EXPECT_EQ(TextItem::ProcessEscapes(raw, true), QStringLiteral("a\nb\ncd"));
  EXPECT_EQ(TextItem::ProcessEscapes(raw, false), QStringLiteral("a\nb\nc\rd"));
  // A backslash with nothing after it is kept, and so is a slash that is not directly followed by
  // an escape letter.
  EXPECT_EQ(TextItem::ProcessEscapes(QStringLiteral(R"(end\)"), true), QStringLiteral(R"(end\)"));
  EXPECT_EQ(TextItem::ProcessEscapes(QStringLiteral("50/50 n"), true), QStringLiteral("50/50 n"));
}

TEST(TextItem, WordbreakDrawsTwoLinesSingleLineDrawsOne) {
  TextItem broken = Item(QStringLiteral(R"(Line1\nLine2)"), skin::kFmtWordBreak);
  EXPECT_EQ(Measure(Draw(broken)).rows, 2);
  TextItem single = Item(QStringLiteral(R"(Line1\nLine2)"), 0);
  const Ink one = Measure(Draw(single));
  EXPECT_EQ(one.rows, 1);
  EXPECT_GT(one.right - one.left, 50);  // both words on the one line
}

TEST(TextItem, HorizontalAndVerticalAlignment) {
  TextItem left = Item(QStringLiteral("Mid"), 0);
  TextItem center = Item(QStringLiteral("Mid"), skin::kFmtCenter | skin::kFmtVCenter);
  TextItem right = Item(QStringLiteral("Mid"), skin::kFmtRight | skin::kFmtBottom);
  const Ink l = Measure(Draw(left)), c = Measure(Draw(center)), r = Measure(Draw(right));
  EXPECT_LT(l.left, 4);
  EXPECT_LT(l.top, 6);
  // Half of the 200 by 80 picture is 100 and 40; the tolerances leave room for the shape of the
  // letters.
  EXPECT_NEAR((c.left + c.right) / 2, 100, 3);
  EXPECT_NEAR((c.top + c.bottom) / 2, 40, 4);
  EXPECT_GT(r.right, 195);
  EXPECT_GT(r.bottom, 72);
  // Multi-line layout centres by the measured height.
  TextItem multi = Item(QStringLiteral("Mid"), skin::kFmtWordBreak | skin::kFmtVCenter);
  const Ink m = Measure(Draw(multi));
  EXPECT_NEAR((m.top + m.bottom) / 2, 40, 4);
}

TEST(TextItem, PositionAndColour) {
  TextItem t = Item(QStringLiteral("X"), 0);
  t.SetRect({50, 30, skin::kFullSize, skin::kFullSize});
  t.SetColor(0x0000FF00u);  // alpha is ignored
  QImage img = Draw(t);
  // Measure sees red only, so the green text is scanned here.
  bool green = false;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (qGreen(img.pixel(x, y)) > 200) {
        green = true;
        EXPECT_GE(x, 50);
        EXPECT_GE(y, 30);
      }
  // Without this check the test would also pass if nothing had been drawn.
  EXPECT_TRUE(green);
}

TEST(TextItem, EllipsisFitsTheWidth) {
  TextItem t =
      Item(QStringLiteral("a rather long caption that cannot fit"), skin::kFmtWordEllipsis);
  const Ink ink = Measure(Draw(t, {80, 20}));
  EXPECT_LT(ink.right, 80);
  TextItem plain = Item(QStringLiteral("a rather long caption that cannot fit"), 0);
  // The picture is wider than the 80-pixel rectangle given to Draw; at equal widths the picture's
  // own edge would hide the overrun.
  QImage wide(400, 20, QImage::Format_ARGB32);
  wide.fill(Qt::black);
  QPainter p(&wide);
  plain.Draw(QRect(0, 0, 80, 20), &p);  // no clipping: runs past the control
  p.end();
  EXPECT_GT(Measure(wide).right, 100);
}

TEST(TextItem, EmptyCaptionAndNoTarget) {
  TextItem t = Item(QString(), 0);
  const Ink ink = Measure(Draw(t));
  // Nothing is drawn, yet Draw still reports success, which the helper checks. A missing painter
  // is what makes it return false.
  EXPECT_EQ(ink.rows, 0);
  EXPECT_FALSE(t.Draw(QRect(0, 0, 10, 10), nullptr));
}

TEST(TextItem, FontFollowsStyleFlags) {
  TextItem plain = Item(QStringLiteral("W"), 0);
  TextItem bold = Item(QStringLiteral("W"), skin::kFmtBold | skin::kFmtUnderline);
  // Drawing creates the font, so both items are drawn before Font() is read.
  Draw(plain);
  Draw(bold);
  ASSERT_TRUE(plain.Font().has_value());
  ASSERT_TRUE(bold.Font().has_value());
  EXPECT_NE(*plain.Font(), *bold.Font());
  EXPECT_EQ(bold.Font()->weight(), QFont::Bold);
  EXPECT_TRUE(bold.Font()->underline());
  bold.SetSize(12);  // a change drops the font
  EXPECT_FALSE(bold.Font().has_value());
}

TEST(CreateSkinFont, SizeInPointsAtTheTargetResolution) {
  QImage at96(1, 1, QImage::Format_ARGB32);
  const QFont f = CreateSkinFont(QStringLiteral("Arial"), 9, false, true, false, true, &at96);
  EXPECT_EQ(f.pixelSize(), 12);  // 9 pt at 96 dpi
  EXPECT_TRUE(f.italic());
  EXPECT_TRUE(f.strikeOut());
  EXPECT_EQ(f.weight(), QFont::Normal);
  QImage at144(1, 1, QImage::Format_ARGB32);
  // 5669 dots per metre times 0.0254 is 143.99, which rounds to 144 dpi, and 10 points then take
  // 10 * 144 / 72 = 20 pixels.
  at144.setDotsPerMeterY(5669);  // 144 dpi
  EXPECT_EQ(
      CreateSkinFont(QStringLiteral("Arial"), 10, true, false, false, false, &at144).pixelSize(),
      20);
  // A family name of 40 characters is cut to 31, and the target may be null.
  EXPECT_EQ(
      CreateSkinFont(QString(40, u'x'), 10, false, false, false, false, nullptr).family().size(),
      31);
}

}  // namespace

}  // namespace skin
