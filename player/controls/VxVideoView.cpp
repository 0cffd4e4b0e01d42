/*
 * Hands frames from a streaming thread to the user-interface thread and paints the newest one,
 * whole or zoomed. PresentFrame stores the frame and raises a serial under the mutex; BeforeDraw
 * then takes it through TakeNewestFrame, which does nothing while the serial is unchanged. The
 * zoom is a square part of the frame in fractions of its width and height, so it survives changes
 * of view or frame size. The size and the hidden flag are atomics, because SurfaceSize may be
 * called from other threads.
 */
#include "player/controls/VxVideoView.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace controls {

VxVideoView::VxVideoView(QWidget* parent, int controlNumber) : VxControl(parent, controlNumber) {
  // Tells Qt the paint covers the whole widget, so it does not erase the area first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VxVideoView::PresentFrame(const playback::VideoFrame& frame) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_ = frame;
    ++serial_;
  }
  received_.fetch_add(1);
  // One repaint request in flight at most; it shows the newest frame. The
  // queued call is dropped if the view is destroyed first.
  if (!repaintQueued_.exchange(true))
    QMetaObject::invokeMethod(
        this,
        [this] {
          // Cleared before update(), so a frame arriving from here on queues its own repaint. One
          // that arrived earlier is already stored and will be found by the coming paint.
          repaintQueued_.store(false);
          update();
        },
        Qt::QueuedConnection);
}

QSize VxVideoView::SurfaceSize() const {
  if (hidden_.load()) return QSize();
  return QSize(width_.load(), height_.load());
}

void VxVideoView::setVisible(bool visible) {
  VxControl::setVisible(visible);
  // isHidden() reports the view's own hidden state; a hidden parent window does not set it, unlike
  // testing isVisible().
  hidden_.store(isHidden());
}

void VxVideoView::Resized() {
  width_.store(width());
  height_.store(height());
}

void VxVideoView::PresentPicture(const QImage& picture) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_ = playback::VideoFrame();
    ++serial_;
    // Marks the emptied frame as already shown. Otherwise the next paint would take it as new and
    // wipe out the picture; now the picture stays until another frame arrives.
    shownSerial_ = serial_;
  }
  picture_ = picture;
  shownFrame_ = playback::VideoFrame();
  fromPicture_ = true;
  update();
}

void VxVideoView::Clear() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_ = playback::VideoFrame();
    // shownSerial_ is left behind on purpose of the next take, which sees the null frame and also
    // resets fromPicture_.
    ++serial_;
  }
  picture_ = QImage();
  shownFrame_ = playback::VideoFrame();
  full_ = QImage();
  update();
}

void VxVideoView::TakeNewestFrame() {
  playback::VideoFrame frame;
  uint64_t serial;
  {
    // Only the copy is made under the lock; converting outside it keeps the streaming thread from
    // waiting.
    std::lock_guard<std::mutex> lock(mutex_);
    frame = frame_;
    serial = serial_;
  }
  if (serial == shownSerial_) return;
  shownSerial_ = serial;
  // The engine made the picture at this view's size on its streaming
  // thread; a frame without one (a resize in flight, a frame that came while
  // the view was hidden, a frame from elsewhere) is converted here.
  picture_ = frame.IsNull() ? QImage() : playback::ShownPicture(frame);
  shownFrame_ = frame;
  fromPicture_ = false;
  if (!picture_.isNull()) ++converted_;
}

void VxVideoView::ZoomAbout(const QPointF& point, double factor) {
  // Written as a negation so that a NaN factor is refused too.
  if (width() <= 0 || height() <= 0 || !(factor > 0)) return;
  const double zoom = std::clamp(Zoom() * factor, 1.0, kMaxZoom);
  const QPointF at(std::clamp(point.x() / width(), 0.0, 1.0),
                   std::clamp(point.y() / height(), 0.0, 1.0));
  // The frame's point under the pointer, before and after.
  const QPointF fixed(shown_.left() + at.x() * shown_.width(),
                      shown_.top() + at.y() * shown_.height());
  const double size = 1.0 / zoom;
  // Keeps the fixed point at the same fraction of the view. Doubling from 1x at x 600 of 800 gives
  // at = 0.75, size = 0.5 and left = 0.75 - 0.375 = 0.375. The clamp keeps the part inside the
  // frame, so near an edge the point may shift when zooming out.
  shown_ = QRectF(std::clamp(fixed.x() - at.x() * size, 0.0, 1.0 - size),
                  std::clamp(fixed.y() - at.y() * size, 0.0, 1.0 - size), size, size);
  update();
}

