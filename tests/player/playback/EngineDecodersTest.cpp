// The engine's own H.264 and AAC decoders against the installed FFmpeg
// plugin's decoders of the same streams: the same pictures (every plane of
// every frame, byte for byte), the same times, the same caps, the same
// samples. The streams are made here with the installed encoders, one per
// kind of picture or stream the camera or a copied file may hold.
#include <dlfcn.h>
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/audio/audio.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/version.h>
}

#include "player/media/EngineDecoders.h"
#include "player/media/GStreamerStart.h"
#include "player/media/GstHandles.h"
#include "player/media/H264Units.h"
#include "player/playback/MediaGraph.h"
#include "player/playback/PlaybackEngine.h"
#include "tests/player/playback/PlaybackTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace media;
using namespace playback;
using vxtest::Media;

struct Decoded {
  std::vector<std::string> caps;    // each distinct caps in order
  std::vector<std::string> frames;  // per buffer: times and a digest of its content
  std::string error;
  guint blocks = 0;  // memory blocks of the first buffer (one per plane when lent)
};

bool Installed(const char* factory) {
  GstRef<GstElementFactory> f(gst_element_factory_find(factory));
  return f != nullptr;
}

// The visible content of a buffer: each picture line (or each channel's
// samples) without the padding a decoder may leave between them.
std::string Digest(GstSample* sample) {
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstCaps* caps = gst_sample_get_caps(sample);
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA1);
  GstVideoInfo vinfo;
  GstAudioInfo ainfo;
  const std::string type = gst_structure_get_name(gst_caps_get_structure(caps, 0));
  if (type == "video/x-raw" && gst_video_info_from_caps(&vinfo, caps)) {
    GstVideoFrame frame;
    if (gst_video_frame_map(&frame, &vinfo, buffer, GST_MAP_READ)) {
      for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(&frame); ++p) {
        const auto* data = static_cast<const guint8*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p));
        const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p);
        const int bytes =
            GST_VIDEO_FRAME_COMP_WIDTH(&frame, p) * GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, p);
        for (int y = 0; y < GST_VIDEO_FRAME_COMP_HEIGHT(&frame, p); ++y)
          g_checksum_update(sum, data + static_cast<ptrdiff_t>(y) * stride,
                            static_cast<gssize>(bytes));
      }
      gst_video_frame_unmap(&frame);
    }
  } else if (type == "audio/x-raw" && gst_audio_info_from_caps(&ainfo, caps)) {
    GstAudioBuffer audio;
    if (gst_audio_buffer_map(&audio, &ainfo, buffer, GST_MAP_READ)) {
      for (gint p = 0; p < audio.n_planes; ++p)
        g_checksum_update(
            sum, static_cast<const guint8*>(audio.planes[p]),
            static_cast<gssize>(audio.n_samples * (ainfo.layout == GST_AUDIO_LAYOUT_INTERLEAVED
                                                       ? ainfo.bpf
                                                       : ainfo.finfo->width / 8)));
      gst_audio_buffer_unmap(&audio);
    }
  }
  // The field flags an interlaced picture carries.
  const guint fields =
      GST_BUFFER_FLAGS(buffer) & (GST_VIDEO_BUFFER_FLAG_INTERLACED | GST_VIDEO_BUFFER_FLAG_TFF |
                                  GST_VIDEO_BUFFER_FLAG_RFF | GST_VIDEO_BUFFER_FLAG_ONEFIELD);
  std::string out = std::to_string(GST_BUFFER_PTS(buffer)) + " " +
                    std::to_string(GST_BUFFER_DURATION(buffer)) + " fields " +
                    std::to_string(fields) + " " + g_checksum_get_string(sum);
  g_checksum_free(sum);
  return out;
}

GstPadProbeReturn ReadsVideoMeta(GstPad*, GstPadProbeInfo* info, gpointer) {
  GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
  if (GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION)
    gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
  return GST_PAD_PROBE_OK;
}

// How the sink takes pictures: packed (as a plain sink does), or laid out as
// their video meta says (as the engine's frame sink does, which lets the
// engine's decoder lend its own memory instead of copying).
enum class Sink { kPacked, kReadsMeta };

// Decodes one stream of `path` through `chain` (a pipeline fragment that
// names the decoder) into a sink that keeps every buffer.
Decoded Decode(const std::string& path, const std::string& demuxer, const std::string& pad,
               const std::string& chain, Sink kind = Sink::kPacked,
               const std::function<void(GstElement*)>& prepare = {}) {
  Decoded d;
  const std::string description = "filesrc location=\"" + path + "\" ! " + demuxer + " name=d d." +
                                  pad + " ! queue ! " + chain +
                                  " ! appsink name=out sync=false max-buffers=0";
  GError* failure = nullptr;
  GstRef<GstElement> pipeline(gst_parse_launch(description.c_str(), &failure));
  if (failure) {
    d.error = failure->message;
    g_error_free(failure);
    return d;
  }
  GstRef<GstElement> sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
  if (kind == Sink::kReadsMeta) {
    GstRef<GstPad> in(gst_element_get_static_pad(sink.get(), "sink"));
    gst_pad_add_probe(in.get(), GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, &ReadsVideoMeta, nullptr,
                      nullptr);
  }
  if (prepare) prepare(pipeline.get());
  gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
  for (;;) {
    GstSample* sample = gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 10 * GST_SECOND);
    if (!sample) break;
    GstCaps* caps = gst_sample_get_caps(sample);
    gchar* text = gst_caps_to_string(caps);
    if (d.caps.empty() || d.caps.back() != text) d.caps.emplace_back(text);
    g_free(text);
    if (d.frames.empty()) d.blocks = gst_buffer_n_memory(gst_sample_get_buffer(sample));
    d.frames.push_back(Digest(sample));
    gst_sample_unref(sample);
  }
  GstRef<GstBus> bus(gst_element_get_bus(pipeline.get()));
  if (GstMessage* m = gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR)) {
    GError* e = nullptr;
    gst_message_parse_error(m, &e, nullptr);
    d.error = e ? e->message : "error";
    if (e) g_error_free(e);
    gst_message_unref(m);
  }
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  return d;
}

