#pragma once
// A plain window surface for playrec: shows the newest frame stretched over
// the whole widget (no aspect-ratio preservation) and black before the first
// frame. The skinned video view implements VideoSurface the same way.

#include <QWidget>
#include <mutex>

#include "player/playback/VideoSurface.h"

namespace playrec {

class WidgetSurface : public QWidget, public playback::VideoSurface {
  Q_OBJECT
 public:
  explicit WidgetSurface(QWidget* parent = nullptr);

  void PresentFrame(const playback::VideoFrame& frame) override;
  void Repaint() override { update(); }
  QSize SurfaceSize() const override { return size(); }

  // The picture last drawn (converted from the newest frame), for checks.
  QImage CurrentPicture();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::mutex mutex_;
  playback::VideoFrame pending_;  // newest frame, not yet converted
  bool hasPending_ = false;
  QImage picture_;  // user-interface thread only
};

}  // namespace playrec
