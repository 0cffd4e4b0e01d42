#pragma once
// The main window's small helpers: the engine as IEngine and the two
// read-out layers drawn over the window. Internal to the main window.

#include <QWidget>
#include <span>
#include <vector>

#include "player/mainwnd/MainWindowInterfaces.h"
#include "player/mainwnd/ReadOut.h"
#include "player/playback/PlaybackEngine.h"
#include "player/skin/SkinDescription.h"

namespace mainwnd {

class ReadOutPictures;

// The trip mode's tab, registered beside the window's keys (MainWindowKeys).
std::span<const skin::ControlBinding> TripModeKeys();
// How often a playing trip is asked for its hand-over: the next recording
// takes over within this of the current one's last picture, well inside a
// frame interval, where the update timer's 100 ms would show as a stall.
inline constexpr int kHandoverPollMs = 5;

// The playback engine in the commands' terms (ms, the engine's tables).
class EngineAdapter : public IEngine {
 public:
  explicit EngineAdapter(playback::PlaybackEngine* engine) : engine_(engine) {}
  bool Open(const QString& path) override;
  QString LastOpenError() const override;
  void Close() override;
  playback::PlayState State() const override;
  void Play() override;
  void Pause() override;
  void Stop() override;
  void SeekTo(milliseconds position) override;
  milliseconds Position() override;
  milliseconds Duration() override;
  void SkipBack(milliseconds by) override;
  void SkipForward(milliseconds by) override;
  void StepFrame(int direction) override;
  void SetRate(float rate) override;
  void SetBrightness(int32_t value) override;
  int32_t StreamCount() const override;
  bool GrabFrame(int channel, QImage* picture) override;
  void SetOutputLevel(uint32_t packed) override;
  int32_t AudioDeviceCount() override;
  float RateForPosition(int32_t position) const override;
  uint32_t PackedVolume(int32_t position) const override;

 private:
  playback::PlaybackEngine* engine_;
};

// A read-out drawn over the window: copies of read-out pictures at fixed
// places, nothing else. It lets every mouse event through to what is below.
class ReadOutView : public QWidget {
 public:
  ReadOutView(const ReadOutPictures* pictures, QWidget* parent);
  // Where the read-out's origin lies in the window; the view covers the
  // pictures' extent around it.
  void SetOrigin(QPoint origin, QSize extent, QPoint offset);
  void Show(std::vector<Blit> blits);
  const std::vector<Blit>& Shown() const { return blits_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  const ReadOutPictures* pictures_;
  std::vector<Blit> blits_;
  QPoint origin_;
  QPoint offset_;
};

}  // namespace mainwnd