class EngineDecoders : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(EnsureGStreamer());
    ASSERT_TRUE(LoadEngineCodecs());
  }
  vxtest::TempDir dir_;

  // Makes a two-second clip with gst-launch-1.0; false when this machine's
  // encoder cannot make that kind.
  bool Make(const std::string& name, const std::string& pipeline) {
    const std::string cmd = "gst-launch-1.0 -q " + pipeline + " ! filesink location='" +
                            dir_.file(name.c_str()).toStdString() + "' >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }
  std::string Path(const char* name) { return dir_.file(name).toStdString(); }
};

void ExpectSame(const Decoded& ours, const Decoded& theirs, const std::string& what) {
  EXPECT_EQ(ours.error, theirs.error) << what;
  EXPECT_EQ(ours.caps, theirs.caps) << what;
  ASSERT_EQ(ours.frames.size(), theirs.frames.size()) << what;
  EXPECT_GT(ours.frames.size(), 0u) << what;
  for (size_t i = 0; i < ours.frames.size(); ++i)
    EXPECT_EQ(ours.frames[i], theirs.frames[i]) << what << ", buffer " << i;
}

TEST_F(EngineDecoders, PicturesAreTheFfmpegPluginsOnes) {
  if (!Installed("avdec_h264") || !Installed("x264enc")) GTEST_SKIP() << "no avdec_h264/x264enc";
  struct Case {
    const char* name;
    const char* raw;  // what the encoder is given
    const char* encoder;
    const char* muxer;
    const char* demuxer;
    int threads;  // the decoders' max-threads
  };
  // B-frames and several threads reorder the pictures; odd sizes are
  // cropped from whole macroblocks; full range and the wider chroma kinds
  // give other colours and formats.
  const Case cases[] = {
      {"camera-1080p.mp4", "width=1920,height=1080,format=I420",
       "x264enc speed-preset=veryfast bframes=2 key-int-max=10", "mp4mux", "qtdemux", 4},
      {"small-720p.mp4", "width=1280,height=720,format=I420",
       "x264enc speed-preset=ultrafast key-int-max=15", "mp4mux", "qtdemux", 2},
      {"odd-size.mp4", "width=322,height=182,format=I420",
       "x264enc speed-preset=veryfast bframes=3", "mp4mux", "qtdemux", 1},
      {"full-range.mp4", "width=320,height=180,format=I420,colorimetry=1:4:7:1",
       "x264enc speed-preset=veryfast", "mp4mux", "qtdemux", 2},
      {"chroma-422.mp4", "width=320,height=180,format=Y42B", "x264enc speed-preset=veryfast",
       "mp4mux", "qtdemux", 2},
      {"chroma-444.mkv", "width=320,height=180,format=Y444", "x264enc speed-preset=veryfast",
       "matroskamux", "matroskademux", 2},
      {"deep-10bit.mkv", "width=320,height=180,format=I420_10LE", "x264enc speed-preset=veryfast",
       "matroskamux", "matroskademux", 2},
      {"deep-422-10bit.mp4", "width=320,height=180,format=I422_10LE",
       "x264enc speed-preset=veryfast bframes=2", "mp4mux", "qtdemux", 2},
      // Interlaced cameras code both fields per macroblock pair (MBAFF);
      // the caps and every buffer say so, and which field comes first.
      {"mbaff-tff.mp4",
       "width=320,height=240,format=I420,interlace-mode=interleaved,field-order=top-field-first",
       "x264enc speed-preset=veryfast interlaced=true", "mp4mux", "qtdemux", 2},
      {"mbaff-bff.mkv",
       "width=320,height=240,format=I420,interlace-mode=interleaved,field-order=bottom-field-first",
       "x264enc speed-preset=veryfast interlaced=true bframes=2", "matroskamux", "matroskademux",
       1},
  };
  int made = 0;
  for (const Case& c : cases) {
    const std::string src = std::string("videotestsrc num-buffers=30 pattern=ball ! video/x-raw,") +
                            c.raw + ",framerate=30/1 ! " + c.encoder + " ! h264parse ! " + c.muxer;
    if (!Make(c.name, src)) {
      // The installed x264 may lack a bit depth or chroma kind.
      std::printf("%s: this machine's encoder cannot make it; skipped\n", c.name);
      continue;
    }
    ++made;
    const std::string threads = " max-threads=" + std::to_string(c.threads);
    Decoded theirs = Decode(Path(c.name), c.demuxer, "video_0", "avdec_h264" + threads);
    for (Sink kind : {Sink::kPacked, Sink::kReadsMeta}) {
      const std::string what =
          std::string(c.name) + (kind == Sink::kPacked ? ", packed" : ", lent");
      Decoded ours = Decode(Path(c.name), c.demuxer, "video_0", kEngineH264Decoder + threads, kind);
      ExpectSame(ours, theirs, what);
      EXPECT_EQ(ours.frames.size(), 30u) << what;
      // Lent pictures lie in the decoder's memory, a block per plane.
      EXPECT_EQ(ours.blocks, kind == Sink::kPacked ? 1u : 3u) << what;
    }
  }
  EXPECT_GE(made, 5);
}

