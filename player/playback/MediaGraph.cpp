#include "player/playback/MediaGraph.h"

#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <gst/pbutils/pbutils.h>
#include <gst/video/video.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/PathBytes.h"
#include "player/media/ContainerType.h"
#include "player/media/ElementMakers.h"
#include "player/media/GStreamerStart.h"
#include "player/playback/PlaybackLog.h"
#include "player/playback/SeekWorker.h"
#include "player/telemetry/StreamKind.h"

namespace playback {

using media::EnsureGStreamer;
using media::FactoriesFor;
using media::FindContainerType;

namespace {

// Bounds of every wait on the pipeline. A recording that does not announce its
// streams, or does not show its first picture, within these times is treated
// as unusable instead of hanging the player.
constexpr int kLoadTimeoutMs = 5000;
constexpr int kPrerollTimeoutMs = 5000;

constexpr const char* kPadsComplete = "vx-pads-complete";

// How far ahead of the clock the engine's own video decoder may hand on
// pictures while playing (it then rests until the newest is due within a
// quarter of that): bursts of two or three pictures at 30 per second, which
// take most of what decoding one picture at a time costs beyond decoding
// back to back (measured on the baseline recording: 150 ms about 3 % less
// CPU, 200 ms no less than 150), for about three pictures held ahead (some
// 10 MB for 1080p; the peak memory stays within half of two mpv's).
constexpr GstClockTime kDecodeAhead = 100 * GST_MSECOND;
constexpr guint kDecodeAheadPictures = 16;

// The least sound the engine's own audio decoder hands on at a time.
constexpr GstClockTime kSoundBlock = 100 * GST_MSECOND;

std::atomic<int> gLivePipelines{0};
std::atomic<int> gLiveElements{0};

void PipelineFinalised(gpointer, GObject*) { gLivePipelines.fetch_sub(1); }
void ElementFinalised(gpointer, GObject*) { gLiveElements.fetch_sub(1); }

// Takes the newly made element and counts it until it is finalised, so tests
// can see that teardown really released everything a graph made.
GstRef<GstElement> Track(GstElement* made) {
  GstRef<GstElement> e = Adopt(made);
  if (e) {
    gLiveElements.fetch_add(1);
    g_object_weak_ref(G_OBJECT(e.get()), &ElementFinalised, nullptr);
  }
  return e;
}

bool IsPcm(GstCaps* caps) {
  if (!caps || gst_caps_get_size(caps) == 0) return false;
  return gst_structure_has_name(gst_caps_get_structure(caps, 0), "audio/x-raw");
}

// The media type of a stream's caps ("video/x-h264"), empty without caps.
std::string MediaType(GstCaps* caps) {
  if (!caps || gst_caps_get_size(caps) == 0) return {};
  return gst_structure_get_name(gst_caps_get_structure(caps, 0));
}

// The codec as people name it ("H.265 (Main Profile)", "VP9"), with its media
// type: what a refusal says, so the user learns which codec it was.
std::string CodecName(GstCaps* caps) {
  const std::string type = MediaType(caps);
  if (type.empty()) return "of unknown kind";
  gst_pb_utils_init();  // once is enough; later calls return at once
  gchar* described = gst_pb_utils_get_codec_description(caps);
  std::string name = described ? std::string(described) + " (" + type + ")" : type;
  g_free(described);
  return name;
}

// Links `from` to `to` through their "src" and "sink" pads, checking only that
// their pad templates can meet: the caps they agree on are settled when the
// first frame flows, and the full check would ask each element downstream for
// its caps on every link. Elements whose pads are named otherwise are linked
// with the full check.
bool LinkByTemplates(GstElement* from, GstElement* to) {
  if (gst_element_link_pads_full(from, "src", to, "sink", GST_PAD_LINK_CHECK_TEMPLATE_CAPS))
    return true;
  return gst_element_link(from, to);
}

// Tells upstream, in the allocation query, that the pad's element reads
// pictures as their video meta lays them out.
GstPadProbeReturn ReadsVideoMeta(GstPad*, GstPadProbeInfo* info, gpointer) {
  GstQuery* query = GST_PAD_PROBE_INFO_QUERY(info);
  if (query && GST_QUERY_TYPE(query) == GST_QUERY_ALLOCATION &&
      !gst_query_find_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr))
    gst_query_add_allocation_meta(query, GST_VIDEO_META_API_TYPE, nullptr);
  return GST_PAD_PROBE_OK;
}

// Whether `decoder` takes a stream of `caps` as they are.
bool DecoderTakes(GstElement* decoder, GstCaps* caps) {
  GstRef<GstPad> pad(gst_element_get_static_pad(decoder, "sink"));
  if (!pad) return true;
  CapsRef accepted(gst_pad_query_caps(pad.get(), nullptr));
  return accepted && gst_caps_is_subset(caps, accepted.get());
}

GstRef<GstElement> MakeFromList(const FeatureListRef& factories, const char* name) {
  return Track(media::CreateFirst(factories, name));
}

int64_t NsToRef(gint64 ns) { return ns / 100; }
gint64 RefToNs(int64_t ref) { return ref * 100; }

}  // namespace

