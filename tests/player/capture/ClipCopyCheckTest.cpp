// The copy checks what it copied: a recording cut short during the copy is
// "not read to the end", never a short file under the target's name; and the
// temporary file of an export whose program was killed does not stay.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "player/capture/ClipCopy.h"
#include "player/capture/ClipExport.h"
#include "tests/support/TestSupport.h"

using capture::CopyResult;

namespace {

QStringList Temporaries(const QString& folder) {
  QStringList out;
  for (const QString& f : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (f.contains(QLatin1String(".part-"))) out << f;
  return out;
}

// A recording of `size` bytes with something in it (not all zero, so a
// file system cannot turn it into holes).
void MakeSource(const QString& path, int64_t size) {
  std::string bytes(size_t(size), '\0');
  for (size_t i = 0; i < bytes.size(); i += 4096) bytes[i] = char('a' + (i / 4096) % 26);
  ASSERT_TRUE(vxtest::WriteFileBytes(path, bytes));
}

}  // namespace

TEST(ClipCopyChecks, ARecordingShrunkDuringTheCopyIsNotReadToTheEnd) {
  vxtest::TempDir tmp;
  const QString source = tmp.file("NORM140503_083015.mp4");
  const int64_t size = 40 << 20;  // several chunks
  MakeSource(source, size);
  const QString target = tmp.file("out/clip.mp4");
  ASSERT_TRUE(QDir().mkpath(tmp.file("out")));

  // A second thread cuts the recording once the copy has begun; the copy
  // waits at its next check until the cut is done, so it always meets it.
  std::mutex m;
  std::condition_variable cv;
  bool begun = false, cut = false;
  std::thread cutter([&] {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return begun; });
    ASSERT_EQ(::truncate(QFile::encodeName(source).constData(), 12 << 20), 0);
    cut = true;
    cv.notify_all();
  });
  QString why;
  const CopyResult r = capture::CopyFileWhole(
      source, target,
      [&](int64_t done, int64_t) {
        if (done > 0) {
          std::unique_lock lock(m);
          begun = true;
          cv.notify_all();
          cv.wait(lock, [&] { return cut; });
        }
        return true;
      },
      &why);
  cutter.join();

  EXPECT_EQ(r, CopyResult::kReadFailed);
  EXPECT_EQ(capture::ExportCopyMessage(r), QString(capture::kErrorReadRecording));
  EXPECT_TRUE(why.contains(QLatin1String("ended after"))) << why.toStdString();
  EXPECT_FALSE(QFile::exists(target)) << "nothing under the final name";
  EXPECT_TRUE(Temporaries(tmp.file("out")).isEmpty())
      << Temporaries(tmp.file("out")).join(' ').toStdString();

  // An old export of that name is kept as it was.
  ASSERT_TRUE(vxtest::WriteFileBytes(target, "earlier export"));
  MakeSource(source, 1 << 20);
  begun = cut = false;
  std::thread cutter2([&] {
    std::unique_lock lock(m);
    cv.wait(lock, [&] { return begun; });
    ASSERT_EQ(::truncate(QFile::encodeName(source).constData(), 100), 0);
    cut = true;
    cv.notify_all();
  });
  const CopyResult r2 = capture::CopyFileWhole(
      source, target,
      [&](int64_t done, int64_t) {
        // Here the copy has read everything already: the size at the end is
        // what tells.
        if (done == (1 << 20)) {
          std::unique_lock lock(m);
          begun = true;
          cv.notify_all();
          cv.wait(lock, [&] { return cut; });
        }
        return true;
      },
      &why);
  cutter2.join();
  EXPECT_EQ(r2, CopyResult::kReadFailed);
  EXPECT_EQ(vxtest::ReadFileBytes(target), "earlier export");
  EXPECT_TRUE(Temporaries(tmp.file("out")).isEmpty());
}

TEST(ClipCopyChecks, AKilledExportLeavesNoTemporaryForTheNext) {
  vxtest::TempDir tmp;
  const QString source = tmp.file("NORM140503_083015.mp4");
  MakeSource(source, 24 << 20);
  const QString target = tmp.file("clip.mp4");

  // A child process exports and stops after its first chunk until killed.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    capture::CopyFileWhole(source, target, [&](int64_t done, int64_t) {
      if (done > 0) {
        const char c = 'x';
        (void)!::write(ready[1], &c, 1);
        for (;;) ::pause();
      }
      return true;
    });
    ::_exit(0);
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  const QStringList left = Temporaries(tmp.path());
  ASSERT_EQ(left.size(), 1) << "the export's temporary file while it runs";
  EXPECT_TRUE(left[0].startsWith(QStringLiteral(".clip.mp4.part-%1-").arg(child)))
      << left[0].toStdString();
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(Temporaries(tmp.path()), left) << "a killed export leaves its temporary file";

  // A running export's temporary file is not another's to remove.
  const pid_t alive = ::fork();
  ASSERT_GE(alive, 0);
  if (alive == 0) {
    for (;;) ::pause();
  }
  const QString aliveTemp = tmp.file(QStringLiteral(".clip.mp4.part-%1-zz").arg(alive));
  ASSERT_TRUE(vxtest::WriteFileBytes(aliveTemp, "running"));

  // The next export into the folder (here to another name) removes the
  // dead one's file and completes.
  QString why;
  EXPECT_EQ(capture::CopyFileWhole(source, tmp.file("other.mp4"), {}, &why), CopyResult::kDone)
      << why.toStdString();
  EXPECT_EQ(Temporaries(tmp.path()), QStringList{aliveTemp.mid(aliveTemp.lastIndexOf(u'/') + 1)});
  EXPECT_EQ(QFileInfo(tmp.file("other.mp4")).size(), 24 << 20);
  ::kill(alive, SIGKILL);
  ::waitpid(alive, &status, 0);
}
