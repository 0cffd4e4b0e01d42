#pragma once
// The media graph of one opened recording: one GStreamer pipeline
//
//   source (file) → demuxer (chosen by the file's type)
//     per video stream (first → front surface, second → rear surface):
//       queue → decoder → brightness (videobalance) → colour conversion → frame sink
//     audio (first audio stream), chosen by the stream's classification:
//       queue → decoder (compressed only; PCM goes straight) → conversion →
//       resampling → volume → audio output (silence when no device opens)
//
// The demuxer's streams are held back (blocked) until it has announced all of
// them, so the graph is built only once the number of video streams is known:
// one or two build the chains above, any other number builds nothing beyond
// the source and the recording then reads with duration 0.
//
// Every wait on the pipeline is bounded. All calls come from one thread (the
// user-interface thread); streaming threads only hand frames to the surfaces
// and post messages on the pipeline's bus, which that thread reads. Seeks are
// issued without waiting, on the graph's own seek thread (see SeekWorker),
// which only calls GStreamer.
//
// Internal to the engine: only PlaybackEngine (and the tests, through
// MediaGraphTestAccess) use this header.

#include <QString>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "player/media/GstHandles.h"
#include "player/playback/DecoderThreads.h"
#include "player/playback/FrameSink.h"
#include "player/playback/PlaybackResult.h"
#include "player/playback/PluginWarmup.h"
#include "player/playback/VideoSurface.h"

namespace playback {

// The GStreamer handles the graph holds, from the media layer.
using media::Adopt;
using media::BufferRef;
using media::CapsRef;
using media::CharsRef;
using media::ErrorRef;
using media::FeatureListRef;
using media::GstRef;
using media::IteratorRef;
using media::MessageRef;
using media::ParsedError;
using media::ParseError;
using media::QueryRef;
using media::SampleRef;
using media::Share;
using media::ShareSample;
using media::StrvRef;

// Audio classification sums: one per audio stream, plus 1000 when a stream
// carries PCM (raw samples).
inline constexpr int kAudioPcmWeight = 1000;

// Where the audio output is looked for; an output that cannot be opened is
// skipped, and when none opens the graph plays its audio into silence.
std::vector<std::string> DefaultAudioOutputs();

class MediaGraph {
 public:
  MediaGraph(int32_t channelMode, VideoSurface* front, VideoSurface* rear, bool readerOption,
             bool brightnessChainOption);
  ~MediaGraph();
  MediaGraph(const MediaGraph&) = delete;
  MediaGraph& operator=(const MediaGraph&) = delete;

  // 0 built (also for a recording with 0 or >2 video streams, which builds
  // nothing beyond the source); 1 the file could not be loaded as a
  // recording; negative when an element could not be created or added.
  Result Build(const QString& path, const std::vector<std::string>& audioOutputs);
  // Stops the pipeline, removes the outputs, decoders, source and converters
  // in that order, then every element left, and releases the pipeline.
  void Teardown();

  // The described fields.
  int32_t ChannelMode() const { return channelMode_; }
  VideoSurface* FrontSurface() const { return front_; }
  VideoSurface* RearSurface() const { return rear_; }
  bool Ready() const { return ready_; }
  bool Built() const { return built_; }
  float Rate() const { return rate_; }
  int64_t CachedDuration() const { return cachedDuration_; }
  int32_t State() const { return state_; }
  int32_t NativeWidth() const { return nativeWidth_; }
  int32_t NativeHeight() const { return nativeHeight_; }
  int32_t StreamCount() const { return streamCount_; }
  const QString& Path() const { return path_; }
  bool ReaderOption() const { return readerOption_; }
  bool BrightnessChainOption() const { return brightnessChainOption_; }
  int AudioClassification() const { return audioClass_; }