std::vector<std::string> DefaultAudioOutputs() {
  const char* env = g_getenv("VX_AUDIO_OUTPUT");
  std::vector<std::string> out;
  if (env && *env) {
    StrvRef parts(g_strsplit(env, ",", -1));
    for (gchar** p = parts.get(); *p; ++p) {
      if (**p) out.emplace_back(*p);
    }
    return out;
  }
  return {"pulsesink", "alsasink"};
}

// ---------------------------------------------------------------- MediaGraph

struct MediaGraph::SourcePin {
  std::string name;  // "Video 1", "Audio 1", "Data 1"
  GstRef<GstPad> pad;
  gulong probe = 0;
  CapsRef caps;
};

MediaGraph::MediaGraph(int32_t channelMode, VideoSurface* front, VideoSurface* rear,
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
  GstRef<GstElement> made = Track(gst_element_factory_make(factory, name));
  if (!made) qCWarning(lcPlayback) << "no element" << factory << "can be made for" << name;
  return AddMade(std::move(made));
}

// Puts the element into the pipeline, which then holds it; the returned
// pointer is borrowed. Null when there is no element or it cannot be added.
GstElement* MediaGraph::AddMade(GstRef<GstElement> made) {
  if (!made) return nullptr;
  GstElement* element = made.get();
  if (!gst_bin_add(GST_BIN(pipeline_.get()), element)) {
    qCWarning(lcPlayback) << "element" << GST_OBJECT_NAME(element)
                          << "cannot be added to the graph";
    return nullptr;
  }
  return element;
}

void MediaGraph::PostApplication(const char* name) {
  GstStructure* s = gst_structure_new_empty(name);
  gst_element_post_message(pipeline_.get(),
                           gst_message_new_application(GST_OBJECT(pipeline_.get()), s));
}

GstPadProbeReturn MediaGraph::BlockPad(GstPad*, GstPadProbeInfo*, gpointer) {
  return GST_PAD_PROBE_OK;
}

void MediaGraph::OnPadAdded(GstElement*, GstPad* pad, gpointer data) {
  auto* self = static_cast<MediaGraph*>(data);
  auto pin = std::make_unique<SourcePin>();
  pin->pad = Share(pad);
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
  const std::optional<telemetry::PinKind> kind =
      telemetry::ClassifyStream(MediaType(pin->caps.get()));
  if (kind == telemetry::PinKind::Video)
    pin->name = telemetry::PinName(*kind, videos + 1);
  else if (kind == telemetry::PinKind::Audio)
    pin->name = telemetry::PinName(*kind, audios + 1);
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
      // An end posted while a seek was asked for but had not yet flushed the
      // pipeline is the end of what that seek flushes.
      if (TakeStaleEnd()) break;
      atEnd_ = true;
      break;
    case GST_MESSAGE_ERROR: {
      ParsedError parsed = ParseError(message);
      lastError_ = parsed.error ? parsed.error->message : "error";
      qCWarning(lcPlayback) << "streaming error from"
                            << (GST_MESSAGE_SRC(message) ? GST_MESSAGE_SRC_NAME(message) : "?")
                            << ":" << lastError_.c_str()
                            << (parsed.debug ? parsed.debug.get() : "");
      if (!padsComplete_) loadFailed_ = true;
      if (GST_MESSAGE_SRC(message) && g_str_has_prefix(GST_MESSAGE_SRC_NAME(message), "video-"))
        videoFailed_ = true;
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
  while (MessageRef m{gst_bus_pop(bus_.get())}) HandleMessage(m.get());
}

bool MediaGraph::WaitForApplication(const char* name, int timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!loadFailed_) {
    if (std::strcmp(name, kPadsComplete) == 0 && padsComplete_) return true;
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    MessageRef m(gst_bus_timed_pop(bus_.get(), static_cast<GstClockTime>(left.count())));
    if (m) HandleMessage(m.get());
  }
  return false;
}

bool MediaGraph::WaitPrerolled(GstElement* element, int timeoutMs) {
  GstState state, pending;
  GstStateChangeReturn r = gst_element_get_state(
      element, &state, &pending, static_cast<GstClockTime>(timeoutMs) * GST_MSECOND);
  return r == GST_STATE_CHANGE_SUCCESS || r == GST_STATE_CHANGE_NO_PREROLL;
}

FeatureListRef MediaGraph::DecodersFor(GstCaps* caps, bool video) {
  auto type = GST_ELEMENT_FACTORY_TYPE_DECODER |
              (video ? GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO | GST_ELEMENT_FACTORY_TYPE_MEDIA_IMAGE
                     : GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO);
  return FactoriesFor(type, caps);
}

