#pragma once
// The recording's time, speed and position burnt into a picture: the text
// for a playback time and the box it is drawn in. The clip export draws the
// same box on every video frame, the still capture on the grabbed frame, so
// a still and a frame of an exported clip at the same time look alike.
//
// Threads: any thread, one call at a time per CTextData (the look-ups only
// read it). Text is drawn with Qt's fonts, so a QGuiApplication must exist
// (any platform; the tools use "offscreen").

#include <QDateTime>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>
#include <cstdint>

#include "player/telemetry/TextData.h"

namespace capture {

// The corner of the picture the box sits in. The shipped camera stamps its
// own date and time into the lower left corner of each picture (its speed
// lower right, the camera's name upper left), so a clip's box goes to the
// opposite corner, the upper right, by default: there it covers nothing the
// camera wrote. The still capture keeps its box lower left.
enum class OverlayCorner { kTopLeft = 0, kTopRight = 1, kBottomLeft = 2, kBottomRight = 3 };
inline constexpr OverlayCorner kDefaultOverlayCorner = OverlayCorner::kTopRight;
// "top-left", "top-right", "bottom-left", "bottom-right" and back; false for
// any other text.
bool ParseOverlayCorner(const QString& text, OverlayCorner* corner);
const char* OverlayCornerName(OverlayCorner corner);

// The UTC moment of a fix, or an invalid QDateTime when its date or time
// fields do not form one (a receiver without a fix sends empty fields).
QDateTime FixUtc(const telemetry::CGPSData& fix);

// One line for playback time `ms` (milliseconds from the start of the
// recording), for example "2026/03/23 21:35:19  41 km/h  N 48.11730 E 11.51667":
// - the date and time at UTC+9 (the camera's zone), from the GPS fix nearest
//   to `ms` within 3.5 s, moved on by the time between the fix and `ms`;
//   "----/--/-- --:--:--" when no fix with a date lies that close;
// - the speed the player's read-out shows at `ms` (CTextData::SpeedAt),
//   rounded to whole km/h, "---" when there is none;
// - the map position at `ms` (CTextData::PositionAt) in decimal degrees with
//   its hemispheres, left out when there is none.
QString OverlayText(const telemetry::CTextData& data, uint32_t ms);
// The first part of that line alone: the picture's clock time at UTC+9
// ("2014/05/03 08:30:15"), "----/--/-- --:--:--" when no fix is near.
QString PictureClockText(const telemetry::CTextData& data, uint32_t ms);

// The text drawn into its box: white on a translucent black band, the font
// scaled to the frame's height, placed in `corner` of the frame with a margin
// of half a line.
// `picture` is premultiplied ARGB32, `origin` its top-left corner in the
// frame; a null picture for an empty frame size or empty text.
struct OverlayPicture {
  QImage picture;
  QPoint origin;
};
OverlayPicture RenderOverlay(const QString& text, QSize frame,
                             OverlayCorner corner = OverlayCorner::kBottomLeft);

// Draws the box for `text` onto `frame` (any QImage format QPainter can
// paint on). False when nothing was drawn (null frame, empty text).
bool DrawOverlay(QImage& frame, const QString& text,
                 OverlayCorner corner = OverlayCorner::kBottomLeft);
// The same with the text for `ms`.
bool DrawTelemetryOverlay(QImage& frame, const telemetry::CTextData& data, uint32_t ms,
                          OverlayCorner corner = OverlayCorner::kBottomLeft);

}  // namespace capture
