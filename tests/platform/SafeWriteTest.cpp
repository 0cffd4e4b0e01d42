// The safe write's rules, the removal of stale temporary files, names of any
// bytes and the privacy of the user's settings file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include "platform/PathBytes.h"
#include "platform/SafeWrite.h"
#include "platform/SettingsStore.h"
#include "tests/support/TestSupport.h"

namespace {

// Uses lstat, so a link reports its own mode and never that of the file it points to. The mask
// drops the file type bits and keeps permissions, set-ID and sticky bits: 0100644 becomes 0644. A
// missing file gives 0, which matches none of the modes the tests expect, so a lost file fails the
// check.
mode_t ModeOf(const QString& path) {
  struct stat st {};
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

// Hidden and System are both needed: temporaries begin with a dot, which a plain listing skips,
// and System adds broken links. Folders are left out, so a test can compare the result with the
// exact files it expects.
QStringList Hidden(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// A PID that surely belongs to no process: a child that has ended and been reaped.
pid_t DeadPid() {
  const pid_t p = ::fork();
  // _exit skips the exit handlers and does not flush the stdio buffers copied from the parent, so
  // the test output cannot appear twice.
  if (p == 0) ::_exit(0);
  // The wait matters as much as the exit: until it is reaped, an ended child keeps its PID and
  // still answers kill(pid, 0).
  int status = 0;
  ::waitpid(p, &status, 0);
  return p;
}

}  // namespace

TEST(SafeWrite, ModesFollowTheOldFileOrTheOwnerOnlyRule) {
  vxtest::TempDir tmp;
  const QString file = tmp.file("a.txt");
  // The umask belongs to the whole process, so it is pinned here to make the expected modes
  // computable (0666 less 022 is 0644) and put back at the end for the tests that follow.
  const mode_t old = ::umask(022);
  ASSERT_TRUE(platform::WriteFileSafely(file, "one", {}));
  EXPECT_EQ(ModeOf(file), 0644u) << "a new file: 0666 less the umask";
  // 0640 is neither what the umask gives (0644) nor the owner-only mode (0600), so the next check
  // can only pass if the mode was carried over from the replaced file.
  ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0640), 0);
  ASSERT_TRUE(platform::WriteFileSafely(file, "two", {}));
  EXPECT_EQ(ModeOf(file), 0640u) << "a replaced file keeps its mode";
  platform::WriteRules secret;
  // The owner-only rule outranks the old file's mode: the file stands at 0640 here and has to end
  // at 0600.
  secret.ownerOnly = true;
  ASSERT_TRUE(platform::WriteFileSafely(file, "three", secret));
  EXPECT_EQ(ModeOf(file), 0600u);
  ::umask(old);
  EXPECT_EQ(vxtest::ReadFileBytes(file), "three");
  // Three writes leave one name in the folder, so no temporary outlived its write.
  EXPECT_EQ(Hidden(tmp.path()), QStringList{"a.txt"});
}

TEST(SafeWrite, RefusalsAndFailuresLeaveNothingBehind) {
  vxtest::TempDir tmp;
  ASSERT_TRUE(QDir().mkpath(tmp.file("card/SETTING")));
  ASSERT_TRUE(QDir().mkpath(tmp.file("elsewhere")));
  // Two ways out of the card lead to the same file: LINKED is a link in the middle of a path,
  // SETTING/f is a link as its last part. Each is caught by a different rule, and "victim" shows
  // whether either was written through.
  ASSERT_TRUE(QFile::link(tmp.file("elsewhere"), tmp.file("card/LINKED")));
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file("elsewhere/f"), "victim"));
  ASSERT_TRUE(QFile::link(tmp.file("elsewhere/f"), tmp.file("card/SETTING/f")));
  platform::WriteRules card;
  // confineTo judges the folder that holds the target, refuseLinkAtTarget the final name. SETTING
  // lies inside the card, so for SETTING/f it is the link rule that has to refuse.
  card.confineTo = tmp.file("card");
  card.refuseLinkAtTarget = true;
  struct Case {
    const char* what;
    QString target;
    platform::WriteRules rules;
    const char* says;
  } cases[] = {
      {"a folder leading off the card", tmp.file("card/LINKED/f"), card, "outside"},
      {"a link at the final name", tmp.file("card/SETTING/f"), card, "is a link"},
      {"a missing folder", tmp.file("card/none/f"), card, "No such file"},
      {"a folder as the target", tmp.file("card/SETTING"), {}, "Is a directory"},
      {"no file name", tmp.file("card/"), {}, "not a file name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString why;
    EXPECT_FALSE(platform::WriteFileSafely(c.target, "new", c.rules, &why));
    // The reason is checked along with the failure, since a target refused for some other cause
    // would otherwise pass. The last two cases carry empty rules, so their refusals do not depend
    // on confinement.
    EXPECT_TRUE(why.contains(QLatin1String(c.says))) << why.toStdString();
  }
  EXPECT_EQ(vxtest::ReadFileBytes(tmp.file("elsewhere/f")), "victim");
  EXPECT_EQ(Hidden(tmp.file("elsewhere")), QStringList{"f"});
  EXPECT_EQ(Hidden(tmp.file("card/SETTING")), QStringList{"f"});
  EXPECT_TRUE(Hidden(tmp.file("card")).filter(QStringLiteral(".part-")).isEmpty());
}