// Pictures of another size mid-stream (two clips one after the other, as a
// camera that changes its resolution writes them): the same pictures and
// caps as the FFmpeg plugin's decoder; ours may take threads, which must not
// change a picture.
TEST_F(EngineDecoders, AResolutionChangeDecodesAlike) {
  if (!Installed("avdec_h264") || !Installed("x264enc")) GTEST_SKIP() << "no avdec_h264/x264enc";
  const char* sizes[] = {"width=320,height=180", "width=480,height=272"};
  std::string joined;
  for (int i = 0; i < 2; ++i) {
    const std::string name = "part" + std::to_string(i) + ".h264";
    ASSERT_TRUE(Make(name, std::string("videotestsrc num-buffers=20 pattern=ball ! video/x-raw,") +
                               sizes[i] +
                               ",framerate=30/1,format=I420 ! x264enc speed-preset=veryfast "
                               "key-int-max=10 ! video/x-h264,stream-format=byte-stream"));
    QFile part(QString::fromStdString(Path(name.c_str())));
    ASSERT_TRUE(part.open(QIODevice::ReadOnly));
    joined += part.readAll().toStdString();
  }
  QFile both(QString::fromStdString(Path("both.h264")));
  ASSERT_TRUE(both.open(QIODevice::WriteOnly));
  both.write(joined.data(), static_cast<qint64>(joined.size()));
  both.close();
  const std::string avc = "video/x-h264,stream-format=avc,alignment=au ! ";
  const Decoded theirs =
      Decode(Path("both.h264"), "h264parse", "src", avc + "avdec_h264 max-threads=1");
  ExpectSame(
      Decode(Path("both.h264"), "h264parse", "src", avc + kEngineH264Decoder + " max-threads=4"),
      theirs, "resolution change");
  EXPECT_EQ(theirs.caps.size(), 2u);
  EXPECT_EQ(theirs.frames.size(), 40u);
}

// Access units lost on the way (a card read that skipped some), a P picture,
// a key frame and the two after it, one thread each so that the hiding of
// what was lost is the same: the same pictures with the same times, although
// libavcodec begins stand-ins for the lost pictures and lets go unshown of
// those that refer to them, and the times come out of order.
TEST_F(EngineDecoders, LostFramesDecodeAlike) {
  if (!Installed("avdec_h264") || !Installed("x264enc")) GTEST_SKIP() << "no avdec_h264/x264enc";
  ASSERT_TRUE(Make("lossy.mp4",
                   "videotestsrc num-buffers=45 pattern=ball ! "
                   "video/x-raw,width=320,height=180,framerate=30/1,format=I420 ! "
                   "x264enc speed-preset=veryfast key-int-max=15 bframes=2 ! h264parse ! mp4mux"));
  auto lose = [](GstElement* pipeline) {
    GstRef<GstElement> gate(gst_bin_get_by_name(GST_BIN(pipeline), "gate"));
    GstRef<GstPad> pad(gst_element_get_static_pad(gate.get(), "src"));
    gst_pad_add_probe(
        pad.get(), GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad*, GstPadProbeInfo*, gpointer data) {
          int n = (*static_cast<int*>(data))++;
          return n == 7 || n == 15 || n == 16 || n == 17 ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
        },
        new int(0), [](gpointer data) { delete static_cast<int*>(data); });
  };
  const Decoded lossyTheirs =
      Decode(Path("lossy.mp4"), "qtdemux", "video_0",
             "identity name=gate ! avdec_h264 max-threads=1", Sink::kPacked, lose);
  ExpectSame(Decode(Path("lossy.mp4"), "qtdemux", "video_0",
                    std::string("identity name=gate ! ") + kEngineH264Decoder + " max-threads=1",
                    Sink::kPacked, lose),
             lossyTheirs, "lost frames");
  EXPECT_LT(lossyTheirs.frames.size(), 45u);
}

TEST_F(EngineDecoders, TheTestRecordingsDecodeAlike) {
  if (!Installed("avdec_h264") || !Installed("avdec_aac")) GTEST_SKIP() << "no FFmpeg plugin";
  struct Case {
    const char* file;
    const char* demuxer;
    const char* pad;
    const char* ours;
    const char* theirs;
  };
  const Case cases[] = {
      {"two.mp4", "qtdemux", "video_0", kEngineH264Decoder, "avdec_h264"},
      {"two.mp4", "qtdemux", "video_1", kEngineH264Decoder, "avdec_h264"},
      {"pcm.mkv", "matroskademux", "video_0", kEngineH264Decoder, "avdec_h264"},
      {"remuxed.mkv", "matroskademux", "video_1", kEngineH264Decoder, "avdec_h264"},
      {"two.mp4", "qtdemux", "audio_0", kEngineAacDecoder, "avdec_aac"},
      {"one.mp4", "qtdemux", "audio_0", kEngineAacDecoder, "avdec_aac"},
      // The camera's own recordings, with its telemetry track beside.
      {"telemetry.mp4", "qtdemux", "video_0", kEngineH264Decoder, "avdec_h264"},
      {"telemetry.mp4", "qtdemux", "audio_0", kEngineAacDecoder, "avdec_aac"},
  };
  for (const Case& c : cases) {
    const std::string path = Media(c.file).toStdString();
    const std::string what = std::string(c.file) + " " + c.pad;
    ExpectSame(Decode(path, c.demuxer, c.pad, c.ours), Decode(path, c.demuxer, c.pad, c.theirs),
               what);
  }
}

