#pragma once
// The playback engine: the media graph of the open recording and its control.
//
// The main window owns one engine for its whole life and talks to it only
// through these commands and queries (it polls position and state on its
// update timer; the engine never calls into windows). Every operation runs on
// the user-interface thread; decoding and rendering run on the media
// framework's own threads behind the graph. No operation waits for a picture
// except Open (the first frame), Pause and Stop (bounded); seeks are issued
// and the pictures reach the surfaces on their own: the graph's own seek
// thread (which only calls GStreamer) issues each seek and waits for it, so
// a seek waiting behind another lands without any call or timer.
//
// Units: every time on the engine's surface is a std::chrono duration. The
// engine answers in MediaTime (100-ns counts, the media clock's own grain);
// any coarser duration (the main window's milliseconds, a skip's seconds)
// converts to it without a cast.

#include <QImage>
#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/playback/PlaybackResult.h"

class QPainter;

namespace telemetry {
class ITextReaderProvider;
class StreamSource;
}  // namespace telemetry

namespace playback {

class MediaGraph;
class VideoSurface;

// A time on the open recording's clock, in 100-ns counts.
using MediaTime = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

// What the engine is doing with the open recording. Everything above the
// engine speaks of states only in these names; the values are the graph's
// own (kStateRunning … kStateNone).
enum class PlayState : int32_t {
  kRunning = kStateRunning,
  kPaused = kStatePaused,
  kStopped = kStateStopped,
  kCreated = kStateCreated,  // a graph, no recording cued yet
  kNone = kStateNone,        // no graph at all
};

// A graph exists: every state but kNone.
constexpr bool HasGraph(PlayState s) { return s != PlayState::kNone; }
// Running or paused: the states in which skips, stills and unlocks act.
constexpr bool RunningOrPaused(PlayState s) {
  return s == PlayState::kRunning || s == PlayState::kPaused;
}

// What the open recording's graph is doing, for status lines and benchmarks.
struct PlaybackStats {
  float rate = 1.0f;            // the stored playback rate
  bool audioOutput = false;     // the recording plays its audio into an output
  bool audioSilent = false;     // that output is silence: no audio device opened
  std::string audioOutputName;  // the output's GStreamer factory, empty without one
  uint64_t audioBuffers = 0;    // audio buffers played so far
};

class PlaybackEngine {
 public:
  // Writes the machine-wide marker (value "usingDShow" = 1 under the company
  // key "Ombrix" of the system settings) unless it is set; a failure to write
  // is ignored. Starts loading the decoders (PrepareDecoders).
  PlaybackEngine();

  // Starts loading, on a thread of its own and once per process, the plugins
  // a recording's graph is made of (the H.264 decoder's libraries take about
  // a tenth of a second to link), so the first open does not wait for them.
  // A program that will play calls it as early as it can.
  static void PrepareDecoders();
  ~PlaybackEngine();
  PlaybackEngine(const PlaybackEngine&) = delete;
  PlaybackEngine& operator=(const PlaybackEngine&) = delete;

  // Called once: two surfaces (channel mode 2) and a first, empty MediaGraph.
  void Initialise(VideoSurface* front, VideoSurface* rear);
  // -1 no demuxer for the recordings' containers (MP4, Matroska) can be made,
  // or there is no MediaGraph; -2 no H.264 video decoder can be made; 0 else.
  // Each probe makes one element and releases it at once.
  Result CheckInstalledFilters();