GstElement* MediaGraph::AddDecoder(const FeatureListRef& choices, GstCaps* caps, const char* name) {
  GstRef<GstElement> made = MakeFromList(choices, name);
  if (!made) qCWarning(lcPlayback) << "no decoder for" << MediaType(caps).c_str() << "can be made";
  return AddMade(std::move(made));
}

GstRef<GstElement> MediaGraph::OpenAudioOutput(const std::vector<std::string>& candidates) {
  for (const std::string& name : candidates) {
    GstRef<GstElement> sink = Track(gst_element_factory_make(name.c_str(), "audio-renderer"));
    if (!sink) {
      qCWarning(lcPlayback) << "audio output" << name.c_str() << "cannot be made; skipped";
      continue;
    }
    // An output that cannot open its device fails here, before it is part of
    // the graph, so a machine without sound simply plays silently.
    if (gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS) return sink;
    qCWarning(lcPlayback) << "audio output" << name.c_str() << "does not open its device; skipped";
    gst_element_set_state(sink.get(), GST_STATE_NULL);
  }
  GstRef<GstElement> silence = Track(gst_element_factory_make("fakeaudiosink", "audio-renderer"));
  if (!silence) {
    silence = Track(gst_element_factory_make("fakesink", "audio-renderer"));
    if (silence) g_object_set(silence.get(), "sync", TRUE, nullptr);
  }
  if (silence) {
    audioSilent_ = true;
    qCWarning(lcPlayback) << "no audio output opens: the recording plays silently";
  }
  return silence;
}

// A graph is built in two steps so that an open right after the engine is
// made does not wait twice: everything after the decoders (the converters,
// the audio output, which may have to find out that there is no sound device,
// and the frame sinks) is made and linked while the decoders' plugin is still
// being loaded; the decoders are then put in front.
Result MediaGraph::BuildAudioTail(const std::vector<std::string>& audioOutputs) {
  audioFirst_ = nullptr;
  for (auto& pin : pins_) {
    if (pin->name.rfind("Audio", 0) == 0 && !audioFirst_) audioFirst_ = pin.get();
  }
  if (audioClass_ <= 0 || !audioFirst_) return kOk;

  audioQueue_ = Add("queue", "audio-queue");
  if (!audioQueue_) return kBuildNoElement;
  g_object_set(audioQueue_, "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time",
               3 * GST_SECOND, nullptr);
  audioConvert_ = Add("audioconvert", "audio-converter");
  GstElement* resample = Add("audioresample", "audio-resampler");
  volume_ = Add("volume", "volume");
  if (!audioConvert_ || !resample || !volume_) return kBuildNoElement;
  g_object_set(volume_, "volume", volume_level_, nullptr);

  audioSink_ = AddMade(OpenAudioOutput(audioOutputs));
  if (!audioSink_) return kOk;
  GstRef<GstPad> volSrc(gst_element_get_static_pad(volume_, "src"));
  gst_pad_add_probe(
      volSrc.get(), GST_PAD_PROBE_TYPE_BUFFER,
      [](GstPad*, GstPadProbeInfo*, gpointer self) {
        static_cast<MediaGraph*>(self)->audioBuffers_.fetch_add(1);
        return GST_PAD_PROBE_OK;
      },
      this, nullptr);
  audioTailLinked_ = gst_element_link_many(audioConvert_, resample, volume_, audioSink_, nullptr);
  return kOk;
}

Result MediaGraph::ConnectAudio() {
  if (audioClass_ <= 0 || !audioFirst_) return kOk;
  const bool pcm = audioClass_ >= kAudioPcmWeight;
  if (!pcm) {
    audioDecoder_ = AddDecoder(DecodersFor(audioFirst_->caps.get(), false), audioFirst_->caps.get(),
                               "audio-decoder");
    if (!audioDecoder_) return kBuildNoElement;
    // The engine's own AAC decoder hands on sound in blocks of 100 ms
    // instead of one per coded frame (23 ms): each buffer costs the
    // converters, the volume and the output a pass and a wake-up, whatever
    // its length.
    if (g_object_class_find_property(G_OBJECT_GET_CLASS(audioDecoder_), "block"))
      g_object_set(audioDecoder_, "block", static_cast<guint64>(kSoundBlock), nullptr);
  }
  if (!audioSink_) {
    // No output at all: the recording plays without sound; leave the edge
    // unconnected as a failed connection would.
    return kOk;
  }
  bool linked = audioTailLinked_ &&
                (pcm ? gst_element_link(audioQueue_, audioConvert_)
                     : gst_element_link_many(audioQueue_, audioDecoder_, audioConvert_, nullptr));
  GstRef<GstPad> sinkPad(gst_element_get_static_pad(audioQueue_, "sink"));
  GstPadLinkReturn edge = GST_PAD_LINK_REFUSED;
  if (linked) edge = gst_pad_link(audioFirst_->pad.get(), sinkPad.get());
  // A failed edge leaves the recording silent; it is not an error of the build.
  if (!linked)
    qCWarning(lcPlayback) << "the audio chain cannot be linked: the recording plays silently";
  else if (edge != GST_PAD_LINK_OK)
    qCWarning(lcPlayback) << "audio stream not connected (" << gst_pad_link_get_name(edge)
                          << "): the recording plays silently";
  return kOk;
}