void VxVideoView::PanBy(const QPointF& delta) {
  if (width() <= 0 || height() <= 0) return;
  const double size = shown_.width();
  // The part moves against the drag, scaled by its size: 80 pixels right in an 800-pixel view at
  // 2x moves it left by 0.05.
  shown_.moveTo(std::clamp(shown_.left() - delta.x() / width() * size, 0.0, 1.0 - size),
                std::clamp(shown_.top() - delta.y() / height() * size, 0.0, 1.0 - size));
  update();
}

void VxVideoView::ResetZoom() {
  shown_ = QRectF(0.0, 0.0, 1.0, 1.0);
  // Releases the full-size image; the next zoomed paint makes it again.
  full_ = QImage();
  update();
}

QImage VxVideoView::ZoomedPicture() {
  if (Zoom() <= 1.0) return {};
  // May be called between paints, so the newest frame is taken first.
  TakeNewestFrame();
  if (picture_.isNull()) return {};
  const QImage full = fromPicture_ || shownFrame_.IsNull() ? picture_ : shownFrame_.ToImage();
  const QRect part(int(std::floor(shown_.left() * full.width())),
                   int(std::floor(shown_.top() * full.height())),
                   std::max(1, int(std::lround(shown_.width() * full.width()))),
                   std::max(1, int(std::lround(shown_.height() * full.height()))));
  return full.copy(part);
}

void VxVideoView::wheelEvent(QWheelEvent* e) {
  const double notches = e->angleDelta().y() / 120.0;
  if (notches == 0) return;
  // Fractions of a notch count: an angle of 60 is half a notch and zooms by 2^(1/4).
  ZoomAbout(e->position(), std::pow(2.0, notches / 2.0));
  e->accept();
}

bool VxVideoView::Press(QMouseEvent* e) {
  if (Zoom() <= 1.0 || e->button() != Qt::LeftButton) return false;
  panning_ = true;
  panFrom_ = e->position();
  return true;
}

bool VxVideoView::Motion(QMouseEvent* e) {
  if (!panning_) return false;
  PanBy(e->position() - panFrom_);
  // Each move pans from the last point, so after pushing against an edge, turning back moves the
  // picture at once.
  panFrom_ = e->position();
  return true;
}

bool VxVideoView::Release(QMouseEvent* e) {
  if (!panning_ || e->button() != Qt::LeftButton) return false;
  panning_ = false;
  return true;
}

bool VxVideoView::DoubleClick(QMouseEvent*) {
  if (Zoom() <= 1.0) return false;
  ResetZoom();
  return true;
}

// DrawCoversControl and Draw both go by picture_, so the new frame must be in place before them.
void VxVideoView::BeforeDraw() { TakeNewestFrame(); }

bool VxVideoView::DrawCoversControl() const {
  // A picture with an alpha channel may let the background through, so it does not count as
  // covering.
  return !picture_.isNull() && !picture_.hasAlphaChannel();
}

void VxVideoView::Draw(QPainter& p) {
  if (picture_.isNull()) return;
  if (Zoom() <= 1.0) {
    playback::DrawStretched(p, rect(), picture_);
    return;
  }
  // The part shown, from the full decoded frame.
  if (fromPicture_) {
    full_ = picture_;
  } else if (fullSerial_ != shownSerial_ || full_.isNull()) {
    full_ = shownFrame_.IsNull() ? picture_ : shownFrame_.ToImage();
    fullSerial_ = shownSerial_;
  }
  const QImage& source = full_.isNull() ? picture_ : full_;
  const QRectF part(shown_.left() * source.width(), shown_.top() * source.height(),
                    shown_.width() * source.width(), shown_.height() * source.height());
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(rect()), source, part);
  p.restore();
}

}  // namespace controls