// The sound of a stream as one decoder gives it: each buffer's time, length
// and first sample, and every channel's samples end to end.
struct Sound {
  struct Piece {
    GstClockTime pts, duration;
    size_t at;  // the first sample's place in the stream
  };
  std::vector<Piece> pieces;
  std::vector<std::string> channels;
  size_t samples = 0;
};

Sound DecodeSound(const std::string& path, const std::string& decoder) {
  Sound out;
  const std::string description = "filesrc location=\"" + path +
                                  "\" ! qtdemux name=d d.audio_0 ! queue ! " + decoder +
                                  " ! appsink name=out sync=false max-buffers=0";
  GstRef<GstElement> pipeline(gst_parse_launch(description.c_str(), nullptr));
  if (!pipeline) return out;
  GstRef<GstElement> sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
  gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
  while (GstSample* sample =
             gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 10 * GST_SECOND)) {
    GstAudioInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstAudioBuffer audio;
    if (gst_audio_info_from_caps(&info, gst_sample_get_caps(sample)) &&
        info.layout == GST_AUDIO_LAYOUT_NON_INTERLEAVED &&
        gst_audio_buffer_map(&audio, &info, buffer, GST_MAP_READ)) {
      out.channels.resize(static_cast<size_t>(audio.n_planes));
      for (gint p = 0; p < audio.n_planes; ++p)
        out.channels[static_cast<size_t>(p)].append(static_cast<const char*>(audio.planes[p]),
                                                    audio.n_samples * info.finfo->width / 8);
      out.pieces.push_back({GST_BUFFER_PTS(buffer), GST_BUFFER_DURATION(buffer), out.samples});
      out.samples += audio.n_samples;
      gst_audio_buffer_unmap(&audio);
    }
    gst_sample_unref(sample);
  }
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  return out;
}

// Handed on in blocks (as the engine asks for), the sound is the FFmpeg
// plugin's decoder's, sample for sample, and each block starts at the time
// that decoder gives the same sample; every block but the last holds at
// least the block's length, and no more than one coded frame beyond it.
TEST_F(EngineDecoders, SoundInBlocksHoldsTheSameSamplesAtTheSameTimes) {
  if (!Installed("avdec_aac")) GTEST_SKIP() << "no avdec_aac";
  const std::string path = Media("two.mp4").toStdString();
  const Sound theirs = DecodeSound(path, "avdec_aac");
  const Sound ours = DecodeSound(path, std::string(kEngineAacDecoder) + " block=100000000");
  ASSERT_GT(theirs.pieces.size(), 20u);
  EXPECT_EQ(ours.samples, theirs.samples);
  EXPECT_TRUE(ours.channels == theirs.channels) << "the samples differ";
  std::map<size_t, GstClockTime> theirTimes;
  for (const Sound::Piece& p : theirs.pieces) theirTimes[p.at] = p.pts;
  const GstClockTime frame = theirs.pieces[0].duration;  // 1024 samples
  ASSERT_GT(ours.pieces.size(), 1u);
  for (size_t i = 0; i < ours.pieces.size(); ++i) {
    const Sound::Piece& p = ours.pieces[i];
    ASSERT_TRUE(theirTimes.count(p.at)) << "block " << i << " starts inside a coded frame";
    EXPECT_EQ(p.pts, theirTimes[p.at]) << "block " << i;
    if (i + 1 == ours.pieces.size()) continue;
    EXPECT_GE(p.duration, 100 * GST_MSECOND) << "block " << i;
    EXPECT_LT(p.duration, 100 * GST_MSECOND + frame) << "block " << i;
  }
}

TEST_F(EngineDecoders, AByteStreamAndADamagedFileDecodeAlike) {
  if (!Installed("avdec_h264") || !Installed("x264enc")) GTEST_SKIP() << "no avdec_h264/x264enc";
  // H.264 as a bare byte stream (as AVI holds it), through the parser.
  ASSERT_TRUE(Make("clip.avi",
                   "videotestsrc num-buffers=30 pattern=smpte ! "
                   "video/x-raw,width=160,height=90,framerate=15/1,format=I420 ! "
                   "x264enc speed-preset=veryfast ! avimux"));
  ExpectSame(
      Decode(Path("clip.avi"), "avidemux", "video_0",
             std::string("h264parse ! ") +
                 "video/x-h264,stream-format=byte-stream,alignment=au ! " + kEngineH264Decoder),
      Decode(Path("clip.avi"), "avidemux", "video_0",
             "h264parse ! video/x-h264,stream-format=byte-stream,alignment=au ! avdec_h264"),
      "byte stream");

  // A recording whose pictures were overwritten in the middle (the index
  // is intact, so every frame is still handed to the decoder): the damaged
  // pictures are shown as the FFmpeg plugin shows them. One thread each:
  // with several, how a damaged picture is patched up depends on which
  // thread gets there first, and the FFmpeg plugin's own pictures differ
  // from run to run.
  ASSERT_TRUE(
      Make("whole.mp4",
           "videotestsrc num-buffers=60 pattern=ball ! "
           "video/x-raw,width=320,height=180,framerate=30/1,format=I420 ! "
           "x264enc speed-preset=veryfast key-int-max=30 ! h264parse ! mp4mux faststart=true"));
  QFile file(QString::fromStdString(Path("whole.mp4")));
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  const qint64 size = file.size();
  for (qint64 at = size / 2; at < size / 2 + 4096 && at < size; at += 97) {
    file.seek(at);
    file.write("\xff\x00\x13\x37", 4);
  }
  file.close();
  const Decoded ours = Decode(Path("whole.mp4"), "qtdemux", "video_0",
                              kEngineH264Decoder + std::string(" max-threads=1"));
  const Decoded theirs =
      Decode(Path("whole.mp4"), "qtdemux", "video_0", "avdec_h264 max-threads=1");
  ExpectSame(ours, theirs, "damaged");
}

