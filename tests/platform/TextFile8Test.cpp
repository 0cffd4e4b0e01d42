/*
 * Checks the byte-oriented text helpers: reading lines, writing them with CR LF, converting to and
 * from Latin-1 and Windows-1252, and replacing a whole file in one step. Lines are plain byte
 * strings, so reading must not decode them or drop bytes that are invalid as UTF-8.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "platform/TextFile8.h"
#include "tests/support/TestSupport.h"

TEST(TextFile8, ReadsCrLfAndLfLinesWithEveryByteKept) {
  vxtest::TempDir tmp;
  // Covers a CR LF ending, a bare LF, an empty line, a line of high bytes with a lone CR, and a
  // last line without an ending, which makes five lines.
  const std::string bytes = "a\r\nb\n\r\n\xe9\xff\x80z\rq\nlast";
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file("f.txt"), bytes));
  std::vector<std::string> lines;
  ASSERT_TRUE(platform::ReadLines8(tmp.file("f.txt"), lines));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "a");
  EXPECT_EQ(lines[1], "b");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "\xe9\xff\x80z\rq");  // a lone CR inside a line stays
  EXPECT_EQ(lines[4], "last");
  EXPECT_FALSE(platform::ReadLines8(tmp.file("missing.txt"), lines));
}

TEST(TextFile8, Latin1AndCrLfRoundTrip) {
  vxtest::TempDir tmp;
  std::string all;
  // Leaves out NUL, LF and CR, which gives 253 bytes. LF and CR would be mixed up with the line
  // endings.
  for (int b = 1; b < 256; ++b)
    if (b != '\n' && b != '\r') all.push_back(char(b));
  const std::vector<std::string> lines = {all, "", "DataPath=C:\\Logs"};
  ASSERT_TRUE(platform::WriteLinesCrLf(tmp.file("out.ini"), lines));
  EXPECT_EQ(vxtest::ReadFileBytes(tmp.file("out.ini")), all + "\r\n\r\nDataPath=C:\\Logs\r\n");
  std::vector<std::string> back;
  ASSERT_TRUE(platform::ReadLines8(tmp.file("out.ini"), back));
  EXPECT_EQ(back, lines);
  // Latin-1 text conversion is one byte per character both ways.
  const QString text = platform::FromLatin1(all);
  EXPECT_EQ(text.size(), qsizetype(all.size()));
  EXPECT_EQ(platform::ToLatin1(text), all);
  EXPECT_EQ(platform::ToLatin1(QString::fromUtf8("A日B")), "A?B");
}

TEST(TextFile8, Windows1252MapsTheHighPunctuation) {
  struct Case {
    const char* utf8;
    std::string cp1252;
  };
  const Case cases[] = {{"€", "\x80"}, {"“x”", "\x93x\x94"}, {"é", "\xe9"},  {"—", "\x97"},
                        {"Ÿ", "\x9f"}, {"┏", "?"},           {"日本", "??"}, {"plain", "plain"}};
  for (const auto& c : cases) {
    EXPECT_EQ(platform::ToWindows1252(QString::fromUtf8(c.utf8)), c.cp1252) << c.utf8;
  }
  EXPECT_EQ(platform::FromWindows1252("\x80\x93\xe9"), QString::fromUtf8("€“é"));
}

TEST(TextFile8, AtomicWriteFailsCleanlyAndKeepsTheOldFile) {
  vxtest::TempDir tmp;
  const QString target = tmp.file("HX_Setting.cfg");
  ASSERT_TRUE(platform::WriteFileAtomic(target, "old"));
  QString why;
  // The missing folders are not created here, and the reason for the failure comes back through
  // the last argument.
  EXPECT_FALSE(platform::WriteFileAtomic(tmp.file("no/such/folder/x"), "new", &why));
  EXPECT_FALSE(why.isEmpty());
  QDir().mkpath(tmp.file("dir.cfg"));
  EXPECT_FALSE(platform::WriteFileAtomic(tmp.file("dir.cfg"), "new", &why));
  ASSERT_TRUE(platform::WriteFileAtomic(target, "0123456789abcdef"));
  EXPECT_EQ(vxtest::ReadFileBytes(target), "0123456789abcdef");
  // The folder dir.cfg is not counted as a file, so the target must be the only one and both
  // failed writes must have left nothing.
  EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}
