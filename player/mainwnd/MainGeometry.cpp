/*
 * Pure arithmetic for placing the main window's parts: recorded monitors give a monitor size, from
 * which the video box and read-out positions follow.
 */
#include "player/mainwnd/MainGeometry.h"

namespace mainwnd {

MonitorSetup RecordMonitors(const std::vector<QRect>& screens) {
  MonitorSetup m;
  if (screens.size() <= 1) return m;
  for (const QRect& r : screens) {
    if (m.sizes.size() >= 5) break;
    m.sizes.push_back(r.size());
    m.origins.push_back(r.topLeft());
  }
  if (m.sizes.size() == 2) {
    m.count = 2;
    m.firstPrimary = m.origins[0] == QPoint(0, 0) ? 1 : 2;
  } else {
    // Three or more screens keep their sizes but count 0, so ChooseMonitorSize falls back to the
    // screen it is given.
    m.count = 0;
  }
  return m;
}

QSize ChooseMonitorSize(const MonitorSetup& monitors, const QSize& screen, int32_t clientLeft) {
  if (monitors.count != 2 || monitors.sizes.size() < 2) return screen;
  // With a 1920-wide primary listed first, a client left of 1419 probes 1919 and picks it; 1420
  // probes 1920 and picks the second.
  const int32_t probe = clientLeft + 500;
  const bool first = (monitors.firstPrimary == 1 && probe < monitors.sizes[0].width()) ||
                     (monitors.firstPrimary == 2 && probe < 0);
  return first ? monitors.sizes[0] : monitors.sizes[1];
}

QRect SurfaceBox(const QSize& monitor, bool full, int32_t realWidth) {
  const int32_t W = monitor.width();
  const int32_t H = monitor.height();
  int32_t w = full ? W : realWidth;
  int32_t h = w * 9 / 16;
  // Reserves 144 pixels of height. Full on 1920x1080: h = 1080 does not fit, so h = 936 and w =
  // 1664, giving x = 128 and y = 49.
  if (h + 144 > H) {
    h = H - 144;
    w = h * 16 / 9;
  }
  int32_t x, y;
  if (W >= w) {
    x = (W - w) / 2;
  } else {
    x = 0;
    w = W;
  }
  if (H >= h) {
    y = (H - h - 144) / 2 + 49;
  } else {
    y = 0;
    h = H;
  }
  return QRect(x, y, w, h);
}

QPoint TimeReadOutOrigin(int32_t layoutMode, const QSize& monitor) {
  if (layoutMode == 1) return QPoint(monitor.width() / 2 - 520, monitor.height() - 38);
  return QPoint(526, 480);
}

QPoint SpeedReadOutOrigin(int32_t layoutMode, const QSize& monitor) {
  if (layoutMode == 1) return QPoint(monitor.width() - 285, monitor.height() - 56);
  return QPoint(717, 544);
}

}  // namespace mainwnd
