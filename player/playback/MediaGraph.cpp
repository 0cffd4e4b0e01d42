#include "player/playback/MediaGraph.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/base/gsttypefindhelper.h>
#include <gst/video/video.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace playback {

namespace {

// Bounds of every wait on the pipeline. A recording that does not announce its
// streams, or does not show its first picture, within these times is treated
// as unusable instead of hanging the player.
constexpr int kLoadTimeoutMs = 5000;
constexpr int kPrerollTimeoutMs = 5000;
constexpr int kStateTimeoutMs = 3000;

constexpr const char* kPadsComplete = "vx-pads-complete";

std::atomic<int> gLivePipelines{0};
std::atomic<int> gLiveElements{0};

void PipelineFinalised(gpointer, GObject*) { gLivePipelines.fetch_sub(1); }
void ElementFinalised(gpointer, GObject*) { gLiveElements.fetch_sub(1); }

// Counts the element until it is finalised, so tests can see that teardown
// really released everything a graph made.
GstElement* Track(GstElement* e) {
  if (e) {
    gLiveElements.fetch_add(1);
    g_object_weak_ref(G_OBJECT(e), &ElementFinalised, nullptr);
  }
  return e;
}

bool IsPcm(GstCaps* caps) {
  if (!caps || gst_caps_get_size(caps) == 0) return false;
  return gst_structure_has_name(gst_caps_get_structure(caps, 0), "audio/x-raw");
}

bool HasPrefix(GstCaps* caps, const char* prefix) {
  if (!caps || gst_caps_get_size(caps) == 0) return false;
  return g_str_has_prefix(gst_structure_get_name(gst_caps_get_structure(caps, 0)), prefix);
}

// Factories of the given kind that accept `caps`, best rank first.
GList* FactoriesFor(GstElementFactoryListType type, GstCaps* caps) {
  GList* all = gst_element_factory_list_get_elements(type, GST_RANK_MARGINAL);
  GList* fit = gst_element_factory_list_filter(all, caps, GST_PAD_SINK, FALSE);
  gst_plugin_feature_list_free(all);
  return g_list_sort(fit, gst_plugin_feature_rank_compare_func);
}

GstElement* MakeFromList(GList* factories, const char* name) {
  GstElement* made = nullptr;
  for (GList* l = factories; l && !made; l = l->next) {
    made = gst_element_factory_create(GST_ELEMENT_FACTORY(l->data), name);
  }
  gst_plugin_feature_list_free(factories);
  return Track(made);
}

// Type of the file from its first bytes; null when it is nothing we know.
GstCaps* FindContainerType(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return nullptr;
  QByteArray head = file.read(64 * 1024);
  if (head.isEmpty()) return nullptr;
  GstTypeFindProbability probability = GST_TYPE_FIND_NONE;
  QByteArray ext = QFileInfo(path).suffix().toLower().toLatin1();
  GstCaps* caps = gst_type_find_helper_for_data_with_extension(
      nullptr, reinterpret_cast<const guint8*>(head.constData()), static_cast<gsize>(head.size()),
      ext.isEmpty() ? nullptr : ext.constData(), &probability);
  if (caps && probability < GST_TYPE_FIND_POSSIBLE) {
    gst_caps_unref(caps);
    return nullptr;
  }
  return caps;
}

std::int64_t NsToRef(gint64 ns) { return ns / 100; }
gint64 RefToNs(std::int64_t ref) { return ref * 100; }

}  // namespace

bool EnsureGStreamer() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    GError* error = nullptr;
    ok = gst_init_check(nullptr, nullptr, &error);
    if (error) g_error_free(error);
  });
  return ok;
}

std::vector<std::string> DefaultAudioOutputs() {
  const char* env = g_getenv("VX_AUDIO_OUTPUT");
  std::vector<std::string> out;
  if (env && *env) {
    CharsRef copy(g_strdup(env));
    gchar** parts = g_strsplit(copy.get(), ",", -1);
    for (gchar** p = parts; *p; ++p) {
      if (**p) out.emplace_back(*p);
    }
    g_strfreev(parts);
    return out;
  }
  return {"pulsesink", "alsasink"};
}