// A lent picture lies in memory the decoder still predicts the next ones
// from: an element that draws on it (the export's overlay) must get a copy,
// or every later picture would be built on the drawn one. One thread and no
// B-frames, so each picture is lent before the next is decoded from it.
GstVideoOverlayComposition* DrawBox(GstElement*, GstSample*, gpointer) {
  constexpr guint kW = 64, kH = 32;
  GstBuffer* pixels = gst_buffer_new_allocate(nullptr, kW * kH * 4, nullptr);
  gst_buffer_memset(pixels, 0, 0xff, kW * kH * 4);  // opaque white
  gst_buffer_add_video_meta(pixels, GST_VIDEO_FRAME_FLAG_NONE,
                            GST_VIDEO_OVERLAY_COMPOSITION_FORMAT_RGB, kW, kH);
  GstVideoOverlayRectangle* box = gst_video_overlay_rectangle_new_raw(
      pixels, 8, 8, kW, kH, GST_VIDEO_OVERLAY_FORMAT_FLAG_PREMULTIPLIED_ALPHA);
  gst_buffer_unref(pixels);
  GstVideoOverlayComposition* drawn = gst_video_overlay_composition_new(box);
  gst_video_overlay_rectangle_unref(box);
  return drawn;
}

TEST_F(EngineDecoders, ADrawnOnPictureLeavesTheDecodersOwnAlone) {
  if (!Installed("avdec_h264") || !Installed("x264enc") || !Installed("overlaycomposition"))
    GTEST_SKIP() << "no avdec_h264/x264enc/overlaycomposition";
  ASSERT_TRUE(Make("moving.mp4",
                   "videotestsrc num-buffers=45 pattern=ball ! "
                   "video/x-raw,width=320,height=180,framerate=30/1,format=I420 ! "
                   "x264enc speed-preset=veryfast bframes=0 key-int-max=45 ! h264parse ! mp4mux"));
  const std::string drawn = " max-threads=1 ! overlaycomposition name=draw";
  const auto connect = [](GstElement* pipeline) {
    GstRef<GstElement> draw(gst_bin_get_by_name(GST_BIN(pipeline), "draw"));
    g_signal_connect(draw.get(), "draw", G_CALLBACK(&DrawBox), nullptr);
  };
  const Decoded ours = Decode(Path("moving.mp4"), "qtdemux", "video_0", kEngineH264Decoder + drawn,
                              Sink::kReadsMeta, connect);
  const Decoded theirs = Decode(Path("moving.mp4"), "qtdemux", "video_0", "avdec_h264" + drawn,
                                Sink::kReadsMeta, connect);
  ExpectSame(ours, theirs, "drawn on");
  // Drawn on indeed: the pictures are not the plain ones.
  const Decoded plain =
      Decode(Path("moving.mp4"), "qtdemux", "video_0",
             kEngineH264Decoder + std::string(" max-threads=1"), Sink::kReadsMeta);
  ASSERT_EQ(plain.frames.size(), ours.frames.size());
  EXPECT_NE(plain.frames[5], ours.frames[5]);
  EXPECT_EQ(ours.frames.size(), 45u);
  EXPECT_EQ(ours.blocks, 3u);  // lent, and copied only where drawn on
}

