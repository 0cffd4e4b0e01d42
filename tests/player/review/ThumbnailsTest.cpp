// Thumbnails: the front camera's picture at 1 s, cached by path, size and
// time stamp, made off the calling thread; on recordings made at test time.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "player/review/FrameGrab.h"
#include "player/review/Thumbnails.h"
#include "tests/support/TestSupport.h"

namespace {

using review::ThumbnailCache;
using review::ThumbnailMaker;

// A recording of `seconds` with a 320x180 front (bars, whose block moves)
// and a 160x90 rear of another pattern.
QString Make(const vxtest::TempDir& dir, const QString& name, int seconds) {
  const QString out = dir.file(name);
  QProcess p;
  p.start(QStringLiteral(VX_BIN_DIR "/make-recording"),
          {"-o", out, "--pattern", "320x180", "--rear-pattern", "160x90", "--duration",
           QString::number(seconds)});
  EXPECT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  return out;
}

double MeanDiff(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 1e9;
  const QImage x = a.convertToFormat(QImage::Format_RGB32),
               y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int r = 0; r < x.height(); ++r) {
    const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(r));
    const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(r));
    for (int c = 0; c < x.width(); ++c)
      sum += std::abs(qRed(p[c]) - qRed(q[c])) + std::abs(qGreen(p[c]) - qGreen(q[c])) +
             std::abs(qBlue(p[c]) - qBlue(q[c]));
  }
  return sum / (3.0 * x.width() * x.height());
}

QImage Small(const QImage& frame) {
  return frame.scaled(160, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

TEST(Thumbnails, TheFrontAtOneSecondCachedByPathSizeAndTime) {
  vxtest::TempDir dir;
  const QString rec = Make(dir, QStringLiteral("NORM260323_213500.mp4"), 3);
  const QString folder = dir.file(QStringLiteral("cache/Torvane/thumbnails"));
  ThumbnailCache cache(folder);
  QString error;
  const QImage thumb = cache.Get(rec, &error);
  ASSERT_FALSE(thumb.isNull()) << error.toStdString();
  EXPECT_EQ(thumb.size(), QSize(160, 90));
  EXPECT_EQ(cache.Decodes(), 1);
  // The front camera's picture at 1 s, not half a second off (the bars'
  // block moves).
  QImage front1, front05;
  ASSERT_TRUE(review::GrabPicture(rec, 1.0, &front1, &error));
  ASSERT_TRUE(review::GrabPicture(rec, 0.5, &front05, &error));
  const double same = MeanDiff(thumb, Small(front1));
  EXPECT_LT(same, 6.0);  // JPEG
  EXPECT_GT(MeanDiff(thumb, Small(front05)), same + 3.0);
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);

  // Another listing (a new cache object on the same folder) decodes nothing.
  ThumbnailCache again(folder);
  const QImage cached = again.Get(rec, &error);
  EXPECT_EQ(again.Decodes(), 0);
  EXPECT_LT(MeanDiff(cached, thumb), 1.0);
  EXPECT_FALSE(again.Cached(rec).isNull());

  // A new time stamp (the file was written again) is a new picture.
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(rec).constData(), &st), 0);
  struct utimbuf times {
    st.st_atime, st.st_mtime + 10
  };
  ASSERT_EQ(::utime(QFile::encodeName(rec).constData(), &times), 0);
  EXPECT_TRUE(again.Cached(rec).isNull());
  again.Get(rec, &error);
  EXPECT_EQ(again.Decodes(), 1);
  // Another recording put at the same path (another size) too.
  QFile::remove(rec);
  Make(dir, QStringLiteral("NORM260323_213500.mp4"), 2);
  EXPECT_TRUE(again.Cached(rec).isNull());

  // A cache that cannot be written still gives pictures, decoding each time.
  vxtest::WriteFileBytes(dir.file(QStringLiteral("blocked")), "a file, not a folder");
  ThumbnailCache blocked(dir.file(QStringLiteral("blocked/thumbnails")));
  EXPECT_FALSE(blocked.Get(rec, &error).isNull());
  EXPECT_FALSE(blocked.Get(rec, &error).isNull());
  EXPECT_EQ(blocked.Decodes(), 2);
  // Not a recording: no picture, a reason.
  vxtest::WriteFileBytes(dir.file(QStringLiteral("x.mp4")), "not video");
  EXPECT_TRUE(cache.Get(dir.file(QStringLiteral("x.mp4")), &error).isNull());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(cache.Get(dir.file(QStringLiteral("missing.mp4")), &error).isNull());
}

std::vector<std::pair<QString, QImage>> WaitForAll(ThumbnailMaker& maker, size_t count) {
  std::vector<std::pair<QString, QImage>> all;
  QElapsedTimer t;
  t.start();
  while (all.size() < count && t.elapsed() < 60000) {
    for (auto& r : maker.TakeReady()) all.push_back(std::move(r));
    QThread::msleep(10);
  }
  return all;
}

TEST(Thumbnails, TheMakerWorksOffTheCallersThreadAndTheSecondListingDecodesNothing) {
  vxtest::TempDir dir;
  std::vector<QString> recs;
  for (int i = 0; i < 4; ++i)
    recs.push_back(
        Make(dir, QStringLiteral("NORM260323_2135%1.mp4").arg(i * 10, 2, 10, QChar(u'0')), 2));
  vxtest::WriteFileBytes(dir.file(QStringLiteral("broken.mp4")), "not video");
  recs.push_back(dir.file(QStringLiteral("broken.mp4")));
  const QString folder = dir.file(QStringLiteral("cache"));
  {
    ThumbnailCache cache(folder);
    ThumbnailMaker maker(cache);
    QElapsedTimer asked;
    asked.start();
    maker.Request(recs);
    maker.Request({recs[0]});  // asked twice: made once
    // Asking returns at once; the pictures come later.
    EXPECT_LT(asked.elapsed(), 50);
    const auto all = WaitForAll(maker, recs.size());
    ASSERT_EQ(all.size(), recs.size());
    for (size_t i = 0; i < recs.size(); ++i) {
      EXPECT_EQ(all[i].first, recs[i]);
      EXPECT_EQ(all[i].second.isNull(), i == 4) << i;
    }
    QThread::msleep(100);
    EXPECT_TRUE(maker.TakeReady().empty());
    EXPECT_TRUE(maker.Idle());
    EXPECT_EQ(cache.Decodes(), 5);
  }
  ThumbnailCache cache(folder);
  ThumbnailMaker maker(cache);
  maker.Request(recs);
  const auto all = WaitForAll(maker, recs.size());
  ASSERT_EQ(all.size(), recs.size());
  // Only the broken file is tried again: it has no picture to keep.
  EXPECT_EQ(cache.Decodes(), 1);
  // Ending the maker with work waiting stops it promptly.
  {
    ThumbnailCache fresh(dir.file(QStringLiteral("fresh")));
    QElapsedTimer t;
    t.start();
    {
      ThumbnailMaker busy(fresh);
      busy.Request(recs);
    }
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_LE(fresh.Decodes(), 1);
  }
}

}  // namespace
