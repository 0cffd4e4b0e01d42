// Recordings the camera did not write, made by ffmpeg at test time: other
// makers' codecs play with moving pictures or are refused with the codec
// named; a recording whose name is not UTF-8 plays; a file without read
// permission says so.

#include <gst/gst.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/PathBytes.h"
#include "player/media/GStreamerStart.h"
#include "player/media/GstHandles.h"
#include "player/playback/PlaybackEngine.h"
#include "tests/player/playback/PlaybackTestSupport.h"
#include "tests/support/FileAccessOverride.h"
#include "tests/support/TestSupport.h"

using playback::PlaybackEngine;
using vxtest::Media;
using vxtest::PollUntil;
using vxtest::Rig;

namespace {

struct Kind {
  const char* file;
  std::vector<const char*> codec;     // ffmpeg's options for the video
  const char* named;                  // what a refusal must name
  std::vector<const char*> decoders;  // every decoder of the codec, to take away
};

const Kind kKinds[] = {
    {"hev1.mp4",
     {"-c:v", "libx265", "-tag:v", "hev1", "-x265-params", "log-level=none"},
     "H.265",
     {"avdec_h265", "libde265dec", "vaapih265dec", "nvh265dec", "v4l2slh265dec"}},
    {"hvc1.mp4",
     {"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=none"},
     "H.265",
     {"avdec_h265", "libde265dec", "vaapih265dec", "nvh265dec", "v4l2slh265dec"}},
    {"mpeg4.avi", {"-c:v", "mpeg4"}, "MPEG-4", {"avdec_mpeg4", "avdec_msmpeg4"}},
    {"vp9.webm",
     {"-c:v", "libvpx-vp9"},
     "VP9",
     {"avdec_vp9", "vp9dec", "vp9alphadecodebin", "vaapivp9dec", "nvvp9dec"}},
    {"mjpeg.mov",
     {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"},
     "JPEG",
     {"avdec_mjpeg", "jpegdec", "vaapijpegdec", "nvjpegdec", "v4l2jpegdec"}},
};

// Two seconds of ffmpeg's moving test picture in the codec and container.
bool Make(const QString& path, const Kind& k) {
  QStringList args = {
      "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=30:duration=2"};
  for (const char* a : k.codec) args << QString::fromLatin1(a);
  if (k.codec.size() == 2)
    args << "-pix_fmt"
         << "yuv420p";
  args << path;
  QProcess ffmpeg;
  ffmpeg.start(QStringLiteral("ffmpeg"), args);
  return ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0 && QFile::exists(path);
}

// Plays the open recording and returns two pictures half a second apart.
std::pair<QImage, QImage> TwoPictures(Rig& rig) {
  std::pair<QImage, QImage> out;
  rig.engine.Play();
  PollUntil([&] { return rig.front.FrameCount() >= 5; }, 5000);
  rig.engine.GrabFrame(0, &out.first);
  const int seen = rig.front.FrameCount();
  PollUntil([&] { return rig.front.FrameCount() >= seen + 12; }, 5000);
  rig.engine.GrabFrame(0, &out.second);
  rig.engine.Stop();
  return out;
}

// Takes decoders away for one scope (rank none: never chosen).
class DecodersAway {
 public:
  explicit DecodersAway(const std::vector<const char*>& names) {
    for (const char* name : names) {
      if (media::GstRef<GstPluginFeature> f{
              gst_registry_lookup_feature(gst_registry_get(), name)}) {
        const guint rank = gst_plugin_feature_get_rank(f.get());
        gst_plugin_feature_set_rank(f.get(), GST_RANK_NONE);
        lowered_.emplace_back(std::move(f), rank);
      }
    }
  }
  ~DecodersAway() {
    for (auto& [f, rank] : lowered_) gst_plugin_feature_set_rank(f.get(), rank);
  }

 private:
  std::vector<std::pair<media::GstRef<GstPluginFeature>, guint>> lowered_;
};

}  // namespace

TEST(OtherCameras, EachKindPlaysWithMovingPicturesOrIsRefusedNamingItsCodec) {
  ASSERT_TRUE(media::EnsureGStreamer());
  vxtest::TempDir dir;
  for (const Kind& k : kKinds) {
    SCOPED_TRACE(k.file);
    const QString path = dir.file(QLatin1String(k.file));
    ASSERT_TRUE(Make(path, k));
    {
      // With the installed decoders: every kind plays here, and its pictures move.
      Rig rig;
      ASSERT_TRUE(rig.engine.Open(path)) << rig.engine.LastOpenError();
      EXPECT_GT(vxtest::WholeMs(rig.engine.GetDuration()), 1500u) << rig.engine.LastOpenError();
      const auto [a, b] = TwoPictures(rig);
      ASSERT_FALSE(a.isNull());
      ASSERT_FALSE(b.isNull());
      EXPECT_EQ(a.size(), QSize(160, 90));
      EXPECT_NE(a, b) << "the pictures move";
    }
    {
      // Without a decoder for it: unusable, and the reason names the codec.
      DecodersAway away(k.decoders);
      Rig rig;
      rig.engine.Open(path);
      EXPECT_EQ(vxtest::WholeMs(rig.engine.GetDuration()), 0u);
      EXPECT_NE(rig.engine.LastOpenError().find(k.named), std::string::npos)
          << rig.engine.LastOpenError();
    }
  }
}

TEST(OtherCameras, AnAlphaOnlyDecoderIsNotTakenForAPlainVp9Stream) {
  ASSERT_TRUE(media::EnsureGStreamer());
  vxtest::TempDir dir;
  const Kind& vp9 = kKinds[3];
  const QString path = dir.file(QLatin1String(vp9.file));
  ASSERT_TRUE(Make(path, vp9));
  // Only the alpha bin left: it refuses the stream before the first picture,
  // which the open reports naming the codec instead of a dark window.
  DecodersAway away({"avdec_vp9", "vp9dec", "vaapivp9dec", "nvvp9dec"});
  Rig rig;
  rig.engine.Open(path);
  EXPECT_EQ(vxtest::WholeMs(rig.engine.GetDuration()), 0u);
  EXPECT_NE(rig.engine.LastOpenError().find("VP9"), std::string::npos)
      << rig.engine.LastOpenError();
}

TEST(OtherCameras, ARecordingNamedWithBytesThatAreNotUtf8Plays) {
  vxtest::TempDir dir;
  const QByteArray name = QFile::encodeName(dir.path()) + "/\xff\xfe NORM.mp4";
  ASSERT_TRUE(QFile::copy(Media("two.mp4"), QStringLiteral("%1/plain.mp4").arg(dir.path())));
  ASSERT_EQ(::rename(QFile::encodeName(dir.file("plain.mp4")).constData(), name.constData()), 0);
  const QString path = platform::PathFromBytes(name);
  EXPECT_TRUE(platform::DisplayText(path).contains(QChar(0xFFFD)));
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(path)) << rig.engine.LastOpenError();
  EXPECT_GT(vxtest::WholeMs(rig.engine.GetDuration()), 0u);
  EXPECT_EQ(rig.engine.GetStreamCount(), 2);
  rig.engine.Play();
  EXPECT_TRUE(PollUntil([&] { return rig.front.FrameCount() >= 5; }, 5000));
  rig.engine.Stop();
}

TEST(OtherCameras, AFileWithoutReadPermissionSaysSo) {
  vxtest::TempDir dir;
  const QString path = dir.file("locked.mp4");
  ASSERT_TRUE(QFile::copy(Media("two.mp4"), path));
  ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
  vxtest::ScopedFileAccessOverrideOff asUser;
  if (!asUser.active()) GTEST_SKIP() << "cannot drop the file access override";
  Rig rig;
  EXPECT_FALSE(rig.engine.Open(path));
  EXPECT_EQ(rig.engine.LastOpenError(), "permission denied");
}
