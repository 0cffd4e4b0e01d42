#include "player/capture/OverlayExport.h"

#include <fcntl.h>
#include <gst/gst.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <vector>

#include "platform/PathBytes.h"
#include "platform/SafeWrite.h"
#include "player/capture/TelemetryOverlay.h"
#include "player/media/ContainerType.h"
#include "player/media/ElementMakers.h"
#include "player/media/GStreamerStart.h"
#include "player/media/GstHandles.h"
#include "player/telemetry/StreamSource.h"

namespace capture {

namespace {

using media::Adopt;
using media::CapsRef;
using media::EnsureGStreamer;
using media::GstRef;
using media::MessageRef;
using media::ParseError;
using media::Share;

// How often the export looks at its bus, its progress and a cancel.
constexpr int kPollMs = 100;
// The demuxer names its streams right after reading the file's header; a
// recording that has not done so by then is not one we can export.
constexpr int kStreamsTimeoutMs = 5000;
// A pipeline whose output has not moved for this long is stuck (a broken
// file the demuxer loops on); it is ended as a failure instead of hanging.
constexpr int kStallTimeoutMs = 30000;
// H.264 of the overlay export: the fastest preset, the one that keeps 1080p
// well above twice real time on two cores while the machine does other work
// (the next one, superfast, manages only about twice); at constant quality,
// a keyframe every two seconds so the export can be cut again.
constexpr const char* kEncoderPreset = "ultrafast";
constexpr int kEncoderQuantizer = 21;
constexpr int kKeyframeSeconds = 2;

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

QString SystemError(const char* what, int err) {
  return QString::fromLocal8Bit(what) + QStringLiteral(": ") +
         QString::fromLocal8Bit(std::strerror(err));
}

// The media type of a pad's caps ("video/x-h264"), empty when none is known.
std::string MediaType(GstPad* pad) {
  CapsRef caps(gst_pad_get_current_caps(pad));
  if (!caps) caps.reset(gst_pad_query_caps(pad, nullptr));
  if (!caps || gst_caps_get_size(caps.get()) == 0) return {};
  return gst_structure_get_name(gst_caps_get_structure(caps.get(), 0));
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Streams the MP4 muxers take by their caps but cannot write unchanged: VP9
// without its chroma siting (the muxer of GStreamer 1.22 crashes on it), and
// MPEG-4 video out of AVI, whose pictures carry no presentation times (the
// muxer stops with "Could not multiplex stream"). The refusal names the
// codec; the export with the overlay re-encodes and takes both. Empty when
// nothing stands in the way.
QString PlainCutRefusal(GstPad* picture, GstElement* demux) {
  CapsRef caps(gst_pad_get_current_caps(picture));
  if (!caps || gst_caps_get_size(caps.get()) == 0) return {};
  const GstStructure* st = gst_caps_get_structure(caps.get(), 0);
  const std::string type = gst_structure_get_name(st);
  GstElementFactory* made = demux ? gst_element_get_factory(demux) : nullptr;
  const bool fromAvi =
      made && std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(made)), "avidemux") == 0;
  int mpegVersion = 0;
  const bool mpeg4 = (type == "video/mpeg" &&
                      gst_structure_get_int(st, "mpegversion", &mpegVersion) && mpegVersion == 4) ||
                     type == "video/x-xvid" || type == "video/x-divx";
  const bool vp9NoSiting = type == "video/x-vp9" && !gst_structure_has_field(st, "chroma-site");
  if (!(vp9NoSiting || (mpeg4 && fromAvi))) return {};
  gst_pb_utils_init();
  gchar* described = gst_pb_utils_get_codec_description(caps.get());
  const QString codec = QString::fromUtf8(described ? described : type.c_str());
  g_free(described);
  return QStringLiteral(
             "the recording's video (%1) cannot go into an MP4 file unchanged; export it with "
             "the overlay")
      .arg(codec);
}

// Whether the muxer `factory` takes `caps` on its request pads `templ`.
bool MuxerTakes(const char* factory, const char* templ, GstPad* pad) {
  GstRef<GstElementFactory> f(gst_element_factory_find(factory));
  if (!f) return false;
  CapsRef caps(gst_pad_get_current_caps(pad));
  if (!caps) return false;
  for (const GList* l = gst_element_factory_get_static_pad_templates(f.get()); l; l = l->next) {
    auto* t = static_cast<GstStaticPadTemplate*>(l->data);
    if (std::strcmp(t->name_template, templ) != 0) continue;
    CapsRef accepted(gst_static_caps_get(&t->static_caps));
    return gst_caps_can_intersect(accepted.get(), caps.get());
  }
  return false;
}

// The best-ranked element of `type` that takes the pad's caps; null when none.
GstElement* MakeFor(GstElementFactoryListType type, GstPad* pad) {
  CapsRef caps(gst_pad_get_current_caps(pad));
  if (!caps) return nullptr;
  return media::CreateFirst(media::FactoriesFor(type, caps.get()), nullptr);
}

// The demuxer for the file, from its first bytes.
GstElement* MakeDemuxer(const QString& path) { return media::MakeDemuxer(path, "demux"); }

// One export's pipeline and what its streaming threads share with the
// export's own thread.
class ExportGraph {
 public:
  // `layout` places the cameras (LayoutFor); `timeOffsetNs` is the
  // recording's time at the range's first frame, which the picture that
  // joins both cameras counts its own times from.
  ExportGraph(const ExportRequest& request, const telemetry::CTextData& telemetry, bool seeks,
              const ExportLayout& layout, gint64 timeOffsetNs)
      : request_(request),
        telemetry_(telemetry),
        seeks_(seeks),
        layout_(layout),
        timeOffsetNs_(timeOffsetNs) {}
  ~ExportGraph() {
    if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    if (overlay_) gst_video_overlay_composition_unref(overlay_);
  }
  ExportGraph(const ExportGraph&) = delete;
  ExportGraph& operator=(const ExportGraph&) = delete;

