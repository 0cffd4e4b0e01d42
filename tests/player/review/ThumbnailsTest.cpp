// Thumbnails: the front camera's picture at 1 s, cached by path, size and
// time stamp, made off the calling thread; and the seek bar's previews, the
// key frame nearest to a hovered time; on recordings made at test time (the
// recording maker puts a key frame at every whole second).
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <utime.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <map>
#include <thread>

#include "player/review/FrameGrab.h"
#include "player/review/SeekPreview.h"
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

// The key frame nearest to a time, before or after it: its time, and the
// picture grabbed exactly there (not the one at the time asked).
TEST(SeekPreviews, TheKeyFrameNearestToTheTimeAndItsPicture) {
  vxtest::TempDir dir;
  const QString rec = Make(dir, QStringLiteral("NORM260323_213500.mp4"), 6);
  struct Case {
    double asked, key;
  } cases[] = {{0.2, 0.0},
               {2.3, 2.0},
               {2.7, 3.0},
               {3.0, 3.0},
               {4.45, 4.0},
               // past the last key frame
               {5.8, 5.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    QImage picture, atKey, atAsked;
    double key = -1;
    QString error;
    ASSERT_TRUE(review::GrabKeyFrame(rec, c.asked, &picture, &key, &error)) << error.toStdString();
    EXPECT_NEAR(key, c.key, 0.001);
    ASSERT_TRUE(review::GrabPicture(rec, c.key, &atKey, &error));
    ASSERT_TRUE(review::GrabPicture(rec, c.asked, &atAsked, &error));
    EXPECT_LT(MeanDiff(picture, atKey), 1.0);
    // The bars' block has moved between the two: the picture is the key's.
    if (c.asked != c.key) {
      EXPECT_GT(MeanDiff(picture, atAsked), 3 * MeanDiff(picture, atKey) + 0.5);
    }
  }
  QImage picture;
  double key = 0;
  QString error;
  EXPECT_FALSE(review::GrabKeyFrame(dir.file("missing.mp4"), 1.0, &picture, &key, &error));
  EXPECT_FALSE(error.isEmpty());
}

// The picture's pipeline decodes on threads of its own at the caller's
// priority: a maker at idle priority never decodes in competition with
// playback. (GStreamer's default threads come from GLib's shared pool, at
// normal priority whoever starts the pipeline.)
TEST(FrameGrab, ThePipelineRunsAtTheCallersPriority) {
  vxtest::TempDir dir;
  const QString rec = dir.file(QStringLiteral("NORM260323_213500.mp4"));
  QProcess p;
  p.start(QStringLiteral(VX_BIN_DIR "/make-recording"),
          {"-o", rec, "--pattern", "1280x720", "--style", "road", "--noise", "--duration", "2"});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0);
  std::atomic<bool> done{false};
  std::atomic<int> grabbed{0};
  std::thread maker([&] {
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
    for (int i = 0; i < 20 && !done; ++i) {
      QImage picture;
      QString error;
      if (review::GrabPicture(rec, 1.0, &picture, &error)) ++grabbed;
    }
    done = true;
  });
  // The demuxer's streaming thread ("qtdemuxN:sink"), seen while it runs.
  std::map<QString, int> policies;
  QElapsedTimer t;
  t.start();
  while (!done) {
    for (const QString& task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
      QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
      if (!comm.open(QIODevice::ReadOnly)) continue;
      const QString name = QString::fromUtf8(comm.readAll()).trimmed();
      if (!name.startsWith(QStringLiteral("qtdemux"))) continue;
      const pid_t tid = pid_t(task.toInt());
      const int policy = sched_getscheduler(tid);
      if (policy >= 0) policies[name + QStringLiteral(" ") + task] = policy;
    }
    if (policies.size() >= 3 || t.elapsed() > 30000) done = true;
  }
  maker.join();
  EXPECT_GT(grabbed.load(), 0);
  ASSERT_FALSE(policies.empty()) << "no streaming thread was seen";
  for (const auto& [name, policy] : policies) EXPECT_EQ(policy, SCHED_IDLE) << name.toStdString();
}

std::vector<review::SeekPreview> WaitForPreview(review::SeekPreviews& previews) {
  std::vector<review::SeekPreview> all;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 30000) {
    for (auto& r : previews.TakeReady()) all.push_back(std::move(r));
    if (!all.empty() && previews.Idle()) break;
    QThread::msleep(5);
  }
  return all;
}

