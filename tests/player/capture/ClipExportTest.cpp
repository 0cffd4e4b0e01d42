/*
 * Runs the plain clip copy against real files in temporary folders and checks the rules for export
 * names, filters and messages against tables. The copy tests share one pattern: write a source and
 * often an old target, copy over it, then compare the target's bytes and the folder's listing, so
 * that a half-written result or a leftover temporary shows up. CopyFileWhole is called directly
 * where the outcome is fixed, while ClipCopy runs the copy as a worker that is started, perhaps
 * cancelled, and waited for. Tests that depend on user rights or on mounting skip themselves where
 * the system does not allow it.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include "player/capture/ClipCopy.h"
#include "player/capture/ClipExport.h"
#include "tests/support/FileAccessOverride.h"
#include "tests/support/TestSupport.h"

using capture::ClipCopy;
using capture::CopyResult;

namespace {

// The same seed gives the same bytes, so a failure repeats. Only whole groups of four are filled:
// with n = (20 << 20) + 123 the last three bytes stay zero.
std::string RandomBytes(size_t n, unsigned seed) {
  std::string s(n, '\0');
  std::mt19937 rng(seed);
  for (size_t i = 0; i + 4 <= n; i += 4) {
    const uint32_t v = rng();
    std::memcpy(&s[i], &v, 4);
  }
  return s;
}

// Everything in the folder, hidden files included: a copy must leave no
// temporary file behind.
QStringList Entries(const QString& folder) {
  // Sorted by name, so a test can compare the result with a fixed list. Folders count as entries
  // too.
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Sets or, for a null value, unsets an environment variable for one scope, then puts the earlier
// state back. The environment belongs to the whole process, so other threads see the change as
// well.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const QString& value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
      // Kept apart from the text, because a variable that was set but empty must come back as
      // empty and not as unset.
      had_ = true;
    }
    if (value.isNull())
      unsetenv(name);
    else
      setenv(name, value.toLocal8Bit().constData(), 1);
  }
  ~ScopedEnv() {
    if (had_)
      setenv(name_, old_.c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace

TEST(ClipExportRules, NamesFilterAndTarget) {
  // The extension comes from the last dot of the file name alone: x.tar.gz gives gz, and the dot
  // in the folder card.1 gives nothing. A name without a dot yields "*", which turns the filter
  // into *.*.
  struct Source {
    const char* path;
    const char* name;
    const char* ext;
    const char* filter;
  } sources[] = {
      {"/card/NORMAL/NORM140503_083015.mp4", "NORM140503_083015.mp4", "mp4",
       "video(*.mp4)|*.mp4||"},
      {"/card/NORMAL/clip.avi", "clip.avi", "avi", "video(*.avi)|*.avi||"},
      {"/card/NORMAL/clip", "clip", "*", "video(*.*)|*.*||"},
      {"/media/card.1/NORMAL/clip", "clip", "*", "video(*.*)|*.*||"},
      {"/card/x.tar.gz", "x.tar.gz", "gz", "video(*.gz)|*.gz||"},
  };
  for (const Source& s : sources) {
    EXPECT_EQ(capture::ExportFileName(s.path), s.name) << s.path;
    EXPECT_EQ(capture::ExportExtension(s.path), s.ext) << s.path;
    EXPECT_EQ(capture::ExportFilter(capture::ExportExtension(s.path)), s.filter) << s.path;
  }
  EXPECT_EQ(capture::ProposedExportPath("/card/NORMAL/a.mp4", "/home/u/Desktop"),
            "/home/u/Desktop/a.mp4");

  // A name keeps its ending when a dot and exactly three characters close it, in either letter
  // case. Shorter or longer endings count as part of the name: clip.ab becomes clip.ab.avi and
  // clip.mpeg becomes clip.mpeg.avi.
  struct Target {
    const char* chosen;
    const char* target;
  } targets[] = {
      {"/d/clip", "/d/clip.avi"},         {"/d/clip.mpeg", "/d/clip.mpeg.avi"},
      {"/d/clip.mp4", "/d/clip.mp4"},     {"/d/clip.MP4", "/d/clip.MP4"},
      {"/d/clip.ab", "/d/clip.ab.avi"},   {"/d/clip.", "/d/clip..avi"},
      {"/d.ext/clip", "/d.ext/clip.avi"}, {"/d/.abc", "/d/.abc"},
  };
  for (const Target& t : targets) EXPECT_EQ(capture::ExportTarget(t.chosen), t.target) << t.chosen;
  // The export with overlay always writes MP4: its name says so.
  const Target overlayTargets[] = {
      {"/d/clip", "/d/clip.mp4"},     {"/d/clip.mp4", "/d/clip.mp4"},
      {"/d/clip.MP4", "/d/clip.MP4"}, {"/d/clip.avi", "/d/clip.mp4"},
      {"/d/clip.mkv", "/d/clip.mp4"}, {"/d/clip.mpeg", "/d/clip.mpeg.mp4"},
      {"/d/clip.", "/d/clip..mp4"},   {"/d.ext/clip", "/d.ext/clip.mp4"},
      {"/d/a.b.avi", "/d/a.b.mp4"},   {"/d/.avi", "/d/.avi.mp4"},
  };
  // Here a three-letter ending other than mp4 is replaced, so a.b.avi becomes a.b.mp4, while mpeg
  // is kept and followed by .mp4. In "/d/.avi" the ending is the whole name; it is kept and
  // extended, since replacing it would leave no name before the dot.
  for (const Target& t : overlayTargets)
    EXPECT_EQ(capture::OverlayExportTarget(t.chosen), t.target) << t.chosen;

  EXPECT_EQ(capture::CheckExportTarget("/d/a.mp4", "/d/a.mp4"), "error-copy-file");
  // Letter case differs: attempted (the copy reports what happens).
  EXPECT_EQ(capture::CheckExportTarget("/d/a.mp4", "/d/A.mp4"), QString());
  EXPECT_EQ(capture::ExportCopyMessage(CopyResult::kDone), QString());
  EXPECT_EQ(capture::ExportCopyMessage(CopyResult::kFailed), "error-copy-file");
  // A cancelled copy maps to the same message as a failed one; only kDone maps to none.
  EXPECT_EQ(capture::ExportCopyMessage(CopyResult::kCancelled), "error-copy-file");
}

// The input is a run of label|pattern pairs closed by an extra bar. A label that already shows its
// pattern in brackets stays as it is; "Text" with *.txt becomes "Text (*.txt)".
TEST(ClipExportRules, SystemFiltersAsQtNameFilters) {
  struct Case {
    const char* filter;
    QStringList qt;
  } cases[] = {
      {"video(*.avi)|*.avi||", {"video(*.avi)"}},
      {"video(*.*)|*.*||", {"video(*.*)"}},
      {"jpeg file (*.jpg)|*.jpg||", {"jpeg file (*.jpg)"}},
      {"Text|*.txt|All files|*.*||", {"Text (*.txt)", "All files (*.*)"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(capture::QtNameFilters(c.filter), c.qt) << c.filter;
}

TEST(ClipExportRules, DesktopFolderFallsBackToHome) {
  vxtest::TempDir tmp;
  ScopedEnv home("HOME", tmp.path());
  // Unset, so that a configuration folder inherited from whoever runs the test cannot influence
  // the result; HOME alone points into the temporary folder.
  ScopedEnv config("XDG_CONFIG_HOME", QString());
  EXPECT_EQ(capture::DesktopFolder(), tmp.path());
  ASSERT_TRUE(QDir().mkpath(tmp.file("Desktop")));
  EXPECT_EQ(capture::DesktopFolder(), tmp.file("Desktop"));
}

TEST(ClipCopy, CopiesEveryByteAndReplacesTheOldTarget) {
  vxtest::TempDir tmp;
  const std::string bytes = RandomBytes((20 << 20) + 123, 1);  // three chunks and a bit
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file("src.mp4"), bytes));
  ASSERT_TRUE(QDir().mkpath(tmp.file("out")));
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file("out/clip.mp4"), "old copy"));
  std::vector<int64_t> seen;
  QString error;
  EXPECT_EQ(capture::CopyFileWhole(
                tmp.file("src.mp4"), tmp.file("out/clip.mp4"),
                [&](int64_t done, int64_t total) {
                  // The total must be the full size from the first report on, not a figure that
                  // grows with the copy.
                  EXPECT_EQ(total, int64_t(bytes.size()));
                  seen.push_back(done);
                  return true;
                },
                &error),
            CopyResult::kDone)
      << error.toStdString();
  // Compared inside EXPECT_TRUE because a failing EXPECT_EQ would print both strings, some 20 MiB
  // each.
  EXPECT_TRUE(vxtest::ReadFileBytes(tmp.file("out/clip.mp4")) == bytes);
  EXPECT_EQ(Entries(tmp.file("out")), QStringList{"clip.mp4"});
  ASSERT_GE(seen.size(), 4u);
  // The reports start at 0, before any byte is copied, and end at the full size. is_sorted accepts
  // equal neighbours, so a repeated figure is allowed but a step back is not.
  EXPECT_EQ(seen.front(), 0);
  EXPECT_EQ(seen.back(), int64_t(bytes.size()));
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // The copy gets the usual mode of new files, not a private one.
  struct stat st {};
  ASSERT_EQ(stat(tmp.file("out/clip.mp4").toLocal8Bit().constData(), &st), 0);
  // umask can be read only by setting it, so the second call puts the old value straight back.
  // With a mask of 022 the expected mode is 0666 & ~022 = 0644.
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

  // An empty recording copies as an empty file.
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file("empty.mp4"), ""));
  EXPECT_EQ(capture::CopyFileWhole(tmp.file("empty.mp4"), tmp.file("out/empty.mp4"), nullptr),
            CopyResult::kDone);
  EXPECT_TRUE(QFile::exists(tmp.file("out/empty.mp4")));
  // Copying a file onto itself (through another spelling) leaves it whole.
  EXPECT_EQ(capture::CopyFileWhole(tmp.file("src.mp4"), tmp.path() + "/out/../src.mp4", nullptr),
            CopyResult::kDone);
  EXPECT_TRUE(vxtest::ReadFileBytes(tmp.file("src.mp4")) == bytes);
}

TEST(ClipCopy, CancelLeavesNoFileAndTheOldTargetAlone) {
  vxtest::TempDir tmp;
  const std::string bytes = RandomBytes(40 << 20, 2);
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file("src.mp4"), bytes));
  ASSERT_TRUE(QDir().mkpath(tmp.file("out")));
  // Cancelled from the progress report, after the first chunk.
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file("out/old.mp4"), "old copy"));
  EXPECT_EQ(capture::CopyFileWhole(tmp.file("src.mp4"), tmp.file("out/old.mp4"),
                                   [](int64_t done, int64_t) { return done == 0; }),
            CopyResult::kCancelled);
  EXPECT_EQ(vxtest::ReadFileBytes(tmp.file("out/old.mp4")), "old copy");
  EXPECT_EQ(Entries(tmp.file("out")), QStringList{"old.mp4"});

  // The worker: cancelled from the calling thread while it copies.
  ClipCopy copy;
  ASSERT_TRUE(copy.Start(tmp.file("src.mp4"), tmp.file("out/new.mp4")));
  // Must come before Wait: the refusal is checked while the first copy has not yet been waited
  // for.
  EXPECT_FALSE(copy.Start(tmp.file("src.mp4"), tmp.file("out/other.mp4"))) << "one copy at a time";
  copy.Cancel();
  const auto r = copy.Wait(10000);
  ASSERT_TRUE(r.has_value());
  // The copy may have finished before the cancel arrived; then it is whole.
  if (*r == CopyResult::kCancelled) {
    EXPECT_EQ(Entries(tmp.file("out")), QStringList{"old.mp4"});
  } else {
    EXPECT_EQ(*r, CopyResult::kDone);
    EXPECT_TRUE(vxtest::ReadFileBytes(tmp.file("out/new.mp4")) == bytes);
  }

  // Destroyed while copying: it stops and cleans up.
  {
    // The closing brace destroys the worker right after its start. The copy may still have
    // completed by then, so gone.mp4 itself is not ruled out below, only names containing ".part".
    ClipCopy going;
    ASSERT_TRUE(going.Start(tmp.file("src.mp4"), tmp.file("out/gone.mp4")));
  }
  const QStringList after = Entries(tmp.file("out"));
  for (const QString& e : after) EXPECT_FALSE(e.contains(".part")) << e.toStdString();
}

TEST(ClipCopy, WorkerReportsProgressAndTheResult) {
  vxtest::TempDir tmp;
  const std::string bytes = RandomBytes(24 << 20, 3);
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file("src.mp4"), bytes));
  ClipCopy copy;
  EXPECT_FALSE(copy.Finished().has_value());
  ASSERT_TRUE(copy.Start(tmp.file("src.mp4"), tmp.file("clip.mp4")));
  const auto r = copy.Wait(30000);
  // Wait returns an optional; an empty one, as after a timeout, is unequal to kDone and fails here
  // too.
  ASSERT_EQ(r, CopyResult::kDone);
  EXPECT_EQ(copy.BytesDone(), int64_t(bytes.size()));
  EXPECT_EQ(copy.BytesTotal(), int64_t(bytes.size()));
  EXPECT_TRUE(vxtest::ReadFileBytes(tmp.file("clip.mp4")) == bytes);
  EXPECT_TRUE(copy.ErrorText().isEmpty());
  // A failing target: reported, nothing made.
  ASSERT_TRUE(copy.Start(tmp.file("src.mp4"), tmp.file("no-folder/clip.mp4")));
  EXPECT_EQ(copy.Wait(30000), CopyResult::kFailed);
  EXPECT_FALSE(copy.ErrorText().isEmpty());
  EXPECT_FALSE(QFile::exists(tmp.file("no-folder")));
  // A missing recording (deleted while listed): it cannot be read.
  ASSERT_TRUE(copy.Start(tmp.file("absent.mp4"), tmp.file("clip2.mp4")));
  // A source that cannot be read has a result of its own, apart from the kFailed that the bad
  // target gave.
  EXPECT_EQ(copy.Wait(30000), CopyResult::kReadFailed);
  EXPECT_FALSE(QFile::exists(tmp.file("clip2.mp4")));
}

TEST(ClipCopy, ReadOnlyTargetFolder) {
  vxtest::TempDir tmp;
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file("src.mp4"), RandomBytes(1 << 20, 4)));
  const QString folder = tmp.file("ro");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(vxtest::WriteFileBytes(folder + "/clip.mp4", "old copy"));
  // Without write permission on the folder no entry can be created or renamed in it, whatever the
  // mode of clip.mp4 itself.
  ASSERT_EQ(chmod(folder.toLocal8Bit().constData(), 0555), 0);
  CopyResult r;
  QString error;
  {
    // Root's file access override would ignore the 0555 mode and let the copy succeed, so it is
    // given up, for this block only.
    vxtest::ScopedFileAccessOverrideOff asUser;
    if (!asUser.active()) {
      chmod(folder.toLocal8Bit().constData(), 0755);
      GTEST_SKIP() << "cannot give up root's file access override";
    }
    r = capture::CopyFileWhole(tmp.file("src.mp4"), folder + "/clip.mp4", nullptr, &error);
  }
  // Restored before the checks, since an ordinary user cannot delete files from a 0555 folder when
  // the test tidies up.
  chmod(folder.toLocal8Bit().constData(), 0755);
  EXPECT_EQ(r, CopyResult::kFailed);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(vxtest::ReadFileBytes(folder + "/clip.mp4"), "old copy");
  EXPECT_EQ(Entries(folder), QStringList{"clip.mp4"});
}

TEST(ClipCopy, FullDiskKeepsTheOldTarget) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  vxtest::TempDir tmp;
  const QString mountPoint = tmp.file("disk");
  ASSERT_TRUE(QDir().mkpath(mountPoint));
  if (mount("tmpfs", mountPoint.toLocal8Bit().constData(), "tmpfs", MS_NOSUID | MS_NODEV,
            "size=2m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  // Declared after tmp and therefore destroyed before it, also when an ASSERT returns early: the
  // file system is detached before the temporary folder goes. MNT_DETACH works even if something
  // still holds it busy.
  struct Unmount {
    QString at;
    ~Unmount() { umount2(at.toLocal8Bit().constData(), MNT_DETACH); }
  } unmount{mountPoint};
  ASSERT_TRUE(vxtest::WriteFileBytes(mountPoint + "/clip.mp4", "old copy"));
  // The source lies outside the small disk: its 4 MiB cannot fit into the 2 MiB there, so the copy
  // runs out of space while writing.
  ASSERT_TRUE(vxtest::WriteFileBytes(tmp.file("src.mp4"), RandomBytes(4 << 20, 5)));
  QString error;
  EXPECT_EQ(capture::CopyFileWhole(tmp.file("src.mp4"), mountPoint + "/clip.mp4", nullptr, &error),
            CopyResult::kFailed);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(vxtest::ReadFileBytes(mountPoint + "/clip.mp4"), "old copy");
  EXPECT_EQ(Entries(mountPoint), QStringList{"clip.mp4"});
}