  bool Make(const QString& temp, QString* error);
  GstElement* Pipeline() const { return pipeline_.get(); }
  GstElement* Demuxer() const { return demux_; }
  // True once the chains are built (or could not be); `error` says which.
  // For a range, also not before the demuxer holds its first block at a
  // stream: a demuxer still reading its headers puts a seek off until it
  // reaches the data, and Matroska's then gives the range a segment whose
  // stream time is not the recording's clock (the frames' times, the
  // overlay's text and the check for an empty range would all be seconds
  // off).
  bool StreamsReady(QString* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (error) *error = buildError_;
    return built_ && (!seeks_ || !buildError_.isEmpty() || held_.load());
  }
  // Lets the demuxer's first buffers through after the seek to the range.
  void Unblock();
  // The stream time of the newest frame that reached the muxer, in ns; -1 before.
  gint64 NewestFrameNs() const { return newestNs_.load(); }

 private:
  static void OnPadAdded(GstElement*, GstPad* pad, gpointer self);
  static void OnNoMorePads(GstElement*, gpointer self);
  static GstPadProbeReturn HoldForSeek(GstPad*, GstPadProbeInfo*, gpointer self) {
    static_cast<ExportGraph*>(self)->held_.store(true);
    return GST_PAD_PROBE_OK;
  }
  static GstPadProbeReturn CountFrame(GstPad*, GstPadProbeInfo* info, gpointer self);
  static GstPadProbeReturn DropSliver(GstPad* pad, GstPadProbeInfo* info, gpointer);
  static GstVideoOverlayComposition* OnDraw(GstElement*, GstSample* sample, gpointer self);

  QString BuildChains();
  // The decoding chain of one camera into the compositor, placed at `where`.
  QString AddCameraToCompositor(GstPad* pad, GstElement* compositor, const QRect& where);
  // Frames of the compositor run on its own clock from 0; the recording's
  // time of a frame is that plus the offset. 0 for one camera.
  gint64 RecordingNs(gint64 streamNs) const {
    return Composite() ? streamNs + timeOffsetNs_ : streamNs;
  }
  bool Composite() const {
    return request_.channel == ExportChannel::kBoth ||
           request_.channel == ExportChannel::kPictureInPicture;
  }
  GstElement* Add(const char* factory, const char* name = nullptr);
  GstElement* AddMade(GstElement* made);
  bool LinkChain(GstPad* from, const std::vector<GstElement*>& chain, GstPad* to);
  void Discard(GstPad* pad);

  const ExportRequest& request_;
  const telemetry::CTextData& telemetry_;
  const bool seeks_;
  const ExportLayout layout_;
  const gint64 timeOffsetNs_;
  GstRef<GstElement> pipeline_;
  GstElement* demux_ = nullptr;

  std::mutex mutex_;
  std::vector<GstRef<GstPad>> pads_;
  std::vector<std::pair<GstRef<GstPad>, gulong>> holds_;
  bool built_ = false;
  QString buildError_;
  QString temp_;
  std::atomic<gint64> newestNs_{-1};
  std::atomic<bool> held_{false};  // a block waits at a held stream