  // Closes the open recording, then builds the graph of `path` and cues its
  // first frame (waits, bounded, for it). False when the file cannot be
  // loaded, and at once for anything that is not a regular file (a FIFO or
  // device would block the open); LastOpenError says why.
  bool Open(const QString& path);
  void Close();
  // Pause and Stop wait (bounded, 3 s each) for a seek on its way and for the
  // pipeline's paused picture; Play does not wait (while a seek is on its
  // way, playing starts once it has landed). Each returns kNoGraph (-1)
  // without a ready MediaGraph.
  Result Play();
  Result Pause();
  Result Stop();
  // Engines that hand over to one another (a trip's recordings): every
  // recording opened from now on runs on the process's monotonic clock
  // (SharedClockNow) instead of the clock of its audio output, which follows
  // it; so one engine's end and another's start are times on one clock.
  void UseSharedClock(bool shared) { sharedClock_ = shared; }
  // The shared clock's time now, in nanoseconds.
  static int64_t SharedClockNow();
  // While running (no seek on its way, a picture shown since the last one):
  // the time on the shared clock, in nanoseconds, at which the recording
  // playing on reaches its end (the front stream's). False otherwise, and
  // when the recording was not opened on the shared clock.
  bool EndsAt(int64_t* clockNs);
  // As Play, but the cued picture (and everything after it) is due at
  // `clockNs` on the shared clock, not at once: a time still to come is
  // waited for by the graph's own threads, one already past plays at once.
  // Returns at once. Needs a recording opened on the shared clock and
  // cued (paused or stopped, its picture held); else as Play.
  Result PlayAt(int64_t clockNs);
  // While paused or stopped: makes the stored rate (held to ½ … 2 as Play
  // holds it) the graph's own now, by a seek to the position at that rate
  // that cues the picture again, so the next Play or PlayAt needs no seek
  // of its own and PlayAt can start on the clock at any rate. Returns at
  // once (SeekPending until it has landed); false when running or without
  // a cued recording.
  bool CueRate();
  // Pauses (waiting as Pause does), stores the rate and plays again only
  // when it was running.
  bool SetRate(float rate);
  // Moves the current position to `position` (negative is held at 0) and
  // returns at once: the picture
  // at the new position arrives on its own (surfaces get PresentFrame).
  // Seeks are coalesced: at most one is in flight, a seek asked for meanwhile
  // replaces any earlier one still waiting, and the newest is issued as soon
  // as the one in flight has landed, so the last position asked for always
  // lands. False only when the recording was never cued (a seek the
  // pipeline refuses later goes to the vx.playback trace); true without a
  // MediaGraph.
  bool SeekTo(MediaTime position);
  // Relative seeks from the current position, clamped at 0 and the
  // duration; only while running or paused. As SeekTo, they do not wait.
  bool SkipBack(MediaTime by);
  bool SkipForward(MediaTime by);
  // While a seek is in flight or waiting, the position is its target. Both
  // are 0 without a graph; the position never passes the duration.
  MediaTime GetPosition();
  MediaTime GetDuration();
  // True while a seek is in flight or waiting to be issued.
  bool SeekPending();
  // Resumes frame delivery while the engine's state stays as it is (the main
  // window pauses before stepping); true when the graph can step.
  bool StepFrames();
  // One frame forward (direction > 0) or back (< 0) from the front picture
  // shown now, by an accurate seek to that frame's time, so the picture is
  // exactly the next or the previous one and the engine's state stays as it
  // is (the main window pauses first). A step asked for while an earlier
  // one is still on its way steps on from that one's target. The frame's
  // length is the stream's (VideoFrame::Duration), 1/30 s when unknown.
  // Held at the start and at the last frame. False without a cued recording.
  bool StepFrame(int direction);
  // When not running: repaints the surfaces with the frame they hold (no
  // decoding, no waiting); when the brightness changed since that frame was
  // decoded, issues a seek to the current position instead, so the frame is
  // decoded again with the new brightness and arrives on its own.
  bool RefreshStill();
  void RepaintSurfaces();
  // Draws the front picture stretched over the front surface's area.
  void RepaintFront(QPainter& painter);
  // Channel 0 front, 1 rear (only with a second stream): the current frame as
  // a 32-bit picture of the full video size, top row first. Without a
  // MediaGraph: true, picture untouched.
  bool GrabFrame(int channel, QImage* picture);
  // The brightness slider's value v shifts the picture's luma by v levels of
  // 255 (videobalance brightness v / 255, clamped to ±255): 0 leaves the
  // picture exactly as decoded, positive is brighter, negative darker. While
  // not running the shown frame changes at the next RefreshStill.
  void SetBrightness(int32_t value);
  int32_t GetStreamCount() const;

  // The telemetry of the open recording: its stream source, read with the
  // engine's reader option (loaded on the first call after an open), for
  // CTextData::Load. Null without an open recording; its reader is null when
  // the recording has no text track. Owned by the engine, valid until the
  // next Open or Close.
  telemetry::ITextReaderProvider* TextSource();

  // The player's own output level: left channel in the low 16 bits, right in
  // the high 16 bits, as the wave output's volume. Full (0xFFFFFFFF) at
  // construction and after every successful open.
  void SetOutputLevel(uint32_t packed);
  uint32_t OutputLevel() const { return outputLevel_; }
  // Audio outputs that can be opened (1 or 0): the count of wave devices.
  int AudioDeviceCount();
  // Audio outputs to try, in order (default: the sound server, then ALSA).
  void SetAudioOutputs(std::vector<std::string> factories) { audioOutputs_ = std::move(factories); }

  // State of the current MediaGraph, PlayState::kNone without one.
  PlayState State() const;
  int32_t ChannelMode() const { return channelMode_; }
  // Why the last open failed (empty after a successful one).
  const std::string& LastOpenError() const { return lastOpenError_; }
  bool ReaderOption() const { return readerOption_; }
  // Rate and audio output of the open recording (defaults without one).
  PlaybackStats Stats() const;

 private:
  friend struct PlaybackEngineTestAccess;  // tests look at the graph

  // Reads the bus (end of stream, errors); every operation starts with it.
  void Poll();
  // Play and PlayAt: `at` < 0 plays at once.
  Result Start(int64_t at);
  bool Seeking() const;
  bool RequestSeek(int64_t refTime);
  // The position: the seek target while seeking, the duration at the end.
  bool CurrentPosition(int64_t* refTime);
  // The duration in 100-ns counts (0 without a graph), cached per graph.
  int64_t DurationRefTime();

  int32_t channelMode_ = 0;
  VideoSurface* front_ = nullptr;
  VideoSurface* rear_ = nullptr;
  std::unique_ptr<MediaGraph> graph_;
  bool brightnessChainOption_ = false;
  bool readerOption_ = true;
  uint32_t outputLevel_ = 0xFFFFFFFFu;
  std::vector<std::string> audioOutputs_;
  int audioDevices_ = -1;
  std::string lastOpenError_;
  int64_t seekTarget_ = 0;     // target of the newest seek asked for
  bool pictureStale_ = false;  // brightness changed since the shown frame
  std::unique_ptr<telemetry::StreamSource> text_;
  bool textLoaded_ = false;
  bool sharedClock_ = false;
};

// Playback rate of the speed slider's position (1 … 9; any other 1.0).
float RateForPosition(int position);
// Output level of one channel for the volume slider's position p:
// trunc(p × 655350 / 100), so 0 … 10 give 0 … 65535. Positions above 10 are
// held at full level and negative ones at 0.
uint32_t VolumeLevel(int position);
// Both channels at the level of position p.
inline uint32_t PackedVolume(int position) {
  return VolumeLevel(position) | (VolumeLevel(position) << 16);
}

}  // namespace playback