Result MediaGraph::BuildVideoTail(int index, GstPad* pad) {
  const std::string n = std::to_string(index + 1);
  // The decoders that take the stream come from the registry alone, so they
  // are looked up here, before their plugin has loaded.
  videoCaps_[index].reset(gst_pad_get_current_caps(pad));
  if (!videoCaps_[index]) videoCaps_[index].reset(gst_pad_query_caps(pad, nullptr));
  videoDecoderChoices_[index] = DecodersFor(videoCaps_[index].get(), true);
  videoQueues_[index] = Add("queue", ("video-queue-" + n).c_str());
  if (!videoQueues_[index]) return kBuildNoElement;
  g_object_set(videoQueues_[index], "max-size-buffers", 0u, "max-size-bytes", 0u, "max-size-time",
               3 * GST_SECOND, nullptr);
  GstElement* balance = Add("videobalance", ("brightness-" + n).c_str());
  GstElement* convert = Add("videoconvert", ("colour-converter-" + n).c_str());
  GstElement* sink = Add("appsink", ("video-renderer-" + n).c_str());
  if (!balance || !convert || !sink) return kBuildNoElement;
  balances_[index] = balance;
  converters_[index] = convert;
  g_object_set(balance, "brightness", brightness_, "qos", FALSE, nullptr);
  g_object_set(convert, "qos", FALSE, nullptr);
  // The frame sink takes the decoder's own raw formats so that frames nobody
  // looks at are never converted; the converter steps in for anything else.
  CapsRef sinkCaps(gst_caps_from_string(
      "video/x-raw,format={I420,YV12,NV12,Y42B,Y444,BGRx,BGRA,RGBx,RGBA,xRGB,ARGB}"));
  // QoS reports go upstream so that a decoder that falls behind learns it
  // (and takes more threads, or skips pictures nothing predicts from); the
  // sink itself still shows every picture it gets, however late, and so do
  // the elements between (their own QoS is off: they pass the reports on
  // and drop nothing).
  g_object_set(sink, "caps", sinkCaps.get(), "sync", TRUE, "enable-last-sample", FALSE,
               "max-buffers", 1u, "drop", FALSE, "qos", TRUE, "max-lateness", G_GINT64_CONSTANT(-1),
               nullptr);
  renderers_[index] = std::make_unique<FrameSink>(sink, index == 0 ? front_ : rear_);
  // The frame sink reads every picture through its video meta (strides and
  // plane offsets), so a decoder may hand over its pictures as they lie in
  // its own memory instead of copying each into a packed buffer.
  GstRef<GstPad> sinkPad(gst_element_get_static_pad(sink, "sink"));
  gst_pad_add_probe(sinkPad.get(), GST_PAD_PROBE_TYPE_QUERY_DOWNSTREAM, &ReadsVideoMeta, nullptr,
                    nullptr);
  if (!gst_element_link_many(balance, convert, sink, nullptr)) {
    qCWarning(lcPlayback) << "video chain" << index + 1 << "cannot be linked";
    return kBuildNotAdded;
  }
  return kOk;
}