  // The overlay of the last frame, kept while the text stays the same.
  std::mutex overlayMutex_;
  QString overlayText_;
  QSize overlaySize_;
  GstVideoOverlayComposition* overlay_ = nullptr;
};

bool ExportGraph::Make(const QString& temp, QString* error) {
  temp_ = temp;
  pipeline_ = Adopt(gst_pipeline_new("export"));
  GstElement* src = Add("filesrc", "source");
  demux_ = AddMade(MakeDemuxer(request_.source));
  if (!pipeline_ || !src) {
    *error = QStringLiteral("GStreamer lacks its core elements");
    return false;
  }
  if (!demux_) {
    *error = QStringLiteral("not a recording that can be exported");
    return false;
  }
  // The name's bytes, whatever they are (platform/PathBytes.h).
  g_object_set(src, "location", platform::PathBytes(request_.source).constData(), nullptr);
  if (!gst_element_link(src, demux_)) {
    *error = QStringLiteral("the recording cannot be read");
    return false;
  }
  g_signal_connect(demux_, "pad-added", G_CALLBACK(&ExportGraph::OnPadAdded), this);
  g_signal_connect(demux_, "no-more-pads", G_CALLBACK(&ExportGraph::OnNoMorePads), this);
  return true;
}

GstElement* ExportGraph::Add(const char* factory, const char* name) {
  return AddMade(gst_element_factory_make(factory, name));
}

GstElement* ExportGraph::AddMade(GstElement* made) {
  if (!made) return nullptr;
  if (!gst_bin_add(GST_BIN(pipeline_.get()), made)) return nullptr;
  return made;  // the pipeline holds it
}

void ExportGraph::OnPadAdded(GstElement*, GstPad* pad, gpointer self) {
  auto* g = static_cast<ExportGraph*>(self);
  std::lock_guard<std::mutex> lock(g->mutex_);
  g->pads_.push_back(Share(pad));
  // For a range nothing may reach the muxer before the seek: the muxer
  // writes what it is given and cannot take it back.
  if (g->seeks_) {
    const gulong id = gst_pad_add_probe(
        pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BLOCK | GST_PAD_PROBE_TYPE_BUFFER),
        &ExportGraph::HoldForSeek, g, nullptr);
    g->holds_.emplace_back(Share(pad), id);
  }
}

void ExportGraph::OnNoMorePads(GstElement*, gpointer self) {
  auto* g = static_cast<ExportGraph*>(self);
  const QString error = g->BuildChains();
  std::lock_guard<std::mutex> lock(g->mutex_);
  g->buildError_ = error;
  g->built_ = true;
}

void ExportGraph::Unblock() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& [pad, id] : holds_) gst_pad_remove_probe(pad.get(), id);
  holds_.clear();
}

GstPadProbeReturn ExportGraph::CountFrame(GstPad* pad, GstPadProbeInfo* info, gpointer self) {
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer)) return GST_PAD_PROBE_OK;
  auto* g = static_cast<ExportGraph*>(self);
  GstEvent* seg = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
  gint64 ns = gint64(GST_BUFFER_PTS(buffer));
  if (seg) {
    const GstSegment* segment = nullptr;
    gst_event_parse_segment(seg, &segment);
    const guint64 st = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, GST_BUFFER_PTS(buffer));
    if (st != GST_CLOCK_TIME_NONE) ns = gint64(st);
    gst_event_unref(seg);
  }
  ns = g->RecordingNs(ns);
  if (ns > g->newestNs_.load()) g->newestNs_ = ns;
  return GST_PAD_PROBE_OK;
}