  // Control of the pipeline (the engine applies the state rules).
  bool HasPipeline() const { return pipeline_ != nullptr; }
  // Playing is set at once, or, while a seek is on its way, by the seek
  // thread once it has landed (a state change never crosses a flush).
  Result RunPipeline();
  // Waits (bounded, 3 s each) for a seek on its way and for the paused picture.
  Result PausePipeline();
  // Before Build: the pipeline runs on the process's monotonic system clock
  // instead of the one its audio output offers (the audio output follows
  // it), so times on two graphs' clocks compare.
  void UseSharedClock(bool shared) { sharedClock_ = shared; }
  bool SharedClock() const { return sharedClock_; }
  // Sets playing so that the front picture held now (the cued one) is due
  // at `clockNs` on the pipeline's clock, instead of at once: the base time
  // is set by hand for this start and handed back to the pipeline for every
  // later pause, seek and play. As RunPipeline when there is no cued
  // picture or a seek is on its way.
  Result RunPipelineAt(int64_t clockNs);
  // While playing: the time on the pipeline's clock (ns) at which the front
  // stream ends (its segment's stop, else the duration), from the newest
  // picture's segment and the pipeline's base time. False when not playing,
  // while seeking, or before the first picture of the segment.
  bool EndClockTime(int64_t* clockNs);
  bool QueryPosition(int64_t* refTime);
  bool QueryDuration(int64_t* refTime);
  // Asks for an absolute seek of the current position (stop position
  // unchanged) at the rate in force and returns at once; false before the
  // recording is cued. The graph's seek thread issues it (the newest request
  // replaces one still waiting; a refused seek goes to the trace) and the
  // picture at the new position arrives on the streaming threads.
  bool StartSeek(int64_t refTime);
  // True from StartSeek until the pipeline holds the newest target's
  // pictures (each seek is waited for 3 s at most).
  bool SeekInFlight() const;
  // Seeks issued to the pipeline since the build (for checks of coalescing).
  int SeeksIssued() const;
  // Makes `rate` the playback rate from `refTime` (seeks there, without
  // waiting, when the rate changes).
  bool ApplyRate(double rate, int64_t refTime);
  // The rate the last seek asked the pipeline for.
  double AppliedRate() const { return appliedRate_; }
  // The rate the pipeline actually plays at (from its segment), 0 if unknown.
  double PipelineRate();
  bool AtEnd() const { return atEnd_; }

  FrameSink* Renderer(int index) const;  // 0 front, 1 rear; null when absent
  bool HasAudioOutput() const { return audioSink_ != nullptr; }
  std::string AudioOutputName() const;  // factory of the audio output in use
  bool AudioOutputIsSilence() const { return audioSilent_; }
  uint64_t AudioBuffersPlayed() const { return audioBuffers_.load(); }
  void SetVolume(double linear);  // 0 … 1
  // The volume element's level (0 … 1); kNoVolume without an audio chain.
  static constexpr double kNoVolume = -1.0;
  double Volume() const;
  void SetBrightness(double offset);  // -1 … 1, 0 leaves the picture unchanged
  double Brightness() const { return brightness_; }
  bool CanStep() const { return renderers_[0] != nullptr; }

  // Names of the elements in the pipeline (for checks of the graph's shape).
  std::vector<std::string> ElementNames() const;
  // The last error a streaming thread reported, empty when none.
  const std::string& LastError() const { return lastError_; }

  // Reads every pending bus message (called before each engine operation).
  void PumpMessages();

  // Pipelines alive in the process (each is counted until it is finalised).
  static int LivePipelines();
  // Elements made by graphs and not yet finalised.
  static int LiveElements();

 private:
  friend class PlaybackEngine;             // applies the state rules to the fields
  friend struct MediaGraphTestAccess;      // tests feed bus messages
  friend struct PlaybackEngineTestAccess;  // and look at the pipeline

  // The bound of each wait for a state change or a seek to land (the seek
  // thread's waits included).
  static constexpr int kStateTimeoutMs = 3000;

  void SetStoredRate(float rate) { rate_ = rate; }
  void SetCachedDuration(int64_t d) { cachedDuration_ = d; }
  void SetState(int32_t s) { state_ = s; }
  // What a bus message does to the graph.
  void HandleMessage(GstMessage* message);

