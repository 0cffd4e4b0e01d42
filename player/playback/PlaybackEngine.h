#pragma once
// The playback engine: the media graph of the open recording and its control.
//
// The main window owns one engine for its whole life and talks to it only
// through these commands and queries (it polls position and state on its
// update timer; the engine never calls into windows). Every operation runs on
// the user-interface thread; decoding and rendering run on the media
// framework's own threads behind the graph.
//
// Units: positions and durations are 100-ns counts inside the engine; the
// millisecond value m of the main window is m × 10000; skips are seconds.

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/playback/PlaybackResult.h"

class QPainter;

namespace playback {

class MediaGraph;
class VideoSurface;

class PlaybackEngine {
 public:
  // Writes the machine-wide marker (value "usingDShow" = 1 under the company
  // key "Ombrix" of the system settings); a failure to write is ignored.
  PlaybackEngine();
  ~PlaybackEngine();
  PlaybackEngine(const PlaybackEngine&) = delete;
  PlaybackEngine& operator=(const PlaybackEngine&) = delete;

  // Called once: two surfaces (channel mode 2) and a first, empty MediaGraph.
  void Initialise(VideoSurface* front, VideoSurface* rear);
  // -1 no demuxer for the recordings' containers (MP4, Matroska) can be made,
  // or there is no MediaGraph; -2 no H.264 video decoder can be made; 0 else.
  // Each probe makes one element and releases it at once.
  Result CheckInstalledFilters();

  bool Open(const QString& path);
  void Close();
  Result Play();
  Result Pause();
  Result Stop();
  bool SetRate(float rate);
  bool SeekTo(std::int32_t milliseconds);
  bool SkipBack(double seconds);
  bool SkipForward(double seconds);
  std::int64_t GetPosition();
  std::int64_t GetDuration();
  std::uint64_t GetDurationMs();
  // Resumes frame delivery while the engine's state stays as it is (the main
  // window pauses before stepping); true when the graph can step.
  bool StepFrames();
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
  // picture exactly as decoded, positive is brighter, negative darker.
  void SetBrightness(std::int32_t value);
  std::int32_t GetStreamCount() const;

  // The player's own output level: left channel in the low 16 bits, right in
  // the high 16 bits, as the wave output's volume. Full (0xFFFFFFFF) at
  // construction and after every successful open.
  void SetOutputLevel(std::uint32_t packed);
  std::uint32_t OutputLevel() const { return outputLevel_; }
  // Audio outputs that can be opened (1 or 0): the count of wave devices.
  int AudioDeviceCount();
  // Audio outputs to try, in order (default: the sound server, then ALSA).
  void SetAudioOutputs(std::vector<std::string> factories) { audioOutputs_ = std::move(factories); }

  // State of the current MediaGraph, -1 without one.
  std::int32_t State() const;
  MediaGraph* Graph() const { return graph_.get(); }
  std::int32_t ChannelMode() const { return channelMode_; }
  // Why the last open failed (empty after a successful one).
  const std::string& LastOpenError() const { return lastOpenError_; }
  bool ReaderOption() const { return readerOption_; }

 private:
  std::int32_t channelMode_ = 0;
  VideoSurface* front_ = nullptr;
  VideoSurface* rear_ = nullptr;
  std::unique_ptr<MediaGraph> graph_;
  bool brightnessChainOption_ = false;
  bool readerOption_ = true;
  std::uint32_t outputLevel_ = 0xFFFFFFFFu;
  std::vector<std::string> audioOutputs_;
  int audioDevices_ = -1;
  std::string lastOpenError_;
};

// Playback rate of the speed slider's position (1 … 9; any other 1.0).
float RateForPosition(int position);
// Output level of one channel for the volume slider's position p:
// trunc(p × 655350 / 100), so 0 … 10 give 0 … 65535. Positions above 10 are
// held at full level and negative ones at 0.
std::uint32_t VolumeLevel(int position);
// Both channels at the level of position p.
inline std::uint32_t PackedVolume(int position) {
  return VolumeLevel(position) | (VolumeLevel(position) << 16);
}

}  // namespace playback
