// The playback engine on real recordings made at test time (see
// make-fixtures.sh): front = SMPTE bars 160x90, rear = plain blue 128x72.

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

#include "platform/SettingsStore.h"
#include "player/media/ContainerType.h"
#include "player/media/EngineDecoders.h"
#include "player/playback/MediaGraph.h"
#include "player/playback/PlaybackEngine.h"
#include "player/telemetry/StreamSource.h"
#include "player/telemetry/TextData.h"
#include "tests/player/playback/PlaybackTestSupport.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/playrec/WidgetSurface.h"

using namespace media;
using namespace playback;
using vxtest::Graph;
using vxtest::MeanColour;
using vxtest::Media;
using vxtest::Near;
using vxtest::PollUntil;
using vxtest::Rig;
using vxtest::SeekLanded;

namespace {

// Positions, durations and frame timestamps are compared in this unit. SeekTo takes milliseconds,
// and one millisecond is 10,000 units, so SeekTo(1000) is expected to read back as 10,000,000.
constexpr int64_t kSecond = 10'000'000;  // 100-ns units
// Integer division gives 333,333, the usual tolerance below: a seek shows the frame nearest its
// target, so a timestamp may differ from the requested time by up to about a thirtieth of a
// second.
constexpr int64_t kFrame = kSecond / 30;

// Compares whole names, so a longer element name that merely contains the wanted text does not
// count as a match.
bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The SMPTE bars of the front picture, as the test pattern draws them (full
// intensity): the top two thirds are seven bars from grey to blue; the
// bottom quarter starts with a dark blue-grey block.
void ExpectFrontPicture(const QImage& image) {
  // A failed ASSERT leaves only this helper, not the calling test. It still keeps the sampling
  // below from running on a picture of the wrong size.
  ASSERT_EQ(image.size(), QSize(160, 90));
  ASSERT_EQ(image.format(), QImage::Format_RGB32);
  // 160 / 7 truncates to 22, so bar i is sampled at x = 22 * i + 11. The last one, i = 6, gives
  // 143, still well inside the rightmost bar, which starts near 137.
  const int bar = 160 / 7;
  auto top = [&](int i) { return MeanColour(image, i * bar + bar / 2, 10); };
  EXPECT_TRUE(Near(top(0), 255, 255, 255)) << "grey bar " << top(0).name().toStdString();
  EXPECT_TRUE(Near(top(1), 255, 255, 0)) << "yellow bar " << top(1).name().toStdString();
  EXPECT_TRUE(Near(top(2), 0, 255, 255)) << "cyan bar " << top(2).name().toStdString();
  EXPECT_TRUE(Near(top(3), 0, 255, 0)) << "green bar " << top(3).name().toStdString();
  EXPECT_TRUE(Near(top(5), 255, 0, 0)) << "red bar " << top(5).name().toStdString();
  EXPECT_TRUE(Near(top(6), 0, 0, 255)) << "blue bar " << top(6).name().toStdString();
  // Top row first: the bottom-left block is dark, not the grey of the top.
  QColor bottom = MeanColour(image, bar / 2, 85);
  // The white bar above sums to 765 over its three channels, so a limit of 300 tells the dark
  // block from it and fails a picture delivered upside down.
  EXPECT_LT(bottom.red() + bottom.green() + bottom.blue(), 300) << bottom.name().toStdString();
  // Every pixel is opaque 32-bit: 0xFFRRGGBB.
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
}

// The two samples lie ten pixels in from opposite corners, (10, 10) and (127 - 10, 71 - 10), so a
// picture that is filled at the top but not down to its last rows does not pass.
void ExpectRearPicture(const QImage& image) {
  ASSERT_EQ(image.size(), QSize(128, 72));
  EXPECT_TRUE(Near(MeanColour(image, 10, 10), 0, 0, 255))
      << MeanColour(image, 10, 10).name().toStdString();
  EXPECT_TRUE(Near(MeanColour(image, 117, 61), 0, 0, 255));
}

}  // namespace

// ------------------------------------------------------------ pure rules

TEST(PlaybackRules, RateTableAndItsEdges) {
  // Slider positions 1 to 9 map to rates, with 5 as normal speed. Below it a step is 0.2, above it
  // 0.25, so 4 gives 0.8 and 6 gives 1.25. Positions outside the range (0, 10, -3) fall back to
  // normal speed instead of being held at the nearest end.
  const std::pair<int, float> cases[] = {{1, 0.2f}, {2, 0.4f},  {3, 0.6f},  {4, 0.8f},
                                         {5, 1.0f}, {6, 1.25f}, {7, 1.5f},  {8, 1.75f},
                                         {9, 2.0f}, {0, 1.0f},  {10, 1.0f}, {-3, 1.0f}};
  for (auto [p, rate] : cases) EXPECT_FLOAT_EQ(RateForPosition(p), rate) << "position " << p;
}

// Ten steps cover 0 to 0xFFFF, and fractions are cut off: step 5 is 32767.5, which becomes 0x7FFF.
// Unlike the rate table, positions outside 0 to 10 are held at the nearest end. PackedVolume
// repeats the 16-bit level in both halves of a 32-bit value.
TEST(PlaybackRules, VolumeLevels) {
  EXPECT_EQ(VolumeLevel(0), 0u);
  EXPECT_EQ(VolumeLevel(5), 0x7FFFu);
  EXPECT_EQ(VolumeLevel(10), 0xFFFFu);
  EXPECT_EQ(VolumeLevel(1), 6553u);     // trunc(6553.5)
  EXPECT_EQ(VolumeLevel(11), 0xFFFFu);  // held at full
  EXPECT_EQ(VolumeLevel(-1), 0u);
  EXPECT_EQ(PackedVolume(5), 0x7FFF7FFFu);
  EXPECT_EQ(PackedVolume(10), 0xFFFFFFFFu);
}

TEST(PlaybackRules, DecoderThreadsFollowThePictureAndTheAllowedCpus) {
  // The picture size picks 2 or 4 threads and the CPU count then caps the result. 1280x720 still
  // gets 2 while one more line, 1280x721, gets 4; 1920x1080 wants 4 but gets 3 on three CPUs. The
  // result does not drop below 1, even for a CPU count of 0.
  struct Case {
    int width, height, cpus, threads;
  } cases[] = {
      {160, 90, 16, 2},    {1280, 720, 16, 2}, {1280, 720, 1, 1},
      {1920, 1080, 16, 4}, {1920, 1080, 3, 3}, {1920, 1080, 2, 2},
      {3840, 2160, 16, 4}, {1280, 721, 8, 4},  {0, 0, 16, 2},  // size unknown: the small count
      {1920, 1080, 0, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DecoderThreads(c.width, c.height, c.cpus), c.threads)
        << c.width << "x" << c.height << " on " << c.cpus;
  // The real count depends on the machine running the test and on how many of its CPUs this
  // process may use, so just the bounds are fixed here.
  EXPECT_GE(AllowedCpus(), 1);
  EXPECT_LE(AllowedCpus(), static_cast<int>(std::thread::hardware_concurrency()));
}

TEST(PlaybackRules, TheCamerasContainersAreKnownFromTheirFirstBytes) {
  // Appends byte by byte so that zero bytes stay in the string. Building the same data from a C
  // string would stop at the first zero.
  const auto bytes = [](std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(static_cast<char>(b));
    return s;
  };
  // The last byte goes with the length of the name that follows: 0x88 before the eight letters of
  // "matroska". The WebM case therefore keeps the first 11 bytes and puts 0x84 before its four
  // letters.
  const std::string ebml =
      bytes({0x1A, 0x45, 0xDF, 0xA3, 0x9F, 0x42, 0x86, 0x81, 0x01, 0x42, 0x82, 0x88});
  struct Case {
    const char* what;
    std::string head;
    const char* type;  // null: left to the full type finder
  } cases[] = {
      {"MP4", bytes({0, 0, 0, 0x20}) + "ftypisom" + std::string(20, '\0'), "video/quicktime"},
      {"QuickTime", bytes({0, 0, 0, 0x14}) + "ftypqt  " + std::string(8, '\0'), "video/quicktime"},
      {"Matroska", ebml + "matroska" + std::string(8, '\0'), "video/x-matroska"},
      {"WebM", ebml.substr(0, 11) + bytes({0x84}) + "webm" + std::string(8, '\0'), "video/webm"},
      {"EBML of another kind", ebml + "mystery!" + std::string(8, '\0'), nullptr},
      {"ftyp box too small", bytes({0, 0, 0, 0x08}) + "ftypisom" + std::string(8, '\0'), nullptr},
      {"ftyp box absurdly large", bytes({0x7F, 0, 0, 0}) + "ftypisom" + std::string(8, '\0'),
       nullptr},
      {"ftyp in the wrong place", "ftyp" + bytes({0, 0, 0, 0x20}) + "isom" + std::string(8, '\0'),
       nullptr},
      {"too short", bytes({0, 0, 0, 0x20}) + "ftyp", nullptr},
      {"AVI", "RIFF" + bytes({0, 0, 0, 0}) + "AVI LIST" + std::string(8, '\0'), nullptr},
      {"empty", "", nullptr},
  };
  for (const Case& c : cases) {
    // The size is passed along with the pointer because most heads contain zero bytes. The CapsRef
    // holds the returned caps for this round, and tests false when the container was not
    // recognised.
    CapsRef caps(SniffContainer(reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size()));
    if (!c.type) {
      // Null is the right answer here, not an error: it leaves the decision to the slower full
      // search. There is no structure to read in that case, so the loop moves on.
      EXPECT_FALSE(caps) << c.what;
      continue;
    }
    ASSERT_TRUE(caps) << c.what;
    EXPECT_STREQ(gst_structure_get_name(gst_caps_get_structure(caps.get(), 0)), c.type) << c.what;
  }
}

TEST(PlaybackGraph, AContainerTheCameraDoesNotWriteStillOpens) {
  // AVI is not recognised from its first bytes here: the full type finder
  // decides it, as it did for every file before. Its H.264 is a bare byte
  // stream, which the decoder takes only through the parser.
  for (const char* encoder : {"jpegenc", "x264enc"}) {
    vxtest::TempDir dir;
    const QString avi = dir.file("clip.avi");
    // Fifteen frames at 15 per second make a one-second clip. The command runs through the shell
    // with its output discarded, so its exit status is what tells whether the clip was written.
    const std::string cmd = std::string(
                                "gst-launch-1.0 -q videotestsrc num-buffers=15 ! "
                                "video/x-raw,width=160,height=90,framerate=15/1 ! ") +
                            encoder + " ! avimux ! filesink location='" + avi.toStdString() +
                            "' >/dev/null 2>&1";
    // Stops here if the clip could not be made, for instance because the encoder element is not
    // installed, so that this does not show up as a failure of the engine to open the file.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << encoder;
    Rig rig;
    ASSERT_TRUE(rig.engine.Open(avi)) << encoder;
    EXPECT_EQ(rig.engine.GetStreamCount(), 1) << encoder;
    EXPECT_GE(rig.front.FrameCount(), 1) << encoder;
  }
}

TEST(PlaybackGraph, DecodersGetTheirThreadCount) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  // Looks a decoder up by its name in the running pipeline and reads its thread setting. The
  // lookup returns a new reference, which GstRef gives back. The result is -1 both when the
  // decoder is absent and when it has no such property; which decoder was picked depends on the
  // installed plugins.
  auto threads = [&](const char* name) {
    GstRef<GstElement> decoder(
        gst_bin_get_by_name(GST_BIN(PlaybackEngineTestAccess::Pipeline(rig.engine)), name));
    gint n = -1;
    // The property is looked up first because g_object_get on an unknown name logs a warning and
    // leaves n unset.
    if (decoder && g_object_class_find_property(G_OBJECT_GET_CLASS(decoder.get()), "max-threads"))
      g_object_get(decoder.get(), "max-threads", &n, nullptr);
    return n;
  };
  if (threads("video-decoder-1") < 0) GTEST_SKIP() << "the decoder has no thread setting";
  EXPECT_EQ(threads("video-decoder-1"), std::min(2, AllowedCpus()));  // 160 x 90
  // The rear picture, 128x72, is small as well, so it falls under the same two-thread rule as the
  // front, again capped by the CPUs this process may use.
  EXPECT_EQ(threads("video-decoder-2"), std::min(2, AllowedCpus()));
}

// The engine's own decoder uses one of the threads it may have while it
// keeps up at 1.0×, and takes them all from a key frame on at 2.0×.
TEST(PlaybackGraph, DecodersTakeMoreThreadsOnlyWhenFaster) {
  if (AllowedCpus() < 2) GTEST_SKIP() << "one CPU: one thread whatever the rate";
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("remuxed.mkv")));  // a key frame a second, 4 s
  auto threadsNow = [&] {
    GstRef<GstElement> decoder(gst_bin_get_by_name(
        GST_BIN(PlaybackEngineTestAccess::Pipeline(rig.engine)), "video-decoder-1"));
    gint n = -1;
    if (decoder && g_object_class_find_property(G_OBJECT_GET_CLASS(decoder.get()), "threads"))
      g_object_get(decoder.get(), "threads", &n, nullptr);
    return n;
  };
  if (threadsNow() < 0) GTEST_SKIP() << "not the engine's own decoder";
  EXPECT_EQ(threadsNow(), 1);
  ASSERT_GE(rig.engine.Play(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));  // past the second key frame
  EXPECT_EQ(threadsNow(), 1);
  ASSERT_TRUE(rig.engine.SetRate(2.0f));  // playing on, now at 2.0×
  int n = 0;
  for (int i = 0; i < 40 && (n = threadsNow()) == 1; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(n, std::min(2, AllowedCpus()));
}

