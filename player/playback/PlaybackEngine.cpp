#include "player/playback/PlaybackEngine.h"

#include <sys/stat.h>

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "platform/PathBytes.h"
#include "platform/SettingsStore.h"
#include "player/media/ElementMakers.h"
#include "player/media/GStreamerStart.h"
#include "player/playback/MediaGraph.h"
#include "player/playback/PlaybackLog.h"
#include "player/playback/SliderTables.h"
#include "player/telemetry/StreamSource.h"

namespace playback {

namespace {

GstElementFactory* BestFactory(GstElementFactoryListType type, const char* caps) {
  CapsRef c(gst_caps_from_string(caps));
  FeatureListRef fit = media::FactoriesFor(type, c.get());
  for (GList* l = fit.get(); l; l = l->next) {
    if (Adopt(gst_element_factory_create(GST_ELEMENT_FACTORY(l->data), nullptr)))
      return GST_ELEMENT_FACTORY(l->data);  // the registry keeps factories alive
    qCWarning(lcPlayback) << "factory" << GST_OBJECT_NAME(l->data) << "for" << caps
                          << "makes no element";
  }
  return nullptr;
}

bool CanMake(const char* factory) {
  return Adopt(gst_element_factory_make(factory, nullptr)) != nullptr;
}

// A FIFO, device or folder would block (or fail) deep inside the open; only
// regular files (also behind a link) are recordings.
bool IsRegularFile(const QString& path, std::string* why) {
  struct stat st {};
  // A path that cannot be looked at is left to the open, which reports it.
  if (::stat(platform::PathBytes(path).constData(), &st) != 0) return true;
  if (!S_ISREG(st.st_mode)) {
    *why = "not a regular file";
    return false;
  }
  return true;
}
}  // namespace

// Positions outside the table play at normal speed; the check also keeps the index below within
// the table.
float RateForPosition(int position) {
  if (position < kRateFirstPosition || position > kRateLastPosition) return 1.0f;
  return kRateTable[size_t(position - kRateFirstPosition)];
}

// Each step is worth 6553.5, with the fraction cut off: position 3 gives 19660 and position 10
// gives 65535, before the upper limit is applied. Zero and negative positions return 0 early,
// because converting a negative double to an unsigned type is undefined.
uint32_t VolumeLevel(int position) {
  double level = std::trunc(static_cast<double>(position) * 655350.0 / 100.0);
  if (level <= 0.0) return 0;
  if (level >= double(kVolumeFullLevel)) return kVolumeFullLevel;
  return static_cast<uint32_t>(level);
}

void PlaybackEngine::PrepareDecoders() { WarmDecoders(); }

PlaybackEngine::PlaybackEngine() : audioOutputs_(DefaultAudioOutputs()) {
  WarmDecoders();
  // Rewritten only when it is not already set: every engine is made with it.
  platform::SettingsStore marker = platform::SettingsStore::ForSystem("Ombrix", "Ombrix");
  if (marker.GetString("Ombrix", "usingDShow") != QLatin1String("1"))
    marker.WriteString("Ombrix", "usingDShow", "1");
}

PlaybackEngine::~PlaybackEngine() { Close(); }

// The surfaces are borrowed, so they must outlive their use here. The graph made now has no
// recording yet; it lets State and CheckInstalledFilters answer before the first Open.
void PlaybackEngine::Initialise(VideoSurface* front, VideoSurface* rear) {
  channelMode_ = 2;
  front_ = front;
  rear_ = rear;
  graph_ = std::make_unique<MediaGraph>(channelMode_, front_, rear_, readerOption_,
                                        brightnessChainOption_);
}

// Tests in the order a graph needs its parts: file source, a demuxer for each of the two
// containers, then an H.264 decoder. The first gap decides the result.
Result PlaybackEngine::CheckInstalledFilters() {
  if (!graph_) return kBuildNoSource;
  if (!CanMake("filesrc")) return kBuildNoSource;
  if (!BestFactory(GST_ELEMENT_FACTORY_TYPE_DEMUXER, "video/quicktime") ||
      !BestFactory(GST_ELEMENT_FACTORY_TYPE_DEMUXER, "video/x-matroska"))
    return kBuildNoSource;
  if (!BestFactory(static_cast<GstElementFactoryListType>(GST_ELEMENT_FACTORY_TYPE_DECODER |
                                                          GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO),
                   "video/x-h264,stream-format=avc,alignment=au"))
    return kBuildNoVideoDecoder;
  return kOk;
}

bool PlaybackEngine::Open(const QString& path) {
  if (!front_ || path.isEmpty()) {
    lastOpenError_ = front_ ? "no file given" : "no front surface";
    return false;
  }
  if (graph_) {
    Stop();
    SeekTo(MediaTime(0));
    Close();
  }
  std::string why;
  if (!IsRegularFile(path, &why)) {
    lastOpenError_ = why;
    qCWarning(lcPlayback) << "refused to open" << path << ":" << why.c_str();
    return false;
  }
  readerOption_ = false;
  graph_ = std::make_unique<MediaGraph>(channelMode_, front_, rear_, readerOption_,
                                        brightnessChainOption_);
  graph_->SetVolume((outputLevel_ & 0xFFFF) / 65535.0);
  graph_->UseSharedClock(sharedClock_);
  Result r = graph_->Build(path, audioOutputs_);
  lastOpenError_.clear();
  if (r == kFalse) {
    lastOpenError_ =
        graph_->LastError().empty() ? "the file could not be loaded" : graph_->LastError();
    qCWarning(lcPlayback) << "cannot open" << path << ":" << lastOpenError_.c_str();
    Close();
    return false;
  }
  if (r != kOk) {
    // The recording reads as unusable (no duration); the reason, naming the
    // codec when no decoder takes it, is kept for the caller to show.
    lastOpenError_ = graph_->LastError().empty() ? ResultName(r) : graph_->LastError();
    qCWarning(lcPlayback) << "graph of" << path << "not built:" << ResultName(r)
                          << lastOpenError_.c_str();
  }
  SetOutputLevel(0xFFFFFFFFu);
  return true;
}

// May be called repeatedly. The telemetry source belongs to the closed file and goes with it, so
// pointers handed out by TextSource end here.
void PlaybackEngine::Close() {
  text_.reset();
  textLoaded_ = false;
  pictureStale_ = false;
  if (!graph_) return;
  graph_->Teardown();
  graph_.reset();
}

void PlaybackEngine::Poll() {
  if (graph_) graph_->PumpMessages();
}

bool PlaybackEngine::Seeking() const { return graph_ && graph_->SeekInFlight(); }

bool PlaybackEngine::SeekPending() {
  Poll();
  return Seeking();
}

// Callers must have checked that a graph exists. The target is stored because CurrentPosition
// answers with it while the seek is under way.
bool PlaybackEngine::RequestSeek(int64_t refTime) {
  if (!graph_->Built()) return false;
  Poll();
  seekTarget_ = std::max<int64_t>(refTime, 0);
  return graph_->StartSeek(seekTarget_);
}

bool PlaybackEngine::CurrentPosition(int64_t* refTime) {
  if (Seeking()) {
    const int64_t duration = DurationRefTime();
    *refTime = duration > 0 ? std::min(seekTarget_, duration) : seekTarget_;
    return true;
  }
  if (graph_->AtEnd() && DurationRefTime() > 0) {
    *refTime = DurationRefTime();
    return true;
  }
  return graph_->QueryPosition(refTime);
}

telemetry::ITextReaderProvider* PlaybackEngine::TextSource() {
  if (!graph_ || !graph_->Built() || graph_->Path().isEmpty()) return nullptr;
  if (!textLoaded_) {
    textLoaded_ = true;
    text_ = std::make_unique<telemetry::StreamSource>();
    text_->SetOption(readerOption_);
    // A file the reader cannot open gives a source without a line reader.
    if (!text_->Load(platform::PathBytes(graph_->Path()).toStdString()))
      qCWarning(lcPlayback) << "no telemetry can be read from" << graph_->Path();
  }
  return text_.get();
}

PlaybackStats PlaybackEngine::Stats() const {
  PlaybackStats stats;
  if (!graph_) return stats;
  stats.rate = graph_->Rate();
  stats.audioOutput = graph_->HasAudioOutput();
  stats.audioSilent = graph_->AudioOutputIsSilence();
  stats.audioOutputName = graph_->AudioOutputName();
  stats.audioBuffers = graph_->AudioBuffersPlayed();
  return stats;
}

PlayState PlaybackEngine::State() const {
  return graph_ ? static_cast<PlayState>(graph_->State()) : PlayState::kNone;
}

int64_t PlaybackEngine::SharedClockNow() {
  media::EnsureGStreamer();
  GstRef<GstClock> clock(gst_system_clock_obtain());
  return static_cast<int64_t>(gst_clock_get_time(clock.get()));
}

bool PlaybackEngine::EndsAt(int64_t* clockNs) {
  if (!graph_ || !graph_->Built() || !graph_->SharedClock()) return false;
  Poll();
  if (graph_->State() != kStateRunning || graph_->AtEnd()) return false;
  DurationRefTime();  // the graph's end falls back on it
  return graph_->EndClockTime(clockNs);
}

Result PlaybackEngine::Play() { return Start(-1); }

Result PlaybackEngine::PlayAt(int64_t clockNs) { return Start(std::max<int64_t>(clockNs, 0)); }

Result PlaybackEngine::Start(int64_t at) {
  if (!graph_ || !graph_->Ready()) return kNoGraph;
  Poll();
  if (graph_->State() != kStatePaused && graph_->State() != kStateStopped) return kWrongState;
  if (!graph_->HasPipeline()) return kNoInterface;

  int64_t position = GetPosition().count();
  int64_t duration = DurationRefTime();
  if (duration > 0 && std::llabs(duration - position) < 1) {
    SeekTo(MediaTime(0));
    position = 0;
  }

  float rate = graph_->Rate();
  if (rate != 1.0f) {
    rate = std::clamp(rate, 0.5f, 2.0f);
    graph_->SetStoredRate(rate);
  }
  // A new rate is a seek to the position (the newest target while seeking),
  // which takes the place of any seek still waiting.
  if (!graph_->ApplyRate(rate, position)) return kNoInterface;
  // A start on the clock needs the shared clock and the cued picture where
  // it is (no seek back to the start, no new rate on its way).
  if (at >= 0 && graph_->SharedClock())
    graph_->RunPipelineAt(at);
  else
    graph_->RunPipeline();
  graph_->SetState(kStateRunning);
  // Balance to the centre: our output has no balance of its own, so the call
  // succeeds exactly when there is an audio output to centre.
  return graph_->HasAudioOutput() ? kOk : kNotImplemented;
}

// Has no check on the current state, so it also halts frames set flowing by StepFrames, which
// leaves the state unchanged.
Result PlaybackEngine::Pause() {
  if (!graph_ || !graph_->Ready()) return kNoGraph;
  Poll();
  if (!graph_->HasPipeline()) return kNoInterface;
  Result r = graph_->PausePipeline();
  graph_->SetState(kStatePaused);
  return r;
}

Result PlaybackEngine::Stop() {
  if (!graph_ || !graph_->Ready()) return kNoGraph;
  Poll();
  if (graph_->State() != kStateRunning && graph_->State() != kStatePaused) return kWrongState;
  // Stopped keeps the cued picture and the position (the next play starts
  // there); only the state differs from paused.
  Result r = graph_->PausePipeline();
  graph_->SetState(kStateStopped);
  return r;
}

bool PlaybackEngine::CueRate() {
  if (!graph_ || !graph_->Built() || graph_->State() == kStateRunning) return false;
  Poll();
  float rate = graph_->Rate();
  if (rate != 1.0f) {
    rate = std::clamp(rate, 0.5f, 2.0f);
    graph_->SetStoredRate(rate);
  }
  int64_t position = 0;
  if (!CurrentPosition(&position)) position = 0;
  return graph_->ApplyRate(rate, position);
}

// The rate is only stored here; Play hands it to the pipeline. Pausing first brings a running
// graph into a state that Play accepts. If it was not running, the new rate waits for the next
// Play.
bool PlaybackEngine::SetRate(float rate) {
  if (!graph_) return false;
  int32_t before = graph_->State();
  Pause();
  graph_->SetStoredRate(rate);
  if (before == kStateRunning) Play();
  return true;
}

bool PlaybackEngine::SeekTo(MediaTime position) {
  if (!graph_) return true;
  return RequestSeek(position.count());
}

bool PlaybackEngine::SkipBack(MediaTime by) {
  if (!graph_ || (graph_->State() != kStateRunning && graph_->State() != kStatePaused))
    return false;
  Poll();
  int64_t position = 0;
  if (!CurrentPosition(&position)) return false;
  int64_t target = position - by.count();
  return RequestSeek(std::max<int64_t>(target, 0));
}

bool PlaybackEngine::SkipForward(MediaTime by) {
  if (!graph_ || (graph_->State() != kStateRunning && graph_->State() != kStatePaused))
    return false;
  Poll();
  int64_t duration = DurationRefTime();
  int64_t position = 0;
  if (duration <= 0) return false;
  if (!CurrentPosition(&position)) return false;
  int64_t target = position + by.count();
  return RequestSeek(std::min(target, duration));
}

MediaTime PlaybackEngine::GetPosition() {
  if (!graph_) return MediaTime(0);
  Poll();
  int64_t position = 0;
  if (!CurrentPosition(&position)) return MediaTime(0);
  int64_t duration = graph_->Built() ? DurationRefTime() : 0;
  if (duration > 0) position = std::min(position, duration);
  return MediaTime(position);
}

MediaTime PlaybackEngine::GetDuration() { return MediaTime(DurationRefTime()); }

int64_t PlaybackEngine::DurationRefTime() {
  if (!graph_) return 0;
  if (graph_->CachedDuration() != 0) return graph_->CachedDuration();
  int64_t d = 0;
  if (!graph_->QueryDuration(&d)) d = 0;
  graph_->SetCachedDuration(d);
  return d;
}

bool PlaybackEngine::StepFrames() {
  if (!graph_ || !graph_->CanStep()) return false;
  // Frames flow again at the playback rate; the engine's state is left as
  // it is, so the main window still shows the paused look.
  return graph_->RunPipeline() == kOk;
}

bool PlaybackEngine::StepFrame(int direction) {
  if (!graph_ || !graph_->Built()) return false;
  Poll();
  const VideoFrame shown = graph_->Renderer(0) ? graph_->Renderer(0)->LastFrame() : VideoFrame();
  const int64_t length = shown.Duration() > 0 ? shown.Duration() : 10000000 / 30;
  int64_t from = 0;
  if (Seeking() || shown.Timestamp() < 0) {
    // The target of the step (or seek) on its way, or the position.
    if (!CurrentPosition(&from)) return false;
  } else {
    from = shown.Timestamp();
  }
  int64_t target = from + (direction > 0 ? length : direction < 0 ? -length : 0);
  const int64_t duration = DurationRefTime();
  // The last frame starts one frame before the end.
  if (duration > 0) target = std::min(target, std::max<int64_t>(0, duration - length));
  return RequestSeek(std::max<int64_t>(0, target));
}

// Redecodes a still picture by seeking to where it already is. At the end of the stream it only
// repaints and leaves the stale mark set for a later refresh.
bool PlaybackEngine::RefreshStill() {
  if (!graph_ || graph_->State() == kStateRunning || !graph_->Built()) return true;
  Poll();
  if (pictureStale_ && !graph_->AtEnd()) {
    // Decode the frame again with the new brightness; it arrives on its own.
    pictureStale_ = false;
    int64_t position = 0;
    if (!CurrentPosition(&position)) return true;
    return RequestSeek(position);
  }
  // Nothing about the picture changed: the surfaces already hold it.
  RepaintSurfaces();
  return true;
}

void PlaybackEngine::RepaintSurfaces() {
  if (!graph_) return;
  if (channelMode_ >= 1 && front_) front_->Repaint();
  // A recording with one video stream has no rear renderer, so the rear surface is left alone.
  if (channelMode_ == 2 && rear_ && graph_->Renderer(1)) rear_->Repaint();
}

void PlaybackEngine::RepaintFront(QPainter& painter) {
  if (!graph_ || !front_ || !graph_->Renderer(0)) return;
  QImage picture = ShownPicture(graph_->Renderer(0)->LastFrame());
  DrawStretched(painter, QRect(QPoint(0, 0), front_->SurfaceSize()), picture);
}

// Without a graph this returns true and leaves the picture untouched, so the result alone does not
// prove a picture was delivered. False covers an absent channel and a sink that has no frame yet.
bool PlaybackEngine::GrabFrame(int channel, QImage* picture) {
  if (!graph_) return true;
  FrameSink* sink = nullptr;
  if (channel == 0)
    sink = graph_->Renderer(0);
  else if (channel == 1 && channelMode_ == 2)
    sink = graph_->Renderer(1);
  if (!sink || !picture) return false;
  QImage image = sink->LastFrame().ToImage();
  if (image.isNull()) return false;
  *picture = image;
  return true;
}

void PlaybackEngine::SetBrightness(int32_t value) {
  if (!graph_) return;
  const double before = graph_->Brightness();
  graph_->SetBrightness(std::clamp(value, -kBrightnessLimit, kBrightnessLimit) /
                        double(kBrightnessLimit));
  // Frames that flow pick the new value up; a still frame has to be decoded
  // again.
  if (graph_->Brightness() != before && graph_->State() != kStateRunning) pictureStale_ = true;
}

int32_t PlaybackEngine::GetStreamCount() const { return graph_ ? graph_->StreamCount() : 0; }

// The low 16 bits are the left channel and the high 16 the right: 0x8000FFFF has 65535 and 32768,
// and so plays at 1.0.
void PlaybackEngine::SetOutputLevel(uint32_t packed) {
  outputLevel_ = packed;
  // One volume for the stream: the level of the louder channel (the player
  // always sets both channels alike).
  uint32_t left = packed & 0xFFFF, right = packed >> 16;
  if (graph_) graph_->SetVolume(std::max(left, right) / 65535.0);
}

// Answers 0 or 1: whether at least one configured output opens. The probe runs once and its answer
// is kept, so a device connected later does not change it.
int PlaybackEngine::AudioDeviceCount() {
  if (audioDevices_ >= 0) return audioDevices_;
  audioDevices_ = 0;
  for (const std::string& name : audioOutputs_) {
    GstRef<GstElement> sink = Adopt(gst_element_factory_make(name.c_str(), nullptr));
    if (!sink) continue;
    bool opens = gst_element_set_state(sink.get(), GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
    // GStreamer requires an element to be back in the NULL state before its last reference goes,
    // also when opening failed.
    gst_element_set_state(sink.get(), GST_STATE_NULL);
    if (opens) {
      audioDevices_ = 1;
      break;
    }
  }
  return audioDevices_;
}

}  // namespace playback