// ---------------------------------------------------------------- FrameSink

FrameSink::FrameSink(GstElement* appsink, VideoSurface* surface)
    : appsink_(appsink), surface_(surface) {
  GstAppSinkCallbacks callbacks{};
  callbacks.new_preroll = &FrameSink::OnPreroll;
  callbacks.new_sample = &FrameSink::OnSample;
  gst_app_sink_set_callbacks(GST_APP_SINK(appsink_), &callbacks, this, nullptr);
}

GstFlowReturn FrameSink::OnPreroll(GstAppSink* sink, gpointer self) {
  GstSample* sample = gst_app_sink_pull_preroll(sink);
  if (sample) static_cast<FrameSink*>(self)->Take(ShareSample(sample));
  return GST_FLOW_OK;
}

GstFlowReturn FrameSink::OnSample(GstAppSink* sink, gpointer self) {
  GstSample* sample = gst_app_sink_pull_sample(sink);
  if (sample) static_cast<FrameSink*>(self)->Take(ShareSample(sample));
  return GST_FLOW_OK;
}

void FrameSink::Take(SampleRef sample) {
  VideoFrame frame(std::move(sample));
  if (frame.IsNull()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    last_ = frame;
  }
  frames_.fetch_add(1);
  if (surface_) surface_->PresentFrame(frame);
}

VideoFrame FrameSink::LastFrame() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return last_;
}

// ---------------------------------------------------------------- MediaGraph

struct MediaGraph::SourcePin {
  std::string name;       // "Video 1", "Audio 1", "Data 1"
  GstPad* pad = nullptr;  // ref held
  gulong probe = 0;
  CapsRef caps;
};

MediaGraph::MediaGraph(std::int32_t channelMode, VideoSurface* front, VideoSurface* rear,
                       bool readerOption, bool brightnessChainOption)
    : channelMode_(channelMode),
      front_(front),
      rear_(rear),
      readerOption_(readerOption),
      brightnessChainOption_(brightnessChainOption) {
  EnsureGStreamer();
}

MediaGraph::~MediaGraph() { Teardown(); }

int MediaGraph::LivePipelines() { return gLivePipelines.load(); }
int MediaGraph::LiveElements() { return gLiveElements.load(); }

GstElement* MediaGraph::Add(const char* factory, const char* name) {
  GstElement* e = Track(gst_element_factory_make(factory, name));
  if (!e) return nullptr;
  if (!gst_bin_add(GST_BIN(pipeline_), e)) {
    gst_object_unref(e);
    return nullptr;
  }
  return e;
}

void MediaGraph::PostApplication(const char* name) {
  GstStructure* s = gst_structure_new_empty(name);
  gst_element_post_message(pipeline_, gst_message_new_application(GST_OBJECT(pipeline_), s));
}

GstPadProbeReturn MediaGraph::BlockPad(GstPad*, GstPadProbeInfo*, gpointer) {
  return GST_PAD_PROBE_OK;
}

void MediaGraph::OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
  auto* self = static_cast<MediaGraph*>(data);
  auto pin = std::make_unique<SourcePin>();
  pin->pad = GST_PAD(gst_object_ref(pad));
  pin->caps.reset(gst_pad_get_current_caps(pad));
  if (!pin->caps) pin->caps.reset(gst_pad_query_caps(pad, nullptr));
  // Hold the stream back until the graph behind it exists.
  pin->probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, &MediaGraph::BlockPad,
                                 nullptr, nullptr);
  std::lock_guard<std::mutex> lock(self->pinMutex_);
  int videos = 0, audios = 0, others = 0;
  for (auto& p : self->pins_) {
    if (p->name.rfind("Video", 0) == 0)
      ++videos;
    else if (p->name.rfind("Audio", 0) == 0)
      ++audios;
    else
      ++others;
  }
  if (HasPrefix(pin->caps.get(), "video/") || HasPrefix(pin->caps.get(), "image/"))
    pin->name = "Video " + std::to_string(videos + 1);
  else if (HasPrefix(pin->caps.get(), "audio/"))
    pin->name = "Audio " + std::to_string(audios + 1);
  else
    pin->name = "Data " + std::to_string(others + 1);
  self->pins_.push_back(std::move(pin));
}

