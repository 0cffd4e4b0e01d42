// The export through GStreamer, on recordings made at test time with
// make-recording, decoded back frame by frame; and export-clip run as a user
// runs it.
#include <fcntl.h>
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "player/capture/OverlayExport.h"
#include "player/capture/TelemetryOverlay.h"
#include "player/media/EngineDecoders.h"
#include "player/telemetry/StreamSource.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

using capture::ExportChannel;
using capture::ExportRecording;
using capture::ExportRequest;
using capture::ExportResult;
using capture::OverlayExport;

namespace {

struct ToolRun {
  int code = -1;
  std::string err;
};

// Runs `program` with `args`; `env` (NAME=VALUE) is added to this process's
// environment for it.
ToolRun RunTool(const char* program, const std::vector<std::string>& args,
                const std::vector<std::string>& env = {}) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string errPath;
  const int errFd = vxtest::MakeTempFile("vx-export-err", &errPath);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  pid_t pid = 0;
  ToolRun r;
  std::vector<std::string> envAll = env;
  for (char** e = environ; *e; ++e) envAll.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : envAll) envp.push_back(e.data());
  envp.push_back(nullptr);
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(errFd);
  r.err = vxtest::ReadFileBytes(QString::fromStdString(errPath));
  unlink(errPath.c_str());
  return r;
}

// GPS fixes a second from 0 ms, each one at a new speed, so the overlay's
// text changes every second.
const char kLines[] =
    "0\tGPRMC,123519.000,A,4807.038,N,01131.000,E,022.4,084.4,230394,,*00\n"
    "1000\tGPRMC,123520.000,A,4807.040,N,01131.010,E,030.0,084.4,230394,,*00\n"
    "2000\tGPRMC,123521.000,A,4807.050,N,01131.020,E,040.0,084.4,230394,,*00\n"
    "3000\tGPRMC,123522.000,A,4807.060,N,01131.030,E,050.0,084.4,230394,,*00\n"
    "4000\tGPRMC,123523.000,A,4807.070,N,01131.040,E,060.0,084.4,230394,,*00\n"
    "5000\tGPRMC,123524.000,A,4807.080,N,01131.050,E,070.0,084.4,230394,,*00\n";

// A recording in `dir`: front 640x360 (bars), optionally a 320x180 rear
// (its own pattern), AAC audio, the GPS lines above; a keyframe a second.
QString MakeRecording(const vxtest::TempDir& dir, const char* name, int seconds, bool rear) {
  const QString lines = dir.file(QStringLiteral("lines.txt"));
  vxtest::WriteFileBytes(lines, kLines);
  const QString out = dir.file(QString::fromLatin1(name));
  std::vector<std::string> args = {"-o",         out.toStdString(),       "--pattern", "640x360",
                                   "--duration", std::to_string(seconds), "--audio",   "tone",
                                   "--lines",    lines.toStdString()};
  if (rear) args.insert(args.end(), {"--rear-pattern", "320x180", "--style", "road"});
  const ToolRun r = RunTool(VX_BIN_DIR "/make-recording", args);
  EXPECT_EQ(r.code, 0) << r.err;
  return out;
}

// The decoded picture of video stream `index` at `ms`, or a null image.
// With `luma` only its brightness, in grey: a file without colour details
// (Matroska) and its MP4 export may be turned into colours by different
// matrices, the brightness never.
QImage FrameAt(const QString& path, int index, int ms, bool luma = false) {
  gst_init(nullptr, nullptr);
  const std::string description =
      "filesrc location=\"" + path.toStdString() + "\" ! " +
      (path.endsWith(QLatin1String(".mkv")) ? "matroskademux" : "qtdemux") + " name=d d.video_" +
      std::to_string(index) +
      " ! queue ! decodebin ! videoconvert ! video/x-raw,format=" + (luma ? "GRAY8" : "BGRx") +
      " ! appsink name=s sync=false";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (error) g_error_free(error);
  if (!pipeline) return {};
  QImage picture;
  GstElement* sink = gst_bin_get_by_name(GST_BIN(pipeline), "s");
  gst_element_set_state(pipeline, GST_STATE_PAUSED);
  if (gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND) ==
          GST_STATE_CHANGE_SUCCESS &&
      gst_element_seek_simple(pipeline, GST_FORMAT_TIME,
                              GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                              // 2 ms in: Matroska's millisecond times let
                              // the frame before a whole second end just
                              // after it, and a seek there would show it.
                              gint64(ms + 2) * GST_MSECOND) &&
      gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND) ==
          GST_STATE_CHANGE_SUCCESS) {
    if (GstSample* sample = gst_app_sink_pull_preroll(GST_APP_SINK(sink))) {
      GstVideoInfo info;
      GstMapInfo map;
      GstBuffer* buffer = gst_sample_get_buffer(sample);
      if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
          gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        picture = QImage(map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                         GST_VIDEO_INFO_PLANE_STRIDE(&info, 0),
                         luma ? QImage::Format_Grayscale8 : QImage::Format_RGB32)
                      .copy()
                      .convertToFormat(QImage::Format_RGB32);
        gst_buffer_unmap(buffer, &map);
      }
      gst_sample_unref(sample);
    }
  }
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(sink);
  gst_object_unref(pipeline);
  return picture;
}