  struct SourcePin;
  static void OnPadAdded(GstElement* demux, GstPad* pad, gpointer self);
  static void OnNoMorePads(GstElement* demux, gpointer self);
  static GstPadProbeReturn BlockPad(GstPad* pad, GstPadProbeInfo* info, gpointer self);
  static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);
  // Whether the end of stream being read was posted before the newest seek
  // had flushed the pipeline (one answer per end posted, in bus order).
  bool TakeStaleEnd();
  void PostApplication(const char* name);
  bool WaitForApplication(const char* name, int timeoutMs);
  bool WaitPrerolled(GstElement* element, int timeoutMs);
  bool Seek(double rate, int64_t refTime);
  GstElement* Add(const char* factory, const char* name);
  GstElement* AddMade(GstRef<GstElement> made);
  // The decoders that take `caps`, best first, and the first of them that
  // can be made, added to the graph.
  static FeatureListRef DecodersFor(GstCaps* caps, bool video);
  GstElement* AddDecoder(const FeatureListRef& choices, GstCaps* caps, const char* name);
  // What comes after the decoders, then the decoders in front of it.
  Result BuildAudioTail(const std::vector<std::string>& audioOutputs);
  Result BuildVideoTail(int index, GstPad* pad);
  Result ConnectAudio();
  Result ConnectVideo(int index, GstPad* pad);
  GstRef<GstElement> OpenAudioOutput(const std::vector<std::string>& candidates);
  void ReleasePins();

  int32_t channelMode_;
  VideoSurface* front_;
  VideoSurface* rear_;
  bool ready_ = true;
  bool built_ = false;
  float rate_ = 1.0f;
  int64_t cachedDuration_ = 0;
  int32_t state_ = kStateCreated;
  int32_t nativeWidth_ = 0;
  int32_t nativeHeight_ = 0;
  int32_t streamCount_ = 0;
  QString path_;
  bool readerOption_;
  bool brightnessChainOption_;

  GstRef<GstElement> pipeline_;
  GstRef<GstBus> bus_;
  // The elements below are borrowed: the pipeline holds them.
  GstElement* source_ = nullptr;
  GstElement* demux_ = nullptr;
  std::mutex pinMutex_;
  std::vector<std::unique_ptr<SourcePin>> pins_;
  bool padsComplete_ = false;
  bool loadFailed_ = false;
  // A streaming error came from an element of a video chain ("video-…").
  std::atomic<bool> videoFailed_{false};
  int audioClass_ = 0;
  GstElement* audioDecoder_ = nullptr;
  GstElement* audioQueue_ = nullptr;
  GstElement* audioConvert_ = nullptr;
  SourcePin* audioFirst_ = nullptr;  // the audio stream played (in pins_)
  bool audioTailLinked_ = false;
  GstElement* videoQueues_[2] = {nullptr, nullptr};
  // Each video stream's caps and its decoders, from its tail to its connection.
  CapsRef videoCaps_[2];
  FeatureListRef videoDecoderChoices_[2];
  GstElement* audioSink_ = nullptr;
  GstElement* volume_ = nullptr;
  bool audioSilent_ = false;
  std::atomic<uint64_t> audioBuffers_{0};
  GstElement* videoDecoders_[2] = {nullptr, nullptr};
  GstElement* converters_[2] = {nullptr, nullptr};
  GstElement* balances_[2] = {nullptr, nullptr};
  std::unique_ptr<FrameSink> renderers_[2];
  double appliedRate_ = 1.0;
  double volume_level_ = 1.0;
  double brightness_ = 0.0;
  bool atEnd_ = false;
  bool sharedClock_ = false;
  // RunPipelineAt set the base time by hand and the pipeline's own start
  // time is still off (the start went on asynchronously).
  bool baseTimeHeld_ = false;
  void ReleaseBaseTime();
  class SeekWorker;
  std::unique_ptr<SeekWorker> seeker_;  // made once the recording is cued
  std::atomic<bool> unflushed_{false};  // a seek was asked for and has not flushed yet
  std::mutex endMutex_;
  std::deque<bool> endsStale_;  // per end of stream on the bus: posted while unflushed
  // Seeks land on the keyframe at or before the target instead of decoding
  // up to it (see Build).
  bool snapToKeyframe_ = false;
  std::string lastError_;
};

}  // namespace playback
