#pragma once
// A trip played as one recording: one clock from the trip's start to its
// end (recordings::Trip). A seek on the trip's clock opens the recording
// that plays then and seeks in it. While a recording plays, the next one is
// already open on a second engine, cued at its start with its pictures held
// back from the surfaces. Both engines run on one shared clock: shortly
// before the current recording ends (kHandOverLead), Tick starts the cued
// one so that its first picture is due on that clock exactly when the last
// picture of the current one has stood its time, and lets its pictures
// through; the graphs' own threads then make the switch, not the timer.
// Once the current recording has ended, the two change places and the
// other engine closes its recording and opens the one after, on a thread of
// its own, so neither the close nor the open holds up the user-interface
// thread. A hand-over so costs one frame interval, as any other picture
// (bench/review measures it beside a plain frame interval).
//
// Threads: the user-interface thread, as the engines; the cue thread opens
// the next recording on the engine that is not the current one and the
// player touches that engine only once the open has finished (it waits for
// it, bounded by the engine's own open, only when it needs that engine at
// once: a seek into it, a load, an end reached before the open finished).
// Tick is called on the window's update timer; it must come at least once
// within kHandOverLead before each end (the update timer's 100 ms does), or
// the hand-over waits for it.
// Ownership: the player owns its two engines; the surfaces must outlive it.

#include <QString>
#include <array>
#include <atomic>
#include <memory>
#include <thread>

#include "player/playback/PlaybackEngine.h"
#include "player/playback/VideoSurface.h"
#include "player/recordings/Trips.h"

namespace review {

class TripPlayer {
 public:
  // How long before the current recording's end the cued one is started on
  // the shared clock (nanoseconds): long enough for two ticks of the
  // window's 100 ms update timer to fall in it.
  static constexpr int64_t kHandOverLead = 450'000'000;

  // `audioOutputs` as PlaybackEngine::SetAudioOutputs (empty: its default).
  TripPlayer(playback::VideoSurface* front, playback::VideoSurface* rear,
             std::vector<std::string> audioOutputs = {});
  ~TripPlayer();
  TripPlayer(const TripPlayer&) = delete;
  TripPlayer& operator=(const TripPlayer&) = delete;

  // Opens the trip's first recording, cued at its start, and the second
  // behind it. False (nothing open) for an empty trip or when the first
  // cannot be opened.
  bool Load(const recordings::Trip& trip);
  // Moves to `seconds` on the trip's clock (clamped to it): the recording
  // that plays then becomes the current one (the cued one when it is that,
  // else opened now), then it seeks. Playing goes on playing. False when the
  // recording cannot be opened.
  bool SeekTo(double seconds);
  // The trip's clock now: the current recording's offset and position (the
  // next one's once the current has ended and the next plays).
  double Position();
  double Duration() const { return trip_.durationSeconds; }
  int CurrentIndex() const { return index_; }
  const recordings::Trip& Trip() const { return trip_; }
  // The engine showing the current recording.
  playback::PlaybackEngine& Current() { return *engines_[current_]; }
  // The engine behind it, which holds the next recording cued (or nothing).
  // While that recording is still being opened on the cue thread this
  // waits for the open (bounded as the open is): SetLook reaches it without
  // waiting.
  playback::PlaybackEngine& Cued();
  // The look the recordings take over with: the window's brightness (as
  // PlaybackEngine::SetBrightness), rate and output level. Applied to the
  // recording cued behind now, or, while it is being opened, by the cue
  // thread as soon as its open has finished; every later cue takes it too.
  // The current recording is the caller's to set. The rate is made the
  // cued graph's own while it waits (PlaybackEngine::CueRate), so the
  // hand-over keeps to the clock at any rate.
  void SetLook(int32_t brightness, float rate, uint32_t outputLevel);

  bool Play();
  bool Pause();
  // While playing, near the end of the current recording: starts the cued
  // one on the shared clock where the current one ends. Once the current
  // has ended, the next one is the current one. True when it moved on.
  bool Tick();
  // True while the next recording is started on the clock and the current
  // one has not ended yet.
  bool HandingOver() const { return armed_; }

 private:
  class Gate;
  // Makes engine `e` show its pictures (or hold them back).
  void Show(int e, bool shown);
  // Opens recording `index` on engine `e`; -1 on that engine's slot when it fails.
  bool OpenOn(int e, int index);
  // Cues the recording after the current one on the other engine, on the
  // cue thread.
  void CueNext();
  // Waits for the cue thread (if one runs) and takes its result.
  void FinishCue();
  // Whether the cue thread has finished (without waiting).
  bool CueReady() const;
  // Starts the cued engine on the shared clock where the current one ends
  // (at `clockNs`), its pictures let through.
  void HandOverAt(int64_t clockNs);
  // Takes back a hand-over started on the clock: the cued engine paused at
  // its start again, its pictures held back.
  void CancelHandOver();
  // The two engines change places once the current one has ended after a
  // hand-over was started. True when they did.
  bool Settle();
  bool Ended(playback::PlaybackEngine& engine);

  std::array<std::unique_ptr<Gate>, 4> gates_;  // front, rear of engine 0, then 1
  std::array<std::unique_ptr<playback::PlaybackEngine>, 2> engines_;
  std::array<int, 2> opened_{-1, -1};  // the recording each engine holds
  recordings::Trip trip_;
  int current_ = 0;
  int index_ = -1;
  bool playing_ = false;
  // How long after the hand-over's time the current recording is taken as
  // ended even without its end of stream (nanoseconds).
  static constexpr int64_t kEndOverdue = 1'000'000'000;
  bool armed_ = false;      // the other engine plays on the clock from the current's end
  int64_t handOverAt_ = 0;  // when, on the shared clock
  std::thread cue_;         // opens `cueIndex_` on the other engine
  int cueEngine_ = -1;
  int cueIndex_ = -1;
  std::atomic<bool> cueDone_{true};
  std::atomic<bool> cueOpened_{false};
  struct Look {
    int32_t brightness = 0;
    float rate = 1.0f;
    uint32_t outputLevel = 0xFFFFFFFFu;
  };
  // Gives `engine`'s open recording the look (paused: the rate is stored
  // for its start).
  static void ApplyLook(playback::PlaybackEngine& engine, const Look& look);
  Look look_;                 // the user-interface thread's; the cue thread gets a copy
  bool lookPending_ = false;  // changed while an open was on its way
};

}  // namespace review
