/*
 * Stands in for the main window with plain public fields: a test sets window, recording, index,
 * state and frames, hands the object to a command, then reads back what was asked. Actions other
 * than EndWindow() add a word to calls as they come, so one list shows their order; EndWindow()
 * keeps its results in ended. Pause(), Play() and StopAndClose() also move state.
 */
#pragma once
// A main window stand-in for the password, capture and companion commands:
// it records what the commands ask of the window.
#include <QImage>
#include <QStringList>
#include <vector>

#include "player/device/PlayerHost.h"

namespace vxtest {

class FakePlayerHost : public device::PlayerHost {
 public:
  QWidget* Window() override { return window; }
  QString RecordingPath() const override { return recording; }
  playback::PlayState EngineState() const override { return state; }
  void Pause() override {
    calls << QStringLiteral("pause");
    // The call is logged whatever the state, but only running becomes paused; a stopped engine
    // stays stopped.
    if (state == playback::PlayState::kRunning) state = playback::PlayState::kPaused;
  }
  void Play() override {
    calls << QStringLiteral("play");
    if (state == playback::PlayState::kPaused) state = playback::PlayState::kRunning;
  }
  bool GrabFrame(int channel, QImage* picture) override {
    calls << QStringLiteral("grab%1").arg(channel);
    // A refused grab is already logged and leaves picture untouched. With two frames, channel 2 is
    // refused, as is a channel whose image is null.
    if (channel >= int(frames.size()) || frames[size_t(channel)].isNull()) return false;
    *picture = frames[size_t(channel)];
    return true;
  }
  int StreamCount() const override { return int(frames.size()); }
  void ShowOpened() override { calls << QStringLiteral("opened-look"); }
  void SetLock(int l) override {
    lock = l;
    calls << QStringLiteral("lock%1").arg(l);
  }
  int CurrentIndex() const override { return index; }
  // A negative index means no current row, so the path is empty even while recording is set.
  QString CurrentRowPath() const override { return index >= 0 ? recording : QString(); }
  void StopAndClose() override {
    calls << QStringLiteral("stop");
    state = playback::PlayState::kStopped;
  }
  void EndWindow(int result) override { ended.push_back(result); }

  QWidget* window = nullptr;
  QString recording;
  playback::PlayState state = playback::PlayState::kStopped;
  int index = -1;
  int lock = 0;
  std::vector<QImage> frames;
  QStringList calls;
  std::vector<int> ended;
};

}  // namespace vxtest
