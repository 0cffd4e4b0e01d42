#include "player/review/FrameGrab.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "player/media/ContainerType.h"
#include "player/media/GStreamerStart.h"
#include "player/media/GstHandles.h"

// The picture pipeline's threads: its own, one per task, each running at
// the priority of the thread that started it (and so, down the chain, of
// the caller). GStreamer's default pool takes threads from GLib's shared
// pool, which runs them at normal priority whoever asks: a thumbnail maker
// at idle priority would still have decoded in competition with playback.
struct VxGrabThreads {
  GstTaskPool parent;
};
struct VxGrabThreadsClass {
  GstTaskPoolClass parent_class;
};
G_DEFINE_TYPE(VxGrabThreads, vx_grab_threads, GST_TYPE_TASK_POOL)

namespace {

struct GrabJob {
  GstTaskPoolFunction func;
  gpointer data;
  int policy;  // the starting thread's scheduling class and nice value
  int nice;
};

gpointer RunGrabJob(gpointer p) {
  auto* job = static_cast<GrabJob*>(p);
  // Only ever lowered: a thread may always give up priority.
  if (job->policy == SCHED_IDLE) {
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &none);
  }
  const id_t self = id_t(::syscall(SYS_gettid));
  if (job->nice > ::getpriority(PRIO_PROCESS, self)) ::setpriority(PRIO_PROCESS, self, job->nice);
  job->func(job->data);
  delete job;
  return nullptr;
}

gpointer PushGrabJob(GstTaskPool*, GstTaskPoolFunction func, gpointer data, GError** error) {
  int policy = SCHED_OTHER;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &policy, &param);
  auto* job =
      new GrabJob{func, data, policy, ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)))};
  GThread* thread = g_thread_try_new("vx-grab", &RunGrabJob, job, error);
  if (!thread) delete job;
  return thread;
}

void JoinGrabJob(GstTaskPool*, gpointer id) {
  if (id) g_thread_join(static_cast<GThread*>(id));
}

void PrepareGrabThreads(GstTaskPool*, GError**) {}
void CleanupGrabThreads(GstTaskPool*) {}

}  // namespace

static void vx_grab_threads_class_init(VxGrabThreadsClass* klass) {
  GstTaskPoolClass* pool = GST_TASK_POOL_CLASS(klass);
  pool->prepare = &PrepareGrabThreads;
  pool->cleanup = &CleanupGrabThreads;
  pool->push = &PushGrabJob;
  pool->join = &JoinGrabJob;
}

static void vx_grab_threads_init(VxGrabThreads*) {}

namespace review {

namespace {

using media::Adopt;

// Every task of the pipeline gets its thread from `pool` (data).
GstBusSyncReply OwnThreads(GstBus*, GstMessage* message, gpointer pool) {
  if (GST_MESSAGE_TYPE(message) != GST_MESSAGE_STREAM_STATUS) return GST_BUS_PASS;
  GstStreamStatusType type;
  GstElement* owner = nullptr;
  gst_message_parse_stream_status(message, &type, &owner);
  if (type != GST_STREAM_STATUS_TYPE_CREATE) return GST_BUS_PASS;
  const GValue* value = gst_message_get_stream_status_object(message);
  if (value && G_VALUE_HOLDS_OBJECT(value) && GST_IS_TASK(g_value_get_object(value)))
    gst_task_set_pool(GST_TASK(g_value_get_object(value)), static_cast<GstTaskPool*>(pool));
  return GST_BUS_PASS;
}
using media::CapsRef;
using media::GstRef;

constexpr GstClockTime kWait = 10 * GST_SECOND;

struct Graph {
  GstElement* pipeline = nullptr;
  GstElement* decode = nullptr;
  GstElement* convert = nullptr;
  std::mutex mutex;
  bool videoTaken = false;  // the first video stream went to the decoder
  bool linked = false;      // the decoder's picture reached the chain
};

bool IsVideo(GstPad* pad) {
  CapsRef caps(gst_pad_get_current_caps(pad));
  if (!caps) caps.reset(gst_pad_query_caps(pad, nullptr));
  return caps && gst_caps_get_size(caps.get()) > 0 &&
         g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps.get(), 0)), "video/");
}

GstPadProbeReturn DropBuffer(GstPad*, GstPadProbeInfo*, gpointer) { return GST_PAD_PROBE_DROP; }

// A stream nobody looks at is taken and its buffers dropped before the sink:
// a sink holds the first buffer it gets while the pipeline is paused, and
// the demuxer, which feeds every stream from one thread, would wait there
// for good.
void Discard(Graph* g, GstPad* pad) {
  gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &DropBuffer, nullptr, nullptr);
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  if (!sink) return;
  g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
  gst_bin_add(GST_BIN(g->pipeline), sink);
  GstRef<GstPad> in(gst_element_get_static_pad(sink, "sink"));
  gst_pad_link(pad, in.get());
  gst_element_sync_state_with_parent(sink);
}