// Lateness the frame sink reports reaches the decoder through the elements
// between (which drop nothing themselves): the decoder takes more threads.
TEST(PlaybackGraph, TheSinksLatenessReachesTheDecoder) {
  if (AllowedCpus() < 2) GTEST_SKIP() << "one CPU: one thread whatever the lateness";
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("remuxed.mkv")));  // a key frame a second, 4 s
  GstElement* pipeline = PlaybackEngineTestAccess::Pipeline(rig.engine);
  GstRef<GstElement> decoder(gst_bin_get_by_name(GST_BIN(pipeline), "video-decoder-1"));
  GstRef<GstElement> sink(gst_bin_get_by_name(GST_BIN(pipeline), "video-renderer-1"));
  ASSERT_TRUE(decoder && sink);
  if (!g_object_class_find_property(G_OBJECT_GET_CLASS(decoder.get()), "threads"))
    GTEST_SKIP() << "not the engine's own decoder";
  // Every picture that reaches the sink is reported a second late (the
  // sink's own reports, which would say each is in time, are off).
  g_object_set(sink.get(), "qos", FALSE, nullptr);
  GstRef<GstPad> in(gst_element_get_static_pad(sink.get(), "sink"));
  gst_pad_add_probe(
      in.get(), GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad* pad, GstPadProbeInfo* info, gpointer) {
        gst_pad_push_event(pad, gst_event_new_qos(GST_QOS_TYPE_UNDERFLOW, 2.0, GST_SECOND,
                                                  GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info))));
        return GST_PAD_PROBE_OK;
      },
      nullptr, nullptr);
  const int before = rig.front.FrameCount();
  ASSERT_GE(rig.engine.Play(), 0);
  int n = 0;
  for (int i = 0; i < 60; ++i) {
    g_object_get(decoder.get(), "threads", &n, nullptr);
    if (n > 1) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(n, std::min(2, AllowedCpus()));
  // Late as they are, the pictures still come (none of this file's can be
  // skipped: every one is a reference).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_GT(rig.front.FrameCount() - before, 20);
}

// The engine's own decoder decodes in bursts: while playing it runs ahead of
// the clock, never by more than its run-ahead (and the picture it has in
// hand), into the queue after it; while paused a seek decodes the one
// picture it shows and nothing beyond it.
TEST(PlaybackGraph, TheDecoderRunsAheadWhilePlayingAndRestsWhilePaused) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("remuxed.mkv")));  // 4 s at 30 pictures a second
  GstElement* pipeline = PlaybackEngineTestAccess::Pipeline(rig.engine);
  GstRef<GstElement> decoder(gst_bin_get_by_name(GST_BIN(pipeline), "video-decoder-1"));
  ASSERT_TRUE(decoder);
  if (!g_object_class_find_property(G_OBJECT_GET_CLASS(decoder.get()), "run-ahead"))
    GTEST_SKIP() << "not the engine's own decoder";
  guint64 runAhead = 0;
  g_object_get(decoder.get(), "run-ahead", &runAhead, nullptr);
  ASSERT_GT(runAhead, 0u);
  struct Pushed {
    std::atomic<int> count{0};
    std::atomic<gint64> newest{-1};  // the newest picture's time
  };
  auto* pushed = new Pushed;
  GstRef<GstPad> out(gst_element_get_static_pad(decoder.get(), "src"));
  gst_pad_add_probe(
      out.get(), GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo* info, gpointer data) {
        auto* p = static_cast<Pushed*>(data);
        ++p->count;
        p->newest = static_cast<gint64>(GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info)));
        return GST_PAD_PROBE_OK;
      },
      pushed, [](gpointer data) { delete static_cast<Pushed*>(data); });

  const int beforeSeek = pushed->count;
  ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(2000)));
  for (int i = 0; i < 300 && rig.engine.SeekPending(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_FALSE(rig.engine.SeekPending());
  std::this_thread::sleep_for(std::chrono::milliseconds(400));  // time enough to fill the queue
  EXPECT_EQ(pushed->count - beforeSeek, 1) << "pictures decoded for one seek while paused";

  ASSERT_GE(rig.engine.Play(), 0);
  gint64 mostAhead = G_MININT64;
  for (int i = 0; i < 120; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const gint64 shown = rig.engine.GetPosition().count() * 100;  // ns
    const gint64 newest = pushed->newest;
    if (shown > 0 && newest >= 0) mostAhead = std::max(mostAhead, newest - shown);
  }
  const gint64 frame = GST_SECOND / 30;
  EXPECT_GT(mostAhead, 2 * frame) << "the decoder never ran ahead";
  // The last picture of a burst may be decoded just before the limit: one
  // picture more, and the position's own lag behind the clock.
  EXPECT_LE(mostAhead, static_cast<gint64>(runAhead) + 3 * frame);
}

// With B pictures an access unit comes in well before the pictures shown
// ahead of it: the bursts are measured from the pictures handed on, so none
// of those comes late (late, the unreferenced ones would not be decoded).
TEST(PlaybackGraph, BurstsLeaveNoBPictureLate) {
  vxtest::TempDir dir;
  const QString file = dir.file("bframes.mp4");
  const std::string cmd =
      "gst-launch-1.0 -q videotestsrc num-buffers=90 pattern=ball ! "
      "video/x-raw,width=320,height=180,framerate=30/1,format=I420 ! "
      "x264enc speed-preset=veryfast bframes=3 b-pyramid=false key-int-max=30 ! h264parse ! "
      "mp4mux ! filesink location='" +
      file.toStdString() + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "x264enc cannot make it";
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(file));
  GstRef<GstElement> decoder(gst_bin_get_by_name(
      GST_BIN(PlaybackEngineTestAccess::Pipeline(rig.engine)), "video-decoder-1"));
  ASSERT_TRUE(decoder);
  if (!g_object_class_find_property(G_OBJECT_GET_CLASS(decoder.get()), "run-ahead"))
    GTEST_SKIP() << "not the engine's own decoder";
  // How late each picture reaches the frame sink, against the clock.
  GstRef<GstElement> sink(gst_bin_get_by_name(
      GST_BIN(PlaybackEngineTestAccess::Pipeline(rig.engine)), "video-renderer-1"));
  ASSERT_TRUE(sink);
  auto* lateOnes = new std::atomic<int>(0);
  GstRef<GstPad> in(gst_element_get_static_pad(sink.get(), "sink"));
  gst_pad_add_probe(
      in.get(), GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
        GstElement* element = GST_PAD_PARENT(pad);
        GstEvent* event = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
        GstClock* clock = gst_element_get_clock(element);
        if (event && clock && GST_STATE(element) == GST_STATE_PLAYING) {
          const GstSegment* segment = nullptr;
          gst_event_parse_segment(event, &segment);
          const GstClockTime due = gst_segment_to_running_time(
              segment, GST_FORMAT_TIME, GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info)));
          const GstClockTime now = gst_clock_get_time(clock) - gst_element_get_base_time(element);
          if (GST_CLOCK_TIME_IS_VALID(due) && GST_CLOCK_DIFF(due, now) > 40 * GST_MSECOND)
            ++*static_cast<std::atomic<int>*>(data);
        }
        if (clock) gst_object_unref(clock);
        if (event) gst_event_unref(event);
        return GST_PAD_PROBE_OK;
      },
      lateOnes, [](gpointer data) { delete static_cast<std::atomic<int>*>(data); });
  const int cued = rig.front.FrameCount();
  rig.engine.Play();  // no sound: it says so, and plays
  EXPECT_TRUE(PollUntil([&] { return rig.front.FrameCount() - cued >= 90; }, 8000));
  guint64 skipped = 1;
  g_object_get(decoder.get(), "skipped-pictures", &skipped, nullptr);
  EXPECT_EQ(skipped, 0u);
  EXPECT_EQ(rig.front.FrameCount() - cued, 90);
  // A core may be slow to come on a loaded machine now and then.
  EXPECT_LE(lateOnes->load(), 3) << "pictures more than 40 ms late";
}