// Each decode answers every time between the one hovered and its key frame,
// so moving back and forth over known times decodes nothing again; a
// recording written again starts afresh.
TEST(SeekPreviews, OneDecodeAKeyFrameWhateverThePointerDoes) {
  vxtest::TempDir dir;
  const QString rec = Make(dir, QStringLiteral("NORM260323_213500.mp4"), 6);
  review::SeekPreviews previews;
  EXPECT_FALSE(previews.Cached(rec, 2300));
  QElapsedTimer asked;
  asked.start();
  previews.Request(rec, 2300);
  EXPECT_LT(asked.elapsed(), 50);  // asking never waits for the decode
  auto made = WaitForPreview(previews);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].recording, rec);
  EXPECT_EQ(made[0].askedMs, 2300);
  EXPECT_EQ(made[0].keyMs, 2000);
  EXPECT_EQ(made[0].picture.size(), QSize(review::kPreviewWidth, 108));
  QImage frame;
  QString error;
  ASSERT_TRUE(review::GrabPicture(rec, 2.0, &frame, &error));
  EXPECT_LT(MeanDiff(made[0].picture, frame.scaled(made[0].picture.size(), Qt::IgnoreAspectRatio,
                                                   Qt::SmoothTransformation)),
            2.0);
  EXPECT_EQ(previews.Decodes(), 1);

  // Between the key frames on either side of the time hovered: known, the
  // nearer of the two (halfway, the one before). Elsewhere: not yet.
  struct Known {
    int64_t at;
    int64_t key;  // -1: not known
  };
  const auto expect = [&](std::initializer_list<Known> known) {
    for (const Known& k : known) {
      const auto got = previews.Cached(rec, k.at);
      EXPECT_EQ(got ? got->keyMs : -1, k.key) << k.at;
    }
  };
  expect({{2000, 2000},
          {2150, 2000},
          {2500, 2000},
          {2501, 3000},
          {3000, 3000},
          {1900, -1},
          {3100, -1},
          {4500, -1}});
  const auto known = previews.Cached(rec, 2700);
  ASSERT_TRUE(known);
  ASSERT_TRUE(review::GrabPicture(rec, 3.0, &frame, &error));
  EXPECT_LT(MeanDiff(known->picture, frame.scaled(known->picture.size(), Qt::IgnoreAspectRatio,
                                                  Qt::SmoothTransformation)),
            2.0);
  previews.Request(rec, 4600);
  made = WaitForPreview(previews);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].keyMs, 5000);
  EXPECT_EQ(previews.Decodes(), 2);
  // Past the last key frame: it holds to the end.
  previews.Request(rec, 5800);
  made = WaitForPreview(previews);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].keyMs, 5000);
  EXPECT_EQ(previews.Decodes(), 3);
  // Back and forth over what is known: no decode; the stretch between 3 s
  // and 4 s was never asked for.
  expect({{2300, 2000}, {4400, 4000}, {2900, 3000}, {5999, 5000}, {4100, 4000}, {3400, -1}});
  EXPECT_EQ(previews.Decodes(), 3);
  // A request the cache answers meanwhile is answered without a decode.
  previews.Request(rec, 2800);
  made = WaitForPreview(previews);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].keyMs, 3000);
  EXPECT_EQ(previews.Decodes(), 3);

  // Written again (a new time stamp): nothing known of it.
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(rec).constData(), &st), 0);
  struct utimbuf times {
    st.st_atime, st.st_mtime + 10
  };
  ASSERT_EQ(::utime(QFile::encodeName(rec).constData(), &times), 0);
  EXPECT_FALSE(previews.Cached(rec, 2300));
  // Not a recording: no preview, and the maker goes on.
  vxtest::WriteFileBytes(dir.file(QStringLiteral("x.mp4")), "not video");
  previews.Request(dir.file(QStringLiteral("x.mp4")), 1000);
  QElapsedTimer t;
  t.start();
  while (!previews.Idle() && t.elapsed() < 30000) QThread::msleep(5);
  EXPECT_TRUE(previews.TakeReady().empty());
  previews.Request(rec, 2300);
  EXPECT_EQ(WaitForPreview(previews).size(), 1u);
}

}  // namespace
