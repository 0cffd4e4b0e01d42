/*
 * Checks how a request to open a recording at a given position is read, both from a JSON line and
 * from command-line arguments. The fixture builds a temporary card folder and an outside folder
 * with symlinks crossing between them, and the tests pass those paths with a list of allowed
 * roots. Results are compared as canonical paths, so a link counts by where it leads, not by where
 * it lies. The parser for the seconds is tested alone, without files.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "player/app/OpenAtRequest.h"

namespace {

using std::chrono::milliseconds;

// A card with one recording and a folder beside it that the player does
// not list, with links both ways.
class OpenAtFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    card_ = dir_.filePath("card");
    outside_ = dir_.filePath("outside");
    ASSERT_TRUE(QDir().mkpath(card_ + "/NORMAL"));
    ASSERT_TRUE(QDir().mkpath(outside_));
    recording_ = card_ + "/NORMAL/NORM140503_103000.mp4";
    Touch(recording_);
    Touch(outside_ + "/secret.mp4");
    // This name lies under the card's root but leads off it, so a check of the path's text alone
    // would let it through.
    ASSERT_EQ(::symlink(qPrintable(outside_ + "/secret.mp4"),
                        qPrintable(card_ + "/NORMAL/NORM140503_103100.mp4")),
              0);
    ASSERT_EQ(::symlink(qPrintable(recording_), qPrintable(outside_ + "/to-card.mp4")), 0);
  }
  // One byte will do: these tests need files that exist, not ones that play.
  static void Touch(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
  }
  // Puts `at` in as raw JSON, so a case can pass a quoted "12" or -1. Both values go in with one
  // arg() call, so a "%2" inside the path would stay as it is.
  QByteArray Line(const QString& file, const char* at) const {
    return QStringLiteral("{\"open\":\"%1\",\"at\":%2}").arg(file, QLatin1String(at)).toUtf8();
  }
  QTemporaryDir dir_;
  QString card_, outside_, recording_;
};

TEST_F(OpenAtFixture, AWellFormedRequestForACardRecordingIsTaken) {
  QString why;
  // The root ends with a slash here and has none in the call below; both forms must match.
  const auto r = app::ParseOpenAt(app::FormatOpenAt(recording_, 12.5), {card_ + "/"}, &why);
  ASSERT_TRUE(r) << qPrintable(why);
  // The temporary folder may itself be reached through a link, so the expected path is made
  // canonical too.
  EXPECT_EQ(r->file, QFileInfo(recording_).canonicalFilePath());
  EXPECT_EQ(r->at, milliseconds(12500));
  // A link from elsewhere onto the card is the card's recording.
  const auto viaLink = app::ParseOpenAt(Line(outside_ + "/to-card.mp4", "3"), {card_});
  ASSERT_TRUE(viaLink);
  EXPECT_EQ(viaLink->file, QFileInfo(recording_).canonicalFilePath());
}

TEST_F(OpenAtFixture, BadRequestsAreRefused) {
  struct Case {
    const char* what;
    QByteArray line;
  };
  const QString rec = recording_;
  const std::vector<Case> cases = {
      {"not JSON", "open " + rec.toUtf8() + " at 12"},
      {"a JSON array", "[\"" + rec.toUtf8() + "\", 12]"},
      {"an extra key", "{\"open\":\"" + rec.toUtf8() + "\",\"at\":1,\"run\":\"rm -rf /\"}"},
      {"no position", "{\"open\":\"" + rec.toUtf8() + "\"}"},
      {"a position as text", Line(rec, "\"12\"")},
      {"a negative position", Line(rec, "-1")},
      {"a position past a day", Line(rec, "86401")},
      {"a relative file", Line("NORMAL/NORM140503_103000.mp4", "1")},
      {"a missing file", Line(card_ + "/NORMAL/NORM140503_110000.mp4", "1")},
      {"a folder", Line(card_ + "/NORMAL", "1")},
      {"a link on the card leading off it", Line(card_ + "/NORMAL/NORM140503_103100.mp4", "1")},
      {"a dot-dot path leading off the card",
       Line(card_ + "/NORMAL/../../outside/secret.mp4", "1")},
      {"a file off the card, below a root's name as a prefix", Line(outside_ + "/secret.mp4", "1")},
  };
  for (const Case& c : cases) {
    QString why;
    // "outsid" (a folder of its own) is a prefix of "outside" but not its folder.
    const QStringList roots = {card_, dir_.filePath("outsid")};
    // mkpath also succeeds when the folder exists, so repeating it for each case is harmless.
    ASSERT_TRUE(QDir().mkpath(roots.at(1)));
    EXPECT_FALSE(app::ParseOpenAt(c.line, roots, &why)) << c.what;
    EXPECT_FALSE(why.isEmpty()) << c.what;
  }
  EXPECT_FALSE(app::ParseOpenAt(app::FormatOpenAt(recording_, 1), {})) << "no folder listed";
}

TEST(OpenAtSeconds, OnlyPlainNumbersInRangeAreTaken) {
  struct Case {
    const char* text;
    long long ms;  // -1: refused
  };
  // The upper end is included: 86400 s, one day, gives 86400000 ms, and 86401 is refused.
  const Case cases[] = {
      {"0", 0},      {"12", 12000}, {"12.5", 12500}, {"59.999", 59999}, {"86400", 86400000},
      {"86401", -1}, {"-1", -1},    {"1e3", -1},     {"inf", -1},       {"nan", -1},
      {"", -1},      {" 12", -1},   {"12;ls", -1},   {"0x10", -1}};
  for (const Case& c : cases) {
    const auto got = app::ParseOpenAtSeconds(QString::fromLatin1(c.text));
    // For an accepted text, value_or(-1) turns an unexpected refusal into a failed comparison
    // instead of reading an empty optional.
    if (c.ms < 0)
      EXPECT_FALSE(got) << c.text;
    else
      EXPECT_EQ(got.value_or(milliseconds(-1)).count(), c.ms) << c.text;
  }
}

TEST_F(OpenAtFixture, TheCommandLinePairIsFoundAndChecked) {
  bool given = false;
  QString why;
  auto r = app::FindOpenAtArguments({"Torvane", "--open-at", "7", recording_}, &given, &why);
  EXPECT_TRUE(given);
  ASSERT_TRUE(r) << qPrintable(why);
  EXPECT_EQ(r->at, milliseconds(7000));

  // `given` is still true from the call above, so this also shows that it is reset when the option
  // is absent.
  r = app::FindOpenAtArguments({"Torvane", recording_}, &given);
  EXPECT_FALSE(given);
  EXPECT_FALSE(r);

  // These return nothing, like the call above, but set `given`: that flag tells a bad request from
  // no request.
  const QList<QStringList> bad = {{"Torvane", "--open-at", "7"},
                                  {"Torvane", "--open-at", "soon", recording_},
                                  {"Torvane", "--open-at", "7", card_ + "/none.mp4"},
                                  {"Torvane", "--open-at", "7", card_}};
  for (const QStringList& args : bad) {
    // Emptied so that the reason left by the previous case cannot satisfy the check below.
    why.clear();
    EXPECT_FALSE(app::FindOpenAtArguments(args, &given, &why)) << qPrintable(args.join(' '));
    EXPECT_TRUE(given);
    EXPECT_FALSE(why.isEmpty());
  }
}

}  // namespace