void MediaGraph::OnNoMorePads(GstElement*, gpointer data) {
  static_cast<MediaGraph*>(data)->PostApplication(kPadsComplete);
}

void MediaGraph::HandleMessage(GstMessage* message) {
  switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
      atEnd_ = true;
      break;
    case GST_MESSAGE_ERROR: {
      GError* error = nullptr;
      gchar* debug = nullptr;
      gst_message_parse_error(message, &error, &debug);
      lastError_ = error ? error->message : "error";
      if (error) g_error_free(error);
      g_free(debug);
      if (!padsComplete_) loadFailed_ = true;
      break;
    }
    case GST_MESSAGE_APPLICATION: {
      const GstStructure* s = gst_message_get_structure(message);
      if (!s) break;
      if (gst_structure_has_name(s, kPadsComplete)) padsComplete_ = true;
      break;
    }
    case GST_MESSAGE_DURATION_CHANGED:
      cachedDuration_ = 0;
      break;
    default:
      break;
  }
}

void MediaGraph::PumpMessages() {
  if (!bus_) return;
  while (GstMessage* m = gst_bus_pop(bus_)) {
    HandleMessage(m);
    gst_message_unref(m);
  }
}

bool MediaGraph::WaitForApplication(const char* name, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!loadFailed_) {
    if (std::strcmp(name, kPadsComplete) == 0 && padsComplete_) return true;
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    GstMessage* m = gst_bus_timed_pop(bus_, static_cast<GstClockTime>(left.count()));
    if (!m) continue;
    HandleMessage(m);
    gst_message_unref(m);
  }
  return false;
}

bool MediaGraph::WaitPrerolled(GstElement* element, int timeoutMs) {
  GstState state, pending;
  GstStateChangeReturn r = gst_element_get_state(
      element, &state, &pending, static_cast<GstClockTime>(timeoutMs) * GST_MSECOND);
  return r == GST_STATE_CHANGE_SUCCESS || r == GST_STATE_CHANGE_NO_PREROLL;
}

GstElement* MediaGraph::AddDecoder(GstCaps* caps, bool video, const char* name) {
  auto type = GST_ELEMENT_FACTORY_TYPE_DECODER |
              (video ? GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO | GST_ELEMENT_FACTORY_TYPE_MEDIA_IMAGE
                     : GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO);
  GstElement* e = MakeFromList(FactoriesFor(type, caps), name);
  if (!e) return nullptr;
  if (!gst_bin_add(GST_BIN(pipeline_), e)) {
    gst_object_unref(e);
    return nullptr;
  }
  return e;
}

GstElement* MediaGraph::OpenAudioOutput(const std::vector<std::string>& candidates) {
  for (const std::string& name : candidates) {
    GstElement* sink = Track(gst_element_factory_make(name.c_str(), "audio-renderer"));
    if (!sink) continue;
    // An output that cannot open its device fails here, before it is part of
    // the graph, so a machine without sound simply plays silently.
    if (gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS) return sink;
    gst_element_set_state(sink, GST_STATE_NULL);
    gst_object_unref(sink);
  }
  GstElement* silence = Track(gst_element_factory_make("fakeaudiosink", "audio-renderer"));
  if (!silence) {
    silence = Track(gst_element_factory_make("fakesink", "audio-renderer"));
    if (silence) g_object_set(silence, "sync", TRUE, nullptr);
  }
  if (silence) audioSilent_ = true;
  return silence;
}

