/*
 * Translates export channels to and from their names and computes where each camera's picture lies
 * in the output. Both name lookups scan one table, so a channel added there is known to both.
 * LayoutFor rounds the camera sizes down to even numbers first and keeps each size and position it
 * derives even; when a needed picture is empty it returns the layout as constructed.
 */
#include <QRect>
#include <QSize>
#include <QString>
#include <algorithm>
#include <cmath>

#include "player/capture/OverlayExport.h"

// The export's channel names and the picture layout of each channel: where
// the front and rear cameras go in the exported picture. Display-free
// arithmetic, apart from the GStreamer graph that follows it.
namespace capture {

namespace {

struct ChannelName {
  ExportChannel channel;
  const char* name;
};
constexpr ChannelName kChannelNames[] = {
    {ExportChannel::kFront, "front"},
    {ExportChannel::kRear, "rear"},
    {ExportChannel::kBoth, "both"},
    {ExportChannel::kPictureInPicture, "pip"},
};

// Clearing the lowest bit rounds down: 1081 becomes 1080, and 1 becomes 0, which LayoutFor then
// treats as empty.
QSize Even(QSize s) { return QSize(s.width() & ~1, s.height() & ~1); }

}  // namespace

bool ParseExportChannel(const QString& text, ExportChannel* channel) {
  for (const ChannelName& c : kChannelNames) {
    if (text == QLatin1String(c.name)) {
      *channel = c.channel;
      return true;
    }
  }
  // An unknown name leaves *channel untouched; the comparison is case-sensitive.
  return false;
}

const char* ExportChannelName(ExportChannel channel) {
  for (const ChannelName& c : kChannelNames)
    if (c.channel == channel) return c.name;
  return "front";
}

ExportLayout LayoutFor(ExportChannel channel, QSize front, QSize rear, OverlayCorner corner) {
  front = Even(front);
  rear = Even(rear);
  ExportLayout out;
  // This comes before the switch, so even kRear needs a front size.
  if (front.isEmpty()) return out;
  switch (channel) {
    case ExportChannel::kFront:
      out.output = front;
      out.front = QRect(QPoint(0, 0), front);
      return out;
    case ExportChannel::kRear:
      if (rear.isEmpty()) return out;
      out.output = rear;
      out.rear = QRect(QPoint(0, 0), rear);
      return out;
    case ExportChannel::kBoth: {
      if (rear.isEmpty()) return out;
      // The lower picture is centred vertically: 1920x1080 beside 1280x720 gives 3200x1080, with
      // the rear at x 1920, y 180.
      const int height = std::max(front.height(), rear.height());
      out.output = QSize(front.width() + rear.width(), height);
      out.front = QRect(QPoint(0, ((height - front.height()) / 2) & ~1), front);
      out.rear = QRect(QPoint(front.width(), ((height - rear.height()) / 2) & ~1), rear);
      return out;
    }
    case ExportChannel::kPictureInPicture: {
      if (rear.isEmpty()) return out;
      out.output = front;
      out.front = QRect(QPoint(0, 0), front);
      // The inset is a quarter of the front's width and keeps the rear's proportions: 1920x1080
      // with a 1280x720 rear gives 480x270.
      const int w = std::max(16, (front.width() / 4) & ~1);
      const int h = std::max(2, int(std::lround(double(rear.height()) * w / rear.width())) & ~1);
      // Half a line of the overlay's text (24 lines a picture) as the margin.
      const int margin = std::max(2, front.height() / 48) & ~1;
      const bool overlayAtTop =
          corner == OverlayCorner::kTopLeft || corner == OverlayCorner::kTopRight;
      const int stampLine = (front.height() / 10) & ~1;
      const int x = std::max(0, (front.width() - margin - w) & ~1);
      // The inset stays on the right and avoids the overlay's edge. In a 1920x1080 picture x is
      // 1920 - 22 - 480 = 1418; y is 22, or 1080 - 108 - 270 = 702 when the overlay is at the top.
      // The clamp to 0 covers very small pictures.
      const int y = overlayAtTop ? std::max(0, (front.height() - stampLine - h) & ~1) : margin;
      out.rear = QRect(x, y, w, h);
      return out;
    }
  }
  return out;
}

}  // namespace capture
