/*
 * Builds small packs in memory, each holding an XML application description, and checks what
 * ApplicationDescription makes of them. Most tests start from one essential block, wrap it with
 * Document() and pass it to LoadDoc(), which writes the pack, loads it and keeps the pack and the
 * description together. The tests then either compare the fields read or change one piece of the
 * document and look only at whether it still loads. The path tests at the end need no pack and
 * compare plain strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "player/skin/ApplicationDescription.h"
#include "player/skin/PackWriter.h"
#include "player/skin/SkinPack.h"

namespace skin {

namespace {

// The irregular parts are there on purpose: a model holding only a comment, mixed separators in
// the extension list, dot segments in the paths, two folders for one id and a folder without an
// id. RequiredElements searches this text for exact pieces, so an edit here, even to spacing, must
// be repeated in its replace() calls.
const char* const kEssential = R"(
  <brand>VOZeriv</brand>
  <models><model>K7-QX</model><model><!--none--></model><model>K7-QX2</model></models>
  <font size="12pt">Tahoma</font>
  <extension>avi, AVI|mp4</extension>
  <site>https://example.invalid/</site>
  <path>
    <script>skin/../script</script><image>./images</image><map>web/./map.html</map>
    <config>SETTING/HX_Setting.cfg</config><time>SETTING/TimeSet.txt</time>
  </path>
  <sdcard>
    <dir id="normal">NORMAL</dir><dir id="event">EVENT_OLD</dir><dir id="event">EVENT</dir>
    <dir id="motion">MOTION</dir><dir id="other">OTHER</dir><dir>NOID</dir>
  </sdcard>)";

// The essential block and the rest become siblings under the root. The root is called anyroot
// because its name must not matter to the loader.
std::string Document(const std::string& essential, const std::string& rest) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><anyroot><essential>" + essential +
         "</essential>" + rest + "</anyroot>";
}

// The pack is declared before the description that was loaded from it, so it is destroyed after
// it.
struct Loaded {
  SkinPack pack;
  ApplicationDescription app;
  // Holds the result of the description's Load() alone. Trouble in building or loading the pack
  // shows up as a failed expectation in LoadDoc().
  bool ok = false;
};

// Uses EXPECT and not ASSERT, because a fatal assertion needs a function returning void. The extra
// pairs are entry name and text, for the skins that a script element refers to.
std::unique_ptr<Loaded> LoadDoc(
    const std::string& doc, std::initializer_list<std::pair<const char*, const char*>> extra = {}) {
  PackWriter w;
  w.AddText(ApplicationDescription::kEntryName, QByteArray::fromStdString(doc));
  for (const auto& [name, text] : extra) w.AddText(name, text);
  w.AddImage("i", "x");
  QByteArray bytes;
  EXPECT_TRUE(w.Build(&bytes));
  auto l = std::make_unique<Loaded>();
  EXPECT_TRUE(l->pack.LoadBytes(bytes));
  // The folder given here is the base for relative paths: "./images" becomes
  // /opt/torvane/bin/images.
  l->ok = l->app.Load(&l->pack, QStringLiteral("/opt/torvane/bin"));
  return l;
}

TEST(ApplicationDescription, ReadsEveryField) {
  auto l = LoadDoc(Document(kEssential, "<scripts/>"));
  ASSERT_TRUE(l->ok);
  const ApplicationDescription& a = l->app;
  EXPECT_EQ(a.Brand(), QStringLiteral("VOZeriv"));
  EXPECT_EQ(a.Models(), QStringList({"K7-QX", "K7-QX2"}));  // the comment-only model is skipped
  EXPECT_EQ(a.DefaultFontFace(), QStringLiteral("Tahoma"));
  // The unit after the digits is ignored, so "12pt" gives 12. RequiredElements shows that "pt"
  // with no digits makes the load fail.
  EXPECT_EQ(a.DefaultFontSize(), 12);
  // Comma, space and bar all separate. The comma and space in "avi, AVI|mp4" leave no empty entry
  // between them, and the case is kept as written.
  EXPECT_EQ(a.Extensions(), QStringList({"avi", "AVI", "mp4"}));
  EXPECT_EQ(a.Site(), QStringLiteral("https://example.invalid/"));
  EXPECT_TRUE(a.UpdateSite().isEmpty());
  EXPECT_EQ(a.ProgramFolderPath(), QStringLiteral("/opt/torvane/bin"));
  // The script, image and map paths are joined to the program folder and then normalised:
  // "skin/../script" drops skin and leaves script.
  EXPECT_EQ(a.ScriptFolderPath(), QStringLiteral("/opt/torvane/bin/script"));
  EXPECT_EQ(a.ImageFolderPath(), QStringLiteral("/opt/torvane/bin/images"));
  EXPECT_EQ(a.MapPagePath(), QStringLiteral("/opt/torvane/bin/web/map.html"));
  // The config and time paths stay relative, exactly as the document gives them, unlike the three
  // paths above.
  EXPECT_EQ(a.ConfigPath(), QStringLiteral("SETTING/HX_Setting.cfg"));
  EXPECT_EQ(a.TimePath(), QStringLiteral("SETTING/TimeSet.txt"));
  EXPECT_EQ(a.VersionText(), QStringLiteral("v4.5.0"));
  EXPECT_EQ(a.ReleaseDateText(), QStringLiteral("2014年 09月 01日"));
  EXPECT_EQ(a.CategoryFolder(kFolderNormal), QStringLiteral("NORMAL"));
  EXPECT_EQ(a.CategoryFolder(kFolderEvent), QStringLiteral("EVENT"));  // the later one wins
  EXPECT_EQ(a.CategoryFolder(kFolderMotion), QStringLiteral("MOTION"));
  EXPECT_TRUE(a.CategoryFolder(kFolderManual).isEmpty());
  // A number that has no folder gives an empty string, the same answer as a known category the
  // document leaves out.
  EXPECT_TRUE(a.CategoryFolder(9).isEmpty());
}

// The lookup compares whole entries with their case, so "mp" does not match mp4, and a null string
// matches nothing.
TEST(ApplicationDescription, Extensions) {
  auto l = LoadDoc(Document(kEssential, "<scripts/>"));
  ASSERT_TRUE(l->ok);
  EXPECT_TRUE(l->app.HasExtension(QStringLiteral("avi")));
  EXPECT_TRUE(l->app.HasExtension(QStringLiteral("AVI")));
  EXPECT_FALSE(l->app.HasExtension(QStringLiteral("Avi")));  // x.Avi is not a recording
  EXPECT_FALSE(l->app.HasExtension(QStringLiteral("mp")));
  EXPECT_FALSE(l->app.HasExtension(QString()));
}

TEST(ApplicationDescription, RequiredElements) {
  // Each case removes or breaks one thing of a loadable document.
  const std::string good = kEssential;
  // Works on a fresh copy of the good document each time, so the changes never add up. Only the
  // first match is replaced; the closing tag in "<model>K7-QX</model>" keeps it from matching
  // K7-QX2.
  auto replace = [&](const std::string& from, const std::string& to) {
    std::string s = good;
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return s.replace(at, from.size(), to);
  };
  // Each row gives the two parts for Document(), the expected result and a label printed on
  // failure. The rows mark where the limits lie: size 0 loads but -1 does not, the extension
  // element must exist but may be empty, and the site may be missing altogether. The sdcard row
  // cuts the text at its tag, which works only while that block is last in kEssential.
  struct Case {
    std::string essential;
    std::string rest;
    bool loads;
    const char* what;
  } cases[] = {
      {good, "<scripts/>", true, "complete"},
      {good, "", false, "no scripts"},
      {"", "<scripts/>", false, "empty essential"},
      {replace("<brand>VOZeriv</brand>", "<brand/>"), "<scripts/>", false, "brand without text"},
      {replace("<model>K7-QX</model>", ""), "<scripts/>", true, "one model left"},
      {replace("<models>", "<models><x>K9</x>"), "<scripts/>", true, "other elements in models"},
      {replace("<model>K7-QX</model><model><!--none--></model><model>K7-QX2</model>", "<model/>"),
       "<scripts/>", false, "no model with text"},
      {replace("size=\"12pt\"", "size=\"-1\""), "<scripts/>", false, "font size -1"},
      {replace(" size=\"12pt\"", ""), "<scripts/>", false, "font without size"},
      {replace("size=\"12pt\"", "size=\"pt\""), "<scripts/>", false, "font size not numeric"},
      {replace("size=\"12pt\"", "size=\"0\""), "<scripts/>", true, "font size 0"},
      {replace(">Tahoma<", "><"), "<scripts/>", false, "font without face"},
      {replace("<extension>avi, AVI|mp4</extension>", "<extension/>"), "<scripts/>", true,
       "extension without text"},
      {replace("<extension>avi, AVI|mp4</extension>", ""), "<scripts/>", false, "no extension"},
      {replace("<site>https://example.invalid/</site>", ""), "<scripts/>", true, "no site"},
      {replace("<script>skin/../script</script>", ""), "<scripts/>", false, "no script path"},
      {replace("<image>./images</image>", "<image/>"), "<scripts/>", false,
       "image path without text"},
      {replace("<map>web/./map.html</map>", ""), "<scripts/>", false, "no map"},
      {replace("<config>SETTING/HX_Setting.cfg</config>", "<config></config>"), "<scripts/>", false,
       "empty config"},
      {replace("<time>SETTING/TimeSet.txt</time>", ""), "<scripts/>", false, "no time"},
      {good.substr(0, good.find("<sdcard>")), "<scripts/>", false, "no sdcard"},
      {good, "<messages/>", false, "messages but no scripts"},
  };
  for (const Case& c : cases) {
    auto l = LoadDoc(Document(c.essential, c.rest));
    EXPECT_EQ(l->ok, c.loads) << c.what;
  }
}

// Three ways of having no description: no pack, a valid pack without the expected entry, and an
// entry that is not XML. In the last one LoadDoc()'s own checks still pass, because the pack
// stores the text without parsing it.
TEST(ApplicationDescription, NoPackOrNoDocument) {
  ApplicationDescription a;
  EXPECT_FALSE(a.Load(nullptr, QStringLiteral("/x")));
  PackWriter w;
  w.AddText("Other.xml", "<a/>");
  w.AddImage("i", "x");
  QByteArray bytes;
  ASSERT_TRUE(w.Build(&bytes));
  SkinPack pack;
  ASSERT_TRUE(pack.LoadBytes(bytes));
  EXPECT_FALSE(a.Load(&pack, QStringLiteral("/x")));
  // Not XML at all: no root element.
  auto l = LoadDoc("this is not xml");
  EXPECT_FALSE(l->ok);
}

// For scripts the first usable definition of a target is kept, the opposite of the sdcard folders,
// where the last one counts. Elements that cannot be used are skipped and do not make the load
// fail.
TEST(ApplicationDescription, ScriptTargetMustComeFirstAndFirstWins) {
  const std::string scripts = R"(<scripts>
      <script target="MAIN">main.xml</script>
      <script target="MAIN">other.xml</script>
      <script kind="x" target="NOTIFY">notify.xml</script>
      <script target="ABOUT">missing.xml</script>
      <script target="GSENSOR"/>
      <script>main.xml</script>
      <script target="メイン">other.xml</script>
    </scripts>)";
  auto l = LoadDoc(Document(kEssential, scripts), {{"main.xml", "<skin>main</skin>"},
                                                   {"other.xml", "<skin>other</skin>"},
                                                   {"notify.xml", "<skin>notify</skin>"}});
  ASSERT_TRUE(l->ok);
  ASSERT_NE(l->app.FindSkinText(SkinKey("MAIN")), nullptr);
  EXPECT_STREQ(l->app.FindSkinText(SkinKey("MAIN")), "<skin>main</skin>");
  EXPECT_EQ(l->app.FindSkinText(SkinKey("NOTIFY")), nullptr);  // target not first
  EXPECT_EQ(l->app.FindSkinText(SkinKey("ABOUT")), nullptr);   // no such entry
  EXPECT_EQ(l->app.FindSkinText(SkinKey("GSENSOR")), nullptr);
  EXPECT_EQ(l->app.FindSkinText(SkinKey("main")), nullptr);
  // The file refused as a second MAIN is still accepted under another target, and a key outside
  // ASCII is found like the rest.
  EXPECT_STREQ(l->app.FindSkinText(SkinKey("メイン")), "<skin>other</skin>");
  // Seven script elements, five of them skipped: the second MAIN, NOTIFY, ABOUT, GSENSOR and the
  // one without a target.
  EXPECT_EQ(l->app.SkinTexts().size(), 2u);
}

// The text must belong to the description, since the returned pointer has to stay valid after the
// pack's content is gone.
TEST(ApplicationDescription, SkinTextsOutliveThePack) {
  auto l =
      LoadDoc(Document(kEssential, R"(<scripts><script target="MAIN">main.xml</script></scripts>)"),
              {{"main.xml", "<skin>main</skin>"}});
  ASSERT_TRUE(l->ok);
  l->pack.LoadBytes(QByteArray());  // empties the pack
  EXPECT_STREQ(l->app.FindSkinText(SkinKey("MAIN")), "<skin>main</skin>");
}

// Repeated messages are merged field by field: a later definition replaces just the texts it
// contains. Unlike a script's target, the id may follow another attribute. Messages with a missing
// or empty id are dropped.
TEST(ApplicationDescription, Messages) {
  const std::string messages = R"(<scripts/><messages>
      <message id="error-copy-file"><title>T1</title><comment>C1</comment></message>
      <message id="error-copy-file"><title>T2</title></message>
      <message id="question-want-quit"><title>Quit</title></message>
      <message id="custom"><comment>only comment</comment></message>
      <message><title>no id</title><comment>x</comment></message>
      <message id=""><title>empty id</title><comment>x</comment></message>
      <message lang="ja" id="error-no-passsize"><title>長さ</title><comment>6文字</comment></message>
    </messages>)";
  auto l = LoadDoc(Document(kEssential, messages));
  ASSERT_TRUE(l->ok);
  const ApplicationDescription& a = l->app;
  const MessageText* copy = a.FindMessage(SkinKey("error-copy-file"));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->title, QStringLiteral("T2"));
  EXPECT_EQ(copy->comment, QStringLiteral("C1"));  // kept from the first definition
  EXPECT_TRUE(copy->IsPresent());
  const MessageText* quit = a.FindMessage(SkinKey("question-want-quit"));
  ASSERT_NE(quit, nullptr);
  EXPECT_FALSE(quit->IsPresent());  // a title without a comment is never shown
  // This key is not in the document, yet it is found with empty texts. Callers must therefore test
  // IsPresent() and not just the pointer.
  const MessageText* builtIn = a.FindMessage(SkinKey("question-want-settime"));
  ASSERT_NE(builtIn, nullptr);
  EXPECT_TRUE(builtIn->title.isEmpty());
  EXPECT_FALSE(builtIn->IsPresent());
  EXPECT_EQ(a.FindMessage(SkinKey("custom"))->comment, QStringLiteral("only comment"));
  EXPECT_EQ(a.FindMessage(SkinKey("error-no-passsize"))->title, QStringLiteral("長さ"));
  EXPECT_EQ(a.FindMessage(SkinKey("unknown")), nullptr);
  EXPECT_EQ(a.FindMessage(SkinKey("")), nullptr);
  EXPECT_EQ(a.Messages().Count(), 12);  // ten built-in keys, custom, error-no-passsize
}

// Empty and "." parts are dropped and ".." removes the part before it. In "/a/b/../../c" the two
// ".." remove b and then a, which leaves "/c". A ".." with nothing left to remove is dropped, so
// "../x" gives "x" and "/.." stays at the root.
TEST(NormalisePath, KeepsTheRootOfAbsolutePaths) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"/opt/app/../web/./map.html", "/opt/web/map.html"},
      {"/a/b/../../c", "/c"},
      {"//a//b/", "/a/b"},
      {"relative/./x/../y", "relative/y"},
      {"a\\b/c", "a/b/c"},
      {"../x", "x"},
      {"/..", "/"},
      {"", ""},
      {".", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormalisePath(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

// Both kinds of slash separate here too, but the result is joined with backslashes. A drive such
// as C: is kept as an ordinary first part, while empty parts at the start or end disappear.
TEST(NormalisePath, WindowsForm) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"C:\\Program Files\\App\\..\\Web\\.\\map.html", "C:\\Program Files\\Web\\map.html"},
      {"C:\\a\\b\\..\\..\\c", "C:\\c"},
      {"\\\\server\\share\\x", "server\\share\\x"},
      {"a/b\\\\c\\", "a\\b\\c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NormaliseWindowsPath(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

}  // namespace

}  // namespace skin