Result MediaGraph::BuildAudio(const std::vector<std::string>& audioOutputs) {
  SourcePin* first = nullptr;
  for (auto& pin : pins_) {
    if (pin->name.rfind("Audio", 0) == 0 && !first) first = pin.get();
  }
  if (audioClass_ <= 0 || !first) return kOk;
  const bool pcm = audioClass_ >= kAudioPcmWeight;

  GstElement* queue = Add("queue", "audio-queue");
  if (!queue) return kBuildNoElement;
  g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", 3 * GST_SECOND,
               nullptr);
  if (!pcm) {
    audioDecoder_ = AddDecoder(first->caps.get(), false, "audio-decoder");
    if (!audioDecoder_) return kBuildNoElement;
  }
  GstElement* convert = Add("audioconvert", "audio-converter");
  GstElement* resample = Add("audioresample", "audio-resampler");
  volume_ = Add("volume", "volume");
  if (!convert || !resample || !volume_) return kBuildNoElement;
  g_object_set(volume_, "volume", volume_level_, nullptr);

  audioSink_ = OpenAudioOutput(audioOutputs);
  if (audioSink_ && !gst_bin_add(GST_BIN(pipeline_), audioSink_)) {
    gst_object_unref(audioSink_);
    audioSink_ = nullptr;
  }
  if (!audioSink_) {
    // No output at all: the recording plays without sound; leave the edge
    // unconnected as a failed connection would.
    return kOk;
  }
  GstPad* volSrc = gst_element_get_static_pad(volume_, "src");
  gst_pad_add_probe(
      volSrc, GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer self) {
        static_cast<MediaGraph*>(self)->audioBuffers_.fetch_add(1);
        return GST_PAD_PROBE_OK;
      },
      this, nullptr);
  gst_object_unref(volSrc);

  bool linked = pcm ? gst_element_link_many(queue, convert, resample, volume_, audioSink_, nullptr)
                    : gst_element_link_many(queue, audioDecoder_, convert, resample, volume_,
                                            audioSink_, nullptr);
  GstPad* sinkPad = gst_element_get_static_pad(queue, "sink");
  if (linked) linked = gst_pad_link(first->pad, sinkPad) == GST_PAD_LINK_OK;
  gst_object_unref(sinkPad);
  // A failed edge leaves the recording silent; it is not an error of the build.
  return kOk;
}

Result MediaGraph::BuildVideo(int index, GstPad* pad) {
  const std::string n = std::to_string(index + 1);
  CapsRef caps(gst_pad_get_current_caps(pad));
  if (!caps) caps.reset(gst_pad_query_caps(pad, nullptr));
  GstElement* queue = Add("queue", ("video-queue-" + n).c_str());
  if (!queue) return kBuildNoElement;
  g_object_set(queue, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time", 3 * GST_SECOND,
               nullptr);
  GstElement* decoder = AddDecoder(caps.get(), true, ("video-decoder-" + n).c_str());
  if (!decoder) return kBuildNoVideoDecoder;
  videoDecoders_[index] = decoder;
  GstElement* balance = Add("videobalance", ("brightness-" + n).c_str());
  GstElement* convert = Add("videoconvert", ("colour-converter-" + n).c_str());
  GstElement* sink = Add("appsink", ("video-renderer-" + n).c_str());
  if (!balance || !convert || !sink) return kBuildNoElement;
  balances_[index] = balance;
  converters_[index] = convert;
  g_object_set(balance, "brightness", brightness_, nullptr);
  // The frame sink takes the decoder's own raw formats so that frames nobody
  // looks at are never converted; the converter steps in for anything else.
  CapsRef sinkCaps(gst_caps_from_string(
      "video/x-raw,format={I420,YV12,NV12,Y42B,Y444,BGRx,BGRA,RGBx,RGBA,xRGB,ARGB}"));
  g_object_set(sink, "caps", sinkCaps.get(), "sync", TRUE, "enable-last-sample", FALSE,
               "max-buffers", 1u, "drop", FALSE, nullptr);
  renderers_[index] = std::make_unique<FrameSink>(sink, index == 0 ? front_ : rear_);
  if (!gst_element_link_many(queue, decoder, balance, convert, sink, nullptr))
    return kBuildNotAdded;
  GstPad* sinkPad = gst_element_get_static_pad(queue, "sink");
  gst_pad_link(pad, sinkPad);  // a failed edge gives a dark surface, not a failed build
  gst_object_unref(sinkPad);
  return kOk;
}

