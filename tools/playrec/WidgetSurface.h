#pragma once
// A plain window surface for playrec: shows the newest frame stretched over
// the whole widget (no aspect-ratio preservation) and black before the first
// frame. The engine delivers each frame with its picture already at the
// widget's size. The skinned video view implements VideoSurface the same way.

#include <QWidget>
#include <atomic>
#include <mutex>

#include "player/playback/VideoSurface.h"

namespace playrec {

class WidgetSurface : public QWidget, public playback::VideoSurface {
  Q_OBJECT
 public:
  explicit WidgetSurface(QWidget* parent = nullptr);

  void PresentFrame(const playback::VideoFrame& frame) override;
  void Repaint() override { update(); }
  // Any thread (the engine reads it for every frame).
  QSize SurfaceSize() const override { return QSize(width_.load(), height_.load()); }

  // The picture last drawn (converted from the newest frame), for checks.
  QImage CurrentPicture();
  // Frames handed over by the engine, and frames that were painted (a frame
  // replaced by a newer one before the next paint is never painted).
  int FramesReceived() const { return received_.load(); }
  int FramesDrawn() const { return drawn_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::mutex mutex_;
  playback::VideoFrame pending_;  // newest frame, not yet converted
  bool hasPending_ = false;
  QImage picture_;  // user-interface thread only
  std::atomic<int> received_{0};
  std::atomic<int> width_{0}, height_{0};
  int drawn_ = 0;  // user-interface thread only
};

}  // namespace playrec
