// Pixel checks of the image layer: tint, colour fill, buttonface, pattern,
// colour key at render and at copy time.
#include <gtest/gtest.h>

#include <QPainter>

#include "player/skin/ImageCache.h"
#include "player/skin/ImageLayer.h"
#include "player/skin/PackWriter.h"
#include "player/skin/SkinPack.h"
#include "tests/player/skin/SkinTestUtil.h"
#include "tests/support/TestSupport.h"

namespace skin {

using skin::PixelRect;
using skintest::Argb;

namespace {

// A width and height of kFullSize stand for the owner's own extent: with a 4 x 4 owner the
// prepared picture comes out 4 x 4, with 8 x 8 it comes out 8 x 8.
constexpr PixelRect kFull{0, 0, skin::kFullSize, skin::kFullSize};

// One opaque colour everywhere, so a blended pixel can be worked out by hand and does not depend
// on where it is probed.
QImage Backdrop(int w, int h, QColor c = QColor(0, 0, 200)) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(c);
  return img;
}

// Renders a layer into a surface of the owner's size, over `backdrop`.
QImage Render(ImageLayer& layer, QSize owner, const QImage* backdrop, bool keyAtCopy = false,
              QColor under = QColor(0, 0, 0)) {
  QImage surface(owner, QImage::Format_ARGB32_Premultiplied);
  // `under` stays visible wherever the layer paints nothing, which lets a test tell an untouched
  // target from a painted backdrop.
  surface.fill(under);
  QPainter p(&surface);
  // Prepare builds the picture that Draw then copies. A layer that is already prepared keeps its
  // old picture, so a second Render of the same layer ignores the new owner size until Reset.
  layer.Prepare(&p, owner, backdrop, keyAtCopy);
  layer.Draw(owner, &p);
  p.end();
  // The painter has ended by now, so the surface is complete. Leaving the premultiplied format
  // gives plain channel values that compare directly with 0xAARRGGBB constants.
  return surface.convertToFormat(QImage::Format_ARGB32);
}

// The pictures enter the shared ImageCache once for the whole suite. gtest runs the tests of a
// suite together, so the Destroy calls of the ImageCache suite below cannot empty the cache
// between two of these tests.
class ImageLayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    skintest::AddToCache("white.png", skintest::Solid(4, 4, QColor(255, 255, 255)));
    // 20 x 20: a 10 x 10 red, green, blue, yellow quarter each, and a white
    // centre cross at row/column 10.
    QImage quad(20, 20, QImage::Format_ARGB32);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        QColor c = y < 10 ? (x < 10 ? Qt::red : Qt::green) : (x < 10 ? Qt::blue : Qt::yellow);
        // The cross overwrites the first column of the right quarters and the first row of the
        // lower ones, so pure green starts at column 11 and pure blue at row 11. The buttonface
        // probes depend on this.
        if (x == 10 || y == 10) c = QColor(250, 250, 250);
        quad.setPixelColor(x, y, c);
      }
    skintest::AddToCache("quad.png", quad);
    // 16 x 16 tile whose first column is black and the rest grey.
    QImage tile(16, 16, QImage::Format_ARGB32);
    tile.fill(QColor(128, 128, 128));
    for (int y = 0; y < 16; ++y) tile.setPixelColor(0, y, Qt::black);
    skintest::AddToCache("tile.png", tile);
    // 10 x 10 with a magenta border around a 8 x 8 green square.
    QImage framed(10, 10, QImage::Format_ARGB32);
    framed.fill(QColor(255, 0, 255));
    for (int y = 1; y < 9; ++y)
      for (int x = 1; x < 9; ++x) framed.setPixelColor(x, y, Qt::green);
    skintest::AddToCache("framed.png", framed);
  }
};

// Alpha 0x80 is 128/255, about 0.502. Red and green give 255 * 0.502 + 0 = 128; blue gives 128 +
// 200 * 0.498 = 228. The tolerance of 2 absorbs rounding in the premultiplied arithmetic.
TEST_F(ImageLayerTest, HalfOpacityTintShowsTheBackdrop) {
  ImageLayer layer;
  ASSERT_TRUE(layer.Set(SkinKey("white.png"), 0x80FFFFFFu, false, 0, skin::kDrawStretch, kFull,
                        kFull, 0x11));
  const QImage backdrop = Backdrop(4, 4);
  const QImage out = Render(layer, {4, 4}, &backdrop);
  const QColor c = out.pixelColor(1, 1);
  EXPECT_NEAR(c.red(), 128, 2);
  EXPECT_NEAR(c.green(), 128, 2);
  EXPECT_NEAR(c.blue(), 228, 2);
  EXPECT_EQ(c.alpha(), 255);
}

