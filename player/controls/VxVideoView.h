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
//
// Zoom (for number plates): the mouse wheel zooms about the pointer, from 1×
// to 8× (a notch is 2^(1/2)×, so two notches double it), the point under the
// pointer staying where it is; a drag pans; a double-click goes back to 1×.
// A zoomed view draws its part of the full decoded frame (ToImage, once per
// frame), never an enlargement of the picture scaled to the view, so the
// picture is as sharp as the camera's own pixels allow. It works paused and
// playing. At 1× presses and double-clicks are not the view's: they reach
// the window as before.

#include <QImage>
#include <QRectF>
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

  // Zoom: 1 to 8, and the part of the frame shown (0-1 of its width and
  // height). ZoomAbout multiplies the zoom by `factor` keeping the frame's
  // point under `point` (view pixels) in place; PanBy moves the part shown by
  // a drag of `delta` pixels; ResetZoom goes back to the whole frame.
  static constexpr double kMaxZoom = 8.0;
  double Zoom() const { return 1.0 / shown_.width(); }
  QRectF ShownPart() const { return shown_; }
  void ZoomAbout(const QPointF& point, double factor);
  void PanBy(const QPointF& delta);
  void ResetZoom();
  // What a zoomed view shows, at the decoded frame's own resolution (the
  // shown part cut from the full frame); null at 1x or without a frame.
  QImage ZoomedPicture();

  QAccessible::Role AccessibleRole() const override { return QAccessible::Animation; }
  void setVisible(bool visible) override;

 protected:
  void BeforeDraw() override;
  void Draw(QPainter& p) override;
  bool DrawCoversControl() const override;
  bool Press(QMouseEvent* e) override;
  bool Release(QMouseEvent* e) override;
  bool Motion(QMouseEvent* e) override;
  bool DoubleClick(QMouseEvent* e) override;
  void Resized() override;
  // The wheel zooms (Qt's own event: the skinned controls have no wheel hook).
  void wheelEvent(QWheelEvent* e) override;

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
  // Zoom (UI thread): the part of the frame shown, the frame it was taken
  // from and its full-size picture (made when zoomed, once per frame).
  QRectF shown_{0.0, 0.0, 1.0, 1.0};
  playback::VideoFrame shownFrame_;
  QImage full_;
  uint64_t fullSerial_ = 0;
  bool fromPicture_ = false;  // the picture came from PresentPicture (full size)
  bool panning_ = false;
  QPointF panFrom_;
};

}  // namespace controls