// The constructor alone writes the marker: neither Initialise nor Open is called. The variable
// must therefore be set before an engine is constructed. It belongs to the whole process, so the
// old value is kept and put back at the end for the tests that follow.
TEST(PlaybackRules, ConstructionWritesTheMachineWideMarker) {
  vxtest::TempDir dir;
  QByteArray old = qgetenv("VX_SYSTEM_CONFIG_DIR");
  qputenv("VX_SYSTEM_CONFIG_DIR", dir.path().toLocal8Bit());
  { PlaybackEngine engine; }
  EXPECT_EQ(
      platform::SettingsStore::ForSystem("Ombrix", "Ombrix").GetString("Ombrix", "usingDShow"),
      "1");
  // A folder that cannot be written: the failure is ignored.
  QFile blocker(dir.file("blocked"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // A plain file stands where the parent folder would have to be, so "blocked/sub" cannot be
  // created. Unlike removed write permission, this also holds when the tests run as root. Reaching
  // the next statement after construction is the check.
  qputenv("VX_SYSTEM_CONFIG_DIR", dir.file("blocked").toLocal8Bit() + "/sub");
  { PlaybackEngine engine; }
  qputenv("VX_SYSTEM_CONFIG_DIR", old);
}

// ------------------------------------------------------------ no graph

TEST(PlaybackEngine, WithoutMediaGraph) {
  PlaybackEngine engine;
  EXPECT_EQ(engine.State(), PlayState::kNone);
  EXPECT_EQ(engine.Play(), -1);
  EXPECT_EQ(engine.Pause(), -1);
  EXPECT_EQ(engine.Stop(), -1);
  EXPECT_FALSE(engine.SetRate(2.0f));
  EXPECT_TRUE(engine.SeekTo(std::chrono::milliseconds(1000)));
  EXPECT_TRUE(engine.RefreshStill());
  EXPECT_FALSE(engine.SkipBack(std::chrono::seconds(1)));
  EXPECT_FALSE(engine.SkipForward(std::chrono::seconds(1)));
  EXPECT_FALSE(engine.StepFrames());
  EXPECT_EQ(vxtest::WholeMs(engine.GetDuration()), 0u);
  EXPECT_EQ(engine.GetPosition().count(), 0);
  EXPECT_EQ(engine.GetStreamCount(), 0);
  EXPECT_EQ(engine.CheckInstalledFilters(), kBuildNoSource);
  QImage untouched(4, 4, QImage::Format_RGB32);
  untouched.fill(Qt::green);
  EXPECT_TRUE(engine.GrabFrame(0, &untouched));
  EXPECT_EQ(untouched.pixel(0, 0), QColor(Qt::green).rgb());
  // No front surface: nothing to open into.
  EXPECT_FALSE(engine.Open(Media("two.mp4")));
}

TEST(PlaybackEngine, InitialisedGraphIsCreatedAndRefusesTransport) {
  Rig rig;
  EXPECT_EQ(rig.engine.ChannelMode(), 2);
  EXPECT_TRUE(rig.engine.ReaderOption());
  ASSERT_NE(Graph(rig.engine), nullptr);
  EXPECT_TRUE(Graph(rig.engine)->Ready());
  EXPECT_FALSE(Graph(rig.engine)->Built());
  EXPECT_EQ(rig.engine.State(), PlayState::kCreated);
  EXPECT_EQ(rig.engine.Play(), kWrongState);
  EXPECT_EQ(rig.engine.Stop(), kWrongState);
  EXPECT_EQ(rig.engine.Pause(), kNoInterface);  // nothing to pause yet: state kept
  EXPECT_EQ(rig.engine.State(), PlayState::kCreated);
  EXPECT_EQ(rig.engine.CheckInstalledFilters(), kOk);
  EXPECT_FALSE(rig.engine.Open(QString()));
}

TEST(PlaybackEngine, InstalledFilterCheckReportsMissingParts) {
  Rig rig;
  auto lower = [](const char* name) {
    GstRef<GstPluginFeature> f(gst_registry_lookup_feature(gst_registry_get(), name));
    guint rank = 0;
    if (f) {
      rank = gst_plugin_feature_get_rank(f.get());
      gst_plugin_feature_set_rank(f.get(), GST_RANK_NONE);
    }
    return rank;
  };
  auto restore = [](const char* name, guint rank) {
    GstRef<GstPluginFeature> f(gst_registry_lookup_feature(gst_registry_get(), name));
    if (f) gst_plugin_feature_set_rank(f.get(), rank);
  };
  guint qt = lower("qtdemux");
  EXPECT_EQ(rig.engine.CheckInstalledFilters(), kBuildNoSource);
  restore("qtdemux", qt);
  const char* h264[] = {kEngineH264Decoder, "avdec_h264", "openh264dec",
                        "vaapih264dec",     "nvh264dec",  "v4l2h264dec"};
  guint ranks[6];
  for (int i = 0; i < 6; ++i) ranks[i] = lower(h264[i]);
  EXPECT_EQ(rig.engine.CheckInstalledFilters(), kBuildNoVideoDecoder);
  for (int i = 0; i < 6; ++i) restore(h264[i], ranks[i]);
  EXPECT_EQ(rig.engine.CheckInstalledFilters(), kOk);
}

TEST(PlaybackGraph, BuildResultCodes) {
  HeadlessSurface front, rear;
  const std::vector<std::string> outputs = {"no-such-output"};
  {
    MediaGraph g(2, &front, &rear, false, false);
    EXPECT_EQ(g.State(), kStateCreated);
    EXPECT_FLOAT_EQ(g.Rate(), 1.0f);
    EXPECT_EQ(g.Build(QString(), outputs), kFalse);
    EXPECT_EQ(g.Build(Media("notrec.mp4"), outputs), kFalse);
    EXPECT_EQ(g.Build(Media("two.mp4"), outputs), kOk);
    EXPECT_TRUE(g.Built());
    EXPECT_EQ(g.State(), kStateStopped);
    EXPECT_EQ(g.Path(), Media("two.mp4"));
    // A rebuild tears the first graph down before the second is made.
    EXPECT_EQ(g.Build(Media("one.mp4"), outputs), kOk);
    EXPECT_EQ(g.StreamCount(), 1);
    EXPECT_EQ(MediaGraph::LivePipelines(), 1);
  }
  // No decoder for the video: the build ends with a negative code, and an
  // open of it reads as an unusable recording (duration 0).
  std::vector<std::pair<GstRef<GstPluginFeature>, guint>> lowered;
  for (const char* name : {kEngineH264Decoder, "avdec_h264", "openh264dec", "vaapih264dec",
                           "nvh264dec", "v4l2h264dec"}) {
    if (GstRef<GstPluginFeature> f{gst_registry_lookup_feature(gst_registry_get(), name)}) {
      const guint rank = gst_plugin_feature_get_rank(f.get());
      gst_plugin_feature_set_rank(f.get(), GST_RANK_NONE);
      lowered.emplace_back(std::move(f), rank);
    }
  }
  {
    MediaGraph g(2, &front, &rear, false, false);
    EXPECT_EQ(g.Build(Media("two.mp4"), outputs), kBuildNoVideoDecoder);
    Rig rig;
    EXPECT_TRUE(rig.engine.Open(Media("two.mp4")));
    EXPECT_EQ(vxtest::WholeMs(rig.engine.GetDuration()), 0u);
    EXPECT_EQ(rig.engine.State(), PlayState::kCreated);
  }
  for (auto& [f, rank] : lowered) gst_plugin_feature_set_rank(f.get(), rank);
  lowered.clear();
  EXPECT_EQ(MediaGraph::LivePipelines(), 0);
  EXPECT_EQ(MediaGraph::LiveElements(), 0);
}

// ------------------------------------------------------------ states

TEST(PlaybackEngine, StateTableWithRefusals) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  EXPECT_FALSE(rig.engine.ReaderOption());
  MediaGraph* g = Graph(rig.engine);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->Built());
  EXPECT_EQ(rig.engine.State(), PlayState::kStopped);  // cued
  EXPECT_EQ(rig.engine.Stop(), kWrongState);           // stop from 2
  EXPECT_EQ(rig.engine.State(), PlayState::kStopped);

  EXPECT_GE(rig.engine.Play(), 0);  // 2 → 0
  EXPECT_EQ(rig.engine.State(), PlayState::kRunning);
  EXPECT_EQ(rig.engine.Play(), kWrongState);  // play from 0
  EXPECT_EQ(rig.engine.State(), PlayState::kRunning);

  EXPECT_GE(rig.engine.Pause(), 0);  // 0 → 1
  EXPECT_EQ(rig.engine.State(), PlayState::kPaused);
  EXPECT_GE(rig.engine.Pause(), 0);  // 1 → 1
  EXPECT_EQ(rig.engine.State(), PlayState::kPaused);
  EXPECT_GE(rig.engine.Stop(), 0);  // 1 → 2
  EXPECT_EQ(rig.engine.State(), PlayState::kStopped);
  EXPECT_GE(rig.engine.Pause(), 0);  // pause accepted while stopped
  EXPECT_EQ(rig.engine.State(), PlayState::kPaused);
  EXPECT_GE(rig.engine.Play(), 0);  // 1 → 0
  EXPECT_GE(rig.engine.Stop(), 0);  // 0 → 2
  EXPECT_EQ(rig.engine.State(), PlayState::kStopped);

  // SetRate: running → paused → running; paused or stopped → paused.
  EXPECT_GE(rig.engine.Play(), 0);
  EXPECT_TRUE(rig.engine.SetRate(1.5f));
  EXPECT_EQ(rig.engine.State(), PlayState::kRunning);
  EXPECT_FLOAT_EQ(g->Rate(), 1.5f);
  rig.engine.Stop();
  EXPECT_TRUE(rig.engine.SetRate(1.25f));
  EXPECT_EQ(rig.engine.State(), PlayState::kPaused);
  EXPECT_FLOAT_EQ(g->Rate(), 1.25f);
  EXPECT_TRUE(rig.engine.SetRate(1.0f));
  EXPECT_EQ(rig.engine.State(), PlayState::kPaused);

  rig.engine.Close();
  EXPECT_EQ(rig.engine.State(), PlayState::kNone);
  EXPECT_EQ(Graph(rig.engine), nullptr);
  EXPECT_EQ(MediaGraph::LivePipelines(), 0);
  EXPECT_EQ(MediaGraph::LiveElements(), 0) << "every element made for the graph is released";
}