TEST(SafeWrite, TemporaryNamesAreUniqueAndDiscardedUnlessCommitted) {
  vxtest::TempDir tmp;
  const QString target = tmp.file("clip.mp4");
  QByteArray first;
  {
    // Both temporaries aim at the same target and are open at once, so their names have to differ
    // within one process. The end of this block destroys them: b has been committed by then, a has
    // not.
    platform::TemporaryFile a, b;
    ASSERT_TRUE(a.Create(target, {}, nullptr));
    ASSERT_TRUE(b.Create(target, {}, nullptr));
    first = a.Path();
    EXPECT_NE(a.Path(), b.Path());
    // The expected name is a dot, the target's name, ".part-", the PID and a dash, with the unique
    // part after it. For PID 4321 that is ".clip.mp4.part-4321-" and more. The PID is what later
    // tells a stale temporary from one still in use.
    const QByteArray prefix =
        QFile::encodeName(tmp.path()) + "/.clip.mp4.part-" + QByteArray::number(::getpid()) + '-';
    EXPECT_TRUE(a.Path().startsWith(prefix)) << a.Path().constData();
    ASSERT_TRUE(platform::WriteAll(b.Fd(), "bytes", 5));
    b.CloseFd();  // a writer that reopens the path, as a media sink does
    ASSERT_TRUE(b.Commit(nullptr));
  }
  EXPECT_EQ(Hidden(tmp.path()), QStringList{"clip.mp4"}) << "the uncommitted one is gone";
  EXPECT_EQ(vxtest::ReadFileBytes(target), "bytes");
}

TEST(SafeWrite, StaleTemporariesOfEndedProgramsAreRemoved) {
  vxtest::TempDir tmp;
  // The same dead PID appears in names to be kept and names to be removed, so the kept ones are
  // spared for their form and not because their program is alive.
  const pid_t dead = DeadPid();
  const QString mine = QStringLiteral(".a.mp4.part-%1-x1").arg(::getpid());
  const QStringList kept = {
      mine,                                          // this program's own
      QStringLiteral(".a.mp4.part-1-x2"),            // a running process (init)
      QStringLiteral(".a.mp4.part-%1").arg(dead),    // no random part: not ours
      QStringLiteral("a.mp4.part-%1-x3").arg(dead),  // not hidden
      QStringLiteral(".a.mp4.part-12ab-x4"),         // no PID
      QStringLiteral("a.mp4"),
  };
  const QStringList removed = {QStringLiteral(".a.mp4.part-%1-x5").arg(dead),
                               QStringLiteral(".NORM.avi.part-%1-0").arg(dead)};
  for (const QString& n : kept + removed) ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file(n), "x"));
  // A link of a stale name is not followed or removed as if it were a file.
  ASSERT_TRUE(QFile::link(tmp.file("a.mp4"), tmp.file(QStringLiteral(".l.part-%1-x6").arg(dead))));
  // Counts just the two entries of `removed`; the link with a stale name is neither deleted nor
  // counted.
  EXPECT_EQ(platform::RemoveStaleTemporaries(tmp.path()), 2);
  QStringList expected = kept;
  expected << QStringLiteral(".l.part-%1-x6").arg(dead);
  // Both lists are sorted the same way, so the comparison depends on the names and not on the
  // order of the folder listing.
  expected.sort();
  QStringList now = Hidden(tmp.path());
  now.sort();
  EXPECT_EQ(now, expected);
  // A folder that does not exist counts as nothing removed.
  EXPECT_EQ(platform::RemoveStaleTemporaries(tmp.file("missing")), 0);
}

