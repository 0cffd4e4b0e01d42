/*
 * Packs are built in memory with PackWriter, some have chosen bytes overwritten, and SkinPack must
 * then load or refuse them. The offsets used throughout follow one layout: a 24-byte header with
 * the text count at byte 16 and the image count at byte 20, then 264-byte records for the texts
 * followed by the images, then the data in the same order. TwoEntryPack supplies the valid
 * starting bytes and PutInt rewrites single counts or lengths in them. The last test runs refusals
 * with the log category off and on, to tie the refusals to their messages.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <cstring>
#include <functional>

#include "player/skin/ApplicationDescription.h"
#include "player/skin/PackWriter.h"
#include "player/skin/SkinDescription.h"
#include "player/skin/SkinPack.h"
#include "tests/player/skin/SkinTestUtil.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestSupport.h"

namespace skin {

namespace {

// The checks here are EXPECT, not ASSERT, because a fatal gtest assertion needs a function
// returning void. A failed build is therefore reported, but the caller still gets whatever bytes
// there are.
QByteArray TwoEntryPack() {
  PackWriter w;
  EXPECT_TRUE(w.AddText("Application_k7qx.xml", "<app/>"));
  EXPECT_TRUE(w.AddImage("a.png", "IMAGEDATA"));
  QByteArray bytes;
  EXPECT_TRUE(w.Build(&bytes));
  return bytes;
}

// Overwrites four bytes in place, lowest byte first, so offset + 4 must lie within the array. The
// cast to unsigned gives negative values their two's complement bytes: -6 is stored as FA FF FF
// FF.
void PutInt(QByteArray& b, int offset, int32_t v) {
  for (int i = 0; i < 4; ++i) b[offset + i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
}

TEST(SkinPack, ReadsWhatTheWriterWrote) {
  const QByteArray bytes = TwoEntryPack();
  // Header 24, two records of 264 (260 for the name, 4 for the length), then 6 bytes of text and 9
  // of image data: 567 in all.
  EXPECT_EQ(bytes.size(), 24 + 2 * 264 + 6 + 9);
  SkinPack pack;
  ASSERT_TRUE(pack.LoadBytes(bytes));
  ASSERT_NE(pack.FindText("Application_k7qx.xml"), nullptr);
  EXPECT_STREQ(pack.FindText("Application_k7qx.xml"), "<app/>");
  EXPECT_EQ(pack.FindText("application_k7qx.xml"), nullptr);  // case-sensitive
  EXPECT_EQ(pack.FindText("Application_k7qx"), nullptr);      // whole name
  EXPECT_EQ(pack.FindText(nullptr), nullptr);
  ASSERT_EQ(pack.ImageCount(), 1);
  SkinKey name;
  int32_t length = 0;
  const char* data = pack.ImageAt(0, &name, &length);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(name.Text(), QStringLiteral("a.png"));
  EXPECT_EQ(length, 9);
  EXPECT_EQ(std::memcmp(data, "IMAGEDATA", 9), 0);
}

TEST(SkinPack, SizeMustMatchExactly) {
  const QByteArray good = TwoEntryPack();
  SkinPack pack;
  EXPECT_FALSE(pack.LoadBytes(good + QByteArray(1, 'x')));   // one byte more
  EXPECT_FALSE(pack.LoadBytes(good.left(good.size() - 1)));  // one byte less
  // A refused load must leave nothing readable behind, and the same object must still accept a
  // good pack afterwards.
  EXPECT_EQ(pack.ImageCount(), 0);
  EXPECT_EQ(pack.FindText("Application_k7qx.xml"), nullptr);
  EXPECT_TRUE(pack.LoadBytes(good));
}

TEST(SkinPack, HeaderChecks) {
  const QByteArray good = TwoEntryPack();
  // The damage works on byte offsets: 24 is the first record's name and 24 + 260 its length. The
  // huge count matters because 0x7FFFFFFF records of 264 bytes overflow 32-bit arithmetic, so a
  // wrapped table size could look small enough to fit.
  struct Case {
    const char* what;
    std::function<void(QByteArray&)> damage;
    bool loads;
  } cases[] = {
      {"lower-case magic", [](QByteArray& b) { b[0] = 'v'; }, false},
      {"last magic byte", [](QByteArray& b) { b[4] = 'F'; }, false},
      {"reserved bytes are free", [](QByteArray& b) { std::memset(b.data() + 5, 0x7F, 11); }, true},
      {"text count 0", [](QByteArray& b) { PutInt(b, 16, 0); }, false},
      {"image count 0", [](QByteArray& b) { PutInt(b, 20, 0); }, false},
      {"negative count", [](QByteArray& b) { PutInt(b, 16, -1); }, false},
      {"huge count", [](QByteArray& b) { PutInt(b, 20, 0x7FFFFFFF); }, false},
      {"negative length", [](QByteArray& b) { PutInt(b, 24 + 260, -6); }, false},
      {"name without NUL", [](QByteArray& b) { std::memset(b.data() + 24, 'n', 260); }, false},
  };
  for (const Case& c : cases) {
    // A fresh copy per case keeps one case's damage out of the next.
    QByteArray b = good;
    c.damage(b);
    SkinPack pack;
    EXPECT_EQ(pack.LoadBytes(b), c.loads) << c.what;
  }
  // 23 bytes is one short of the header, so the counts cannot be read whole.
  SkinPack shortPack;
  EXPECT_FALSE(shortPack.LoadBytes(good.left(23)));
  EXPECT_FALSE(shortPack.LoadBytes(QByteArray()));
}

TEST(SkinPack, LengthsThatSumToTheSizeButNotPerEntryAreStillRead) {
  // Lengths are only checked as a sum: moving bytes between two entries keeps
  // the archive valid and shifts where each entry's data starts.
  PackWriter w;
  w.AddText("a", "1234");
  w.AddText("b", "56");
  w.AddImage("i", "X");
  QByteArray b;
  ASSERT_TRUE(w.Build(&b));
  // The lengths 4 and 2 become 2 and 4. The sum stays 6, so the size check passes, and the text
  // data "123456" is now split as "12" and "3456".
  PutInt(b, 24 + 260, 2);
  PutInt(b, 24 + 264 + 260, 4);
  SkinPack pack;
  ASSERT_TRUE(pack.LoadBytes(b));
  EXPECT_STREQ(pack.FindText("a"), "12");
  EXPECT_STREQ(pack.FindText("b"), "3456");
}

TEST(SkinPack, DuplicatesZeroLengthAndNulBytes) {
  PackWriter w;
  w.AddText("dup", "first");
  w.AddText("dup", "second");
  w.AddText("empty", "");
  w.AddText("nul", QByteArray("ab\0cd", 5));
  w.AddImage("one", "1");
  w.AddImage("zero", "");
  w.AddImage("two", "22");
  QByteArray bytes;
  ASSERT_TRUE(w.Build(&bytes));
  SkinPack pack;
  ASSERT_TRUE(pack.LoadBytes(bytes));
  EXPECT_STREQ(pack.FindText("dup"), "first");
  // An empty text gives the same answer as a missing name, yet its record still counts among the
  // four below.
  EXPECT_EQ(pack.FindText("empty"), nullptr);
  EXPECT_STREQ(pack.FindText("nul"), "ab");  // consumers see the part before the NUL
  EXPECT_EQ(pack.TextRecords().size(), 4u);
  // The zero-length image is not counted and shifts the later indices.
  ASSERT_EQ(pack.ImageCount(), 2);
  SkinKey name;
  // Index 1 is the third image added, because "zero" takes no index.
  ASSERT_NE(pack.ImageAt(1, &name), nullptr);
  EXPECT_EQ(name.Text(), QStringLiteral("two"));
}

TEST(SkinPack, ImageAtOutOfRangeLeavesOutputsAlone) {
  SkinPack pack;
  ASSERT_TRUE(pack.LoadBytes(TwoEntryPack()));
  // With one image, index 1 is the first past the end.
  for (int index : {-1, 1, 1000}) {
    SkinKey name(QStringLiteral("untouched"));
    int32_t length = 77;
    EXPECT_EQ(pack.ImageAt(index, &name, &length), nullptr) << index;
    EXPECT_EQ(name.Text(), QStringLiteral("untouched"));
    EXPECT_EQ(length, 77);
  }
  EXPECT_NE(pack.ImageAt(0, nullptr), nullptr);  // the length is optional
}

TEST(SkinPack, Utf8ImageNamesBecomeUtf16) {
  PackWriter w;
  w.AddText("t", "x");
  w.AddImage("ボタン_ä.png", "1");
  QByteArray bytes;
  ASSERT_TRUE(w.Build(&bytes));
  SkinPack pack;
  ASSERT_TRUE(pack.LoadBytes(bytes));
  SkinKey name;
  ASSERT_NE(pack.ImageAt(0, &name), nullptr);
  EXPECT_EQ(name.Text(), QString::fromUtf8("ボタン_ä.png"));
  // Nine UTF-16 units: three katakana, the underscore, the umlaut and four for ".png". In UTF-8
  // the same name takes 16 bytes, so a byte count would show here.
  EXPECT_EQ(name.Text().size(), 9);
}

TEST(SkinPack, WriterRefusesNamesThatDoNotFit) {
  PackWriter w;
  // The 260-byte name field must also hold the closing NUL, which leaves 259 bytes for the name.
  EXPECT_TRUE(w.AddText(std::string(259, 'a'), "x"));
  EXPECT_FALSE(w.AddText(std::string(260, 'a'), "x"));
  // The explicit length keeps the inner NUL in the string; without it the name would be a plain
  // "a" and be accepted.
  EXPECT_FALSE(w.AddImage(std::string("a\0b", 3), "x"));
  EXPECT_FALSE(w.AddImage("", "x"));
  QByteArray out;
  QString error;
  EXPECT_FALSE(w.Build(&out, &error));  // no image entry
  EXPECT_FALSE(error.isEmpty());
  w.AddImage("i", "y");
  // The refused names and the failed build leave the writer usable: one image later it builds.
  ASSERT_TRUE(w.Build(&out));
  SkinPack pack;
  ASSERT_TRUE(pack.LoadBytes(out));
  EXPECT_STREQ(pack.FindText(std::string(259, 'a').c_str()), "x");
}

TEST(SkinPack, LoadFileAndMissingFile) {
  vxtest::TempDir dir;
  ASSERT_TRUE(vxtest::WriteFileBytes(dir.file("VXUDE.PACK"), TwoEntryPack().toStdString()));
  SkinPack pack;
  EXPECT_TRUE(pack.LoadFile(dir.file("VXUDE.PACK")));
  SkinPack missing;
  EXPECT_FALSE(missing.LoadFile(dir.file("nope.PACK")));
  // Beside the test program there is no pack.
  SkinPack beside;
  EXPECT_FALSE(beside.Load());
}

// Every refusal of a pack or a description says why under "vx.skin" once
// turned on, and nothing by default.
TEST(SkinTrace, RefusalsSayWhyWhenTurnedOn) {
  // Qt lets rules from this variable outrank those set in code, so the off and on states expected
  // below could not be relied on.
  if (qEnvironmentVariable("QT_LOGGING_RULES").contains(QLatin1String("vx.")))
    GTEST_SKIP() << "QT_LOGGING_RULES already sets the suite's categories";
  const QByteArray good = TwoEntryPack();
  auto packOf = [&](std::function<void(QByteArray&)> damage) {
    // The inner lambda copies its captures because it runs after packOf has returned, when a
    // reference to the parameter damage would dangle. It damages a new copy of the bytes on each
    // call, so a case can be run twice.
    return [=] {
      QByteArray b = good;
      damage(b);
      SkinPack pack;
      return pack.LoadBytes(b);
    };
  };
  vxtest::TempDir dir;
  // load repeats the whole refusal when called, and says is a fragment that the resulting warnings
  // must contain.
  struct Case {
    const char* what;
    std::function<bool()> load;
    const char* says;
  } cases[] = {
      {"short pack", packOf([](QByteArray& b) { b.truncate(10); }), "24-byte header"},
      {"wrong signature", packOf([](QByteArray& b) { b[0] = 'v'; }), "signature"},
      {"no image entry", packOf([](QByteArray& b) { PutInt(b, 20, 0); }), "0 image entries"},
      {"tables past the end", packOf([](QByteArray& b) { PutInt(b, 20, 0x7FFFFFFF); }),
       "run past the end"},
      {"negative length", packOf([](QByteArray& b) { PutInt(b, 24 + 260, -6); }), "negative"},
      {"one byte more", packOf([](QByteArray& b) { b.append('x'); }), "the file at byte"},
      {"missing pack file",
       [&] {
         SkinPack pack;
         return pack.LoadFile(dir.file("nope.PACK"));
       },
       "cannot open"},
      {"description without a brand",
       [] {
         ApplicationDescription app;
         return app.LoadText("<application><essential/><scripts/></application>", nullptr,
                             QStringLiteral("/opt"));
       },
       "no <brand> text"},
      {"skin without controls",
       [] {
         SkinDescription skin;
         return skin.Load("<skin><property/></skin>");
       },
       "no <controls> element"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    {
      // The inner block ends this capture before the next one starts, so the two settings do not
      // overlap. The refusal itself must be the same under both.
      vxtest::LogCapture quiet("vx.skin", false);
      EXPECT_FALSE(c.load());
      EXPECT_TRUE(quiet.Warnings().isEmpty()) << quiet.Text();
    }
    vxtest::LogCapture log("vx.skin", true);
    EXPECT_FALSE(c.load());
    ASSERT_FALSE(log.Warnings().isEmpty());
    // The warnings are joined first, so the fragment may come from any of them when a refusal logs
    // several.
    EXPECT_TRUE(log.Warnings().join(u'\n').contains(QLatin1String(c.says))) << log.Text();
  }
  // A pack that loads says nothing, even when turned on.
  vxtest::LogCapture log("vx.skin", true);
  SkinPack pack;
  EXPECT_TRUE(pack.LoadBytes(good));
  EXPECT_TRUE(log.Warnings().isEmpty()) << log.Text();
}

}  // namespace

}  // namespace skin