Result MediaGraph::ConnectVideo(int index, GstPad* pad) {
  const std::string n = std::to_string(index + 1);
  const CapsRef& caps = videoCaps_[index];
  GstElement* decoder =
      AddDecoder(videoDecoderChoices_[index], caps.get(), ("video-decoder-" + n).c_str());
  if (!decoder) {
    lastError_ = "no decoder for the video codec " + CodecName(caps.get());
    return kBuildNoVideoDecoder;
  }
  videoDecoders_[index] = decoder;
  // A stream the decoder does not take as it is (H.264 as a bare byte stream
  // with no alignment, as AVI carries it) goes through its format's parser.
  GstElement* parser = nullptr;
  if (caps && !DecoderTakes(decoder, caps.get())) {
    parser = AddMade(MakeFromList(FactoriesFor(GST_ELEMENT_FACTORY_TYPE_PARSER, caps.get()),
                                  ("video-parser-" + n).c_str()));
    if (!parser) qCWarning(lcPlayback) << "no parser for" << MediaType(caps.get()).c_str();
  }
  int width = 0, height = 0;
  if (caps && gst_caps_get_size(caps.get()) > 0) {
    const GstStructure* st = gst_caps_get_structure(caps.get(), 0);
    gst_structure_get_int(st, "width", &width);
    gst_structure_get_int(st, "height", &height);
  }
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(decoder), "max-threads"))
    g_object_set(decoder, "max-threads", DecoderThreads(width, height, AllowedCpus()), nullptr);
  // A picture once decoded is shown, however late: the decoder's own QoS
  // would drop it at its output. The lateness still reaches the decoder,
  // which then skips the pictures nothing predicts from, before decoding.
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(decoder), "qos"))
    g_object_set(decoder, "qos", FALSE, nullptr);
  // The engine's own decoder decodes in bursts ahead of the clock (measured
  // 5-9 % less CPU, side by side on a loaded machine, for the whole process than a picture at a
  // time as each falls due: the references stay in the caches, the core sleeps less often), into a
  // queue that holds what it ran ahead. Installed decoders feed the frame sink directly, as before.
  GstElement* ahead = nullptr;
  if (g_object_class_find_property(G_OBJECT_GET_CLASS(decoder), "run-ahead")) {
    ahead = Add("queue", ("video-ahead-" + n).c_str());
    if (ahead) {
      g_object_set(decoder, "run-ahead", static_cast<guint64>(kDecodeAhead), nullptr);
      // Bounded by time, and by pictures for a stream without times (whose
      // decoder never rests); bytes say nothing here (lent pictures).
      g_object_set(ahead, "max-size-buffers", kDecodeAheadPictures, "max-size-bytes", 0u,
                   "max-size-time", static_cast<guint64>(2 * kDecodeAhead), "silent", TRUE,
                   nullptr);
    }
  }
  GstElement* queue = videoQueues_[index];
  const bool chained =
      LinkByTemplates(queue, parser ? parser : decoder) &&
      (!parser || LinkByTemplates(parser, decoder)) &&
      (ahead ? LinkByTemplates(decoder, ahead) && LinkByTemplates(ahead, balances_[index])
             : LinkByTemplates(decoder, balances_[index]));
  if (!chained) {
    qCWarning(lcPlayback) << "video chain" << index + 1 << "cannot be linked";
    return kBuildNotAdded;
  }
  GstRef<GstPad> sinkPad(gst_element_get_static_pad(queue, "sink"));
  // A failed edge gives a dark surface, not a failed build.
  GstPadLinkReturn edge = gst_pad_link(pad, sinkPad.get());
  if (edge != GST_PAD_LINK_OK)
    qCWarning(lcPlayback) << "video stream" << index + 1 << "not connected ("
                          << gst_pad_link_get_name(edge) << "): its surface stays dark";
  return kOk;
}

void MediaGraph::ReleasePins() {
  std::lock_guard<std::mutex> lock(pinMutex_);
  audioFirst_ = nullptr;
  for (auto& pin : pins_) {
    if (pin->probe) gst_pad_remove_probe(pin->pad.get(), pin->probe);
  }
  pins_.clear();
}