// Bytes that are no stream at all end in an error or in nothing decoded,
// never in a crash or a hang: a damaged card file must not take the player
// down.
TEST_F(EngineDecoders, GarbageEndsInAnErrorOrNothing) {
  struct Case {
    const char* what;
    const char* caps;  // codec_data, when any, is appended as random bytes
    bool setup;
    const char* decoder;
  };
  const Case cases[] = {
      {"H.264, random configuration", "video/x-h264,stream-format=avc,alignment=au", true,
       kEngineH264Decoder},
      {"H.264, no configuration", "video/x-h264,stream-format=avc,alignment=au", false,
       kEngineH264Decoder},
      {"H.264 byte stream", "video/x-h264,stream-format=byte-stream,alignment=au", false,
       kEngineH264Decoder},
      {"AAC, random configuration",
       "audio/mpeg,mpegversion=4,stream-format=raw,rate=44100,channels=2", true, kEngineAacDecoder},
      {"AAC, no configuration", "audio/mpeg,mpegversion=4,stream-format=raw,rate=48000,channels=1",
       false, kEngineAacDecoder},
  };
  GRand* random = g_rand_new_with_seed(20261229);
  for (const Case& c : cases) {
    const std::string description =
        std::string("appsrc name=in format=time ! ") + c.decoder + " ! fakesink sync=false";
    GstRef<GstElement> pipeline(gst_parse_launch(description.c_str(), nullptr));
    ASSERT_TRUE(pipeline) << c.what;
    GstRef<GstElement> in(gst_bin_get_by_name(GST_BIN(pipeline.get()), "in"));
    GstCaps* caps = gst_caps_from_string(c.caps);
    if (c.setup) {
      GstBuffer* setup = gst_buffer_new_allocate(nullptr, 24, nullptr);
      GstMapInfo map;
      gst_buffer_map(setup, &map, GST_MAP_WRITE);
      for (gsize i = 0; i < map.size; ++i) map.data[i] = guint8(g_rand_int(random));
      gst_buffer_unmap(setup, &map);
      gst_caps_set_simple(caps, "codec_data", GST_TYPE_BUFFER, setup, nullptr);
      gst_buffer_unref(setup);
    }
    g_object_set(in.get(), "caps", caps, nullptr);
    gst_caps_unref(caps);
    gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
    for (int i = 0; i < 60; ++i) {
      const gsize size = 1 + g_rand_int_range(random, 0, 4000);
      GstBuffer* b = gst_buffer_new_allocate(nullptr, size, nullptr);
      GstMapInfo map;
      gst_buffer_map(b, &map, GST_MAP_WRITE);
      for (gsize k = 0; k < size; ++k) map.data[k] = guint8(g_rand_int(random));
      // A start code now and then, so the parser inside finds units to read.
      if (size > 8 && i % 3 == 0) std::memcpy(map.data, "\x00\x00\x00\x01\x65", 5);
      gst_buffer_unmap(b, &map);
      GST_BUFFER_PTS(b) = GstClockTime(i) * GST_SECOND / 30;
      GST_BUFFER_DURATION(b) = GST_SECOND / 30;
      if (gst_app_src_push_buffer(GST_APP_SRC(in.get()), b) != GST_FLOW_OK) break;
    }
    gst_app_src_end_of_stream(GST_APP_SRC(in.get()));
    GstRef<GstBus> bus(gst_element_get_bus(pipeline.get()));
    GstMessage* end = gst_bus_timed_pop_filtered(
        bus.get(), 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    EXPECT_NE(end, nullptr) << c.what << ": neither an end nor an error";
    if (end) gst_message_unref(end);
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  }
  g_rand_free(random);
}

// The engine picks its own decoders for the camera's streams, and keeps the
// installed ones for sound its own does not take.
// What one run of the engine's H.264 decoder (max-threads=4) did: the
// threads it had at the end and the pictures it gave.
struct ThreadRun {
  int threads = -1;
  int pictures = 0;
  guint64 skipped = 0;  // pictures the decoder did not decode
  bool ended = false;
};

// Plays `path`'s first video stream through the engine's decoder into a sink
// that does not wait for the clock, at `rate`; with `lateBy`, the decoder
// hears from downstream, once its first picture is out, that every picture
// is that late.
ThreadRun RunDecoder(const std::string& path, double rate, GstClockTimeDiff lateBy) {
  ThreadRun run;
  const std::string description = "filesrc location=\"" + path +
                                  "\" ! qtdemux name=d d.video_0 ! queue ! " + kEngineH264Decoder +
                                  " name=dec max-threads=4 ! appsink name=out sync=false";
  GstRef<GstElement> pipeline(gst_parse_launch(description.c_str(), nullptr));
  if (!pipeline) return run;
  GstRef<GstElement> dec(gst_bin_get_by_name(GST_BIN(pipeline.get()), "dec"));
  GstRef<GstElement> sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "out"));
  struct Late {
    GstClockTimeDiff by;
    bool sent;
  };
  auto* late = new Late{lateBy, false};
  if (lateBy > 0) {
    GstRef<GstPad> out(gst_element_get_static_pad(dec.get(), "src"));
    gst_pad_add_probe(
        out.get(), GST_PAD_PROBE_TYPE_BUFFER,
        [](GstPad* pad, GstPadProbeInfo* info, gpointer data) {
          auto* l = static_cast<Late*>(data);
          if (!l->sent) {
            l->sent = true;
            // As a sink reports a picture that came `by` too late.
            gst_pad_send_event(pad,
                               gst_event_new_qos(GST_QOS_TYPE_UNDERFLOW, 2.0, l->by,
                                                 GST_BUFFER_PTS(GST_PAD_PROBE_INFO_BUFFER(info))));
          }
          return GST_PAD_PROBE_OK;
        },
        late, [](gpointer data) { delete static_cast<Late*>(data); });
  } else {
    delete late;
  }
  gst_element_set_state(pipeline.get(), GST_STATE_PAUSED);
  gst_element_get_state(pipeline.get(), nullptr, nullptr, 10 * GST_SECOND);
  if (rate != 1.0)
    gst_element_seek(pipeline.get(), rate, GST_FORMAT_TIME, GST_SEEK_FLAG_FLUSH, GST_SEEK_TYPE_SET,
                     0, GST_SEEK_TYPE_NONE, 0);
  gst_element_set_state(pipeline.get(), GST_STATE_PLAYING);
  while (GstSample* sample =
             gst_app_sink_try_pull_sample(GST_APP_SINK(sink.get()), 10 * GST_SECOND)) {
    ++run.pictures;
    gst_sample_unref(sample);
  }
  run.ended = gst_app_sink_is_eos(GST_APP_SINK(sink.get()));
  g_object_get(dec.get(), "threads", &run.threads, "skipped-pictures", &run.skipped, nullptr);
  gst_element_set_state(pipeline.get(), GST_STATE_NULL);
  return run;
}

