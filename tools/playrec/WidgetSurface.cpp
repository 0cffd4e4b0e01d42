/*
 * Shows the newest video frame in a widget. PresentFrame stores a frame under the mutex and queues
 * a repaint unless one is already waiting, so a frame that arrives before the repaint replaces the
 * pending one. paintEvent then fetches the picture through CurrentPicture, which converts the
 * pending frame once and keeps the result for later repaints.
 */
#include "tools/playrec/WidgetSurface.h"

#include <QPainter>

namespace playrec {

using playback::DrawStretched;
using playback::VideoFrame;

WidgetSurface::WidgetSurface(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(16, 16);
}

void WidgetSurface::PresentFrame(const VideoFrame& frame) {
  bool schedule;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    schedule = !hasPending_;
    pending_ = frame;
    hasPending_ = true;
  }
  received_.fetch_add(1);
  // Called on a streaming thread: only ask the user-interface thread to
  // repaint; the conversion happens there, once per shown picture.
  if (schedule)
    QMetaObject::invokeMethod(
        this, [this] { update(); }, Qt::QueuedConnection);
}

QImage WidgetSurface::CurrentPicture() {
  VideoFrame frame;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (hasPending_) frame = pending_;
    hasPending_ = false;
  }
  if (!frame.IsNull()) {
    // Converted outside the lock so that PresentFrame is not held up; if it fails, the previous
    // picture stays.
    QImage converted = playback::ShownPicture(frame);
    if (!converted.isNull()) {
      picture_ = converted;
      ++drawn_;
    }
  }
  return picture_;
}

void WidgetSurface::resizeEvent(QResizeEvent* event) {
  width_.store(width());
  height_.store(height());
  QWidget::resizeEvent(event);
}

void WidgetSurface::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QImage picture = CurrentPicture();
  if (picture.isNull()) {
    painter.fillRect(rect(), Qt::black);
    return;
  }
  DrawStretched(painter, rect(), picture);
}

}  // namespace playrec