void MediaGraph::ReleasePins() {
  std::lock_guard<std::mutex> lock(pinMutex_);
  for (auto& pin : pins_) {
    if (pin->probe) gst_pad_remove_probe(pin->pad, pin->probe);
    gst_object_unref(pin->pad);
  }
  pins_.clear();
}

Result MediaGraph::Build(const QString& path, const std::vector<std::string>& audioOutputs) {
  if (built_) Teardown();
  if (path.isEmpty()) return kFalse;
  if (pipeline_) Teardown();
  path_ = path;
  if (!EnsureGStreamer()) return kBuildNoSource;

  pipeline_ = gst_pipeline_new("recording");
  if (!pipeline_) return kBuildNoSource;
  gst_object_ref_sink(pipeline_);
  gLivePipelines.fetch_add(1);
  g_object_weak_ref(G_OBJECT(pipeline_), &PipelineFinalised, nullptr);
  bus_ = gst_element_get_bus(pipeline_);

  // The container decides the demuxer (MP4/MOV, Matroska, AVI, ...). Its
  // type is found here from the file's first bytes, so no streaming thread
  // ever changes the graph.
  GstElement* source = Add("filesrc", "source");
  if (!source) return kBuildNoSource;
  CapsRef type(FindContainerType(path));
  if (!type) {
    lastError_ = "not a recording (unknown file type)";
    return kFalse;
  }
  demux_ = MakeFromList(FactoriesFor(GST_ELEMENT_FACTORY_TYPE_DEMUXER, type.get()), "demuxer");
  if (!demux_) {
    lastError_ = "not a recording (no demuxer for this file type)";
    return kFalse;
  }
  if (!gst_bin_add(GST_BIN(pipeline_), demux_)) {
    gst_object_unref(demux_);
    demux_ = nullptr;
    return kBuildNotAdded;
  }
  QByteArray local = path.toLocal8Bit();
  g_object_set(source, "location", local.constData(), nullptr);
  if (!gst_element_link(source, demux_)) return kBuildNotAdded;
  g_signal_connect(demux_, "pad-added", G_CALLBACK(&MediaGraph::OnPadAdded), this);
  g_signal_connect(demux_, "no-more-pads", G_CALLBACK(&MediaGraph::OnNoMorePads), this);

  // Load: let the demuxer read the container and announce its streams.
  padsComplete_ = false;
  loadFailed_ = false;
  if (gst_element_set_state(pipeline_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    loadFailed_ = true;
    PumpMessages();  // the reason
  }
  if (loadFailed_ || !WaitForApplication(kPadsComplete, kLoadTimeoutMs)) {
    if (lastError_.empty()) lastError_ = "the recording could not be loaded";
    return kFalse;
  }
  if (demux_) g_signal_handlers_disconnect_by_data(demux_, this);

  std::vector<GstPad*> videos;
  {
    std::lock_guard<std::mutex> lock(pinMutex_);
    audioClass_ = 0;
    for (auto& pin : pins_) {
      if (pin->name.find("Video") != std::string::npos) videos.push_back(pin->pad);
      if (pin->name.find("Audio") != std::string::npos) {
        audioClass_ += 1;
        if (IsPcm(pin->caps.get())) audioClass_ += kAudioPcmWeight;
      }
    }
  }
  streamCount_ = static_cast<std::int32_t>(videos.size());
  if (streamCount_ != 1 && streamCount_ != 2) {
    // Nothing beyond the source: stop it so it reads no further.
    gst_element_set_state(pipeline_, GST_STATE_NULL);
    ReleasePins();
    return kOk;
  }

  Result r = BuildAudio(audioOutputs);
  if (r != kOk) return r;
  cachedDuration_ = 0;
  for (int i = 0; i < streamCount_; ++i) {
    r = BuildVideo(i, videos[static_cast<size_t>(i)]);
    if (r != kOk) return r;
  }

  // Cue: bring the new chains to the paused state, let the streams flow and
  // wait (bounded) until every output holds its first frame.
  gst_bin_sync_children_states(GST_BIN(pipeline_));
  ReleasePins();
  for (int i = 0; i < 2; ++i) {
    if (renderers_[i]) WaitPrerolled(renderers_[i]->Element(), kPrerollTimeoutMs);
  }
  if (audioSink_) WaitPrerolled(audioSink_, kPrerollTimeoutMs);
  PumpMessages();
  state_ = kStateStopped;
  built_ = true;

  std::int64_t d = 0;
  if (QueryDuration(&d)) cachedDuration_ = d;
  if (renderers_[0]) {
    GstPad* pad = gst_element_get_static_pad(renderers_[0]->Element(), "sink");
    CapsRef caps(gst_pad_get_current_caps(pad));
    gst_object_unref(pad);
    GstVideoInfo info;
    if (caps && gst_video_info_from_caps(&info, caps.get())) {
      nativeWidth_ = GST_VIDEO_INFO_WIDTH(&info);
      nativeHeight_ = GST_VIDEO_INFO_HEIGHT(&info);
    }
  }
  return kOk;
}

void MediaGraph::Teardown() {
  if (!pipeline_) return;
  state_ = kStateStopped;
  gst_element_set_state(pipeline_, GST_STATE_NULL);
  ReleasePins();
  if (bus_) gst_bus_set_flushing(bus_, TRUE);

  // Remove the outputs first, then decoders, the source and the converters,
  // then every element still left (queues, brightness, volume, demuxer, ...).
  GstElement* ordered[] = {audioSink_,
                           renderers_[0] ? renderers_[0]->Element() : nullptr,
                           renderers_[1] ? renderers_[1]->Element() : nullptr,
                           videoDecoders_[0],
                           videoDecoders_[1],
                           audioDecoder_,
                           gst_bin_get_by_name(GST_BIN(pipeline_), "source"),
                           converters_[0],
                           converters_[1]};
  GstElement* looked = ordered[6];
  for (GstElement* e : ordered) {
    if (e && GST_OBJECT_PARENT(e) == GST_OBJECT(pipeline_)) gst_bin_remove(GST_BIN(pipeline_), e);
  }
  if (looked) gst_object_unref(looked);
  for (;;) {
    GstIterator* it = gst_bin_iterate_elements(GST_BIN(pipeline_));
    GValue item = G_VALUE_INIT;
    GstElement* next = nullptr;
    if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
      next = GST_ELEMENT(g_value_dup_object(&item));
      g_value_unset(&item);
    }
    gst_iterator_free(it);
    if (!next) break;
    gst_bin_remove(GST_BIN(pipeline_), next);
    gst_object_unref(next);
  }

  renderers_[0].reset();
  renderers_[1].reset();
  audioSink_ = audioDecoder_ = volume_ = demux_ = nullptr;
  videoDecoders_[0] = videoDecoders_[1] = nullptr;
  converters_[0] = converters_[1] = nullptr;
  balances_[0] = balances_[1] = nullptr;
  if (bus_) {
    gst_object_unref(bus_);
    bus_ = nullptr;
  }
  gst_object_unref(pipeline_);
  pipeline_ = nullptr;
  built_ = false;
  atEnd_ = false;
}

