/*
 * Turns a playback time into one line of telemetry text and paints it as a box in a corner of a
 * picture. OverlayText joins the clock, speed and position looked up in CTextData; RenderOverlay
 * sizes and draws the box as a separate image with its origin, and DrawOverlay lays that onto the
 * frame. Nothing is kept between calls, so the same text, frame size and corner lead to the same
 * box.
 */
#include "player/capture/TelemetryOverlay.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "player/recordings/RecordingFacts.h"

namespace capture {

namespace {

// A fix farther than this from the frame's time says nothing about its clock;
// the same reach the speed read-out gives a fix.
constexpr int64_t kClockReachMs = 3500;
// The camera's clock runs at UTC+9; the fixes carry UTC.
constexpr int kCameraZoneSeconds = 9 * 3600;

// Scans every fix, so their order matters only for ties, where the first one stays. Starting the
// gap at reach + 1 lets a fix exactly 3500 ms away still count.
QString ClockText(const telemetry::CTextData& data, uint32_t ms) {
  const telemetry::CGPSData* nearest = nullptr;
  int64_t nearestGap = kClockReachMs + 1;
  QDateTime moment;
  for (const telemetry::CGPSData& f : data.GpsFixes()) {
    // Widened to signed 64 bits first: a fix later than `ms` would wrap around in unsigned
    // arithmetic.
    const int64_t gap = std::llabs(int64_t(f.time) - int64_t(ms));
    if (gap >= nearestGap) continue;
    const QDateTime m = FixUtc(f);
    // Tested before the fix is taken, so a near fix without a date does not hide a farther one
    // that has it.
    if (!m.isValid()) continue;
    nearest = &f;
    nearestGap = gap;
    moment = m;
  }
  if (!nearest) return QStringLiteral("----/--/-- --:--:--");
  // The difference is negative when the fix lies after the frame. A fix at 10000 ms reading
  // 12:35:19 UTC gives 21:35:20 for ms 11200.
  return moment.addMSecs(int64_t(ms) - int64_t(nearest->time))
      .toOffsetFromUtc(kCameraZoneSeconds)
      .toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// The letter carries the sign, so the number is printed without it. `width` counts the point and
// five decimals: 11.51667 at width 9 becomes 011.51667.
QString Degrees(double v, char positive, char negative, int width) {
  return QStringLiteral("%1 %2")
      .arg(QChar(v < 0 ? negative : positive))
      .arg(std::fabs(v), width, 'f', 5, QChar(u'0'));
}

struct CornerName {
  OverlayCorner corner;
  const char* name;
};
constexpr CornerName kCornerNames[] = {
    {OverlayCorner::kTopLeft, "top-left"},
    {OverlayCorner::kTopRight, "top-right"},
    {OverlayCorner::kBottomLeft, "bottom-left"},
    {OverlayCorner::kBottomRight, "bottom-right"},
};

}  // namespace

// The match is exact, letter case included; on false `*corner` keeps its old value.
bool ParseOverlayCorner(const QString& text, OverlayCorner* corner) {
  for (const CornerName& c : kCornerNames) {
    if (text == QLatin1String(c.name)) {
      *corner = c.corner;
      return true;
    }
  }
  return false;
}

const char* OverlayCornerName(OverlayCorner corner) {
  for (const CornerName& c : kCornerNames)
    if (c.corner == corner) return c.name;
  return "bottom-left";
}

QDateTime FixUtc(const telemetry::CGPSData& f) {
  const auto ms = telemetry::FixUtcMs(f);
  return ms ? QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC) : QDateTime();
}

QString PictureClockText(const telemetry::CTextData& data, uint32_t ms) {
  return ClockText(data, ms);
}

QString OverlayText(const telemetry::CTextData& data, uint32_t ms) {
  QString text = ClockText(data, ms);
  const double kmh = data.SpeedAt(ms);
  // A negative speed stands for no reading, so 0 km/h is still shown as a speed.
  text += kmh < 0 ? QStringLiteral("  --- km/h")
                  : QStringLiteral("  %1 km/h").arg(int(std::lround(kmh)));
  if (const auto p = data.PositionAt(ms)) {
    text += QStringLiteral("  ") + Degrees(p->latitude, 'N', 'S', 8) + u' ' +
            Degrees(p->longitude, 'E', 'W', 9);
  }
  return text;
}

OverlayPicture RenderOverlay(const QString& text, QSize frame, OverlayCorner corner) {
  if (text.isEmpty() || frame.width() < 16 || frame.height() < 16) return {};
  QFont font(QStringLiteral("Liberation Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  // About 24 lines of text per picture height: readable on a 160x90 preview
  // and not in the way on a 1080p picture.
  font.setPixelSize(std::max(8, frame.height() / 24));
  const QFontMetrics metrics(font);
  const int pad = std::max(2, font.pixelSize() / 4);
  // Clearing the lowest bit rounds down to even: a 1080-line frame has 45-pixel text, pad 11 and
  // margin 22.
  const int margin = std::max(2, font.pixelSize() / 2) & ~1;
  // Even sizes and corners keep the box on whole chroma samples of 4:2:0 video.
  int w = (metrics.horizontalAdvance(text) + 2 * pad + 1) & ~1;
  int h = (metrics.height() + 2 * pad + 1) & ~1;
  // Text too long for the frame loses its end, as it is drawn left-aligned; the clock at the front
  // stays.
  w = std::min(w, (frame.width() - margin) & ~1);
  h = std::min(h, (frame.height() - margin) & ~1);
  if (w <= 0 || h <= 0) return {};

  OverlayPicture out;
  out.picture = QImage(w, h, QImage::Format_ARGB32_Premultiplied);
  out.picture.fill(QColor(0, 0, 0, 150));
  const bool right = corner == OverlayCorner::kTopRight || corner == OverlayCorner::kBottomRight;
  const bool bottom = corner == OverlayCorner::kBottomLeft || corner == OverlayCorner::kBottomRight;
  out.origin = QPoint(right ? std::max(0, (frame.width() - margin - w) & ~1) : margin,
                      bottom ? std::max(0, (frame.height() - margin - h) & ~1) : margin);
  QPainter painter(&out.picture);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(pad, pad, w - 2 * pad, h - 2 * pad), Qt::AlignLeft | Qt::AlignVCenter,
                   text);
  return out;
}

bool DrawOverlay(QImage& frame, const QString& text, OverlayCorner corner) {
  if (frame.isNull()) return false;
  // Frames under 16 pixels either way also yield a null picture, leaving the frame unchanged.
  const OverlayPicture box = RenderOverlay(text, frame.size(), corner);
  if (box.picture.isNull()) return false;
  QPainter painter(&frame);
  painter.drawImage(box.origin, box.picture);
  return true;
}

bool DrawTelemetryOverlay(QImage& frame, const telemetry::CTextData& data, uint32_t ms,
                          OverlayCorner corner) {
  return DrawOverlay(frame, OverlayText(data, ms), corner);
}

}  // namespace capture