// A decoder keeps a frame that starts before the range but ends inside it,
// moved to the range's start with what is left of its duration: Matroska's
// millisecond times make the last frame before a whole second end a third of
// a millisecond after it. The next frame then has the same time, and the
// encoder loses one of the two times. A frame that shows for less than half
// its length is left out.
GstPadProbeReturn ExportGraph::DropSliver(GstPad* pad, GstPadProbeInfo* info, gpointer) {
  GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
  if (!buffer || !GST_BUFFER_DURATION_IS_VALID(buffer)) return GST_PAD_PROBE_OK;
  CapsRef caps(gst_pad_get_current_caps(pad));
  gint num = 0, den = 1;
  if (!caps || gst_caps_get_size(caps.get()) == 0 ||
      !gst_structure_get_fraction(gst_caps_get_structure(caps.get(), 0), "framerate", &num, &den) ||
      num <= 0 || den <= 0)
    return GST_PAD_PROBE_OK;
  const GstClockTime frame = gst_util_uint64_scale_int(GST_SECOND, den, num);
  return GST_BUFFER_DURATION(buffer) * 2 < frame ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

GstVideoOverlayComposition* ExportGraph::OnDraw(GstElement*, GstSample* sample, gpointer self) {
  auto* g = static_cast<ExportGraph*>(self);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstCaps* caps = gst_sample_get_caps(sample);
  GstVideoInfo info;
  if (!buffer || !caps || !gst_video_info_from_caps(&info, caps)) return nullptr;
  // The frame's time in the recording: its stream time, which a seek to the
  // range keeps equal to the recording's own clock.
  guint64 ns = GST_BUFFER_PTS(buffer);
  if (const GstSegment* segment = gst_sample_get_segment(sample)) {
    const guint64 st = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, ns);
    if (st != GST_CLOCK_TIME_NONE) ns = st;
  }
  if (ns == GST_CLOCK_TIME_NONE) return nullptr;
  ns = guint64(g->RecordingNs(gint64(ns)));
  const QString text =
      OverlayText(g->telemetry_, uint32_t(std::min<guint64>(ns / GST_MSECOND, 0xFFFFFFFFu)));
  const QSize size(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));

  std::lock_guard<std::mutex> lock(g->overlayMutex_);
  if (text != g->overlayText_ || size != g->overlaySize_) {
    if (g->overlay_) gst_video_overlay_composition_unref(g->overlay_);
    g->overlay_ = nullptr;
    g->overlayText_ = text;
    g->overlaySize_ = size;
    const OverlayPicture box = RenderOverlay(text, size, g->request_.corner);
    if (!box.picture.isNull()) {
      const gsize bytes = gsize(box.picture.sizeInBytes());
      GstBuffer* pixels = gst_buffer_new_allocate(nullptr, bytes, nullptr);
      gst_buffer_fill(pixels, 0, box.picture.constBits(), bytes);
      // Premultiplied ARGB32 lies in memory as B, G, R, A on this byte
      // order: the overlay's own RGB format.
      const gint stride = gint(box.picture.bytesPerLine());
      gsize offset[GST_VIDEO_MAX_PLANES] = {0};
      gint strides[GST_VIDEO_MAX_PLANES] = {stride};
      gst_buffer_add_video_meta_full(
          pixels, GST_VIDEO_FRAME_FLAG_NONE, GST_VIDEO_OVERLAY_COMPOSITION_FORMAT_RGB,
          guint(box.picture.width()), guint(box.picture.height()), 1, offset, strides);
      GstVideoOverlayRectangle* rect = gst_video_overlay_rectangle_new_raw(
          pixels, box.origin.x(), box.origin.y(), guint(box.picture.width()),
          guint(box.picture.height()), GST_VIDEO_OVERLAY_FORMAT_FLAG_PREMULTIPLIED_ALPHA);
      gst_buffer_unref(pixels);
      g->overlay_ = gst_video_overlay_composition_new(rect);
      gst_video_overlay_rectangle_unref(rect);
    }
  }
  // The element takes the reference it is given.
  return g->overlay_ ? gst_video_overlay_composition_ref(g->overlay_) : nullptr;
}

bool ExportGraph::LinkChain(GstPad* from, const std::vector<GstElement*>& chain, GstPad* to) {
  for (GstElement* e : chain)
    if (!e) return false;
  GstRef<GstPad> first(gst_element_get_static_pad(chain.front(), "sink"));
  if (!first || gst_pad_link(from, first.get()) != GST_PAD_LINK_OK) return false;
  for (size_t i = 1; i < chain.size(); ++i)
    if (!gst_element_link(chain[i - 1], chain[i])) return false;
  GstRef<GstPad> last(gst_element_get_static_pad(chain.back(), "src"));
  if (!last || gst_pad_link(last.get(), to) != GST_PAD_LINK_OK) return false;
  return true;
}

// A stream the export leaves out still has to be taken, or the demuxer
// stops at its first buffer.
void ExportGraph::Discard(GstPad* pad) {
  GstElement* sink = Add("fakesink");
  if (!sink) return;
  g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
  GstRef<GstPad> in(gst_element_get_static_pad(sink, "sink"));
  gst_pad_link(pad, in.get());
  gst_element_sync_state_with_parent(sink);
}

GstElement* MakeQueue() {
  GstElement* q = gst_element_factory_make("queue", nullptr);
  // Room for how far apart a camera may lay its video and audio in the
  // file; the muxer takes both in time order.
  if (q)
    g_object_set(q, "max-size-buffers", 0u, "max-size-bytes", 64u << 20, "max-size-time",
                 guint64(5 * GST_SECOND), nullptr);
  return q;
}