// One thread while the decoder keeps up at up to 1.0×: more only when it
// plays faster or downstream says its pictures come late, and then the
// pictures nothing predicts from are not decoded at all.
TEST_F(EngineDecoders, ThreadsFollowNeedAndLatePicturesAreSkipped) {
  if (!Installed("x264enc")) GTEST_SKIP() << "no x264enc";
  // Key frames every 15 pictures, two B pictures (not referenced: no
  // pyramid) between the others.
  ASSERT_TRUE(Make("gop.mp4",
                   "videotestsrc num-buffers=60 pattern=ball ! "
                   "video/x-raw,width=320,height=180,framerate=30/1,format=I420 ! "
                   "x264enc speed-preset=veryfast key-int-max=15 bframes=2 b-pyramid=false ! "
                   "h264parse ! mp4mux"));
  const ThreadRun plain = RunDecoder(Path("gop.mp4"), 1.0, 0);
  EXPECT_TRUE(plain.ended);
  EXPECT_EQ(plain.threads, 1);
  EXPECT_EQ(plain.pictures, 60);
  EXPECT_EQ(plain.skipped, 0u);

  const ThreadRun faster = RunDecoder(Path("gop.mp4"), 2.0, 0);
  EXPECT_TRUE(faster.ended);
  EXPECT_EQ(faster.threads, 4);
  EXPECT_EQ(faster.pictures, 60);
  EXPECT_EQ(faster.skipped, 0u);

  // 100 s late: every picture after the report is late.
  const ThreadRun late = RunDecoder(Path("gop.mp4"), 1.0, 100 * GST_SECOND);
  EXPECT_TRUE(late.ended);
  EXPECT_EQ(late.threads, 4);
  // The B pictures (two of every three, about 38 of the 60) are not even
  // decoded; the key and P pictures are (the base class then drops those it
  // finds too late to show).
  EXPECT_GE(late.skipped, 30u);
  EXPECT_LE(late.skipped, 40u);
}

// Which access units hold a picture others predict from: the unit headers'
// nal_ref_idc, in both of the forms H.264 travels in.
TEST(H264Units, ReferencePicturesAndUnitLengths) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int lengthSize;
    bool reference;
  };
  const Case cases[] = {
      {"avc: IDR slice", {0, 0, 0, 2, 0x65, 0x88}, 4, true},
      {"avc: P slice, referenced", {0, 0, 0, 2, 0x41, 0x9a}, 4, true},
      {"avc: B slice, not referenced", {0, 0, 0, 2, 0x01, 0x9e}, 4, false},
      {"avc: SEI then an unreferenced slice", {0, 0, 0, 1, 0x06, 0, 0, 0, 2, 0x01, 0x9e}, 4, false},
      {"avc: unreferenced then a referenced slice",
       {0, 0, 0, 2, 0x01, 0x9e, 0, 0, 0, 2, 0x21, 0x9e},
       4,
       true},
      {"avc: two-byte lengths", {0, 2, 0x01, 0x9e}, 2, false},
      {"avc: a length past the end", {0, 0, 0, 9, 0x01, 0x9e}, 4, true},
      {"avc: no slice at all", {0, 0, 0, 1, 0x06}, 4, true},
      {"byte stream: 4-byte start code, unreferenced", {0, 0, 0, 1, 0x01, 0x9e}, 0, false},
      {"byte stream: 3-byte start code, referenced", {0, 0, 1, 0x41, 0x9a}, 0, true},
      {"byte stream: AUD, then unreferenced",
       {0, 0, 0, 1, 0x09, 0xf0, 0, 0, 1, 0x01, 0x9e},
       0,
       false},
      {"empty", {}, 4, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HoldsReferencePicture(c.bytes.data(), c.bytes.size(), c.lengthSize), c.reference)
        << c.what;

  struct Config {
    std::vector<uint8_t> bytes;
    int lengthSize;
  };
  const Config configs[] = {
      {{1, 0x64, 0, 0x1f, 0xff, 0xe1, 0}, 4},
      {{1, 0x64, 0, 0x1f, 0xfd, 0xe1, 0}, 2},
      {{1, 0x64, 0, 0x1f, 0xfc, 0xe1, 0}, 1},
      {{1, 0x64, 0, 0x1f, 0xfe, 0xe1, 0}, 0},  // 3-byte lengths are not allowed
      {{0, 0, 0, 1, 0x67, 0x64, 0}, 0},        // parameter sets as a byte stream
      {{1, 0x64, 0, 0x1f}, 0},                 // too short
  };
  for (const Config& c : configs)
    EXPECT_EQ(UnitLengthSize(c.bytes.data(), c.bytes.size()), c.lengthSize)
        << "first bytes " << int(c.bytes[0]) << " " << int(c.bytes.size() > 4 ? c.bytes[4] : 0);
}

TEST_F(EngineDecoders, TheEngineChoosesThemForTheCamerasStreams) {
  HeadlessSurface front, rear;
  PlaybackEngine engine;
  engine.Initialise(&front, &rear);
  ASSERT_TRUE(engine.Open(Media("two.mp4")));
  auto factoryOf = [&](const char* name) -> std::string {
    GstRef<GstElement> e(
        gst_bin_get_by_name(GST_BIN(PlaybackEngineTestAccess::Pipeline(engine)), name));
    if (!e) return {};
    return GST_OBJECT_NAME(gst_element_get_factory(e.get()));
  };
  EXPECT_EQ(factoryOf("video-decoder-1"), kEngineH264Decoder);
  EXPECT_EQ(factoryOf("video-decoder-2"), kEngineH264Decoder);
  EXPECT_EQ(factoryOf("audio-decoder"), kEngineAacDecoder);
  EXPECT_GE(front.FrameCount(), 1);
  EXPECT_GE(rear.FrameCount(), 1);
}

// When libavcodec cannot be used (here a library of its name that is not it,
// found first through LD_LIBRARY_PATH, as a broken install might leave one),
// the engine's decoders lose their rank and the recording is opened with
// whatever other decoder is installed, or reads as unusable if there is none
// (as here, where the FFmpeg plugin needs the same library); it is never
// built on a decoder that cannot decode. In a child process: the dynamic
// loader reads its search path only at start.
constexpr const char* kChildEnv = "VX_ENGINE_DECODERS_CHILD";