Result MediaGraph::Build(const QString& path, const std::vector<std::string>& audioOutputs) {
  if (built_) Teardown();
  if (path.isEmpty()) return kFalse;
  if (pipeline_) Teardown();
  path_ = path;
  if (!EnsureGStreamer()) return kBuildNoSource;

  pipeline_ = Adopt(gst_pipeline_new("recording"));
  if (!pipeline_) return kBuildNoSource;
  gLivePipelines.fetch_add(1);
  g_object_weak_ref(G_OBJECT(pipeline_.get()), &PipelineFinalised, nullptr);
  bus_.reset(gst_element_get_bus(pipeline_.get()));
  gst_bus_set_sync_handler(bus_.get(), &MediaGraph::OnBusMessage, this, nullptr);
  if (sharedClock_) {
    GstRef<GstClock> clock(gst_system_clock_obtain());
    gst_pipeline_use_clock(GST_PIPELINE(pipeline_.get()), clock.get());
  }

  // The container decides the demuxer (MP4/MOV, Matroska, AVI, ...). Its
  // type is found here from the file's first bytes, so no streaming thread
  // ever changes the graph.
  source_ = Add("filesrc", "source");
  if (!source_) return kBuildNoSource;
  int readError = 0;
  CapsRef type(FindContainerType(path, &readError));
  if (!type) {
    // A file that cannot be read is said so, in the system's words: a
    // missing permission is not an unknown file type.
    lastError_ = readError == EACCES ? "permission denied"
                 : readError != 0 ? std::string("cannot read the file: ") + std::strerror(readError)
                                  : "not a recording (unknown file type)";
    return kFalse;
  }
  GstRef<GstElement> demux =
      MakeFromList(FactoriesFor(GST_ELEMENT_FACTORY_TYPE_DEMUXER, type.get()), "demuxer");
  if (!demux) {
    lastError_ = "not a recording (no demuxer for this file type)";
    return kFalse;
  }
  demux_ = AddMade(std::move(demux));
  if (!demux_) return kBuildNotAdded;
  // The name's bytes, whatever they are (platform/PathBytes.h).
  const QByteArray local = platform::PathBytes(path);
  g_object_set(source_, "location", local.constData(), nullptr);
  if (!gst_element_link(source_, demux_)) {
    qCWarning(lcPlayback) << "the source cannot be linked to the demuxer";
    return kBuildNotAdded;
  }
  g_signal_connect(demux_, "pad-added", G_CALLBACK(&MediaGraph::OnPadAdded), this);
  g_signal_connect(demux_, "no-more-pads", G_CALLBACK(&MediaGraph::OnNoMorePads), this);

  // Load: let the demuxer read the container and announce its streams.
  padsComplete_ = false;
  loadFailed_ = false;
  if (gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
    loadFailed_ = true;
    PumpMessages();  // the reason
  }
  if (loadFailed_ || !WaitForApplication(kPadsComplete, kLoadTimeoutMs)) {
    if (lastError_.empty()) lastError_ = "the recording could not be loaded";
    qCWarning(lcPlayback) << "cannot load" << path << ":" << lastError_.c_str();
    return kFalse;
  }
  g_signal_handlers_disconnect_by_data(demux_, this);

  std::vector<GstPad*> videos;
  {
    std::lock_guard<std::mutex> lock(pinMutex_);
    audioClass_ = 0;
    for (auto& pin : pins_) {
      if (pin->name.find("Video") != std::string::npos) videos.push_back(pin->pad.get());
      if (pin->name.find("Audio") != std::string::npos) {
        audioClass_ += 1;
        if (IsPcm(pin->caps.get())) audioClass_ += kAudioPcmWeight;
      }
    }
  }
  streamCount_ = static_cast<int32_t>(videos.size());
  if (streamCount_ != 1 && streamCount_ != 2) {
    // Nothing beyond the source: stop it so it reads no further.
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    ReleasePins();
    return kOk;
  }

  Result r = BuildAudioTail(audioOutputs);
  if (r != kOk) return r;
  cachedDuration_ = 0;
  for (int i = 0; i < streamCount_; ++i) {
    r = BuildVideoTail(i, videos[static_cast<size_t>(i)]);
    if (r != kOk) return r;
  }
  r = ConnectAudio();
  if (r != kOk) return r;
  for (int i = 0; i < streamCount_; ++i) {
    r = ConnectVideo(i, videos[static_cast<size_t>(i)]);
    if (r != kOk) return r;
  }

  // Cue: bring the new chains to the paused state, let the streams flow and
  // wait (bounded) until every output holds its first frame.
  gst_bin_sync_children_states(GST_BIN(pipeline_.get()));
  ReleasePins();
  for (int i = 0; i < 2; ++i) {
    if (renderers_[i]) WaitPrerolled(renderers_[i]->Element(), kPrerollTimeoutMs);
  }
  if (audioSink_) WaitPrerolled(audioSink_, kPrerollTimeoutMs);
  PumpMessages();
  if (videoFailed_) {
    // The stream failed before its first picture (a decoder that refused
    // it): the recording is unusable, and the refusal names the codec.
    lastError_ =
        "the video codec " + CodecName(videoCaps_[0].get()) + " cannot be played: " + lastError_;
    qCWarning(lcPlayback) << "cannot play" << path << ":" << lastError_.c_str();
    return kBuildNoVideoDecoder;
  }
  state_ = kStateStopped;
  built_ = true;
  seeker_ = std::make_unique<SeekWorker>(renderers_[0]->Element(), pipeline_.get(), &unflushed_);

  int64_t d = 0;
  if (QueryDuration(&d)) cachedDuration_ = d;
  if (renderers_[0]) {
    GstRef<GstPad> pad(gst_element_get_static_pad(renderers_[0]->Element(), "sink"));
    CapsRef caps(gst_pad_get_current_caps(pad.get()));
    GstVideoInfo info;
    if (caps && gst_video_info_from_caps(&info, caps.get())) {
      nativeWidth_ = GST_VIDEO_INFO_WIDTH(&info);
      nativeHeight_ = GST_VIDEO_INFO_HEIGHT(&info);
    }
  }
  return kOk;
}

namespace {
// The first element of the bin, with a reference; null when it is empty.
GstRef<GstElement> FirstElement(GstBin* bin) {
  IteratorRef it(gst_bin_iterate_elements(bin));
  GValue item = G_VALUE_INIT;
  GstRef<GstElement> first;
  if (gst_iterator_next(it.get(), &item) == GST_ITERATOR_OK) {
    first.reset(GST_ELEMENT(g_value_dup_object(&item)));
    g_value_unset(&item);
  }
  return first;
}
}  // namespace

