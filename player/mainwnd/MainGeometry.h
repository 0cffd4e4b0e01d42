#pragma once
// Geometry of the main window's maximised layouts: which monitor a maximised
// window fills, the 16:9 boxes of the two video surfaces on it, and where the
// time and speed read-outs are drawn in each layout mode. Pure functions in
// pixels, no display needed.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <cstdint>
#include <vector>

namespace mainwnd {

// What the window knows of the monitors: a count of 0 unless exactly two are
// attached; `firstPrimary` 1 when the first monitor lies at (0, 0), else 2.
struct MonitorSetup {
  int32_t count = 0;
  int32_t firstPrimary = 1;
  std::vector<QSize> sizes;     // up to 5
  std::vector<QPoint> origins;  // up to 5, same order
};

// Builds the window's monitor record from the attached screens' rectangles
// (in the desktop's order): up to 5 recorded; with exactly two the count is 2
// and `firstPrimary` tells whether the first lies at (0, 0); otherwise 0.
MonitorSetup RecordMonitors(const std::vector<QRect>& screens);

// The size a maximised window fills: the screen size, or with two monitors
// the one that holds the window whose client area starts at `clientLeft`
// (screen coordinates).
QSize ChooseMonitorSize(const MonitorSetup& monitors, const QSize& screen, int32_t clientLeft);

// The maximised box of a video surface on a W × H monitor: `full` fills the
// width, otherwise `realWidth` pixels (1280 front, 640 rear); 16:9, 144 pixels
// kept for the control bar, starting 49 pixels below the centring band's top.
QRect SurfaceBox(const QSize& monitor, bool full, int32_t realWidth);
inline constexpr int32_t kFrontRealWidth = 1280;
inline constexpr int32_t kRearRealWidth = 640;

// Read-out origins: layout mode 0 at fixed places; layout mode 1 relative to
// the monitor's W × H.
QPoint TimeReadOutOrigin(int32_t layoutMode, const QSize& monitor);
QPoint SpeedReadOutOrigin(int32_t layoutMode, const QSize& monitor);

}  // namespace mainwnd