// The tint scales each channel of the picture: white times 00FFFF leaves red at 0 and the other
// two at 255. No backdrop is needed for an opaque result.
TEST_F(ImageLayerTest, TintRemovesRed) {
  ImageLayer layer;
  ASSERT_TRUE(layer.Set(SkinKey("white.png"), 0xFF00FFFFu, false, 0, skin::kDrawStretch, kFull,
                        kFull, 0x11));
  const QImage out = Render(layer, {4, 4}, nullptr);
  EXPECT_EQ(Argb(out, 2, 2), 0xFF00FFFFu);
}

TEST_F(ImageLayerTest, ColourFill) {
  const QImage backdrop = Backdrop(6, 6, QColor(10, 20, 30));
  ImageLayer clear;
  // Without a picture key the colour itself is the content. Alpha 0 adds nothing, so the backdrop
  // 10,20,30 comes through as 0A141E.
  ASSERT_TRUE(clear.Set(SkinKey(), 0x00000000u, false, 0, 0, kFull, kFull, 0x11));
  EXPECT_EQ(Argb(Render(clear, {6, 6}, &backdrop), 3, 3), 0xFF0A141Eu);
  ImageLayer blue;
  // The rectangle starts at 1,1 and is 2 x 2, so it covers rows and columns 1 and 2. The backdrop
  // is not painted outside it either, hence the black at 3,3.
  ASSERT_TRUE(blue.Set(SkinKey(), 0xFF0000FFu, false, 0, 0, {1, 1, 2, 2}, kFull, 0x11));
  const QImage out = Render(blue, {6, 6}, &backdrop);
  EXPECT_EQ(Argb(out, 1, 1), 0xFF0000FFu);
  EXPECT_EQ(Argb(out, 2, 2), 0xFF0000FFu);
  EXPECT_EQ(Argb(out, 3, 3), 0xFF000000u);  // outside the layer: the surface as it was
}