TEST(PlaybackEngine, PlayClampsTheRateIntoHalfToDouble) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("silent.mp4")));
  const std::pair<int, double> cases[] = {{1, 0.5}, {2, 0.5}, {3, 0.6}, {5, 1.0},
                                          {9, 2.0}, {0, 1.0}, {12, 1.0}};
  for (auto [position, expected] : cases) {
    rig.engine.SetRate(RateForPosition(position));
    EXPECT_EQ(rig.engine.State(), PlayState::kPaused);
    rig.engine.Play();
    ASSERT_EQ(rig.engine.State(), PlayState::kRunning);
    EXPECT_NEAR(Graph(rig.engine)->Rate(), expected, 1e-6) << "stored, position " << position;
    EXPECT_NEAR(rig.engine.Stats().rate, expected, 1e-6);
    // The new rate reaches the pipeline with the seek it is applied by.
    EXPECT_TRUE(PollUntil(
        [&] { return std::abs(Graph(rig.engine)->PipelineRate() - expected) < 1e-6; }, 3000))
        << "played, position " << position << ": " << Graph(rig.engine)->PipelineRate();
    rig.engine.Pause();
    rig.engine.SeekTo(std::chrono::milliseconds(0));
  }
}

TEST(PlaybackEngine, PositionAndDurationIn100NsUnits) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  int64_t d = rig.engine.GetDuration().count();
  EXPECT_NEAR(static_cast<double>(d), 2.0 * kSecond, kFrame + 1) << d;
  EXPECT_EQ(vxtest::WholeMs(rig.engine.GetDuration()), static_cast<uint64_t>(d / 10000));
  EXPECT_EQ(rig.engine.GetPosition().count(), 0);

  // A seek while stopped moves the position; the next play starts there.
  EXPECT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(1000)));
  EXPECT_EQ(rig.engine.State(), PlayState::kStopped);
  EXPECT_NEAR(static_cast<double>(rig.engine.GetPosition().count()), 1.0 * kSecond, kFrame);
  const int cued = rig.front.FrameCount();
  ASSERT_GE(rig.engine.Play(), 0);
  ASSERT_TRUE(PollUntil([&] { return rig.front.FrameCount() >= cued + 3; }, 3000));
  // The frames played come from 1 s on, not from the start.
  EXPECT_GE(rig.front.LastFrame().Timestamp(), kSecond);
  int64_t p = rig.engine.GetPosition().count();
  EXPECT_GE(p, kSecond);
  EXPECT_LT(p, kSecond + kSecond / 2 + 4 * kFrame);
}

TEST(PlaybackEngine, SkipsClampAtStartAndEnd) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  EXPECT_FALSE(rig.engine.SkipBack(std::chrono::seconds(1))) << "only while running or paused";
  EXPECT_FALSE(rig.engine.SkipForward(std::chrono::seconds(1)));
  rig.engine.Pause();
  const int64_t d = rig.engine.GetDuration().count();

  ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(400)));
  ASSERT_TRUE(rig.engine.SkipBack(std::chrono::seconds(1)));
  EXPECT_EQ(rig.engine.GetPosition().count(), 0);

  ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(500)));
  ASSERT_TRUE(rig.engine.SkipForward(std::chrono::seconds(1)));
  EXPECT_NEAR(static_cast<double>(rig.engine.GetPosition().count()), 1.5 * kSecond, kFrame);

  ASSERT_TRUE(rig.engine.SeekTo(
      std::chrono::milliseconds(static_cast<int32_t>((d - 6 * kSecond / 10) / 10000))));
  ASSERT_TRUE(rig.engine.SkipForward(std::chrono::seconds(1)));
  EXPECT_EQ(rig.engine.GetPosition().count(), d);
  EXPECT_GE(rig.engine.GetPosition().count() / 10000,
            static_cast<int64_t>(vxtest::WholeMs(rig.engine.GetDuration())));
}

TEST(PlaybackEngine, PlayAfterTheEndRestartsAtZero) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  const int64_t d = rig.engine.GetDuration().count();
  ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(static_cast<int32_t>(d / 10000) - 300)));
  ASSERT_GE(rig.engine.Play(), 0);
  ASSERT_TRUE(PollUntil([&] { return rig.engine.GetPosition().count() >= d; }, 5000))
      << rig.engine.GetPosition().count();
  EXPECT_EQ(rig.engine.State(), PlayState::kRunning);  // the window notices the end itself
  EXPECT_EQ(rig.engine.Play(), kWrongState);
  rig.engine.Pause();
  ASSERT_GE(rig.engine.Play(), 0);
  EXPECT_LT(rig.engine.GetPosition().count(), kSecond / 2);
  ASSERT_TRUE(PollUntil([&] { return rig.engine.GetPosition().count() > 3 * kFrame; }, 3000));
  EXPECT_LT(rig.engine.GetPosition().count(), d);
}

TEST(PlaybackGraph, BusMessagesFedToAGraphWithoutAFile) {
  HeadlessSurface front, rear;
  MediaGraph g(2, &front, &rear, false, false);
  // Takes over the newly made message and releases it after the call; the graph just borrows it.
  // The messages go straight to the graph's handler, so this test needs neither a running pipeline
  // nor a file.
  auto feed = [&](GstMessage* made) {
    MessageRef m(made);
    MediaGraphTestAccess::Feed(g, m.get());
  };
  EXPECT_FALSE(g.AtEnd());
  feed(gst_message_new_eos(nullptr));
  EXPECT_TRUE(g.AtEnd());

  ErrorRef error(g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, "broken frame"));
  feed(gst_message_new_error(nullptr, error.get(), "debug"));
  EXPECT_EQ(g.LastError(), "broken frame");
  ErrorRef warning(g_error_new_literal(GST_STREAM_ERROR, GST_STREAM_ERROR_DECODE, "late"));
  feed(gst_message_new_warning(nullptr, warning.get(), "debug"));
  EXPECT_EQ(g.LastError(), "broken frame") << "a warning is no error";

  // Planted as a non-zero value so that the drop to 0 can be seen; 0 stands for "not known yet".
  MediaGraphTestAccess::SetCachedDuration(g, 5 * kSecond);
  feed(gst_message_new_duration_changed(nullptr));
  EXPECT_EQ(g.CachedDuration(), 0) << "the duration is asked again";

  // State messages are not the graph's to act on.
  feed(gst_message_new_state_changed(nullptr, GST_STATE_PAUSED, GST_STATE_PLAYING,
                                     GST_STATE_VOID_PENDING));
  feed(gst_message_new_async_done(nullptr, GST_CLOCK_TIME_NONE));
  EXPECT_FALSE(g.SeekInFlight());
  EXPECT_FALSE(g.StartSeek(kSecond)) << "nothing to seek in a graph without a file";

  // Application messages other than the graph's own change nothing.
  feed(gst_message_new_application(nullptr, gst_structure_new_empty("someone-else")));
  // The end flag set by the first message has outlived the messages fed since, so none of them
  // clears it by accident.
  EXPECT_TRUE(g.AtEnd());
  EXPECT_FALSE(g.Built());
}

TEST(PlaybackEngine, EndOfStreamMessageEndsThePositionAndPlayRestarts) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("silent.mp4")));
  MediaGraph* g = Graph(rig.engine);
  EXPECT_FALSE(g->AtEnd());
  MessageRef eos(gst_message_new_eos(nullptr));
  MediaGraphTestAccess::Feed(*g, eos.get());
  EXPECT_TRUE(g->AtEnd());
  EXPECT_EQ(rig.engine.GetPosition().count(), rig.engine.GetDuration().count());
  rig.engine.Pause();
  rig.engine.Play();  // at the end: starts again
  EXPECT_FALSE(g->AtEnd());
  EXPECT_LT(rig.engine.GetPosition().count(), kSecond / 2);
}

// ------------------------------------------------------------ graphs

