/*
 * Checks how skin attribute text becomes numbers, mostly with tables of inputs and expected
 * results, and how flags, positions and sizes become pixel rectangles. The flag values that the
 * parsing tests expect from ParseAlignment are the ones the geometry table feeds to
 * ResolveGeometry, so a change to a bit must be made in both. The tests share no state, and a
 * failing table row is named by the text streamed after its expectation.
 */
#include <gtest/gtest.h>

#include "player/skin/SkinGrammar.h"

namespace skin {

namespace {

// Three numbers give an opaque colour and four put alpha first; another count gives 0xFFFFFFFF.
// Each part keeps its low 8 bits, so 300 (0x12C) becomes 0x2C and -1 becomes 0xFF, and a part
// without digits counts as 0.
TEST(SkinGrammar, Colour) {
  const struct {
    const char* text;
    uint32_t value;
  } cases[] = {
      {"10,20,30", 0xFF0A141Eu}, {"128, 1, 2, 3", 0x80010203u},
      {"1,2", 0xFFFFFFFFu},      {"300,0,0,0", 0x2C000000u},
      {"1|2 3", 0xFF010203u},    {"1,2,3,4,5", 0xFFFFFFFFu},
      {"", 0xFFFFFFFFu},         {nullptr, 0xFFFFFFFFu},
      {"x,y,z", 0xFF000000u},    {"12px,-1,256", 0xFF0CFF00u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseColour(c.text), c.value) << (c.text ? c.text : "(none)");
}

// The lowest hex digit holds the horizontal choice and the next one the vertical, with left and
// top as defaults: "right" alone gives 0x14. Two words for one axis fall back to 0x11. Order
// matters too: "left,top,percent" gives 0x8000 but "percent|left" gives 0x11.
TEST(SkinGrammar, Alignment) {
  const struct {
    const char* text;
    int32_t flags;
  } cases[] = {
      {nullptr, 0x11},
      {"", 0x11},
      {"right|bottom", 0x44},
      {"center middle", 0x22},
      {"percent", 0x8000},
      {"left,top,percent", 0x8000},
      {"wratio", 0x10000},
      {"hratio", 0x20000},
      {"percent|left", 0x11},
      {"left|right", 0x11},
      {"middle|bottom", 0x11},
      {"right", 0x14},
      {"bottom", 0x41},
      {"Right", 0x11},
      {"percent|hratio", 0x20000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseAlignment(c.text), c.flags) << (c.text ? c.text : "(none)");
}

TEST(SkinGrammar, KeywordsAndStates) {
  EXPECT_EQ(ParseFormat("wordbreak|center vcenter,bold"), 0x1 | 0x8 | 0x40 | 0x100);
  EXPECT_EQ(ParseFormat("italic underline strikeout bottom right wordellipsis top left"),
            0x200 | 0x400 | 0x800 | 0x80 | 0x10 | 0x2 | 0x20 | 0x4);
  EXPECT_EQ(ParseFormat("Bold|nonsense"), 0);
  EXPECT_EQ(ParseDrawMode("pattern"), 1);
  EXPECT_EQ(ParseDrawMode("buttonface"), 2);
  EXPECT_EQ(ParseDrawMode("tile"), 0);
  EXPECT_EQ(ParseDrawMode(nullptr), 0);
  EXPECT_EQ(ParseButtonKind("push"), 0);
  EXPECT_EQ(ParseButtonKind("check"), 1);
  EXPECT_EQ(ParseButtonKind("radio"), 3);
  const char* states[] = {"normal", "checked", "pushed", "disabled", "hover", "pushed2", "hover2"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(ParseButtonState(states[i]), i);
  // Unknown states and slider parts give -1 because 0 is a real value there, while an unknown draw
  // mode falls back to 0.
  EXPECT_EQ(ParseButtonState("pressed"), -1);
  EXPECT_EQ(ParseButtonState(nullptr), -1);
  const char* parts[] = {"tics", "btrack", "track", "thumb", "athumb"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ParseSliderPart(parts[i]), i);
  EXPECT_EQ(ParseSliderPart("Thumb"), -1);
}

TEST(SkinGrammar, LeadingInt) {
  bool ok = false;
  EXPECT_EQ(LeadingInt("12pt", &ok), 12);
  EXPECT_TRUE(ok);
  EXPECT_EQ(LeadingInt("  -7x", &ok), -7);
  EXPECT_EQ(LeadingInt("pt", &ok), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(LeadingInt(nullptr, &ok), 0);
  EXPECT_FALSE(ok);
  // Too many digits saturate at the 32-bit limits instead of wrapping.
  EXPECT_EQ(LeadingInt("99999999999999999999"), INT32_MAX);
  EXPECT_EQ(LeadingInt("-99999999999999999999"), INT32_MIN);
}

// Right and bottom measure from the far edge without subtracting the item's size: 300 - 10 = 290.
// Center ignores x: (300 - 80) / 2 = 110. With wratio the width is 50% of 640 = 320, the height
// 75% of that = 240, and the result is centred.
TEST(ResolveGeometry, Examples) {
  const struct {
    int32_t x, y, w, h, W, H, flags;
    PixelRect out;
    const char* what;
  } cases[] = {
      {10, 20, 30, 40, 300, 200, 0x44, {290, 180, 30, 40}, "right|bottom"},
      {-40, -10, 80, 20, 300, 200, 0x22, {110, 90, 80, 20}, "center|middle"},
      {10, 10, 50, 50, 640, 480, 0x8000, {64, 48, 320, 240}, "percent"},
      {0, 0, 50, 75, 640, 480, 0x10000, {160, 120, 320, 240}, "wratio"},
      {0, 0, 200, 50, 640, 480, 0x20000, {80, 120, 480, 240}, "hratio"},
      {10, 10, 50, 50, 640, 480, 0x11, {10, 10, 50, 50}, "percent|left falls back"},
      {5, 6, kFullSize, kFullSize, 640, 480, 0x11, {5, 6, 640, 480}, "full size"},
      {5,
       6,
       kFullSize,
       kFullSize,
       640,
       480,
       0x8000,
       {32, 28, 419430, 314572},
       "percent ignores full size"},
      {0, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}, "no flags"},
      {-3, -3, 7, 7, 100, 100, 0x8000, {-3, -3, 7, 7}, "percent truncates toward zero"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveGeometry(c.x, c.y, c.w, c.h, c.W, c.H, c.flags), c.out) << c.what;
  // Values that overflow 32 bits wrap as 32-bit arithmetic does.
  EXPECT_EQ(ResolveGeometry(INT32_MAX, 0, 0, 0, 2, 0, 0x8000).x, int32_t(0xFFFFFFFEu) / 100);
  const PixelRect r = ResolveGeometry(INT32_MIN, 0, 0, 0, 10, 10, 0x4);
  // The expectation subtracts as unsigned, where wrapping is defined: 10 - INT32_MIN becomes
  // 0x8000000A, which is -2147483638.
  EXPECT_EQ(r.x, int32_t(uint32_t(10) - uint32_t(INT32_MIN)));
}

}  // namespace

namespace {
TEST(SkinGrammar, WindowRectanglesAreClampedToScreenScale) {
  // Skin values far beyond any screen become rectangles whose corner
  // arithmetic cannot wrap.
  const QRect r = skin::ToQRect({INT32_MAX, INT32_MIN, INT32_MAX, 5});
  // QRect works out its right edge as x + width - 1, which would overflow an int if both stayed at
  // INT32_MAX.
  EXPECT_EQ(r.x(), skin::kCoordLimit);
  EXPECT_EQ(r.y(), -skin::kCoordLimit);
  EXPECT_EQ(r.width(), skin::kCoordLimit);
  EXPECT_EQ(r.height(), 5);
  EXPECT_EQ(skin::ToQRect({1, 2, 3, 4}), QRect(1, 2, 3, 4));
}
}  // namespace

}  // namespace skin