void MediaGraph::Teardown() {
  if (!pipeline_) return;
  state_ = kStateStopped;
  // No seek may run into the stopping pipeline; every streaming thread has
  // ended once it is stopped, so nothing calls back into the graph after this.
  seeker_.reset();
  gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  gst_bus_set_sync_handler(bus_.get(), nullptr, nullptr, nullptr);
  gst_bus_set_flushing(bus_.get(), TRUE);
  {
    std::lock_guard<std::mutex> lock(endMutex_);
    endsStale_.clear();
  }
  unflushed_.store(false);
  ReleasePins();

  // Remove the outputs first, then decoders, the source and the converters,
  // then every element still left (queues, brightness, volume, demuxer, ...).
  GstBin* bin = GST_BIN(pipeline_.get());
  GstElement* ordered[] = {audioSink_,
                           renderers_[0] ? renderers_[0]->Element() : nullptr,
                           renderers_[1] ? renderers_[1]->Element() : nullptr,
                           videoDecoders_[0],
                           videoDecoders_[1],
                           audioDecoder_,
                           source_,
                           converters_[0],
                           converters_[1]};
  for (GstElement* e : ordered) {
    if (e && GST_OBJECT_PARENT(e) == GST_OBJECT(bin)) gst_bin_remove(bin, e);
  }
  while (GstRef<GstElement> next = FirstElement(bin)) gst_bin_remove(bin, next.get());

  renderers_[0].reset();
  renderers_[1].reset();
  audioSink_ = audioDecoder_ = volume_ = demux_ = source_ = nullptr;
  audioQueue_ = audioConvert_ = nullptr;
  audioFirst_ = nullptr;
  audioTailLinked_ = false;
  videoQueues_[0] = videoQueues_[1] = nullptr;
  for (int i = 0; i < 2; ++i) {
    videoCaps_[i].reset();
    videoDecoderChoices_[i].reset();
  }
  videoDecoders_[0] = videoDecoders_[1] = nullptr;
  converters_[0] = converters_[1] = nullptr;
  balances_[0] = balances_[1] = nullptr;
  bus_.reset();
  pipeline_.reset();
  built_ = false;
  atEnd_ = false;
}

void MediaGraph::ReleaseBaseTime() {
  if (!baseTimeHeld_ || !pipeline_) return;
  baseTimeHeld_ = false;
  // Any start time but none makes the pipeline take the running time at the
  // next pause again and choose the base time at the next play.
  gst_element_set_start_time(pipeline_.get(), 0);
}

Result MediaGraph::RunPipelineAt(int64_t clockNs) {
  if (!pipeline_) return kNoInterface;
  int64_t cued = 0;
  if (!renderers_[0] || !renderers_[0]->RunningTime(-1, &cued) || (seeker_ && seeker_->Busy()))
    return RunPipeline();
  ReleaseBaseTime();
  // With no start time the pipeline keeps the base time it is given: the
  // cued picture's running time lands on `clockNs`.
  gst_element_set_start_time(pipeline_.get(), GST_CLOCK_TIME_NONE);
  gst_element_set_base_time(pipeline_.get(), static_cast<GstClockTime>(clockNs - cued));
  baseTimeHeld_ = true;
  const GstStateChangeReturn r = gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING);
  // Done at once (the pipeline prerolled): the base time is in every element
  // now. An asynchronous start keeps it held until the next call.
  if (r != GST_STATE_CHANGE_ASYNC) ReleaseBaseTime();
  return r == GST_STATE_CHANGE_FAILURE ? kFail : kOk;
}

bool MediaGraph::EndClockTime(int64_t* clockNs) {
  if (!pipeline_ || !renderers_[0] || (seeker_ && seeker_->Busy())) return false;
  GstState state = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
  if (gst_element_get_state(pipeline_.get(), &state, &pending, 0) != GST_STATE_CHANGE_SUCCESS ||
      state != GST_STATE_PLAYING)
    return false;
  int64_t end = renderers_[0]->SegmentStop();
  const int64_t duration = RefToNs(cachedDuration_);
  if (end < 0 || (duration > 0 && end > duration)) end = duration;
  int64_t running = 0;
  if (end <= 0 || !renderers_[0]->RunningTime(end, &running)) return false;
  *clockNs = static_cast<int64_t>(gst_element_get_base_time(pipeline_.get())) + running;
  return true;
}

Result MediaGraph::RunPipeline() {
  if (!pipeline_) return kNoInterface;
  ReleaseBaseTime();
  if (seeker_ && seeker_->DeferState(GST_STATE_PLAYING)) return kOk;
  return gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE
             ? kFail
             : kOk;
}

Result MediaGraph::PausePipeline() {
  if (!pipeline_) return kNoInterface;
  ReleaseBaseTime();
  if (seeker_ && !seeker_->WaitIdle(kStateTimeoutMs))
    qCWarning(lcPlayback) << "pausing while a seek is still on its way";
  GstStateChangeReturn r = gst_element_set_state(pipeline_.get(), GST_STATE_PAUSED);
  if (r == GST_STATE_CHANGE_FAILURE) return kFail;
  if (r == GST_STATE_CHANGE_ASYNC && !WaitPrerolled(pipeline_.get(), kStateTimeoutMs))
    return kFalse;
  return kOk;
}

