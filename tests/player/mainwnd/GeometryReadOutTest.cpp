// Maximised geometry, the read-outs and the update timer's decisions: pure
// functions checked against worked examples.
#include <gtest/gtest.h>

#include "player/mainwnd/MainGeometry.h"
#include "player/mainwnd/PlaybackTick.h"
#include "player/mainwnd/ReadOut.h"
#include "player/mainwnd/ReadOutPictures.h"

namespace mainwnd {

using namespace std::chrono_literals;

namespace {

// The picture keeps 16:9 and is centred in a band that starts 49 px down and is the screen height
// less 144 px. On 1920 × 1080 the band is 936 px high, so a 720 px box starts at 49 + (936 − 720)
// / 2 = 157 and a 360 px one at 337. With the full flag set the real width drops out, which is why
// front and rear get the same box.
TEST(SurfaceBox, WorkedExamplesOnA1080pScreen) {
  struct Case {
    bool full;
    int32_t realWidth;
    QRect box;
  };
  const Case cases[] = {
      // Full width would be 1080 high: limited to 1080 − 144 = 936, 1664 wide.
      {true, kFrontRealWidth, {128, 49, 1664, 936}},
      {false, kFrontRealWidth, {320, 157, 1280, 720}},
      {false, kRearRealWidth, {640, 337, 640, 360}},
      {true, kRearRealWidth, {128, 49, 1664, 936}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SurfaceBox({1920, 1080}, c.full, c.realWidth), c.box) << c.full << c.realWidth;
}

// On the narrow screen only the width is cut, to 600. The height stays 720 rather than being
// scaled with it, and the box is centred in the band: 49 + (2000 − 144 − 720) / 2 = 617.
TEST(SurfaceBox, ScreensSmallerThanTheRealSize) {
  // 1024 × 600: 1280 × 720 does not fit the band; h = 456, w = 810.
  EXPECT_EQ(SurfaceBox({1024, 600}, false, kFrontRealWidth), QRect(107, 49, 810, 456));
  // A screen too narrow for the box keeps the box at the screen's width.
  EXPECT_EQ(SurfaceBox({600, 2000}, false, kFrontRealWidth), QRect(0, 617, 600, 720));
}

// The monitor is chosen from the window's left edge plus 500 px, compared with the first monitor's
// width. Left 100 gives 600, below 1920, so the first; left 1500 gives 2000, so the second.
TEST(Monitors, TwoMonitorsChooseTheOneHoldingTheWindow) {
  const MonitorSetup two = RecordMonitors({{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}});
  EXPECT_EQ(two.count, 2);
  EXPECT_EQ(two.firstPrimary, 1);
  EXPECT_EQ(ChooseMonitorSize(two, {1920, 1080}, 100), QSize(1920, 1080));
  EXPECT_EQ(ChooseMonitorSize(two, {1920, 1080}, 2000), QSize(2560, 1440));
  // Left + 500 past the first monitor's width counts as the second.
  EXPECT_EQ(ChooseMonitorSize(two, {1920, 1080}, 1500), QSize(2560, 1440));

  // The first monitor not at (0, 0): the window is on it only at negative x.
  const MonitorSetup left = RecordMonitors({{-1280, 0, 1280, 1024}, {0, 0, 1920, 1080}});
  // The value 1 means the first recorded monitor sits at (0, 0), and 2 means it does not. The
  // latter switches the choice from the 500 px rule to the sign of the left edge.
  EXPECT_EQ(left.firstPrimary, 2);
  EXPECT_EQ(ChooseMonitorSize(left, {1920, 1080}, -1000), QSize(1280, 1024));
  EXPECT_EQ(ChooseMonitorSize(left, {1920, 1080}, 10), QSize(1920, 1080));

  // One or three monitors: the screen size.
  EXPECT_EQ(RecordMonitors({{0, 0, 800, 600}}).count, 0);
  // A count of 0 stands for any setup the chooser does not handle. Left 1700 lies on the third
  // monitor here, yet the answer is the screen size passed in and not 1024 × 768.
  const MonitorSetup three =
      RecordMonitors({{0, 0, 800, 600}, {800, 0, 800, 600}, {1600, 0, 1024, 768}});
  EXPECT_EQ(three.count, 0);
  EXPECT_EQ(ChooseMonitorSize(three, {800, 600}, 1700), QSize(800, 600));
}

// 3725500 ms is 1 h 2 min 5.5 s, and the half second is dropped, giving 01:02:05. A digit advances
// the pen by 7 px and a colon by 4; the closing slash sits one pixel higher than the rest.
TEST(ReadOut, TimeDigitsAndPlaces) {
  const std::vector<Blit> b = TimeReadOut(3725500ms, {526, 480});
  const std::vector<Blit> want = {
      {kSmallDigit0 + 0, {526, 480}}, {kSmallDigit0 + 1, {533, 480}}, {kSmallColon, {540, 480}},
      {kSmallDigit0 + 0, {544, 480}}, {kSmallDigit0 + 2, {551, 480}}, {kSmallColon, {558, 480}},
      {kSmallDigit0 + 0, {562, 480}}, {kSmallDigit0 + 5, {569, 480}}, {kSmallSlash, {576, 479}},
  };
  EXPECT_EQ(b, want);
}

// Too many hours turn the whole read-out into 99:59:59, not just the hour digits. Places 2 and 5
// are the colons, so 3 is the tens of minutes and 7 the units of seconds.
TEST(ReadOut, TimeBeyondTwoHourDigitsSaturates) {
  const std::vector<Blit> b = TimeReadOut(123h, {0, 0});
  ASSERT_EQ(b.size(), 9u);
  EXPECT_EQ(b[0].picture, kSmallDigit0 + 9);
  EXPECT_EQ(b[1].picture, kSmallDigit0 + 9);
  EXPECT_EQ(b[3].picture, kSmallDigit0 + 5);
  EXPECT_EQ(b[7].picture, kSmallDigit0 + 9);
}

// Speeds are cut, not rounded, after the conversion: 87.6 km/h is about 54.4 mph and shows 54, and
// 1.5 km/h is about 0.9 mph and shows 0. Anything above 999 shows 999, and a negative speed gives
// −1, which means unknown.
TEST(ReadOut, SpeedDigits) {
  struct Case {
    double kmh;
    bool mph;
    int32_t shown;
  };
  const Case cases[] = {
      {-1.0, false, -1},   {0.0, false, 0},    {7.9, false, 7},  {87.6, false, 87},
      {999.9, false, 999}, {1500, false, 999}, {87.6, true, 54}, {100.0, true, 62},
      {-1.0, true, -1},    {1.5, true, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownSpeed(c.kmh, c.mph), c.shown) << c.kmh << (c.mph ? " mph" : " km/h");
    const std::vector<Blit> b = SpeedReadOut(c.kmh, c.mph, {717, 544});
    // The later checks index up to b[3], so a wrong count has to end the test here.
    ASSERT_EQ(b.size(), 4u);
    if (c.shown < 0) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(b[i].picture, kBigDash);
    } else {
      // Leading zeros are drawn: 87 becomes 0, 8, 7.
      EXPECT_EQ(b[0].picture, kBigDigit0 + c.shown / 100);
      EXPECT_EQ(b[1].picture, kBigDigit0 + c.shown / 10 % 10);
      EXPECT_EQ(b[2].picture, kBigDigit0 + c.shown % 10);
    }
    EXPECT_EQ(b[0].at, QPoint(717, 544));
    // Big digits are 20 px apart, so the third starts 40 px right of the origin. The unit picture
    // keeps one place whichever unit is shown.
    EXPECT_EQ(b[2].at, QPoint(757, 544));
    EXPECT_EQ(b[3], (Blit{c.mph ? kUnitMph : kUnitKmh, {790, 557}}));
  }
}

TEST(ReadOut, OriginsPerLayoutMode) {
  EXPECT_EQ(TimeReadOutOrigin(0, {1920, 1080}), QPoint(526, 480));
  EXPECT_EQ(SpeedReadOutOrigin(0, {1920, 1080}), QPoint(717, 544));
  EXPECT_EQ(TimeReadOutOrigin(1, {1920, 1080}), QPoint(440, 1042));
  EXPECT_EQ(SpeedReadOutOrigin(1, {1920, 1080}), QPoint(1635, 1024));
  // A narrow screen may push the origin off the left edge; it is not clamped. The width is halved
  // first: 1025 / 2 = 512, and 512 − 520 = −8.
  EXPECT_EQ(TimeReadOutOrigin(1, {1025, 768}), QPoint(-8, 730));
}

TEST(ReadOut, DurationText) {
  EXPECT_EQ(FormatDuration(3725500ms), QStringLiteral("01:02:05"));
  EXPECT_EQ(FormatDuration(0ms), QStringLiteral("00:00:00"));
  // The last millisecond before a full minute still reads 59 s, so the text does not run ahead of
  // the position.
  EXPECT_EQ(FormatDuration(59999ms), QStringLiteral("00:00:59"));
}

TEST(UpdateTick, Plans) {
  struct Case {
    const char* name;
    TickSnapshot s;
    TickPlan want;
  };
  constexpr auto R = playback::PlayState::kRunning, P = playback::PlayState::kPaused,
                 C = playback::PlayState::kCreated, N = playback::PlayState::kNone;
  // Each snapshot holds the button flag, the play state, the position and the length. A held
  // button overrides everything else. A position equal to the length already counts as the end,
  // and so does a negative one; both advance instead of rearming the timer.
  const Case cases[] = {
      {"button held", {true, R, 500ms, 1000ms}, {true, false, false, false, false, false}},
      {"running", {false, R, 500ms, 1000ms}, {false, true, false, true, true, true}},
      {"paused still draws", {false, P, 500ms, 1000ms}, {false, true, false, true, true, true}},
      {"created", {false, C, 0ms, 1000ms}, {false, true, false, false, false, false}},
      {"no graph", {false, N, 0ms, 0ms}, {false, true, false, false, false, false}},
      {"end advances", {false, R, 1000ms, 1000ms}, {false, true, true, false, false, true}},
      {"past the end", {false, R, 1200ms, 1000ms}, {false, true, true, false, false, true}},
      {"negative position", {false, R, -5ms, 1000ms}, {false, true, true, false, false, true}},
  };
  for (const Case& c : cases) {
    const TickPlan p = PlanTick(c.s);
    EXPECT_EQ(p.idle, c.want.idle) << c.name;
    EXPECT_EQ(p.killTimer, c.want.killTimer) << c.name;
    EXPECT_EQ(p.advance, c.want.advance) << c.name;
    EXPECT_EQ(p.drawTime, c.want.drawTime) << c.name;
    EXPECT_EQ(p.rearm, c.want.rearm) << c.name;
    EXPECT_EQ(p.instruments, c.want.instruments) << c.name;
  }
}

TEST(UpdateTick, RewindAtTheStartMovesOn) {
  // Rewinding 1 s from 0.6 s lands on 0: the next row opens.
  EXPECT_TRUE(RewindMovesOn(0ms, 60000ms));
  // Any position strictly inside the recording stays on the row; the start and the end itself both
  // move on.
  EXPECT_FALSE(RewindMovesOn(400ms, 60000ms));
  EXPECT_TRUE(RewindMovesOn(60000ms, 60000ms));
}

// The pictures the build draws: every one at its size, opaque (they are block
// copies over the read-out wells), and each digit telling itself apart.
TEST(ReadOutPictures, LoadedAtTheirSizesAndDistinct) {
  ReadOutPictures pictures;
  ASSERT_TRUE(pictures.Load());
  for (int32_t i = 0; i < kReadOutPictureCount; ++i) {
    const QImage& img = pictures.At(i);
    // A missing picture ends the test here, because reading a pixel of a null image below would be
    // invalid.
    ASSERT_FALSE(img.isNull()) << i;
    EXPECT_EQ(img.size(), ReadOutPictureSize(i)) << i;
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 255) << i;
  }
  // The casts give the list a single element type. Images compare by content, so two digits loaded
  // from the same drawing would fail; starting b at a + 1 checks each pair once.
  for (int32_t first : {int32_t(kBigDigit0), int32_t(kSmallDigit0)})
    for (int32_t a = 0; a < 10; ++a)
      for (int32_t b = a + 1; b < 10; ++b)
        EXPECT_NE(pictures.At(first + a), pictures.At(first + b)) << first << ": " << a << b;
  EXPECT_NE(pictures.At(kUnitKmh), pictures.At(kUnitMph));
  // The 8 lights more of its picture than the 1.
  auto lit = [](const QImage& img) {
    // Counts the pixels brighter than grey 100; each comparison adds 0 or 1.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += qGray(img.pixel(x, y)) > 100;
    return n;
  };
  EXPECT_GT(lit(pictures.At(kBigDigit0 + 8)), 2 * lit(pictures.At(kBigDigit0 + 1)));
  EXPECT_GT(lit(pictures.At(kSmallDigit0 + 8)), 2 * lit(pictures.At(kSmallDigit0 + 1)));
}

}  // namespace

}  // namespace mainwnd