TEST(PathBytes, AnyNameRoundTripsAndShowsReplacementCharacters) {
  struct Case {
    QByteArray bytes;
    const char* shown;  // UTF-8 of the display text
  } cases[] = {
      {"NORM140503_083015.mp4", "NORM140503_083015.mp4"},
      {"\xff\xfe.mp4", "\xef\xbf\xbd\xef\xbf\xbd.mp4"},
      {"caf\xc3\xa9", "caf\xc3\xa9"},                            // valid UTF-8
      {"caf\xe9", "caf\xef\xbf\xbd"},                            // Latin-1
      {"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},                  // overlong "/"
      {"\xed\xb2\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // encoded surrogate
      {"\xf0\x9f\x9a\x97x", "\xf0\x9f\x9a\x97x"},                // outside the BMP
      {"\xf0\x9f\x9a", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // cut short
      {"\xf4\x90\x80\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // > U+10FFFF
  };
  for (const Case& c : cases) {
    // The trace shows hex because many of these names are not printable text.
    SCOPED_TRACE(c.bytes.toHex().constData());
    const QString path = platform::PathFromBytes(c.bytes);
    // The two checks differ in strictness. The path must give back the exact bytes, or the file
    // could not be opened again; the display text may lose them, showing one U+FFFD for each
    // undecodable byte. The cut-short emoji has three bytes left and so shows three.
    EXPECT_EQ(platform::PathBytes(path), c.bytes);
    EXPECT_EQ(platform::DisplayText(path), QString::fromUtf8(c.shown));
  }
  // Valid names read as the system reads them, and an ordinary QString's
  // bytes are its UTF-8.
  EXPECT_EQ(platform::PathFromBytes(QByteArray("日本/ドラレコ.mp4")),
            QStringLiteral("日本/ドラレコ.mp4"));
  EXPECT_EQ(platform::PathBytes(QStringLiteral("日本.mp4")), QStringLiteral("日本.mp4").toUtf8());
}

TEST(SettingsStorePrivacy, TheUserFileIsTheOwnersAloneAndTightenedAtStart) {
  vxtest::TempDir tmp;
  const QString ini = tmp.file("VOZeriv Viewer/Torvane.ini");
  // With this umask an ordinary new file would be 0644, so the 0600 below has to come from the
  // store itself.
  const mode_t old = ::umask(022);
  ASSERT_TRUE(platform::SettingsStore(ini).WriteString(
      QStringLiteral("K7_QX_DATA"), QStringLiteral("LoginPass"), QStringLiteral("$argon2id$...")));
  EXPECT_EQ(ModeOf(ini), 0600u) << "created for the owner alone";
  ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0644), 0);  // as an older version left it
  // Constructing the store is enough: the mode is checked before anything is read or written
  // through it.
  platform::SettingsStore store(ini);
  EXPECT_EQ(ModeOf(ini), 0600u) << "tightened when the store is made";
  // Written as K7_QX_DATA and LoginPass, read in lower case: section and value names match without
  // regard to case.
  EXPECT_EQ(store.GetString(QStringLiteral("k7_qx_data"), QStringLiteral("loginpass")),
            QStringLiteral("$argon2id$..."));
  // Machine-wide markers stay readable by every user.
  const QString system = tmp.file("system.ini");
  // The second argument makes the difference: under the same umask this file gets 0644, where the
  // store made without it gave 0600.
  ASSERT_TRUE(platform::SettingsStore(system, true)
                  .WriteString(QStringLiteral("Ombrix"), QStringLiteral("usingDShow"),
                               QStringLiteral("1")));
  EXPECT_EQ(ModeOf(system), 0644u);
  // A link in the user file's place is not followed by the tightening.
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file("other"), "x"));
  ASSERT_EQ(::chmod(QFile::encodeName(tmp.file("other")).constData(), 0644), 0);
  ASSERT_TRUE(QFile::link(tmp.file("other"), tmp.file("linked.ini")));
  platform::SettingsStore linked(tmp.file("linked.ini"));
  // chmod follows links, so tightening by path alone would have turned this file to 0600. The mode
  // is read from the link's target, not from the link.
  EXPECT_EQ(ModeOf(tmp.file("other")), 0644u);
  ::umask(old);
}
