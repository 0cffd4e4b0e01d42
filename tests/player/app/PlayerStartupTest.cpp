// The player's start-up steps that need no window.
#include <gtest/gtest.h>

#include <QFile>

#include "player/app/PlayerStartup.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "tests/support/TestSupport.h"

namespace app {

namespace {

TEST(PlayerStartup, ResourcesFromTheProgramFolder) {
  skin::ApplicationDescription description;
  const char* main = nullptr;
  ASSERT_EQ(LoadPlayerResources(vxtest::BinDir(), &description, &main), ResourceResult::kOk);
  // Must stop the test on null, since building a std::string from a null pointer is undefined.
  ASSERT_NE(main, nullptr);
  EXPECT_NE(std::string(main).find("main.video.front"), std::string::npos);
  EXPECT_TRUE(skin::ImageCache::Instance().Contains(skin::SkinKey("bg_main.png")));
  // The cache is shared by the whole process, so it is dropped here to keep the loaded images out
  // of later tests.
  skin::ImageCache::Destroy();
}

// Every failure ends start-up with its own result and no skin text.
TEST(PlayerStartup, BrokenFoldersFailSilentlyWithTheirResult) {
  vxtest::TempDir empty;
  vxtest::TempDir garbage;
  // A file with the pack's name but 100 bytes of "x" must give the same result as no pack at all.
  ASSERT_TRUE(vxtest::WriteFileBytes(garbage.file("VXUDE.PACK"), std::string(100, 'x')));
  struct Case {
    QString folder;
    ResourceResult want;
  };
  for (const Case& c :
       {Case{empty.path(), ResourceResult::kNoPack}, Case{garbage.path(), ResourceResult::kNoPack},
        Case{empty.file("missing"), ResourceResult::kNoPack}}) {
    skin::ApplicationDescription description;
    // A non-null marker, never dereferenced: it proves that a failed load itself sets the pointer
    // to null.
    const char* main = reinterpret_cast<const char*>(1);
    EXPECT_EQ(LoadPlayerResources(c.folder, &description, &main), c.want) << c.folder.toStdString();
    EXPECT_EQ(main, nullptr);
  }
  // None of the folders above leads to this result, so only its text is checked.
  EXPECT_STREQ(ResultName(ResourceResult::kNoMainSkin), "no main window skin");
}

}  // namespace

}  // namespace app