QString ExportGraph::BuildChains() {
  std::vector<GstPad*> video, audio, other;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& p : pads_) {
      const std::string type = MediaType(p.get());
      if (StartsWith(type, "video/") || StartsWith(type, "image/"))
        video.push_back(p.get());
      else if (StartsWith(type, "audio/") && audio.empty())
        audio.push_back(p.get());
      else
        other.push_back(p.get());
    }
  }
  const size_t index = request_.channel == ExportChannel::kFront ? 0 : 1;
  if (video.size() <= index) {
    return index == 0 ? QStringLiteral("the recording has no video stream")
                      : QStringLiteral("the recording has no rear camera stream");
  }
  // One camera's stream, or the front's when both are joined.
  GstPad* picture = Composite() ? video[0] : video[index];
  GstPad* sound = audio.empty() ? nullptr : audio.front();
  const bool encodes = request_.overlay || Composite();

  if (!request_.overlay) {
    const QString refused = PlainCutRefusal(picture, demux_);
    if (!refused.isEmpty()) return refused;
  }
  // MP4 when it carries what goes in unchanged; QuickTime (PCM audio, raw
  // video) otherwise.
  const auto takes = [&](const char* mux) {
    return (encodes || MuxerTakes(mux, "video_%u", picture)) &&
           (!sound || MuxerTakes(mux, "audio_%u", sound));
  };
  const char* muxFactory = takes("mp4mux") ? "mp4mux" : takes("qtmux") ? "qtmux" : nullptr;
  if (!muxFactory && sound && (encodes || MuxerTakes("mp4mux", "video_%u", picture))) {
    // Audio no MP4 file carries: the picture alone.
    other.push_back(sound);
    sound = nullptr;
    muxFactory = "mp4mux";
  }
  if (!muxFactory)
    return QStringLiteral(
        "the recording's video does not fit into an MP4 file unchanged; export it with the "
        "overlay");

  GstElement* mux = Add(muxFactory, "mux");
  // The file is named before the sink joins the pipeline: the pipeline may be
  // on its way to playing while the demuxer names its streams, and takes a
  // new element along at once.
  GstElement* sink = gst_element_factory_make("filesink", "sink");
  if (sink)
    g_object_set(sink, "location", platform::PathBytes(temp_).constData(), "sync", FALSE, nullptr);
  sink = AddMade(sink);
  if (!mux || !sink || !gst_element_link(mux, sink))
    return QStringLiteral("GStreamer lacks the MP4 muxer");

  std::vector<GstElement*> chain;
  // The compositor's chain starts at the compositor; the cameras' chains
  // into it are linked on their own.
  GstElement* compositor = nullptr;
  if (Composite()) {
    compositor = Add("compositor");
    if (!compositor)
      return QStringLiteral("GStreamer lacks the compositor that joins both cameras");
    gst_util_set_object_arg(G_OBJECT(compositor), "background", "black");
    chain.push_back(compositor);
    GstElement* size = Add("capsfilter");
    if (size) {
      CapsRef caps(gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "I420", "width",
                                       G_TYPE_INT, layout_.output.width(), "height", G_TYPE_INT,
                                       layout_.output.height(), nullptr));
      g_object_set(size, "caps", caps.get(), nullptr);
    }
    chain.push_back(size);
  } else {
    chain.push_back(AddMade(MakeQueue()));
    if (GstElement* parser = MakeFor(GST_ELEMENT_FACTORY_TYPE_PARSER, picture))
      chain.push_back(AddMade(parser));
  }
  if (request_.overlay && !Composite()) {
    GstElement* decoder = MakeFor(GST_ELEMENT_FACTORY_TYPE_DECODER, picture);
    if (!decoder) return QStringLiteral("no decoder for the recording's video");
    chain.push_back(AddMade(decoder));
    chain.push_back(Add("videoconvert"));
    GstElement* format = Add("capsfilter");
    if (format) {
      CapsRef i420(gst_caps_from_string("video/x-raw,format=I420"));
      g_object_set(format, "caps", i420.get(), nullptr);
    }
    chain.push_back(format);
    if (format) {
      GstRef<GstPad> frames(gst_element_get_static_pad(format, "src"));
      gst_pad_add_probe(frames.get(), GST_PAD_PROBE_TYPE_BUFFER, &ExportGraph::DropSliver, nullptr,
                        nullptr);
    }
  }
  if (request_.overlay) {
    GstElement* overlay = Add("overlaycomposition");
    if (overlay) g_signal_connect(overlay, "draw", G_CALLBACK(&ExportGraph::OnDraw), this);
    chain.push_back(overlay);
  }
  if (encodes) {
    GstElement* encoder = Add("x264enc");
    if (!encoder) return QStringLiteral("GStreamer lacks the H.264 encoder (x264enc)");
    gst_util_set_object_arg(G_OBJECT(encoder), "speed-preset", kEncoderPreset);
    gst_util_set_object_arg(G_OBJECT(encoder), "pass", "quant");
    g_object_set(encoder, "quantizer", guint(kEncoderQuantizer), nullptr);
    chain.push_back(encoder);
    chain.push_back(Add("h264parse"));
  }
  GstPad* muxVideo = gst_element_request_pad_simple(mux, "video_%u");
  GstRef<GstPad> muxVideoRef(muxVideo);
  if (Composite()) {
    for (GstElement* e : chain)
      if (!e) return QStringLiteral("the recording's video cannot be exported");
    for (size_t i = 1; i < chain.size(); ++i)
      if (!gst_element_link(chain[i - 1], chain[i]))
        return QStringLiteral("the recording's video cannot be exported");
    GstRef<GstPad> last(gst_element_get_static_pad(chain.back(), "src"));
    if (!muxVideo || !last || gst_pad_link(last.get(), muxVideo) != GST_PAD_LINK_OK)
      return QStringLiteral("the recording's video cannot be exported");
    QString error = AddCameraToCompositor(video[0], compositor, layout_.front);
    if (error.isEmpty()) error = AddCameraToCompositor(video[1], compositor, layout_.rear);
    if (!error.isEmpty()) return error;
  } else if (!muxVideo || !LinkChain(picture, chain, muxVideo)) {
    return QStringLiteral("the recording's video cannot be exported");
  }
  {
    GstRef<GstPad> out(gst_element_get_static_pad(chain.back(), "src"));
    gst_pad_add_probe(out.get(), GST_PAD_PROBE_TYPE_BUFFER, &ExportGraph::CountFrame, this,
                      nullptr);
  }
  if (encodes) {
    // The frame rate is known only now; the keyframe interval follows it.
    CapsRef caps(gst_pad_get_current_caps(picture));
    gint num = 0, den = 1;
    if (caps && gst_caps_get_size(caps.get()) > 0)
      gst_structure_get_fraction(gst_caps_get_structure(caps.get(), 0), "framerate", &num, &den);
    const guint interval = num > 0 && den > 0 ? guint(kKeyframeSeconds * num / den) : 60u;
    for (GstElement* e : chain)
      if (g_str_has_prefix(GST_OBJECT_NAME(e), "x264enc"))
        g_object_set(e, "key-int-max", std::max(1u, interval), nullptr);
  }

  if (sound) {
    std::vector<GstElement*> audioChain;
    audioChain.push_back(AddMade(MakeQueue()));
    if (GstElement* parser = MakeFor(GST_ELEMENT_FACTORY_TYPE_PARSER, sound))
      audioChain.push_back(AddMade(parser));
    GstRef<GstPad> muxAudio(gst_element_request_pad_simple(mux, "audio_%u"));
    if (!muxAudio || !LinkChain(sound, audioChain, muxAudio.get()))
      return QStringLiteral("the recording's audio cannot be exported");
    for (GstElement* e : audioChain) gst_element_sync_state_with_parent(e);
  }
  for (size_t i = 0; i < video.size(); ++i) {
    const bool used = Composite() ? i < 2 : video[i] == picture;
    if (!used) other.push_back(video[i]);
  }
  for (GstPad* p : other) Discard(p);

  gst_element_sync_state_with_parent(sink);
  gst_element_sync_state_with_parent(mux);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) gst_element_sync_state_with_parent(*it);
  return {};
}