Result MediaGraph::RunPipeline() {
  if (!pipeline_) return kNoInterface;
  return gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE ? kFail
                                                                                         : kOk;
}

Result MediaGraph::PausePipeline() {
  if (!pipeline_) return kNoInterface;
  GstStateChangeReturn r = gst_element_set_state(pipeline_, GST_STATE_PAUSED);
  if (r == GST_STATE_CHANGE_FAILURE) return kFail;
  if (r == GST_STATE_CHANGE_ASYNC && !WaitPrerolled(pipeline_, kStateTimeoutMs)) return kFalse;
  return kOk;
}

bool MediaGraph::QueryPosition(std::int64_t* refTime) {
  if (!pipeline_) return false;
  gint64 ns = 0;
  if (!gst_element_query_position(pipeline_, GST_FORMAT_TIME, &ns) || ns < 0) return false;
  *refTime = NsToRef(ns);
  return true;
}

bool MediaGraph::QueryDuration(std::int64_t* refTime) {
  if (!pipeline_ || !built_) return false;
  gint64 ns = 0;
  if (!gst_element_query_duration(pipeline_, GST_FORMAT_TIME, &ns) || ns < 0) return false;
  *refTime = NsToRef(ns);
  return true;
}

bool MediaGraph::SetPosition(std::int64_t refTime) {
  if (!pipeline_ || !built_) return false;
  if (refTime < 0) refTime = 0;
  if (!gst_element_seek(pipeline_, appliedRate_, GST_FORMAT_TIME,
                        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                        GST_SEEK_TYPE_SET, RefToNs(refTime), GST_SEEK_TYPE_NONE, -1)) {
    return false;
  }
  WaitPrerolled(pipeline_, kStateTimeoutMs);
  PumpMessages();
  // A position at (or past) the end is the end, as the finished recording's.
  atEnd_ = cachedDuration_ > 0 && refTime >= cachedDuration_;
  return true;
}