// The demuxer names its streams in the file's order: the first video stream
// is the front camera's.
void OnDemuxedPad(GstElement*, GstPad* pad, gpointer data) {
  auto* g = static_cast<Graph*>(data);
  std::lock_guard<std::mutex> lock(g->mutex);
  if (!g->videoTaken && IsVideo(pad)) {
    GstRef<GstPad> in(gst_element_get_static_pad(g->decode, "sink"));
    g->videoTaken = gst_pad_link(pad, in.get()) == GST_PAD_LINK_OK;
    if (g->videoTaken) return;
  }
  Discard(g, pad);
}

void OnDecodedPad(GstElement*, GstPad* pad, gpointer data) {
  auto* g = static_cast<Graph*>(data);
  std::lock_guard<std::mutex> lock(g->mutex);
  if (!g->linked && IsVideo(pad)) {
    GstRef<GstPad> in(gst_element_get_static_pad(g->convert, "sink"));
    g->linked = gst_pad_link(pad, in.get()) == GST_PAD_LINK_OK;
    if (g->linked) return;
  }
  Discard(g, pad);
}

bool Settled(GstElement* pipeline) {
  return gst_element_get_state(pipeline, nullptr, nullptr, kWait) == GST_STATE_CHANGE_SUCCESS;
}

}  // namespace

namespace {

// One picture to take from the pipeline: where to seek and how, and what
// came (its own time on the file's clock).
struct Shot {
  double seconds = 0.0;
  GstSeekFlags how = GST_SEEK_FLAG_NONE;  // none: the first picture, no seek
  QImage picture;
  double shown = -1.0;
  bool ok = false;
  // Where the segment the seek started begins: a key-unit seek moves it to
  // the key frame; one that found no key frame to snap to leaves it at the
  // time asked for.
  GstClockTime segmentStart = GST_CLOCK_TIME_NONE;
};

// Takes the first shot's picture and then, in the same pipeline, the
// others'. False with `error` when the first cannot be taken; a later one
// that fails is only not ok.
bool Grab(const QString& path, std::vector<Shot>& shots, QString* error) {
  if (!media::EnsureGStreamer()) {
    *error = QStringLiteral("GStreamer does not start");
    return false;
  }
  Graph g;
  GstRef<GstElement> pipeline = Adopt(gst_pipeline_new("grab"));
  g.pipeline = pipeline.get();
  GstElement* src = gst_element_factory_make("filesrc", nullptr);
  GstElement* demux = media::MakeDemuxer(path, nullptr);
  g.decode = gst_element_factory_make("decodebin", nullptr);
  g.convert = gst_element_factory_make("videoconvert", nullptr);
  GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
  GstElement* sink = gst_element_factory_make("appsink", nullptr);
  if (!pipeline || !src || !demux || !g.decode || !g.convert || !filter || !sink) {
    for (GstElement* e : {src, demux, g.decode, g.convert, filter, sink})
      if (e) gst_object_unref(gst_object_ref_sink(e));
    *error = demux ? QStringLiteral("GStreamer lacks its core elements")
                   : QStringLiteral("the file is no video GStreamer can read");
    return false;
  }
  {
    // The bus holds the pool; each task it hands a thread to holds it too.
    GstRef<GstTaskPool> threads(
        GST_TASK_POOL(gst_object_ref_sink(g_object_new(vx_grab_threads_get_type(), nullptr))));
    GstRef<GstBus> bus(gst_pipeline_get_bus(GST_PIPELINE(pipeline.get())));
    gst_bus_set_sync_handler(bus.get(), &OwnThreads, gst_object_ref(threads.get()),
                             &gst_object_unref);
  }
  gst_bin_add_many(GST_BIN(pipeline.get()), src, demux, g.decode, g.convert, filter, sink, nullptr);
  g_object_set(src, "location", path.toLocal8Bit().constData(), nullptr);
  CapsRef bgrx(gst_caps_from_string("video/x-raw,format=BGRx"));
  g_object_set(filter, "caps", bgrx.get(), nullptr);
  g_object_set(sink, "sync", FALSE, "max-buffers", 1u, "drop", FALSE, nullptr);
  if (!gst_element_link(src, demux) || !gst_element_link_many(g.convert, filter, sink, nullptr)) {
    *error = QStringLiteral("the picture's chain cannot be built");
    return false;
  }
  g_signal_connect(demux, "pad-added", G_CALLBACK(&OnDemuxedPad), &g);
  g_signal_connect(g.decode, "pad-added", G_CALLBACK(&OnDecodedPad), &g);

  const auto stop = [&] { gst_element_set_state(pipeline.get(), GST_STATE_NULL); };
  if (gst_element_set_state(pipeline.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE ||
      !Settled(pipeline.get())) {
    stop();
    *error = QStringLiteral("the file cannot be decoded");
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(g.mutex);
    if (!g.linked) {
      stop();
      *error = QStringLiteral("the file has no video stream");
      return false;
    }
  }
  for (size_t i = 0; i < shots.size(); ++i) {
    Shot& shot = shots[i];
    if (shot.how != GST_SEEK_FLAG_NONE &&
        (!gst_element_seek_simple(pipeline.get(), GST_FORMAT_TIME, shot.how,
                                  gint64(shot.seconds * GST_SECOND)) ||
         !Settled(pipeline.get()))) {
      if (i == 0) {
        stop();
        *error = QStringLiteral("the file cannot be decoded at that time");
        return false;
      }
      continue;
    }
    GstSample* sample = gst_app_sink_try_pull_preroll(GST_APP_SINK(sink), kWait);
    if (!sample) continue;
    GstVideoInfo info;
    GstMapInfo map;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (buffer && gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
        gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      shot.picture = QImage(map.data, GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                            GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), QImage::Format_RGB32)
                         .copy();
      gst_buffer_unmap(buffer, &map);
      shot.ok = !shot.picture.isNull();
      // The picture's time on the file's clock (a key-frame seek's segment
      // starts at the key frame, not at the time asked for).
      const GstSegment* segment = gst_sample_get_segment(sample);
      if (segment) shot.segmentStart = segment->start;
      const GstClockTime pts = GST_BUFFER_PTS(buffer);
      const guint64 at = segment && GST_CLOCK_TIME_IS_VALID(pts)
                             ? gst_segment_to_stream_time(segment, GST_FORMAT_TIME, pts)
                             : GST_CLOCK_TIME_NONE;
      shot.shown = GST_CLOCK_TIME_IS_VALID(at) ? double(at) / GST_SECOND : shot.seconds;
    }
    gst_sample_unref(sample);
  }
  stop();
  if (shots.empty() || !shots.front().ok) {
    *error = QStringLiteral("no picture at that time");
    return false;
  }
  return true;
}

}  // namespace