QString ExportGraph::AddCameraToCompositor(GstPad* pad, GstElement* compositor,
                                           const QRect& where) {
  std::vector<GstElement*> chain;
  chain.push_back(AddMade(MakeQueue()));
  if (GstElement* parser = MakeFor(GST_ELEMENT_FACTORY_TYPE_PARSER, pad))
    chain.push_back(AddMade(parser));
  GstElement* decoder = MakeFor(GST_ELEMENT_FACTORY_TYPE_DECODER, pad);
  if (!decoder) return QStringLiteral("no decoder for the recording's video");
  chain.push_back(AddMade(decoder));
  chain.push_back(Add("videoconvert"));
  GstElement* format = Add("capsfilter");
  if (format) {
    CapsRef i420(gst_caps_from_string("video/x-raw,format=I420"));
    g_object_set(format, "caps", i420.get(), nullptr);
    GstRef<GstPad> frames(gst_element_get_static_pad(format, "src"));
    gst_pad_add_probe(frames.get(), GST_PAD_PROBE_TYPE_BUFFER, &ExportGraph::DropSliver, nullptr,
                      nullptr);
  }
  chain.push_back(format);
  GstRef<GstPad> in(gst_element_request_pad_simple(compositor, "sink_%u"));
  if (!in) return QStringLiteral("the recording's video cannot be exported");
  // The compositor scales a picture to the size its pad is given.
  g_object_set(in.get(), "xpos", where.x(), "ypos", where.y(), "width", where.width(), "height",
               where.height(), nullptr);
  if (!LinkChain(pad, chain, in.get()))
    return QStringLiteral("the recording's video cannot be exported");
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) gst_element_sync_state_with_parent(*it);
  return {};
}

}  // namespace