TEST(PlaybackGraph, TwoStreamsDriveFrontAndRear) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  MediaGraph* g = Graph(rig.engine);
  EXPECT_EQ(rig.engine.GetStreamCount(), 2);
  EXPECT_EQ(g->NativeWidth(), 160);
  EXPECT_EQ(g->NativeHeight(), 90);
  auto names = g->ElementNames();
  for (const char* n :
       {"source", "demuxer", "video-queue-1", "video-decoder-1", "brightness-1",
        "colour-converter-1", "video-renderer-1", "video-queue-2", "video-decoder-2",
        "brightness-2", "colour-converter-2", "video-renderer-2"})
    EXPECT_TRUE(Has(names, n)) << n;
  // The cued first frame is on both surfaces before anything plays.
  EXPECT_GE(rig.front.FrameCount(), 1);
  EXPECT_GE(rig.rear.FrameCount(), 1);

  QImage front, rear;
  ASSERT_TRUE(rig.engine.GrabFrame(0, &front));
  ASSERT_TRUE(rig.engine.GrabFrame(1, &rear));
  ExpectFrontPicture(front);
  ExpectRearPicture(rear);
  EXPECT_FALSE(rig.engine.GrabFrame(2, &rear));

  // And while it plays.
  rig.engine.SeekTo(std::chrono::milliseconds(1200));
  ASSERT_GE(rig.engine.Play(), 0);
  int before = rig.rear.FrameCount();
  ASSERT_TRUE(PollUntil([&] { return rig.rear.FrameCount() > before + 5; }, 3000));
  rig.engine.Pause();
  ASSERT_TRUE(rig.engine.GrabFrame(0, &front));
  ASSERT_TRUE(rig.engine.GrabFrame(1, &rear));
  ExpectFrontPicture(front);
  ExpectRearPicture(rear);
  // Surfaces hold the same pictures the grab gives.
  ExpectFrontPicture(rig.front.LastFrame().ToImage());
  ExpectRearPicture(rig.rear.LastFrame().ToImage());
}

// With a single video stream the rear half of the graph is not built at all. The rear surface gets
// neither frames nor repaints, and a rear grab fails and leaves its picture null.
TEST(PlaybackGraph, OneStreamDrivesTheFrontOnly) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("one.mp4")));
  EXPECT_EQ(rig.engine.GetStreamCount(), 1);
  auto names = Graph(rig.engine)->ElementNames();
  EXPECT_TRUE(Has(names, "video-renderer-1"));
  EXPECT_FALSE(Has(names, "video-renderer-2"));
  EXPECT_FALSE(Has(names, "video-decoder-2"));
  QImage front, rear;
  ASSERT_TRUE(rig.engine.GrabFrame(0, &front));
  ExpectFrontPicture(front);
  EXPECT_FALSE(rig.engine.GrabFrame(1, &rear));
  EXPECT_TRUE(rear.isNull());
  ASSERT_GE(rig.engine.Play(), 0);
  ASSERT_TRUE(PollUntil([&] { return rig.front.FrameCount() > 10; }, 3000));
  EXPECT_EQ(rig.rear.FrameCount(), 0) << "the rear surface is not touched";
  rig.engine.RepaintSurfaces();
  EXPECT_EQ(rig.rear.RepaintCount(), 0);
  EXPECT_EQ(rig.front.RepaintCount(), 1);
}

TEST(PlaybackGraph, TelemetryTextTrackDoesNotDisturbPlayback) {
  const std::pair<const char*, int32_t> cases[] = {{"telemetry.mp4", 1500},
                                                   {"telemetry.mkv", 1500}};
  for (auto [file, from] : cases) {
    SCOPED_TRACE(file);
    Rig rig;
    ASSERT_TRUE(rig.engine.Open(Media(file)));
    EXPECT_EQ(rig.engine.GetStreamCount(), 2) << "the text track is no video stream";
    EXPECT_GT(vxtest::WholeMs(rig.engine.GetDuration()), 1900u);
    ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(from)));
    ASSERT_GE(rig.engine.Play(), 0);
    ASSERT_TRUE(PollUntil(
        [&] { return rig.engine.GetPosition().count() >= rig.engine.GetDuration().count(); },
        4000));
    EXPECT_TRUE(Graph(rig.engine)->LastError().empty()) << Graph(rig.engine)->LastError();
    QImage front, rear;
    ASSERT_TRUE(rig.engine.GrabFrame(0, &front));
    ASSERT_TRUE(rig.engine.GrabFrame(1, &rear));
    ExpectFrontPicture(front);
    ExpectRearPicture(rear);
  }
}

// Two separate readers open the same file and must agree on what is in it. The list includes
// recordings without video and with three video streams, because the counts have to match there as
// well.
TEST(PlaybackGraph, StreamsAreClassifiedAsTheTelemetryReaderClassifiesThem) {
  // The player and recording-info count the same video and audio streams.
  for (const char* file : {"two.mp4", "one.mp4", "pcm.mkv", "silent.mp4", "zero.mp4", "three.mp4",
                           "telemetry.mp4", "telemetry.mkv", "remuxed.mkv"}) {
    SCOPED_TRACE(file);
    Rig rig;
    rig.engine.SetAudioOutputs({"no-such-output"});
    ASSERT_TRUE(rig.engine.Open(Media(file)));
    telemetry::StreamSource source;
    ASSERT_TRUE(source.Load(QFile::encodeName(Media(file)).toStdString(), true));
    EXPECT_EQ(rig.engine.GetStreamCount(), source.VideoPinCount());
    // Recordings with no video or with more than two video streams open but get no renderers or
    // audio path, so there is no audio sum to compare for them.
    if (rig.engine.GetStreamCount() < 1 || rig.engine.GetStreamCount() > 2) continue;
    int audio = 0;
    bool pcm = false;
    for (const telemetry::StreamPin& pin : source.Pins()) {
      if (pin.kind != telemetry::PinKind::Audio) continue;
      ++audio;
      pcm = pcm || pin.pcm;
    }
    // The sum packs two facts into one number: its remainder by kAudioPcmWeight is how many audio
    // streams there are, and reaching the weight means that at least one of them is PCM.
    const int sum = Graph(rig.engine)->AudioClassification();
    EXPECT_EQ(sum % kAudioPcmWeight, audio);
    EXPECT_EQ(sum >= kAudioPcmWeight, pcm);
  }
}

TEST(PlaybackGraph, AudioPathFollowsThePcmClassification) {
  // The expected class is a range: 1 to 999 is sound without PCM, 1000 to 1999 includes a PCM
  // stream, and 0 is no sound. PCM needs no decoder, so "audio-decoder" is missing there although
  // the volume and renderer elements are present.
  struct Case {
    const char* file;
    bool decoder;
    bool audio;
    int minClass, maxClass;
  } cases[] = {
      {"two.mp4", true, true, 1, 999},       // AAC: decoder
      {"pcm.mkv", false, true, 1000, 1999},  // PCM: straight to conversion
      {"silent.mp4", false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Rig rig;
    rig.engine.SetAudioOutputs({"no-such-output"});
    ASSERT_TRUE(rig.engine.Open(Media(c.file)));
    MediaGraph* g = Graph(rig.engine);
    auto names = g->ElementNames();
    EXPECT_GE(g->AudioClassification(), c.minClass);
    EXPECT_LE(g->AudioClassification(), c.maxClass);
    EXPECT_EQ(Has(names, "audio-decoder"), c.decoder);
    EXPECT_EQ(Has(names, "volume"), c.audio);
    EXPECT_EQ(Has(names, "audio-renderer"), c.audio);
    EXPECT_EQ(g->HasAudioOutput(), c.audio);
    // Balance is centred only where there is an audio output.
    EXPECT_EQ(rig.engine.Play(), c.audio ? kOk : kNotImplemented);
    if (c.audio) {
      // Buffers are counted even though no device exists, so this shows that sound flows through
      // the whole path and does not stall it.
      ASSERT_TRUE(PollUntil([&] { return g->AudioBuffersPlayed() > 5; }, 3000));
    }
  }
}

TEST(PlaybackGraph, NoAudioDevicePlaysSilentlyToTheEnd) {
  Rig rig;
  rig.engine.SetAudioOutputs({"no-such-output", "alsasink-that-is-not"});
  EXPECT_EQ(rig.engine.AudioDeviceCount(), 0);
  ASSERT_TRUE(rig.engine.Open(Media("pcm.mkv")));
  MediaGraph* g = Graph(rig.engine);
  EXPECT_TRUE(g->AudioOutputIsSilence());
  rig.engine.SetRate(RateForPosition(9));
  ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(1000)));
  ASSERT_GE(rig.engine.Play(), 0);
  ASSERT_TRUE(PollUntil(
      [&] { return rig.engine.GetPosition().count() >= rig.engine.GetDuration().count(); }, 5000));
  EXPECT_GT(g->AudioBuffersPlayed(), 5u);

  // An output that opens is used as the device.
  Rig withDevice;
  withDevice.engine.SetAudioOutputs({"no-such-output", "fakesink"});
  EXPECT_EQ(withDevice.engine.AudioDeviceCount(), 1);
  ASSERT_TRUE(withDevice.engine.Open(Media("two.mp4")));
  EXPECT_FALSE(Graph(withDevice.engine)->AudioOutputIsSilence());
  EXPECT_EQ(Graph(withDevice.engine)->AudioOutputName(), "fakesink");
}

// A level set before opening is lost, because Open resets it to full. A caller that wants to keep
// the slider's value must set it again after each open.
TEST(PlaybackGraph, OutputLevelFullAtOpenAndFollowsTheSlider) {
  Rig rig;
  rig.engine.SetOutputLevel(PackedVolume(3));
  EXPECT_EQ(rig.engine.OutputLevel(), PackedVolume(3));
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  EXPECT_EQ(rig.engine.OutputLevel(), 0xFFFFFFFFu) << "every open resets to full";
  EXPECT_DOUBLE_EQ(Graph(rig.engine)->Volume(), 1.0);
  rig.engine.SetOutputLevel(PackedVolume(5));
  // The level is one 16-bit half divided by 65535: 32767 / 65535 is 0.49999, not quite one half.
  // The exact quotient can be compared to 1e-9, while the comparison with 0.5 further down needs
  // the wider 1e-4.
  EXPECT_NEAR(Graph(rig.engine)->Volume(), 0x7FFF / 65535.0, 1e-9);
  rig.engine.SetOutputLevel(PackedVolume(0));
  EXPECT_DOUBLE_EQ(Graph(rig.engine)->Volume(), 0.0);
  rig.engine.SetOutputLevel(0x7FFF7FFF);  // card removal: half
  EXPECT_NEAR(Graph(rig.engine)->Volume(), 0.5, 1e-4);
}