bool GrabPicture(const QString& path, double seconds, QImage* picture, QString* error) {
  std::vector<Shot> shots(1);
  shots[0].seconds = seconds;
  if (seconds > 0) shots[0].how = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
  if (!Grab(path, shots, error)) return false;
  *picture = std::move(shots[0].picture);
  return true;
}

bool GrabKeyFramesAround(const QString& path, double seconds, KeyFramesAround* around,
                         QString* error) {
  // The demuxers snap a key-unit seek before or after as asked; "nearest"
  // is not honoured alike by all of them, so both neighbours are taken.
  const double at = std::max(0.0, seconds);
  std::vector<Shot> shots(2);
  for (Shot& s : shots) s.seconds = at;
  shots[0].how =
      GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_BEFORE);
  shots[1].how =
      GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_AFTER);
  if (!Grab(path, shots, error)) return false;
  *around = KeyFramesAround{};
  around->before = std::move(shots[0].picture);
  around->beforeSeconds = std::min(shots[0].shown, at);
  // A key frame at the time itself is the one before and the one after.
  const GstClockTime asked = GstClockTime(gint64(at * GST_SECOND));
  if (std::abs(shots[0].shown - at) < 0.0005) {
    around->after = around->before;
    around->afterSeconds = around->beforeSeconds;
    return true;
  }
  // Else the one after lies past the time: a segment left at the time asked
  // for found none to snap to (past the last key frame a demuxer gives the
  // picture at the time, decoded from the key frame before, or nothing).
  if (shots[1].ok && GST_CLOCK_TIME_IS_VALID(shots[1].segmentStart) &&
      shots[1].segmentStart > asked && shots[1].shown > at) {
    around->after = std::move(shots[1].picture);
    around->afterSeconds = shots[1].shown;
  }
  return true;
}

bool GrabKeyFrame(const QString& path, double seconds, QImage* picture, double* keySeconds,
                  QString* error) {
  KeyFramesAround around;
  if (!GrabKeyFramesAround(path, seconds, &around, error)) return false;
  const bool after =
      !around.after.isNull() && around.afterSeconds - seconds < seconds - around.beforeSeconds;
  *picture = after ? around.after : around.before;
  if (keySeconds) *keySeconds = after ? around.afterSeconds : around.beforeSeconds;
  return true;
}

}  // namespace review