TEST(EngineDecoderFallback, ChildOpensWithoutLibavcodec) {
  if (!qEnvironmentVariableIsSet(kChildEnv)) GTEST_SKIP() << "run by the test below";
  HeadlessSurface front, rear;
  PlaybackEngine engine;
  engine.Initialise(&front, &rear);
  EXPECT_TRUE(engine.Open(Media("two.mp4")));
  EXPECT_FALSE(LoadEngineCodecs());
  GstRef<GstPluginFeature> ours(
      gst_registry_lookup_feature(gst_registry_get(), kEngineH264Decoder));
  ASSERT_TRUE(ours);
  EXPECT_EQ(gst_plugin_feature_get_rank(ours.get()), guint(GST_RANK_NONE));
  GstElement* pipeline = PlaybackEngineTestAccess::Pipeline(engine);
  GstRef<GstElement> decoder(pipeline ? gst_bin_get_by_name(GST_BIN(pipeline), "video-decoder-1")
                                      : nullptr);
  if (decoder) {
    EXPECT_STRNE(GST_OBJECT_NAME(gst_element_get_factory(decoder.get())), kEngineH264Decoder);
    EXPECT_GE(front.FrameCount(), 1);
    std::printf("opened with %s\n", GST_OBJECT_NAME(gst_element_get_factory(decoder.get())));
  } else {
    EXPECT_EQ(vxtest::WholeMs(engine.GetDuration()),
              0u);  // no other decoder: an unusable recording
    std::printf("no other H.264 decoder loads here\n");
  }
}

TEST(EngineDecoderFallback, WithoutAUsableLibavcodecOurDecodersStepAside) {
  if (qEnvironmentVariableIsSet(kChildEnv)) GTEST_SKIP() << "the child's own run";
  // Any real library that is not libavcodec: zlib, found where the loader
  // found it for this process.
  void* zlib = dlopen("libz.so.1", RTLD_LAZY | RTLD_NOLOAD);
  if (!zlib) zlib = dlopen("libz.so.1", RTLD_LAZY);
  ASSERT_NE(zlib, nullptr);
  Dl_info where{};
  ASSERT_NE(dladdr(dlsym(zlib, "zlibVersion"), &where), 0);
  vxtest::TempDir dir;
  const QString name = QStringLiteral("libavcodec.so.") + QString::number(LIBAVCODEC_VERSION_MAJOR);
  ASSERT_TRUE(
      QFile::copy(QString::fromLocal8Bit(where.dli_fname), dir.file(name.toUtf8().constData())));
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildEnv, "1");
  env.insert("LD_LIBRARY_PATH", dir.path());
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=EngineDecoderFallback.ChildOpensWithoutLibavcodec"});
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString out = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
  EXPECT_FALSE(out.contains("SKIPPED")) << out.toStdString();
}

// VX_ENGINE_DECODERS=off leaves the engine's decoders out of the registry
// and the engine builds the same recording on the installed ones. In a child
// process: the first EnsureGStreamer of a process reads the switch.
constexpr const char* kSwitchChildEnv = "VX_ENGINE_DECODERS_SWITCH_CHILD";

TEST(EngineDecoderSwitch, ChildOpensOnTheInstalledDecoders) {
  if (!qEnvironmentVariableIsSet(kSwitchChildEnv)) GTEST_SKIP() << "run by the test below";
  EXPECT_FALSE(EngineDecodersEnabled());
  HeadlessSurface front, rear;
  PlaybackEngine engine;
  engine.Initialise(&front, &rear);
  ASSERT_TRUE(engine.Open(Media("two.mp4")));
  GstRef<GstPluginFeature> ours(
      gst_registry_lookup_feature(gst_registry_get(), kEngineH264Decoder));
  EXPECT_FALSE(ours) << "registered although switched off";
  GstElement* pipeline = PlaybackEngineTestAccess::Pipeline(engine);
  ASSERT_NE(pipeline, nullptr);
  for (const char* name : {"video-decoder-1", "video-decoder-2", "audio-decoder"}) {
    GstRef<GstElement> decoder(gst_bin_get_by_name(GST_BIN(pipeline), name));
    ASSERT_TRUE(decoder) << name;
    const char* factory = GST_OBJECT_NAME(gst_element_get_factory(decoder.get()));
    EXPECT_FALSE(IsEngineDecoder(factory)) << name << " made by " << factory;
    std::printf("%s: %s\n", name, factory);
  }
  EXPECT_GE(front.FrameCount(), 1);
  EXPECT_GE(rear.FrameCount(), 1);
}

TEST(EngineDecoderSwitch, OffMakesTheEngineUseTheInstalledDecoders) {
  if (qEnvironmentVariableIsSet(kSwitchChildEnv)) GTEST_SKIP() << "the child's own run";
  for (const char* value : {"off", "OFF", "0", "no", "false"}) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kSwitchChildEnv, "1");
    env.insert("VX_ENGINE_DECODERS", value);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=EngineDecoderSwitch.ChildOpensOnTheInstalledDecoders"});
    ASSERT_TRUE(child.waitForFinished(60000)) << value;
    const QString out = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << value << "\n" << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << value << "\n" << out.toStdString();
    EXPECT_FALSE(out.contains("SKIPPED")) << value << "\n" << out.toStdString();
  }
}

TEST(EngineDecoderSwitch, AnyOtherValueKeepsThem) {
  for (const char* value : {"on", "1", "yes", ""}) {
    qputenv("VX_ENGINE_DECODERS", value);
    EXPECT_TRUE(EngineDecodersEnabled()) << "'" << value << "'";
  }
  qunsetenv("VX_ENGINE_DECODERS");
  EXPECT_TRUE(EngineDecodersEnabled());
}

}  // namespace