TEST(PlaybackGraph, SecondOpenTearsTheFirstGraphDown) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  ASSERT_GE(rig.engine.Play(), 0);
  const int firstGraph = MediaGraph::LiveElements();
  ASSERT_TRUE(rig.engine.Open(Media("one.mp4")));
  EXPECT_EQ(MediaGraph::LivePipelines(), 1);
  EXPECT_LT(MediaGraph::LiveElements(), firstGraph)
      << "only the one-stream graph's elements are alive";
  EXPECT_EQ(rig.engine.GetStreamCount(), 1);
  EXPECT_EQ(rig.engine.State(), PlayState::kStopped);
  EXPECT_EQ(rig.engine.GetPosition().count(), 0);
}

// ------------------------------------------------------------ frames

TEST(PlaybackFrames, StepFramesResumesDeliveryWhileStatePaused) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  rig.engine.Pause();
  const int before = rig.front.FrameCount();
  const int64_t at = rig.engine.GetPosition().count();
  ASSERT_TRUE(rig.engine.StepFrames());
  EXPECT_EQ(rig.engine.State(), PlayState::kPaused);
  ASSERT_TRUE(PollUntil([&] { return rig.front.FrameCount() > before + 5; }, 3000));
  EXPECT_EQ(rig.engine.State(), PlayState::kPaused);
  EXPECT_GT(rig.engine.GetPosition().count(), at);
  rig.engine.Pause();
  const int stopped = rig.front.FrameCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LE(rig.front.FrameCount(), stopped + 1);
}

// A frame step is an accurate seek to the next or the previous frame's time:
// the picture is exactly that frame, the engine stays paused and no further
// frame arrives; steps asked for in a row add up; the start holds.
TEST(PlaybackFrames, StepFrameLandsOnTheNeighbouringFrameAndStaysPaused) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  rig.engine.Pause();
  ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(700)));
  ASSERT_TRUE(SeekLanded(rig.engine));
  const int64_t at = rig.front.LastFrame().Timestamp();
  ASSERT_NEAR(static_cast<double>(at), 0.7 * kSecond, kFrame);
  EXPECT_NEAR(static_cast<double>(rig.front.LastFrame().Duration()), kFrame, 1);

  ASSERT_TRUE(rig.engine.StepFrame(-1));
  ASSERT_TRUE(SeekLanded(rig.engine));
  ASSERT_TRUE(PollUntil([&] { return rig.front.LastFrame().Timestamp() != at; }, 3000));
  EXPECT_NEAR(static_cast<double>(rig.front.LastFrame().Timestamp()), double(at - kFrame), 2);
  EXPECT_EQ(rig.engine.State(), PlayState::kPaused);
  const int frames = rig.front.FrameCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_LE(rig.front.FrameCount(), frames + 1) << "frames went on after the step";

  // Three forward steps in a row, without waiting: three frames on.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig.engine.StepFrame(+1));
  ASSERT_TRUE(SeekLanded(rig.engine));
  ASSERT_TRUE(PollUntil(
      [&] { return std::llabs(rig.front.LastFrame().Timestamp() - (at + 2 * kFrame)) <= 2; }, 3000))
      << rig.front.LastFrame().Timestamp() << " wanted " << at + 2 * kFrame;
  EXPECT_EQ(rig.engine.State(), PlayState::kPaused);

  // At the start a step back stays on the first frame.
  ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(0)));
  ASSERT_TRUE(SeekLanded(rig.engine));
  ASSERT_TRUE(rig.engine.StepFrame(-1));
  ASSERT_TRUE(SeekLanded(rig.engine));
  EXPECT_EQ(rig.engine.GetPosition().count(), 0);

  PlaybackEngine none;
  EXPECT_FALSE(none.StepFrame(1));
}

TEST(PlaybackFrames, RefreshStillRepaintsWhatTheSurfacesHold) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(700)));
  ASSERT_TRUE(SeekLanded(rig.engine));
  EXPECT_NEAR(static_cast<double>(rig.front.LastFrame().Timestamp()), 0.7 * kSecond, kFrame);
  const int front = rig.front.FrameCount(), rear = rig.rear.FrameCount();
  const int frontPaints = rig.front.RepaintCount(), rearPaints = rig.rear.RepaintCount();
  const int64_t at = rig.engine.GetPosition().count();
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(rig.engine.RefreshStill());
  // Nothing about the picture changed: no seek, no decoding, just repaints.
  EXPECT_FALSE(rig.engine.SeekPending());
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(rig.front.FrameCount(), front);
  EXPECT_EQ(rig.rear.FrameCount(), rear);
  EXPECT_EQ(rig.front.RepaintCount(), frontPaints + 3);
  EXPECT_EQ(rig.rear.RepaintCount(), rearPaints + 3);
  EXPECT_EQ(rig.engine.GetPosition().count(), at);
  EXPECT_NEAR(static_cast<double>(rig.front.LastFrame().Timestamp()), 0.7 * kSecond, kFrame);
}

TEST(PlaybackFrames, BrightnessShiftsTheLumaAndZeroLeavesItAlone) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  QImage plain, brighter, darker, again;
  ASSERT_TRUE(rig.engine.GrabFrame(0, &plain));
  // While paused or stopped, RefreshStill decodes the frame again without
  // waiting; the new picture reaches the surfaces on its own.
  auto refreshed = [&](int32_t value, QImage* picture) {
    // Taken before the brightness changes, so the wait can tell the newly decoded picture from the
    // one already shown. With a changed brightness RefreshStill has to decode again, unlike the
    // plain repaints of an unchanged picture.
    const int before = rig.front.FrameCount();
    rig.engine.SetBrightness(value);
    ASSERT_TRUE(rig.engine.RefreshStill());
    ASSERT_TRUE(PollUntil([&] { return rig.front.FrameCount() > before; }, 3000)) << value;
    // The new front frame can arrive before the refresh is complete, so the landing is awaited too
    // before grabbing.
    ASSERT_TRUE(SeekLanded(rig.engine));
    ASSERT_TRUE(rig.engine.GrabFrame(0, picture));
  };
  refreshed(60, &brighter);
  refreshed(-60, &darker);
  // Going back to 0 after both shifts must give the first picture again, pixel for pixel. A shift
  // that added up or left a rounding trace would show in the comparison at the end.
  refreshed(0, &again);
  // The green bar: mid luma, so neither shift clips.
  const int x = 160 / 7 * 3 + 11;
  // x is 77, the middle of the fourth bar. Pure green has a qGray of 127, which leaves room on
  // both sides for the difference of 30 that is asked for.
  auto luma = [&](const QImage& i) { return qGray(MeanColour(i, x, 20).rgb()); };
  EXPECT_GT(luma(brighter), luma(plain) + 30) << luma(brighter) << " vs " << luma(plain);
  EXPECT_LT(luma(darker) + 30, luma(plain)) << luma(darker) << " vs " << luma(plain);
  EXPECT_EQ(again, plain) << "brightness 0 passes the decoded picture through";
}

TEST(PlaybackFrames, RepaintsReachTheSurfaces) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  rig.engine.RepaintSurfaces();
  EXPECT_EQ(rig.front.RepaintCount(), 1);
  EXPECT_EQ(rig.rear.RepaintCount(), 1);
  // RepaintFront draws the front picture over the whole front surface.
  QImage target(rig.front.SurfaceSize(), QImage::Format_RGB32);
  target.fill(Qt::black);
  {
    // The painter lives in a scope of its own so that it has finished with the image before the
    // image is read.
    QPainter painter(&target);
    rig.engine.RepaintFront(painter);
  }
  EXPECT_TRUE(Near(MeanColour(target, 10, 10), 255, 255, 255));
  // White at the left and blue near the right edge of the target mean that the picture was
  // stretched over the full width, not drawn at its own 160 pixels in a corner.
  EXPECT_TRUE(Near(MeanColour(target, target.width() - 10, 10), 0, 0, 255));
}

namespace {
// Mean absolute difference per colour channel of two pictures of one size.
double MeanDifference(const QImage& a, const QImage& b) {
  // Both pictures must have the same size and must not be empty: b is read at a's coordinates, and
  // the sum is divided by the pixel count. The result runs from 0 for equal pictures to 255 for
  // black against white.
  long long sum = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  }
  return static_cast<double>(sum) / (3.0 * a.width() * a.height());
}
}  // namespace

TEST(PlaybackFrames, SurfacesGetPicturesAtTheirOwnSizeWhileGrabsStayFullSize) {
  // Smaller than the video, larger and of another aspect, and no size at all.
  const QSize cases[] = {QSize(80, 45), QSize(400, 120), QSize(0, 0)};
  for (const QSize& size : cases) {
    SCOPED_TRACE(QString("%1x%2").arg(size.width()).arg(size.height()).toStdString());
    Rig rig;
    rig.front.SetSurfaceSize(size);
    ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
    ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(1000)));
    ASSERT_TRUE(SeekLanded(rig.engine));
    const VideoFrame frame = rig.front.LastFrame();
    ASSERT_FALSE(frame.IsNull());
    // The grab and the full-size conversion are the decoded picture, the same
    // bytes whatever the surface shows.
    QImage grabbed;
    ASSERT_TRUE(rig.engine.GrabFrame(0, &grabbed));
    ExpectFrontPicture(grabbed);
    EXPECT_EQ(grabbed, frame.ToImage());
    if (size.isEmpty()) {
      EXPECT_TRUE(frame.Picture().isNull()) << "no size, no picture";
      EXPECT_EQ(ShownPicture(frame), grabbed) << "the surface falls back to the full frame";
      continue;
    }
    const QImage& picture = frame.Picture();
    ASSERT_EQ(picture.size(), size);
    EXPECT_EQ(picture.format(), QImage::Format_RGB32);
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 255);
    // The same picture as stretching the full frame to the surface: bars in
    // place, top row first, colours unchanged.
    const QImage stretched = grabbed.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_LT(MeanDifference(picture, stretched), 12.0);
    EXPECT_TRUE(Near(MeanColour(picture, 2, 2, 1), 255, 255, 255));
    EXPECT_TRUE(Near(MeanColour(picture, size.width() - 3, 2, 1), 0, 0, 255));
    // The rear surface keeps its own (default) size.
    EXPECT_EQ(rig.rear.LastFrame().Picture().size(), rig.rear.SurfaceSize());
  }
}