// Mean absolute difference of the colour channels over `area` (or, with
// `outside`, over everything but it).
double MeanDiff(const QImage& a, const QImage& b, const QRect& area, bool outside = false) {
  if (a.size() != b.size() || a.isNull()) return 1e9;
  double sum = 0;
  long long n = 0;
  for (int y = 0; y < a.height(); ++y) {
    const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (area.contains(x, y) == outside) continue;
      sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
             std::abs(qBlue(pa[x]) - qBlue(pb[x]));
      n += 3;
    }
  }
  return n ? sum / double(n) : 1e9;
}

telemetry::CTextData TelemetryOf(const QString& path) {
  telemetry::StreamSource source;
  telemetry::CTextData data;
  if (source.Load(path.toStdString())) data.Load(source);
  return data;
}

// Where the overlay box lies on a frame of `size` at `ms`.
QRect BoxAt(const telemetry::CTextData& data, int ms, QSize size,
            capture::OverlayCorner corner = capture::kDefaultOverlayCorner) {
  const capture::OverlayPicture box =
      capture::RenderOverlay(capture::OverlayText(data, ms), size, corner);
  return QRect(box.origin, box.picture.size());
}

struct Streams {
  double seconds = 0;
  std::vector<telemetry::StreamPin> pins;
};
Streams StreamsOf(const QString& path) {
  telemetry::StreamSource source;
  Streams s;
  if (source.Load(path.toStdString(), true)) {
    s.seconds = double(source.DurationMs()) / 1000.0;
    s.pins = source.Pins();
  }
  return s;
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

ExportRequest Request(const QString& source, const QString& target, bool overlay,
                      ExportChannel channel = ExportChannel::kFront, double from = 0,
                      double to = -1) {
  ExportRequest r;
  r.source = source;
  r.target = target;
  r.overlay = overlay;
  r.channel = channel;
  r.fromSeconds = from;
  r.toSeconds = to;
  return r;
}

TEST(OverlayExport, OverlayFramesCarryTheTextInTheBoxAndMatchThePlainOnesElsewhere) {
  vxtest::TempDir dir;
  const QString rec = MakeRecording(dir, "rec.mp4", 4, false);
  const QString withText = dir.file(QStringLiteral("overlay.mp4"));
  const QString plain = dir.file(QStringLiteral("plain.mp4"));
  QString error;
  ASSERT_EQ(ExportRecording(Request(rec, withText, true), nullptr, &error), ExportResult::kDone)
      << error.toStdString();
  ASSERT_EQ(ExportRecording(Request(rec, plain, false), nullptr, &error), ExportResult::kDone)
      << error.toStdString();

  const telemetry::CTextData data = TelemetryOf(rec);
  ASSERT_EQ(data.GpsCount(), 6u);
  for (int ms : {500, 2500}) {
    SCOPED_TRACE(ms);
    const QImage source = FrameAt(rec, 0, ms), over = FrameAt(withText, 0, ms),
                 copy = FrameAt(plain, 0, ms);
    ASSERT_FALSE(source.isNull());
    ASSERT_EQ(over.size(), QSize(640, 360));
    const QRect box = BoxAt(data, ms, over.size());
    ASSERT_FALSE(box.isEmpty());
    // The plain export is the camera's own stream: the same pictures.
    EXPECT_LT(MeanDiff(copy, source, QRect(0, 0, 640, 360)), 0.5);
    // The text changes the box; the rest differs only by the re-encoding.
    EXPECT_GT(MeanDiff(over, copy, box), 25.0);
    EXPECT_LT(MeanDiff(over, copy, box, true), 3.0);
    // The box drawn on a still at that time is what the video shows there.
    QImage still = copy.convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(
        capture::DrawTelemetryOverlay(still, data, uint32_t(ms), capture::kDefaultOverlayCorner));
    EXPECT_LT(MeanDiff(over, still, box), 8.0);
  }
  // Each frame gets the text of its own time: the speed changed between them.
  EXPECT_GT(MeanDiff(FrameAt(withText, 0, 500), FrameAt(withText, 0, 2500),
                     BoxAt(data, 500, QSize(640, 360))),
            2.0);

  const Streams out = StreamsOf(withText);
  EXPECT_NEAR(out.seconds, 4.0, 0.1);
  ASSERT_EQ(out.pins.size(), 2u);  // the video and the audio, no rear, no text
  EXPECT_EQ(out.pins[0].codec, "h264");
  EXPECT_EQ(out.pins[1].codec, "aac");
  EXPECT_EQ(Entries(dir.path()), QStringList({"lines.txt", "overlay.mp4", "plain.mp4", "rec.mp4"}));
}

TEST(OverlayExport, ARangeStartsAtItsKeyframeWhenCutAndAtItsFrameWhenReencoded) {
  vxtest::TempDir dir;
  for (const char* name : {"rec.mp4", "rec.mkv"}) {
    SCOPED_TRACE(name);
    const QString rec = MakeRecording(dir, name, 5, false);
    const telemetry::CTextData data = TelemetryOf(rec);
    struct Case {
      bool overlay;
      double from, to;
      int firstFrameMs;  // where the export's first picture comes from
      double seconds;
    };
    // The recording has a keyframe each second: a cut from 2.5 s starts at 2 s.
    // Matroska's millisecond times leave the frame before a whole second
    // overlapping it by a third of a millisecond: the range from 1 s.
    for (const Case& c : {Case{false, 2.5, 4.0, 2000, 2.0}, Case{true, 2.5, 4.0, 2500, 1.5},
                          Case{false, 0.0, 1.5, 0, 1.5}, Case{true, 3.2, -1, 3200, 1.8},
                          Case{true, 1.0, 3.0, 1000, 2.0}}) {
      SCOPED_TRACE(testing::Message() << "overlay " << c.overlay << " from " << c.from);
      const QString out = dir.file(QStringLiteral("range.mp4"));
      QString error;
      ASSERT_EQ(ExportRecording(Request(rec, out, c.overlay, ExportChannel::kFront, c.from, c.to),
                                nullptr, &error),
                ExportResult::kDone)
          << error.toStdString();
      EXPECT_NEAR(StreamsOf(out).seconds, c.seconds, 0.1);
      const bool luma = QString::fromLatin1(name).endsWith(QLatin1String(".mkv"));
      const QImage first = FrameAt(out, 0, 0, luma);
      ASSERT_FALSE(first.isNull());
      const QRect box = c.overlay ? BoxAt(data, c.firstFrameMs, first.size()) : QRect();
      // The first picture is the source's at that time, and not its
      // neighbours' half a second either way (the pattern's block moves).
      const double here = MeanDiff(first, FrameAt(rec, 0, c.firstFrameMs, luma), box, true);
      EXPECT_LT(here, c.overlay ? 3.0 : 0.5);
      for (int other : {c.firstFrameMs - 500, c.firstFrameMs + 500}) {
        if (other < 0) continue;
        EXPECT_GT(MeanDiff(first, FrameAt(rec, 0, other, luma), box, true), here + 1.0) << other;
      }
      QFile::remove(out);
    }
  }
}

TEST(OverlayExport, TheChannelPicksTheFrontOrTheRearStream) {
  vxtest::TempDir dir;
  const QString rec = MakeRecording(dir, "two.mp4", 2, true);
  struct Case {
    ExportChannel channel;
    int stream;
    QSize size;
  };
  for (const Case& c : {Case{ExportChannel::kFront, 0, QSize(640, 360)},
                        Case{ExportChannel::kRear, 1, QSize(320, 180)}}) {
    for (bool overlay : {false, true}) {
      SCOPED_TRACE(testing::Message() << "stream " << c.stream << " overlay " << overlay);
      const QString out = dir.file(QStringLiteral("one.mp4"));
      QString error;
      ASSERT_EQ(ExportRecording(Request(rec, out, overlay, c.channel), nullptr, &error),
                ExportResult::kDone)
          << error.toStdString();
      const Streams s = StreamsOf(out);
      ASSERT_EQ(s.pins.size(), 2u);
      EXPECT_EQ(QSize(s.pins[0].width, s.pins[0].height), c.size);
      const QImage got = FrameAt(out, 0, 1000);
      const QImage want = FrameAt(rec, c.stream, 1000);
      const QImage otherStream =
          FrameAt(rec, 1 - c.stream, 1000).scaled(c.size, Qt::IgnoreAspectRatio);
      const QRect box = overlay ? BoxAt(TelemetryOf(rec), 1000, c.size) : QRect();
      const double same = MeanDiff(got, want, box, true);
      EXPECT_LT(same, overlay ? 3.0 : 0.5);
      EXPECT_GT(MeanDiff(got, otherStream, box, true), same + 3.0);
      QFile::remove(out);
    }
  }
}

TEST(ExportLayout, WhereEachCameraLies) {
  using capture::LayoutFor;
  using capture::OverlayCorner;
  const QSize hd(1920, 1080), rear(1280, 720);
  struct Case {
    ExportChannel channel;
    QSize front, rear;
    OverlayCorner corner;
    QSize output;
    QRect frontRect, rearRect;
  };
  const Case cases[] = {
      {ExportChannel::kFront, hd, rear, OverlayCorner::kTopRight, hd, QRect(0, 0, 1920, 1080), {}},
      {ExportChannel::kRear, hd, rear, OverlayCorner::kTopRight, rear, {}, QRect(0, 0, 1280, 720)},
      // Side by side: each at its own size, the smaller one centred.
      {ExportChannel::kBoth, hd, rear, OverlayCorner::kTopRight, QSize(3200, 1080),
       QRect(0, 0, 1920, 1080), QRect(1920, 180, 1280, 720)},
      {ExportChannel::kBoth, QSize(641, 361), QSize(320, 180), OverlayCorner::kTopRight,
       QSize(960, 360), QRect(0, 0, 640, 360), QRect(640, 90, 320, 180)},
      // The rear at a quarter of the width, on the right, away from the
      // overlay's row: above the stamp line with the box at the top, half a
      // line down with the box at the bottom.
      {ExportChannel::kPictureInPicture, hd, rear, OverlayCorner::kTopRight, hd,
       QRect(0, 0, 1920, 1080), QRect(1418, 702, 480, 270)},
      {ExportChannel::kPictureInPicture, hd, rear, OverlayCorner::kBottomLeft, hd,
       QRect(0, 0, 1920, 1080), QRect(1418, 22, 480, 270)},
      // A recording without a rear camera has no layout that needs one.
      {ExportChannel::kBoth, hd, QSize(), OverlayCorner::kTopRight, QSize(), {}, {}},
      {ExportChannel::kPictureInPicture, hd, QSize(), OverlayCorner::kTopRight, QSize(), {}, {}},
      {ExportChannel::kRear, hd, QSize(), OverlayCorner::kTopRight, QSize(), {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << capture::ExportChannelName(c.channel) << " "
                                    << c.front.width() << " corner " << int(c.corner));
    const capture::ExportLayout l = LayoutFor(c.channel, c.front, c.rear, c.corner);
    EXPECT_EQ(l.output, c.output);
    EXPECT_EQ(l.front, c.frontRect);
    EXPECT_EQ(l.rear, c.rearRect);
  }
  for (const char* name : {"front", "rear", "both", "pip"}) {
    ExportChannel channel{};
    ASSERT_TRUE(capture::ParseExportChannel(QString::fromLatin1(name), &channel)) << name;
    EXPECT_STREQ(capture::ExportChannelName(channel), name);
  }
  ExportChannel channel{};
  EXPECT_FALSE(capture::ParseExportChannel(QStringLiteral("Both"), &channel));
}

// Both cameras joined, the rear small in the front, and the rear alone, each
// with the overlay in a corner of its own: one video stream of the layout's
// size, the sound, the range's length, each camera's picture where the
// layout puts it and the box in the corner asked for.
TEST(OverlayExport, ChannelsAndCornersOfAReencodedRange) {
  vxtest::TempDir dir;
  const QString rec = MakeRecording(dir, "two.mp4", 3, true);
  const telemetry::CTextData data = TelemetryOf(rec);
  using capture::OverlayCorner;
  struct Case {
    ExportChannel channel;
    OverlayCorner corner;
  };
  for (const Case& c : {Case{ExportChannel::kBoth, OverlayCorner::kTopRight},
                        Case{ExportChannel::kPictureInPicture, OverlayCorner::kBottomLeft},
                        Case{ExportChannel::kRear, OverlayCorner::kBottomRight}}) {
    SCOPED_TRACE(capture::ExportChannelName(c.channel));
    const QString out = dir.file(QStringLiteral("joined.mp4"));
    ExportRequest request = Request(rec, out, true, c.channel, 0.5, 2.0);
    request.corner = c.corner;
    QString error;
    ASSERT_EQ(ExportRecording(request, nullptr, &error), ExportResult::kDone)
        << error.toStdString();
    const capture::ExportLayout layout =
        capture::LayoutFor(c.channel, QSize(640, 360), QSize(320, 180), c.corner);
    const Streams s = StreamsOf(out);
    ASSERT_EQ(s.pins.size(), 2u);
    EXPECT_EQ(s.pins[0].kind, telemetry::PinKind::Video);
    EXPECT_EQ(QSize(s.pins[0].width, s.pins[0].height), layout.output);
    EXPECT_EQ(s.pins[1].codec, "aac");
    EXPECT_NEAR(s.seconds, 1.5, 1.0 / 30 + 0.005);

    const QImage got = FrameAt(out, 0, 500);
    ASSERT_EQ(got.size(), layout.output);
    const QRect box = BoxAt(data, 1000, layout.output, c.corner);
    // Each camera's picture of the same time, where the layout puts it.
    QImage want(layout.output, QImage::Format_RGB32);
    want.fill(Qt::black);
    {
      QPainter painter(&want);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      if (!layout.front.isEmpty()) painter.drawImage(layout.front, FrameAt(rec, 0, 1000));
      if (!layout.rear.isEmpty()) painter.drawImage(layout.rear, FrameAt(rec, 1, 1000));
    }
    const QImage wantNoBox = want;
    EXPECT_LT(MeanDiff(got, want, box, true), 4.0);
    // The box is in its corner: it changed the picture there, and drawn
    // onto the cameras' pictures it is what the export shows. Its text is
    // that of 1 s into the recording (the speed changes each second), so
    // the joined picture's frames carry the recording's times, not their
    // own from the range's start.
    EXPECT_GT(MeanDiff(got, wantNoBox, box), 25.0);
    ASSERT_TRUE(capture::DrawTelemetryOverlay(want, data, 1000, c.corner));
    EXPECT_LT(MeanDiff(got, want, box), 10.0);
    QDir().mkpath(vxtest::ScreenshotDir());
    got.save(vxtest::ScreenshotDir() +
             QStringLiteral("/export-%1.png").arg(capture::ExportChannelName(c.channel)));
    QFile::remove(out);
  }
  // Joined without the overlay, still one re-encoded stream with the sound.
  const QString plain = dir.file(QStringLiteral("plain-both.mp4"));
  QString error;
  ASSERT_EQ(ExportRecording(Request(rec, plain, false, ExportChannel::kBoth), nullptr, &error),
            ExportResult::kDone)
      << error.toStdString();
  const Streams s = StreamsOf(plain);
  ASSERT_EQ(s.pins.size(), 2u);
  EXPECT_EQ(QSize(s.pins[0].width, s.pins[0].height), QSize(960, 360));
  EXPECT_NEAR(s.seconds, 3.0, 1.0 / 30 + 0.005);
}

TEST(OverlayExport, CancelLeavesNoFileAndTheOldTargetAsItWas) {
  vxtest::TempDir dir;
  const QString rec = MakeRecording(dir, "long.mp4", 30, false);
  const QString target = dir.file(QStringLiteral("old.mp4"));
  vxtest::WriteFileBytes(target, "the old export");
  for (int afterMs : {0, 300}) {
    SCOPED_TRACE(afterMs);
    OverlayExport job;
    ASSERT_TRUE(job.Start(Request(rec, target, true)));
    EXPECT_FALSE(job.Start(Request(rec, target, true)));  // one at a time
    if (afterMs > 0) {
      ASSERT_TRUE(vxtest::WaitFor([&] { return job.Fraction() > 0.0; }, 10000)) << "no progress";
      EXPECT_LT(job.Fraction(), 1.0);
    }
    job.Cancel();
    EXPECT_EQ(job.Wait(5000), ExportResult::kCancelled);
    EXPECT_EQ(vxtest::ReadFileBytes(target), "the old export");
    EXPECT_EQ(Entries(dir.path()), QStringList({"lines.txt", "long.mp4", "old.mp4"}));
  }
  // The same object runs the next export to its end, over the old file.
  OverlayExport job;
  ASSERT_TRUE(job.Start(Request(rec, target, false, ExportChannel::kFront, 0, 2)));
  EXPECT_EQ(job.Wait(30000), ExportResult::kDone) << job.ErrorText().toStdString();
  EXPECT_DOUBLE_EQ(job.Fraction(), 1.0);
  EXPECT_NEAR(StreamsOf(target).seconds, 2.0, 0.1);
}

TEST(OverlayExport, FailuresSayWhyAndLeaveTheOldTarget) {
  vxtest::TempDir dir;
  const QString one = MakeRecording(dir, "one.mp4", 2, false);
  const QString junk = dir.file(QStringLiteral("junk.mp4"));
  vxtest::WriteFileBytes(junk, std::string(100000, 'x'));
  const QString target = dir.file(QStringLiteral("old.mp4"));
  vxtest::WriteFileBytes(target, "the old export");
  struct Case {
    const char* what;
    ExportRequest request;
    const char* reason;
  };
  const Case cases[] = {
      {"not a recording", Request(junk, target, true), "not a recording"},
      {"no rear stream", Request(one, target, false, ExportChannel::kRear), "no rear"},
      // The text track's last line (5 s) makes the file longer than its
      // video (2 s).
      {"range after the end", Request(one, target, true, ExportChannel::kFront, 8, 9),
       "after the end"},
      {"range past the video", Request(one, target, false, ExportChannel::kFront, 3, 4),
       "holds no picture"},
      {"range past the video, overlay", Request(one, target, true, ExportChannel::kFront, 3),
       "holds no picture"},
      {"range backwards", Request(one, target, false, ExportChannel::kFront, 1.5, 1.0),
       "before it starts"},
      {"a folder as recording", Request(dir.path(), target, false), "not a regular file"},
      {"no such folder", Request(one, dir.file(QStringLiteral("none/out.mp4")), false),
       "cannot create"},
      {"onto itself", Request(one, one, false), "recording itself"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString error;
    EXPECT_EQ(ExportRecording(c.request, nullptr, &error), ExportResult::kFailed);
    EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    EXPECT_EQ(vxtest::ReadFileBytes(target), "the old export");
    EXPECT_EQ(Entries(dir.path()), QStringList({"junk.mp4", "lines.txt", "old.mp4", "one.mp4"}));
  }
  const Streams itself = StreamsOf(one);  // the recording itself untouched
  ASSERT_EQ(itself.pins.size(), 2u);
  EXPECT_EQ(itself.pins[0].codec, "h264");
}

telemetry::CTextData Fixes(const std::vector<std::pair<uint32_t, const char*>>& lines) {
  telemetry::CTextData d;
  for (const auto& [t, line] : lines) d.AddLine(line, t, false);
  return d;
}

TEST(TelemetryOverlay, TextForATime) {
  const auto munich = Fixes({{1000, "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394"},
                             {2000, "GPRMC,123520,A,4807.038,N,01131.000,E,030.0,084.4,230394"}});
  const auto sydney = Fixes({{4500, "GPRMC,200000,A,3351.5000,S,15112.6000,W,10.0,90.0,050514"}});
  const auto noFix = Fixes({{0, "GPRMC,,V,,,,,,,,"}});
  struct Case {
    const telemetry::CTextData* data;
    uint32_t ms;
    const char* text;
  };
  const Case cases[] = {
      // The clock of the nearest fix, moved on to the frame's time, at UTC+9;
      // speed and position as the read-outs show them (from the next fix).
      {&munich, 1500, "1994/03/23 21:35:19  56 km/h  N 48.11730 E 011.51667"},
      {&munich, 1999, "1994/03/23 21:35:19  56 km/h  N 48.11730 E 011.51667"},
      {&munich, 2000, "1994/03/23 21:35:20  --- km/h"},
      {&munich, 0, "1994/03/23 21:35:18  41 km/h  N 48.11730 E 011.51667"},
      // 20:00 UTC is five in the morning of the next day at the camera.
      {&sydney, 4000, "2014/05/06 04:59:59  19 km/h  S 33.85833 W 151.21000"},
      // Too far from any fix for a clock; a fix without a date gives none.
      {&sydney, 9000, "----/--/-- --:--:--  --- km/h"},
      {&noFix, 0, "----/--/-- --:--:--  --- km/h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(capture::OverlayText(*c.data, c.ms).toStdString(), c.text);
  }
}

TEST(TelemetryOverlay, TheBoxSitsInItsCornerAndNothingElseChanges) {
  const auto data = Fixes({{1000, "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394"}});
  using capture::OverlayCorner;
  // A still keeps its box at the lower left; a clip's goes where it is asked.
  struct Case {
    bool still;  // drawn with the still capture's default corner
    OverlayCorner corner;
    bool right, bottom;
  };
  const Case cases[] = {
      {true, OverlayCorner::kBottomLeft, false, true},
      {false, OverlayCorner::kTopLeft, false, false},
      {false, OverlayCorner::kTopRight, true, false},
      {false, OverlayCorner::kBottomRight, true, true},
  };
  for (const Case& c : cases) {
    for (const QSize size : {QSize(1920, 1080), QSize(320, 180)}) {
      SCOPED_TRACE(testing::Message() << size.width() << " corner " << int(c.corner));
      QImage still(size, QImage::Format_RGB32);
      still.fill(QColor(200, 180, 40));
      const QImage before = still;
      ASSERT_TRUE(c.still ? capture::DrawTelemetryOverlay(still, data, 500)
                          : capture::DrawTelemetryOverlay(still, data, 500, c.corner));
      const QRect box = BoxAt(data, 500, size, c.corner);
      if (c.right)
        EXPECT_GT(box.right(), size.width() * 19 / 20);
      else
        EXPECT_LT(box.left(), size.width() / 20);
      if (c.bottom)
        EXPECT_GT(box.bottom(), size.height() * 9 / 10);
      else
        EXPECT_LT(box.top(), size.height() / 10);
      EXPECT_GT(box.width(), size.width() / 3);  // the whole line fits, readable
      EXPECT_LE(box.right(), size.width());
      EXPECT_LE(box.bottom(), size.height());
      EXPECT_GT(MeanDiff(still, before, box), 40.0);
      EXPECT_EQ(MeanDiff(still, before, box, true), 0.0);
      if (c.still) {
        QDir().mkpath(vxtest::ScreenshotDir());
        still.save(vxtest::ScreenshotDir() +
                   QStringLiteral("/still-overlay-%1.png").arg(size.width()));
      }
    }
  }
  QImage none;
  EXPECT_FALSE(capture::DrawTelemetryOverlay(none, data, 0));
}

TEST(ExportClipTool, CommandLineErrorsAndResults) {
  vxtest::TempDir dir;
  const QString rec = MakeRecording(dir, "rec.mp4", 2, false);
  const std::string r = rec.toStdString(), out = dir.file(QStringLiteral("out.mp4")).toStdString();
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {{}, 2, "a recording and an output"},
      {{r}, 2, "a recording and an output"},
      {{r, out, "--channel", "side"}, 2, "unknown channel"},
      {{r, out, "--from", "2", "--to", "1"}, 2, "--to must lie after --from"},
      {{r, out, "--from", "-1"}, 2, "--from needs a time"},
      {{r, out, "--bogus"}, 2, "unknown option"},
      {{r, out, "x"}, 2, "one recording and one output"},
      {{dir.path().toStdString(), out}, 1, "not a regular file"},
      {{"/dev/null", out}, 1, "not a regular file"},
      {{r + ".missing", out}, 1, "No such file"},
      {{r, out, "--channel", "rear"}, 1, "no rear camera stream"},
      {{r, out, "--channel", "both"}, 1, "no rear camera stream"},
      {{r, out, "--channel", "pip", "--overlay"}, 1, "no rear camera stream"},
      {{r, out, "--corner", "middle"}, 2, "unknown corner"},
      {{r, out, "--corner"}, 2, "--corner needs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ToolRun run = RunTool(VX_BIN_DIR "/export-clip", c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
  }
  const ToolRun ok = RunTool(VX_BIN_DIR "/export-clip", {r, out, "--overlay", "--from", "0.5",
                                                         "--to", "1.5", "--channel", "front"});
  EXPECT_EQ(ok.code, 0) << ok.err;
  EXPECT_NEAR(StreamsOf(QString::fromStdString(out)).seconds, 1.0, 0.1);
}

// The factories of the elements GStreamer makes while it is held, from the
// element factory's own trace (its "creating element" lines), as a user would
// see them with GST_DEBUG=GST_ELEMENT_FACTORY:4. GStreamer must be started.
class FactoryLog {
 public:
  FactoryLog() {
    gst_debug_set_active(TRUE);
    gst_debug_remove_log_function(gst_debug_log_default);
    gst_debug_add_log_function(&FactoryLog::Log, this, nullptr);
    gst_debug_set_threshold_for_name("GST_ELEMENT_FACTORY", GST_LEVEL_INFO);
  }
  ~FactoryLog() {
    gst_debug_unset_threshold_for_name("GST_ELEMENT_FACTORY");
    gst_debug_remove_log_function(&FactoryLog::Log);
    gst_debug_add_log_function(gst_debug_log_default, nullptr, nullptr);
  }
  std::vector<std::string> Made() {
    std::lock_guard<std::mutex> lock(mutex_);
    return made_;
  }

 private:
  static void Log(GstDebugCategory* category, GstDebugLevel, const gchar*, const gchar*, gint,
                  GObject*, GstDebugMessage* message, gpointer self) {
    if (std::strcmp(gst_debug_category_get_name(category), "GST_ELEMENT_FACTORY") != 0) return;
    const std::vector<std::string> names = CreatedIn(gst_debug_message_get(message));
    auto* log = static_cast<FactoryLog*>(self);
    std::lock_guard<std::mutex> lock(log->mutex_);
    log->made_.insert(log->made_.end(), names.begin(), names.end());
  }

 public:
  // The factory names of the "creating element" lines in `text`.
  static std::vector<std::string> CreatedIn(const std::string& text) {
    static const std::string kMark = "creating element \"";
    std::vector<std::string> names;
    for (size_t at = text.find(kMark); at != std::string::npos; at = text.find(kMark, at)) {
      at += kMark.size();
      const size_t end = text.find('"', at);
      if (end == std::string::npos) break;
      names.push_back(text.substr(at, end - at));
    }
    return names;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> made_;
};

bool Has(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The export burns the overlay into pictures it decodes itself: in the player,
// in this test (where no engine ever started GStreamer) and in export-clip,
// it decodes the camera's H.264 with the engine's own decoder, never with the
// installed one.
TEST(ExportDecoders, TheOverlayExportAndExportClipDecodeWithTheEngineDecoder) {
  vxtest::TempDir dir;
  const QString rec = MakeRecording(dir, "rec.mp4", 2, false);
  {
    gst_init(nullptr, nullptr);
    FactoryLog log;
    QString error;
    ASSERT_EQ(ExportRecording(Request(rec, dir.file(QStringLiteral("in-process.mp4")), true),
                              nullptr, &error),
              ExportResult::kDone)
        << error.toStdString();
    const std::vector<std::string> made = log.Made();
    EXPECT_TRUE(Has(made, media::kEngineH264Decoder)) << ::testing::PrintToString(made);
    EXPECT_FALSE(Has(made, "avdec_h264")) << ::testing::PrintToString(made);
  }
  const QString trace = dir.file(QStringLiteral("gst.log"));
  const std::string out = dir.file(QStringLiteral("tool.mp4")).toStdString();
  const ToolRun run = RunTool(VX_BIN_DIR "/export-clip", {rec.toStdString(), out, "--overlay"},
                              {"GST_DEBUG=GST_ELEMENT_FACTORY:4", "GST_DEBUG_NO_COLOR=1",
                               "GST_DEBUG_FILE=" + trace.toStdString()});
  ASSERT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> made = FactoryLog::CreatedIn(vxtest::ReadFileBytes(trace));
  EXPECT_TRUE(Has(made, "qtdemux")) << "the trace holds the tool's elements";
  EXPECT_TRUE(Has(made, media::kEngineH264Decoder)) << ::testing::PrintToString(made);
  EXPECT_FALSE(Has(made, "avdec_h264")) << ::testing::PrintToString(made);
  EXPECT_NEAR(StreamsOf(QString::fromStdString(out)).seconds, 2.0, 0.1);
}

}  // namespace