ExportResult ExportRecording(const ExportRequest& request,
                             const std::function<bool(double)>& progress, QString* errorText) {
  QString error;
  const auto fail = [&](const QString& why) {
    if (errorText) *errorText = why;
    return ExportResult::kFailed;
  };

  struct stat st {};
  const QByteArray source = platform::PathBytes(request.source);
  if (::stat(source.constData(), &st) != 0)
    return fail(SystemError("cannot open the recording", errno));
  if (!S_ISREG(st.st_mode)) return fail(QStringLiteral("the recording is not a regular file"));
  {
    const QFileInfo in(request.source), out(request.target);
    if (out.exists() && in.canonicalFilePath() == out.canonicalFilePath())
      return fail(QStringLiteral("the export would overwrite the recording itself"));
  }
  if (request.fromSeconds < 0 || request.fromSeconds != request.fromSeconds)
    return fail(QStringLiteral("the range must start at 0 s or later"));
  if (request.overlay && !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    return fail(QStringLiteral("the overlay needs a QGuiApplication for its fonts"));
  if (!EnsureGStreamer()) return fail(QStringLiteral("GStreamer does not start"));

  // The recording's streams, length and telemetry, from its index alone.
  telemetry::StreamSource streams;
  if (!streams.Load(source.toStdString()))
    return fail(QStringLiteral("not a recording that can be exported"));
  const int needed = request.channel == ExportChannel::kFront ? 1 : 2;
  if (streams.VideoPinCount() < needed)
    return fail(needed == 1 ? QStringLiteral("the recording has no video stream")
                            : QStringLiteral("the recording has no rear camera stream"));
  const gint64 durationNs = gint64(streams.DurationMs()) * GST_MSECOND;
  const gint64 fromNs = gint64(request.fromSeconds * GST_SECOND);
  gint64 toNs = request.toSeconds < 0 ? durationNs : gint64(request.toSeconds * GST_SECOND);
  if (durationNs > 0) toNs = std::min(toNs, durationNs);
  if (durationNs > 0 && fromNs >= durationNs)
    return fail(QStringLiteral("the range starts at or after the end of the recording"));
  if (request.toSeconds >= 0 && toNs <= fromNs)
    return fail(QStringLiteral("the range ends before it starts"));
  const bool seeks = fromNs > 0 || (request.toSeconds >= 0 && toNs < durationNs);
  QSize frontSize, rearSize;
  {
    int n = 0;
    for (const telemetry::StreamPin& pin : streams.Pins()) {
      if (pin.kind != telemetry::PinKind::Video) continue;
      (n++ == 0 ? frontSize : rearSize) = QSize(pin.width, pin.height);
      if (n == 2) break;
    }
  }
  const ExportLayout layout = LayoutFor(request.channel, frontSize, rearSize, request.corner);
  const bool composite = request.channel == ExportChannel::kBoth ||
                         request.channel == ExportChannel::kPictureInPicture;
  if (composite && layout.output.isEmpty())
    return fail(QStringLiteral("the recording does not say the size of its pictures"));
  const bool encodes = request.overlay || composite;
  telemetry::CTextData telemetryData;
  if (request.overlay) telemetryData.Load(streams);

  // The temporary file beside the target (".NAME.part-PID-RANDOM", made with
  // O_EXCL, removed unless put in place); those of exports whose program was
  // killed go first.
  {
    const qsizetype slash = request.target.lastIndexOf(u'/');
    platform::RemoveStaleTemporaries(slash < 0    ? QStringLiteral(".")
                                     : slash == 0 ? QStringLiteral("/")
                                                  : request.target.left(slash));
  }
  platform::TemporaryFile tempFile;
  if (!tempFile.Create(request.target, platform::WriteRules{}, &error))
    return fail(QStringLiteral("cannot create the export: ") + error);
  tempFile.CloseFd();  // the media sink opens it by its name
  const QByteArray temp = tempFile.Path();

  ExportResult result = ExportResult::kFailed;
  gint64 lastFrameNs = -1;
  {
    ExportGraph graph(request, telemetryData, seeks, layout, seeks ? fromNs : 0);
    if (!graph.Make(platform::PathFromBytes(temp), &error)) return fail(error);
    GstElement* pipeline = graph.Pipeline();
    GstRef<GstBus> bus(gst_element_get_bus(pipeline));
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      error = QStringLiteral("the export pipeline does not start");
      // The element that refused says why on the bus.
      MessageRef refusal(gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR));
      if (refusal) {
        const auto parsed = ParseError(refusal.get());
        if (parsed.error)
          error += QStringLiteral(": ") + QString::fromUtf8(parsed.error->message) +
                   QStringLiteral(" (") + QString::fromUtf8(GST_MESSAGE_SRC_NAME(refusal.get())) +
                   QStringLiteral(")");
      }
    }

    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    bool ready = false;
    gint64 lastNs = -2;
    auto lastMove = Clock::now();
    while (error.isEmpty()) {
      if (progress) {
        const gint64 ns = graph.NewestFrameNs();
        const double span = double(std::max<gint64>(1, toNs - fromNs));
        const double f = ns < 0 ? 0.0 : std::clamp(double(ns - fromNs) / span, 0.0, 1.0);
        if (!progress(f)) {
          result = ExportResult::kCancelled;
          break;
        }
      }
      if (!ready) {
        QString buildError;
        if (graph.StreamsReady(&buildError)) {
          ready = true;
          if (!buildError.isEmpty()) {
            error = buildError;
            break;
          }
          if (seeks) {
            // Accurate when re-encoding (the decoder drops what lies before
            // `from`); on the keyframe at or before `from` for the cut, whose
            // first picture must be a keyframe.
            const GstSeekFlags flags =
                encodes ? GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE)
                        : GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT |
                                       GST_SEEK_FLAG_SNAP_BEFORE);
            const bool ok = gst_element_send_event(
                graph.Demuxer(),
                gst_event_new_seek(1.0, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, fromNs,
                                   request.toSeconds >= 0 ? GST_SEEK_TYPE_SET : GST_SEEK_TYPE_NONE,
                                   request.toSeconds >= 0 ? toNs : -1));
            graph.Unblock();
            if (!ok) {
              error = QStringLiteral("the recording cannot be cut at that time");
              break;
            }
          }
        } else if (Clock::now() - started > std::chrono::milliseconds(kStreamsTimeoutMs)) {
          error = QStringLiteral("the recording does not name its streams");
          break;
        }
      }
      MessageRef message(gst_bus_timed_pop_filtered(
          bus.get(), kPollMs * GST_MSECOND, GstMessageType(GST_MESSAGE_ERROR | GST_MESSAGE_EOS)));
      if (message && GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_EOS) {
        result = ExportResult::kDone;
        break;
      }
      if (message) {
        // A stream the export refused makes the demuxer fail too; the
        // refusal, which says why, goes before the demuxer's words.
        QString buildError;
        if (graph.StreamsReady(&buildError) && !buildError.isEmpty()) {
          error = buildError;
          break;
        }
        const auto parsed = ParseError(message.get());
        error = QStringLiteral("the export failed: ") +
                QString::fromUtf8(parsed.error ? parsed.error->message : "no reason given");
        break;
      }
      const gint64 ns = graph.NewestFrameNs();
      if (ns != lastNs) {
        lastNs = ns;
        lastMove = Clock::now();
      } else if (Clock::now() - lastMove > std::chrono::milliseconds(kStallTimeoutMs)) {
        error = QStringLiteral("the export stalled");
        break;
      }
    }
    // Stopping closes the temporary file; only then is it complete.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    lastFrameNs = graph.NewestFrameNs();
  }
  if (result == ExportResult::kCancelled) return result;
  if (result != ExportResult::kDone) return fail(error);
  // A range past the last picture (the text track may outlast the video)
  // gives an empty file, or for the cut only the keyframe's second before
  // it: nothing of the range, nothing worth keeping. (A picture shows for
  // its frame's duration, at most a tenth of a second for a camera.)
  if (lastFrameNs < 0 || lastFrameNs + 100 * GST_MSECOND < fromNs)
    return fail(QStringLiteral("the range holds no picture of that camera"));
  struct stat written {};
  if (::stat(temp.constData(), &written) != 0)
    return fail(SystemError("cannot write the export", errno));
  if (written.st_size == 0) return fail(QStringLiteral("the export came out empty"));
  // Flushed, then renamed over the target (a link there is replaced).
  if (!tempFile.Commit(&error)) return fail(QStringLiteral("cannot write the export: ") + error);
  if (progress) progress(1.0);
  return ExportResult::kDone;
}

OverlayExport::~OverlayExport() { Stop(); }

bool OverlayExport::Start(const ExportRequest& request) {
  if (Running()) return false;
  fraction_ = 0.0;
  return Run([this, request](QString* error) {
    return ExportRecording(
        request,
        [this](double f) {
          fraction_ = f;
          return !Cancelled();
        },
        error);
  });
}

}  // namespace capture
