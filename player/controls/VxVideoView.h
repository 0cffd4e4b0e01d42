#pragma once
// A video channel's place in a skinned window and the playback engine's
// surface for it: it draws the newest frame it was given, stretched over its
// whole rectangle (no aspect-ratio correction), and nothing else. Before the
// first frame it shows the background beneath it.
//
// PresentFrame runs on the engine's streaming thread: it keeps the frame (a
// reference, no pixel copy) and asks the user-interface thread for one
// repaint, however many frames arrive before that repaint. The engine hands
// each frame with its picture already scaled to the view's size (SurfaceSize);
// the paint takes it once (converting the full frame itself only for a frame
// without one) and reuses it for repaints of the same frame. A picture covers
// the whole view, so a paint with one draws only the picture (a plain copy
// when it has the view's size), not the background beneath it first. A view
// the layout has hidden asks for no picture (its SurfaceSize is empty): the
// frames it keeps meanwhile are converted only if one of them is painted.

#include <QImage>
#include <atomic>
#include <mutex>

#include "player/controls/VxControl.h"
#include "player/playback/VideoSurface.h"

namespace controls {

class VxVideoView : public VxControl, public playback::VideoSurface {
  Q_OBJECT
 public:
  explicit VxVideoView(QWidget* parent = nullptr, int controlNumber = 0);

  // playback::VideoSurface. PresentFrame: any thread; the others: UI thread
  // (SurfaceSize any thread).
  void PresentFrame(const playback::VideoFrame& frame) override;
  void Repaint() override { update(); }
  QSize SurfaceSize() const override;

  // A picture to show as the current frame (a still, the skin viewer's
  // sample). User-interface thread.
  void PresentPicture(const QImage& picture);

  // Frames received and frames taken for painting (tests, benchmarks).
  int FramesReceived() const { return received_.load(); }
  int FramesConverted() const { return converted_; }
  // Drops the frame (the view shows its background again).
  void Clear();

  QAccessible::Role AccessibleRole() const override { return QAccessible::Animation; }
  void setVisible(bool visible) override;

 protected:
  void BeforeDraw() override;
  void Draw(QPainter& p) override;
  bool DrawCoversControl() const override;
  void Resized() override;

 private:
  // Takes the newest frame's picture for painting (once per frame).
  void TakeNewestFrame();

  mutable std::mutex mutex_;
  playback::VideoFrame frame_;  // guarded by mutex_
  uint64_t serial_ = 0;         // guarded by mutex_: counts frames presented
  std::atomic<bool> repaintQueued_{false};
  std::atomic<int> received_{0};
  std::atomic<int> width_{0}, height_{0};
  std::atomic<bool> hidden_{false};  // hidden by the layout (not by its window)
  uint64_t shownSerial_ = 0;         // UI thread: the frame `picture_` holds
  QImage picture_;
  int converted_ = 0;
};

}  // namespace controls