// The 20 x 20 source gives 10 x 10 corners. On 100 x 30 they fill columns 0-9 and 90-99 and rows
// 0-9 and 20-29, and source row and column 10 are stretched over what lies between.
TEST_F(ImageLayerTest, ButtonFaceKeepsCornersAndStretchesTheMiddle) {
  ImageLayer layer;
  ASSERT_TRUE(layer.Set(SkinKey("quad.png"), 0xFFFFFFFFu, false, 0, skin::kDrawButtonFace,
                        {0, 0, 100, 30}, kFull, 0x11));
  const QImage out = Render(layer, {100, 30}, nullptr);
  EXPECT_EQ(Argb(out, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(Argb(out, 9, 9), 0xFFFF0000u);
  EXPECT_EQ(Argb(out, 91, 0), 0xFF00FF00u);  // column 90 is the source's column 10
  EXPECT_EQ(Argb(out, 99, 9), 0xFF00FF00u);
  EXPECT_EQ(Argb(out, 0, 21), 0xFF0000FFu);
  EXPECT_EQ(Argb(out, 99, 29), 0xFFFFFF00u);
  // Edges and centre come from the middle row/column (the white cross).
  EXPECT_EQ(Argb(out, 50, 0), 0xFFFAFAFAu);
  EXPECT_EQ(Argb(out, 50, 29), 0xFFFAFAFAu);
  EXPECT_EQ(Argb(out, 0, 15), 0xFFFAFAFAu);
  EXPECT_EQ(Argb(out, 50, 15), 0xFFFAFAFAu);
  EXPECT_EQ(Argb(out, 89, 5), 0xFFFAFAFAu);
  // 10 x 10 over the same source: four 5 x 5 corners, nothing stretched.
  ImageLayer small;
  // Corners shrink to half of a small target, here 5. The right and lower ones are taken from the
  // outer edge of the source: pixel 5,4 comes from 15,4 and is green, where column 10 would have
  // given the cross.
  ASSERT_TRUE(small.Set(SkinKey("quad.png"), 0xFFFFFFFFu, false, 0, skin::kDrawButtonFace,
                        {0, 0, 10, 10}, kFull, 0x11));
  const QImage s = Render(small, {10, 10}, nullptr);
  EXPECT_EQ(Argb(s, 4, 4), 0xFFFF0000u);
  EXPECT_EQ(Argb(s, 5, 4), 0xFF00FF00u);
  EXPECT_EQ(Argb(s, 4, 5), 0xFF0000FFu);
  EXPECT_EQ(Argb(s, 5, 5), 0xFFFFFF00u);
}

// Tiles of 16 start at 0, 16, 32 and 48, so a width of 50 leaves 2 pixels for the last one, its
// black column and one grey column. The height of 10 cuts each tile too.
TEST_F(ImageLayerTest, PatternTilesAndClips) {
  ImageLayer layer;
  ASSERT_TRUE(layer.Set(SkinKey("tile.png"), 0xFFFFFFFFu, false, 0, skin::kDrawPattern,
                        {0, 0, 50, 10}, kFull, 0x11));
  const QImage out = Render(layer, {60, 10}, nullptr, false, QColor(1, 2, 3));
  for (int x : {0, 16, 32, 48}) EXPECT_EQ(Argb(out, x, 5), 0xFF000000u) << x;  // four tiles
  EXPECT_EQ(Argb(out, 49, 5), 0xFF808080u);  // the last tile, clipped to 2 pixels
  EXPECT_EQ(Argb(out, 50, 5), 0xFF010203u);
  // The prepared picture has the size of the layer's rectangle, not that of the 60-pixel owner.
  EXPECT_EQ(layer.PreparedPicture().size(), QSize(50, 10));
}

// With keying at render time the magenta border is dropped while the picture is prepared, so the
// backdrop's blue 200 (C8) is already part of it. Column 9 is the right border, 5,5 lies in the
// green square.
TEST_F(ImageLayerTest, ColourKeyShowsTheBackdrop) {
  const QImage backdrop = Backdrop(10, 10, QColor(0, 0, 200));
  ImageLayer layer;
  ASSERT_TRUE(layer.Set(SkinKey("framed.png"), 0xFFFFFFFFu, true, 0xFFFF00FFu, skin::kDrawStretch,
                        kFull, kFull, 0x11));
  const QImage out = Render(layer, {10, 10}, &backdrop);
  EXPECT_EQ(Argb(out, 0, 0), 0xFF0000C8u);
  EXPECT_EQ(Argb(out, 9, 5), 0xFF0000C8u);
  EXPECT_EQ(Argb(out, 5, 5), 0xFF00FF00u);
}

// With keyAtCopy the key is applied by Draw: the magenta pixels are skipped and the target's 7,8,9
// survives beneath them.
TEST_F(ImageLayerTest, KeyAtCopyLeavesTheTargetUnderTheKey) {
  ImageLayer layer;
  ASSERT_TRUE(layer.Set(SkinKey("framed.png"), 0xFFFFFFFFu, true, 0xFFFF00FFu, skin::kDrawStretch,
                        kFull, kFull, 0x11));
  const QImage out = Render(layer, {10, 10}, nullptr, true, QColor(7, 8, 9));
  EXPECT_EQ(Argb(out, 0, 0), 0xFF070809u);
  EXPECT_EQ(Argb(out, 5, 5), 0xFF00FF00u);
  // The prepared picture itself still holds the key colour.
  EXPECT_EQ(uint32_t(layer.PreparedPicture().pixel(0, 0)), 0xFFFF00FFu);
}

TEST_F(ImageLayerTest, AlignmentAndOverrides) {
  ImageLayer layer;
  // Flags 0x44 measure x and y back from the right and bottom edges of the owner, so the 4 x 3
  // layer covers columns 30-33 and rows 15-17.
  ASSERT_TRUE(layer.Set(SkinKey(), 0xFFFF0000u, false, 0, 0, {10, 5, 4, 3}, kFull, 0x44));
  const QImage out = Render(layer, {40, 20}, nullptr);
  EXPECT_EQ(Argb(out, 30, 15), 0xFFFF0000u);  // x = 40 - 10, y = 20 - 5
  EXPECT_EQ(Argb(out, 29, 15), 0xFF000000u);
  QImage surface(40, 20, QImage::Format_ARGB32_Premultiplied);
  surface.fill(Qt::black);
  QPainter p(&surface);
  const QRect dst(0, 0, 8, 6);
  layer.Draw({40, 20}, &p, &dst);  // prepared already: stretched into the override
  p.end();
  // 7,5 is the last pixel of the 8 x 6 override. Red there shows that the 4 x 3 picture was scaled
  // to the override and that the alignment was left out.
  EXPECT_EQ(Argb(surface.convertToFormat(QImage::Format_ARGB32), 7, 5), 0xFFFF0000u);
}

TEST_F(ImageLayerTest, PreparesOnceUntilReset) {
  ImageLayer layer;
  ASSERT_TRUE(layer.Set(SkinKey(), 0xFFFF0000u, false, 0, 0, kFull, kFull, 0x11));
  const QImage b1 = Backdrop(4, 4);
  Render(layer, {4, 4}, &b1);
  EXPECT_TRUE(layer.Prepared());
  EXPECT_EQ(layer.PreparedPicture().size(), QSize(4, 4));
  // A new owner size does not re-render until Reset.
  Render(layer, {8, 8}, nullptr);
  EXPECT_EQ(layer.PreparedPicture().size(), QSize(4, 4));
  layer.Reset();
  EXPECT_FALSE(layer.Prepared());
  Render(layer, {8, 8}, nullptr);
  EXPECT_EQ(layer.PreparedPicture().size(), QSize(8, 8));
  // Without a target nothing happens.
  layer.Reset();
  layer.Prepare(nullptr, {8, 8});
  EXPECT_FALSE(layer.Prepared());
}

TEST_F(ImageLayerTest, CacheCountsUses) {
  ImageCache& cache = ImageCache::Instance();
  const SkinKey key("white.png");
  // Counts are compared with a starting value because adding a picture to the cache already counts
  // as a use, and earlier tests share the same entry.
  const int before = cache.UseCount(key);
  {
    ImageLayer a, b;
    ASSERT_TRUE(a.Set(key, 0xFFFFFFFFu, false, 0, 0, kFull, kFull, 0x11));
    ASSERT_TRUE(b.Set(key, 0xFFFFFFFFu, false, 0, 0, kFull, kFull, 0x11));
    EXPECT_EQ(cache.UseCount(key), before + 2);
    // Setting another key gives back the use of the old one. The remaining use, held by b, ends
    // with b's destructor at the closing brace.
    ASSERT_TRUE(a.Set(SkinKey(), 0xFFFFFFFFu, false, 0, 0, kFull, kFull, 0x11));  // releases
    EXPECT_EQ(cache.UseCount(key), before + 1);
  }
  EXPECT_EQ(cache.UseCount(key), before);
  ImageLayer missing;
  // A Set that finds no picture reports failure and leaves no empty entry behind in the cache.
  EXPECT_FALSE(missing.Set(SkinKey("no-such.png"), 0xFFFFFFFFu, false, 0, 0, kFull, kFull, 0x11));
  EXPECT_FALSE(cache.Contains(SkinKey("no-such.png")));
  EXPECT_TRUE(cache.Acquire(SkinKey()).isNull());
  EXPECT_FALSE(cache.Release(SkinKey("no-such.png")));
}

TEST(ImageCache, FileFallbackAndRelease) {
  ImageCache& cache = ImageCache::Instance();
  vxtest::TempDir dir;
  ASSERT_TRUE(skintest::Solid(3, 2, Qt::green).save(dir.file("cache-fallback.png")));
  // A key that is not in the pack is loaded as a (normalised) file path.
  const SkinKey key(dir.path() + QStringLiteral("/./x/../cache-fallback.png"));
  const QImage img = cache.Acquire(key);
  ASSERT_FALSE(img.isNull());
  EXPECT_EQ(img.size(), QSize(3, 2));
  EXPECT_EQ(cache.UseCount(key), 1);
  // Reaching zero uses keeps the picture cached. It takes one more Release to remove it, and that
  // call still returns true because the entry was there.
  EXPECT_TRUE(cache.Release(key));
  EXPECT_EQ(cache.UseCount(key), 0);
  EXPECT_TRUE(cache.Release(key));  // below zero: the picture goes
  EXPECT_FALSE(cache.Contains(key));
}

TEST(ImageCache, PackImagesFirstNameWinsUndecodableSkipped) {
  // Starting from a new cache makes the absolute counts below independent of the tests that ran
  // before.
  ImageCache::Destroy();
  ImageCache& cache = ImageCache::Instance();
  EXPECT_EQ(cache.Count(), 0);
  EXPECT_FALSE(cache.AddPackImages(nullptr));
  skintest::AddToCache("same.png", skintest::Solid(2, 2, Qt::red));
  skintest::AddToCache("same.png", skintest::Solid(5, 5, Qt::blue));
  EXPECT_EQ(cache.Acquire(SkinKey("same.png")).size(), QSize(2, 2));
  // One use comes from the first add and one from Acquire. The second add under the same name
  // changes neither the picture nor the count.
  EXPECT_EQ(cache.UseCount(SkinKey("same.png")), 2);
  PackWriter w;
  w.AddText("t", "x");
  w.AddImage("garbage.png", "not a picture");
  w.AddImage("good.png", skintest::Png(skintest::Solid(1, 1, Qt::red)));
  QByteArray bytes;
  ASSERT_TRUE(w.Build(&bytes));
  SkinPack pack;
  ASSERT_TRUE(pack.LoadBytes(bytes));
  // An undecodable picture is passed over without failing the call, and the pictures after it are
  // still added.
  EXPECT_TRUE(cache.AddPackImages(&pack));
  EXPECT_FALSE(cache.Contains(SkinKey("garbage.png")));
  EXPECT_EQ(cache.UseCount(SkinKey("good.png")), 1);
  ImageCache::Destroy();
  EXPECT_FALSE(ImageCache::Instance().Contains(SkinKey("same.png")));
}

}  // namespace

}  // namespace skin