TEST(PlaybackFrames, APictureFollowsTheSurfaceWhenItIsResizedWhilePlaying) {
  Rig rig;
  rig.front.SetSurfaceSize(QSize(96, 54));
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  ASSERT_GE(rig.engine.Play(), 0);
  ASSERT_TRUE(PollUntil([&] { return rig.front.FrameCount() > 5; }, 3000));
  EXPECT_EQ(rig.front.LastFrame().Picture().size(), QSize(96, 54));
  // Every frame after the resize comes at the new size; frames keep flowing.
  const QSize sizes[] = {QSize(200, 100), QSize(33, 17), QSize(160, 90)};
  for (const QSize& size : sizes) {
    rig.front.SetSurfaceSize(size);
    // The margin skips frames that were already being converted at the old size. With 10 frames so
    // far, after is 11 and the wait ends at 14, so the frame looked at is at least the fourth
    // since the resize.
    const int after = rig.front.FrameCount() + 1;
    ASSERT_TRUE(PollUntil([&] { return rig.front.FrameCount() > after + 2; }, 3000));
    const QImage picture = rig.front.LastFrame().Picture();
    EXPECT_EQ(picture.size(), size);
    EXPECT_TRUE(Near(MeanColour(picture, 1, 1, 0), 255, 255, 255));
  }
  rig.engine.Pause();
}

TEST(PlaybackFrames, WidgetSurfacesShowStretchedPictures) {
  playrec::WidgetSurface front, rear;
  front.resize(320, 120);  // not the video's aspect: stretched, no bars
  rear.resize(64, 64);
  front.show();
  rear.show();
  // Declared after the widgets, so it is destroyed before them. It is given pointers to both
  // surfaces, which must outlive it.
  PlaybackEngine engine;
  engine.Initialise(&front, &rear);
  ASSERT_TRUE(engine.Open(Media("two.mp4")));
  ASSERT_TRUE(vxtest::WaitFor(
      [&] { return !front.CurrentPicture().isNull() && !rear.CurrentPicture().isNull(); }));
  // The pictures come at each widget's own size: the paint only copies them.
  EXPECT_EQ(front.CurrentPicture().size(), QSize(320, 120));
  EXPECT_EQ(rear.CurrentPicture().size(), QSize(64, 64));
  QImage shown = front.grab().toImage();
  // grab() renders at the screen's pixel ratio, so the size equals the widget's just at a ratio of
  // 1. The sample positions below rely on that.
  ASSERT_EQ(shown.size(), QSize(320, 120));
  EXPECT_TRUE(Near(MeanColour(shown, 5, 5), 255, 255, 255));  // grey bar reaches the left edge
  EXPECT_TRUE(Near(MeanColour(shown, 314, 5), 0, 0, 255));    // blue bar reaches the right edge
  QImage rearShown = rear.grab().toImage();
  EXPECT_TRUE(Near(MeanColour(rearShown, 32, 32), 0, 0, 255));
  vxtest::SaveScreenshot(&front, vxtest::ScreenshotDir() + "/playback-widget-front.png");
  engine.Close();
}

// Luma spread of a picture: a concealed (grey) frame is all one value.
double LumaSpread(const QImage& image) {
  // Standard deviation of the grey values, taken from every second pixel in both directions to
  // save time. A picture that is half black and half white gives 127.5 and a flat one gives 0; the
  // tests ask for more than 20.
  double sum = 0, sq = 0;
  int n = 0;
  for (int y = 0; y < image.height(); y += 2)
    for (int x = 0; x < image.width(); x += 2) {
      const int l = qGray(image.pixel(x, y));
      sum += l;
      sq += double(l) * l;
      ++n;
    }
  const double mean = sum / n;
  // For a flat picture the difference should be 0 but rounding can make it slightly negative, and
  // the square root of that would be NaN.
  return std::sqrt(std::max(0.0, sq / n - mean * mean));
}

TEST(PlaybackFrames, SeeksInMatroskaFilesFromOtherMuxersShowWholePictures) {
  // ffmpeg starts each cluster at the rear stream's keyframe, just after the
  // front's: a seek that followed the rear's index showed a grey front (all
  // one luma) up to the next keyframe. Targets on, just after and between
  // keyframes (one a second).
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("remuxed.mkv")));
  ASSERT_EQ(rig.engine.GetStreamCount(), 2);
  ASSERT_GT(vxtest::WholeMs(rig.engine.GetDuration()), 3900u);
  for (int32_t ms : {1500, 2000, 2033, 700, 3400, 1030, 2967, 0}) {
    SCOPED_TRACE(ms);
    ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(ms)));
    ASSERT_TRUE(SeekLanded(rig.engine));
    QImage front, rear;
    ASSERT_TRUE(rig.engine.GrabFrame(0, &front));
    ASSERT_TRUE(rig.engine.GrabFrame(1, &rear));
    EXPECT_NEAR(static_cast<double>(rig.front.LastFrame().Timestamp()), ms * 10000.0, kFrame);
    EXPECT_GT(LumaSpread(front), 20.0) << "the front picture is whole, not concealed grey";
    if (rear.width() == 320) {  // make-recording's road (else the plain blue rear)
      EXPECT_GT(LumaSpread(rear), 20.0);
    }
  }
  QDir().mkpath(vxtest::ScreenshotDir());
  rig.front.LastFrame().ToImage().save(vxtest::ScreenshotDir() + "/playback-remuxed-mkv-front.png");

  // The camera-format pictures after a seek into ffmpeg's copy of the
  // gst-written Matroska file (telemetry.mkv).
  Rig text;
  ASSERT_TRUE(text.engine.Open(Media("telemetry.mkv")));
  for (int32_t ms : {1500, 1200, 700}) {
    SCOPED_TRACE(ms);
    ASSERT_TRUE(text.engine.SeekTo(std::chrono::milliseconds(ms)));
    ASSERT_TRUE(SeekLanded(text.engine));
    QImage front, rear;
    ASSERT_TRUE(text.engine.GrabFrame(0, &front));
    ASSERT_TRUE(text.engine.GrabFrame(1, &rear));
    ExpectFrontPicture(front);
    ExpectRearPicture(rear);
  }
}

// ------------------------------------------------------------ seeks

TEST(PlaybackSeeks, ADragOfSeeksIsCoalescedAndTheLastLands) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("remuxed.mkv")));
  MediaGraph* g = Graph(rig.engine);
  const int before = g->SeeksIssued();
  // A slider drag, each notification a new target, asked back to back: a
  // seek on this small file can land within half a millisecond on an idle
  // machine with one decoder thread, so any pause between the asks would let
  // them land one by one and test nothing of the coalescing.
  int32_t last = 0;
  for (int i = 1; i <= 40; ++i) {
    last = 50 * i + 7;
    ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(last)));
    // The position reads as the newest target at once.
    ASSERT_EQ(rig.engine.GetPosition().count(), last * 10000LL);
  }
  ASSERT_TRUE(SeekLanded(rig.engine));
  const int issued = g->SeeksIssued() - before;
  // Asked this fast, the seek worker may wake only after the last ask, and
  // then the last target alone is issued.
  EXPECT_GE(issued, 1) << "the last target is issued";
  EXPECT_LT(issued, 40) << "seeks asked for while one was in flight waited and were replaced";
  EXPECT_NEAR(static_cast<double>(rig.front.LastFrame().Timestamp()), last * 10000.0, kFrame);
  EXPECT_NEAR(static_cast<double>(rig.rear.LastFrame().Timestamp()), last * 10000.0, kFrame);
  EXPECT_EQ(rig.engine.GetPosition().count(), last * 10000LL);
  std::printf("40 seeks asked for, %d issued\n", issued);

  // While playing, too: the last target lands and playback goes on from it.
  ASSERT_GE(rig.engine.Play(), 0);
  for (int32_t ms : {500, 900, 1300, 1700})
    ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(ms)));
  ASSERT_TRUE(SeekLanded(rig.engine));
  ASSERT_TRUE(PollUntil([&] { return rig.front.LastFrame().Timestamp() > 17000000; }, 3000));
  EXPECT_LT(rig.front.LastFrame().Timestamp(), 17000000 + kSecond);
}

TEST(PlaybackSeeks, AWaitingSeekLandsWithoutAnyFurtherCall) {
  // The main window polls every 100 ms; a seek waiting behind another must
  // not wait for that poll (nor for an event loop).
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(500)));
  ASSERT_TRUE(rig.engine.SeekTo(std::chrono::milliseconds(1400)));  // waits behind the first
  ASSERT_TRUE(rig.engine.SeekPending());
  // No engine call in here.
  EXPECT_TRUE(PollUntil(
      [&] { return std::abs(rig.front.LastFrame().Timestamp() - 14000000) <= kFrame; }, 5000))
      << rig.front.LastFrame().Timestamp();
  EXPECT_TRUE(PollUntil(
      [&] { return std::abs(rig.rear.LastFrame().Timestamp() - 14000000) <= kFrame; }, 5000));
}

TEST(PlaybackSeeks, RefusedWithoutACuedRecording) {
  Rig rig;
  EXPECT_FALSE(rig.engine.SeekTo(std::chrono::milliseconds(100)))
      << "the created graph has nothing to seek";
  EXPECT_FALSE(rig.engine.SeekPending());
  ASSERT_TRUE(rig.engine.Open(Media("zero.mp4")));
  EXPECT_FALSE(rig.engine.SeekTo(std::chrono::milliseconds(100)));
  EXPECT_EQ(rig.engine.GetPosition().count(), 0);
}