bool MediaGraph::ApplyRate(double rate) {
  if (!pipeline_ || !built_) return false;
  if (rate == appliedRate_) return true;
  std::int64_t pos = 0;
  if (atEnd_ && cachedDuration_ > 0)
    pos = cachedDuration_;
  else if (!QueryPosition(&pos))
    pos = 0;
  if (!gst_element_seek(pipeline_, rate, GST_FORMAT_TIME,
                        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                        GST_SEEK_TYPE_SET, RefToNs(pos), GST_SEEK_TYPE_NONE, -1)) {
    return false;
  }
  appliedRate_ = rate;
  WaitPrerolled(pipeline_, kStateTimeoutMs);
  PumpMessages();
  return true;
}

double MediaGraph::PipelineRate() {
  if (!pipeline_) return 0.0;
  GstQuery* q = gst_query_new_segment(GST_FORMAT_TIME);
  double rate = 0.0;
  if (gst_element_query(pipeline_, q)) gst_query_parse_segment(q, &rate, nullptr, nullptr, nullptr);
  gst_query_unref(q);
  return rate;
}

FrameSink* MediaGraph::Renderer(int index) const {
  if (index < 0 || index > 1) return nullptr;
  return renderers_[index].get();
}

std::string MediaGraph::AudioOutputName() const {
  if (!audioSink_) return {};
  GstElementFactory* f = gst_element_get_factory(audioSink_);
  return f ? GST_OBJECT_NAME(f) : "";
}

void MediaGraph::SetVolume(double linear) {
  volume_level_ = std::clamp(linear, 0.0, 1.0);
  if (volume_) g_object_set(volume_, "volume", volume_level_, nullptr);
}

double MediaGraph::Volume() const {
  if (!volume_) return -1.0;
  gdouble v = 0;
  g_object_get(volume_, "volume", &v, nullptr);
  return v;
}

void MediaGraph::SetBrightness(double offset) {
  brightness_ = std::clamp(offset, -1.0, 1.0);
  for (GstElement* b : balances_) {
    if (b) g_object_set(b, "brightness", brightness_, nullptr);
  }
}

std::vector<std::string> MediaGraph::ElementNames() const {
  std::vector<std::string> names;
  if (!pipeline_) return names;
  GstIterator* it = gst_bin_iterate_elements(GST_BIN(pipeline_));
  GValue item = G_VALUE_INIT;
  bool done = false;
  while (!done) {
    switch (gst_iterator_next(it, &item)) {
      case GST_ITERATOR_OK:
        names.emplace_back(GST_OBJECT_NAME(g_value_get_object(&item)));
        g_value_reset(&item);
        break;
      case GST_ITERATOR_RESYNC:
        names.clear();
        gst_iterator_resync(it);
        break;
      default:
        done = true;
    }
  }
  g_value_unset(&item);
  gst_iterator_free(it);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace playback