bool MediaGraph::QueryPosition(int64_t* refTime) {
  if (!pipeline_) return false;
  gint64 ns = 0;
  if (!gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &ns) || ns < 0) return false;
  *refTime = NsToRef(ns);
  return true;
}

bool MediaGraph::QueryDuration(int64_t* refTime) {
  if (!pipeline_ || !built_) return false;
  gint64 ns = 0;
  if (!gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &ns) || ns < 0) return false;
  *refTime = NsToRef(ns);
  return true;
}

bool MediaGraph::Seek(double rate, int64_t refTime) {
  if (!seeker_) return false;
  // The seek goes up the front chain, so the demuxer starts from the front
  // stream's keyframe before the target and the decoder decodes up to the
  // target. Sent to the whole pipeline it reaches the demuxer through
  // whichever output comes first: Matroska's then follows the rear stream's
  // keyframe index, and in files from other muxers (whose clusters start at
  // the rear's keyframes, after the front's) the front decoder starts without
  // its reference picture and shows grey up to the next keyframe.
  seeker_->Post(rate, RefToNs(refTime));
  return true;
}

bool MediaGraph::StartSeek(int64_t refTime) {
  if (!pipeline_ || !built_) return false;
  if (refTime < 0) refTime = 0;
  // Ends posted from now on are stale until this seek has flushed; those
  // already on the bus are read first (and undone below).
  ReleaseBaseTime();
  unflushed_.store(true);
  PumpMessages();
  if (!Seek(appliedRate_, refTime)) return false;
  // A position at (or past) the end is the end, as the finished recording's.
  atEnd_ = cachedDuration_ > 0 && refTime >= cachedDuration_;
  return true;
}

bool MediaGraph::SeekInFlight() const { return seeker_ && seeker_->Busy(); }

int MediaGraph::SeeksIssued() const { return seeker_ ? seeker_->Issued() : 0; }

GstBusSyncReply MediaGraph::OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
  // The posting (streaming) thread: note whether an end comes from before
  // the newest seek's flush; the message itself is read on the graph's thread.
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
    auto* self = static_cast<MediaGraph*>(data);
    std::lock_guard<std::mutex> lock(self->endMutex_);
    self->endsStale_.push_back(self->unflushed_.load());
  }
  return GST_BUS_PASS;
}

bool MediaGraph::TakeStaleEnd() {
  std::lock_guard<std::mutex> lock(endMutex_);
  if (endsStale_.empty()) return false;  // an end nobody posted on the bus
  const bool stale = endsStale_.front();
  endsStale_.pop_front();
  return stale;
}

bool MediaGraph::ApplyRate(double rate, int64_t refTime) {
  if (!pipeline_ || !built_) return false;
  if (rate == appliedRate_) return true;
  ReleaseBaseTime();
  unflushed_.store(true);
  PumpMessages();
  if (!Seek(rate, std::max<int64_t>(refTime, 0))) return false;
  appliedRate_ = rate;
  return true;
}

double MediaGraph::PipelineRate() {
  if (!pipeline_) return 0.0;
  QueryRef q(gst_query_new_segment(GST_FORMAT_TIME));
  double rate = 0.0;
  if (gst_element_query(pipeline_.get(), q.get()))
    gst_query_parse_segment(q.get(), &rate, nullptr, nullptr, nullptr);
  return rate;
}

FrameSink* MediaGraph::Renderer(int index) const {
  if (index < 0 || index > 1) return nullptr;
  return renderers_[index].get();
}

std::string MediaGraph::AudioOutputName() const {
  if (!audioSink_) return {};
  GstElementFactory* f = gst_element_get_factory(audioSink_);  // not a new reference
  return f ? GST_OBJECT_NAME(f) : "";
}

void MediaGraph::SetVolume(double linear) {
  volume_level_ = std::clamp(linear, 0.0, 1.0);
  if (volume_) g_object_set(volume_, "volume", volume_level_, nullptr);
}

double MediaGraph::Volume() const {
  if (!volume_) return kNoVolume;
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
  IteratorRef it(gst_bin_iterate_elements(GST_BIN(pipeline_.get())));
  GValue item = G_VALUE_INIT;
  bool done = false;
  while (!done) {
    switch (gst_iterator_next(it.get(), &item)) {
      case GST_ITERATOR_OK:
        names.emplace_back(GST_OBJECT_NAME(g_value_get_object(&item)));
        g_value_reset(&item);
        break;
      case GST_ITERATOR_RESYNC:
        names.clear();
        gst_iterator_resync(it.get());
        break;
      default:
        done = true;
    }
  }
  g_value_unset(&item);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace playback