// ------------------------------------------------------------ telemetry

TEST(PlaybackTelemetry, TheOpenRecordingsLinesComeFromTheEngine) {
  Rig rig;
  EXPECT_EQ(rig.engine.TextSource(), nullptr) << "no recording open";
  // The same engine opens both files in turn, so the second open also has to replace the lines of
  // the first with its own.
  for (const char* file : {"telemetry.mp4", "telemetry.mkv"}) {
    SCOPED_TRACE(file);
    ASSERT_TRUE(rig.engine.Open(Media(file)));
    EXPECT_FALSE(rig.engine.ReaderOption()) << "lines are read on demand after an open";
    telemetry::ITextReaderProvider* source = rig.engine.TextSource();
    ASSERT_NE(source, nullptr);
    // Asking again gives the same object. The pointer is good for the current recording; after
    // another Open or a Close it has to be asked for afresh.
    EXPECT_EQ(rig.engine.TextSource(), source) << "loaded once per open";
    telemetry::CTextData data;
    EXPECT_TRUE(data.Load(*source));
    EXPECT_EQ(data.GSensorCount(), 1u);
    EXPECT_EQ(data.GpsCount(), 1u);
    EXPECT_EQ(data.GetText(), u" 1234");  // the text after the "P"
    // Reading the lines leaves playback as it was.
    ASSERT_GE(rig.engine.Play(), 0);
    const int frames = rig.front.FrameCount();
    EXPECT_TRUE(PollUntil([&] { return rig.front.FrameCount() > frames + 3; }, 3000));
  }
  ASSERT_TRUE(rig.engine.Open(Media("two.mp4")));
  ASSERT_NE(rig.engine.TextSource(), nullptr);
  // A recording without text still has a source, but that source gives no reader, so a caller has
  // to check both for null.
  EXPECT_EQ(rig.engine.TextSource()->QueryTextReader(), nullptr) << "no text track";
  rig.engine.Close();
  EXPECT_EQ(rig.engine.TextSource(), nullptr);
}

// ------------------------------------------------------------ names and traces

TEST(PlaybackRules, EveryResultHasAName) {
  // Two codes share one name, so a trace cannot tell them apart. A code without a name is printed
  // as 32-bit hexadecimal, negative ones in two's complement: -7 becomes 0xFFFFFFF9.
  const std::pair<Result, const char*> cases[] = {
      {kOk, "ok"},
      {kFalse, "not completed"},
      {kNoGraph, "no graph / no source"},
      {kBuildNoSource, "no graph / no source"},
      {kBuildNoVideoDecoder, "no video decoder"},
      {kBuildNoElement, "element not created"},
      {kBuildNotAdded, "element not added or linked"},
      {kNotImplemented, "not implemented"},
      {kNoInterface, "no interface"},
      {kFail, "failed"},
      {kWrongState, "wrong state"},
      {0x12345678, "result 0x12345678"},
      {-7, "result 0xFFFFFFF9"},
  };
  for (auto [code, name] : cases) EXPECT_STREQ(ResultName(code), name) << code;
}

namespace {
// The message handler is a plain function without user data, so it finds its list through this
// global. Null means that nothing is collected.
std::vector<std::string>* gTraces = nullptr;
void Collect(QtMsgType, const QMessageLogContext& context, const QString& text) {
  // The category can be null, and building a std::string from null is undefined, so it is tested
  // first. Messages of other categories are dropped while this handler is installed, as they are
  // not passed on to the previous one.
  if (gTraces && context.category && std::string(context.category) == "vx.playback")
    gTraces->push_back(text.toStdString());
}
}  // namespace

TEST(PlaybackRules, TracesAreSilentUntilTurnedOn) {
  std::vector<std::string> traces;
  gTraces = &traces;
  QtMessageHandler previous = qInstallMessageHandler(&Collect);
  {
    Rig rig;
    EXPECT_FALSE(rig.engine.Open(Media("notrec.mp4")));
    // traces.front() is evaluated just when the check fails, that is, when the list has an entry,
    // so it is not called on an empty list.
    EXPECT_TRUE(traces.empty()) << traces.front();
    QLoggingCategory::setFilterRules(QStringLiteral("vx.playback.warning=true"));
    EXPECT_FALSE(rig.engine.Open(Media("notrec.mp4")));
    // A deliberately ignored failure says what was skipped and why.
    rig.engine.SetAudioOutputs({"no-such-output"});
    EXPECT_TRUE(rig.engine.Open(Media("two.mp4")));
    // Filter rules apply to the whole process; clearing them keeps later tests silent.
    QLoggingCategory::setFilterRules(QString());
  }
  // By now the rig is gone. The old handler goes back before the global is cleared and before the
  // list goes out of scope, so no message can reach a list that no longer exists.
  qInstallMessageHandler(previous);
  gTraces = nullptr;
  auto has = [&](const char* part) {
    return std::any_of(traces.begin(), traces.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
  };
  // Matches parts of messages, so the wording around these phrases may change but the phrases
  // themselves are relied on here.
  EXPECT_TRUE(has("cannot open")) << traces.size();
  EXPECT_TRUE(has("unknown file type"));
  EXPECT_TRUE(has("no-such-output"));
  EXPECT_TRUE(has("plays silently"));
}

// ------------------------------------------------------------ bad input

TEST(PlaybackBadInput, OpensFailOrReadAsZeroDuration) {
  struct Case {
    const char* file;
    bool opens;
    int streams;
  } cases[] = {
      {"notrec.mp4", false, 0},         {"truncated.mp4", false, 0},
      {"does-not-exist.mp4", false, 0}, {"zero.mp4", true, 0},
      {"three.mp4", true, 3},           {".", false, 0},  // a folder: not a regular file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Rig rig;
    EXPECT_EQ(rig.engine.Open(Media(c.file)), c.opens);
    EXPECT_EQ(vxtest::WholeMs(rig.engine.GetDuration()), 0u);
    if (c.opens) {
      EXPECT_EQ(rig.engine.GetStreamCount(), c.streams);
      auto names = Graph(rig.engine)->ElementNames();
      EXPECT_TRUE(Has(names, "source"));
      EXPECT_FALSE(Has(names, "video-renderer-1"));
      EXPECT_FALSE(Has(names, "audio-renderer"));
      QImage picture;
      EXPECT_FALSE(rig.engine.GrabFrame(0, &picture));
      EXPECT_EQ(rig.engine.Play(), kWrongState) << "never cued";
    } else {
      EXPECT_EQ(rig.engine.State(), PlayState::kNone) << "a failed open closes the graph";
    }
    rig.engine.Close();
    EXPECT_EQ(MediaGraph::LivePipelines(), 0);
    EXPECT_EQ(MediaGraph::LiveElements(), 0);
  }
}

TEST(PlaybackBadInput, TruncatedMatroskaPlaysWhatIsThere) {
  Rig rig;
  ASSERT_TRUE(rig.engine.Open(Media("truncated.mkv")));
  ASSERT_GE(rig.engine.Play(), 0);
  // It reaches an end (or stops on the damage) without hanging.
  PollUntil(
      [&] {
        return rig.engine.GetPosition().count() >= rig.engine.GetDuration().count() &&
               rig.engine.GetDuration().count() > 0;
      },
      4000);
  rig.engine.Close();
  EXPECT_EQ(MediaGraph::LivePipelines(), 0);
}

namespace {
// Notes the shared clock's time of the first picture after Arm.
class ClockedSurface : public HeadlessSurface {
 public:
  void PresentFrame(const VideoFrame& frame) override {
    HeadlessSurface::PresentFrame(frame);
    int64_t none = -1;
    if (armed_.load()) first_.compare_exchange_strong(none, PlaybackEngine::SharedClockNow());
  }
  void Arm() { armed_.store(true); }
  int64_t First() const { return first_.load(); }

 private:
  std::atomic<bool> armed_{false};
  std::atomic<int64_t> first_{-1};
};
}  // namespace

// A trip's engines run on one clock: one starts at a time given on it (the
// other's end), and says when its recording will end on it.
TEST(PlaybackEngine, OnTheSharedClockPlayStartsAtTheTimeGivenAndTheEndIsKnown) {
  ClockedSurface front;
  HeadlessSurface rear;
  PlaybackEngine engine;
  engine.UseSharedClock(true);
  engine.SetAudioOutputs({"fakeaudiosink"});
  engine.Initialise(&front, &rear);
  ASSERT_TRUE(engine.Open(Media("two.mp4")));
  int64_t end = 0;
  EXPECT_FALSE(engine.EndsAt(&end)) << "not running yet";

  const int64_t due = PlaybackEngine::SharedClockNow() + 400'000'000;
  front.Arm();
  ASSERT_GE(engine.PlayAt(due), 0);
  ASSERT_TRUE(PollUntil([&] { return front.First() >= 0; }, 5000));
  // The cued picture waits for its time: never shown before it.
  EXPECT_GE(front.First(), due);
  EXPECT_EQ(engine.State(), PlayState::kRunning);

  // The end is the start plus the front stream's length (the graph's own
  // arithmetic: no waiting is measured here).
  ASSERT_TRUE(PollUntil([&] { return engine.EndsAt(&end); }, 3000));
  const int64_t length = engine.GetDuration().count() * 100;
  EXPECT_NEAR(double(end - due), double(length), 1e9 / 30 + 1e6);

  // A pause hands the clock back to the pipeline: the end after playing on
  // moves later by at least the time it stood paused.
  ASSERT_GE(engine.Pause(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_GE(engine.Play(), 0);
  int64_t later = 0;
  ASSERT_TRUE(PollUntil([&] { return engine.EndsAt(&later); }, 3000));
  EXPECT_GE(later - end, 300'000'000);

  // An engine not on the shared clock does not say.
  Rig plain;
  ASSERT_TRUE(plain.engine.Open(Media("two.mp4")));
  ASSERT_GE(plain.engine.Play(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(plain.engine.EndsAt(&end));
}
