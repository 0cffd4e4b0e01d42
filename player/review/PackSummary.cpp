/*
 * Paints the pack's summary straight into a PDF on A4 pages. WritePackSummaryPdf sets up the page
 * and works downwards with a running y: text goes through one lambda that measures it, starts a
 * new page when needed and moves y on, while the speed chart and the route are boxes placed side
 * by side at the current y. The painter is shared, so the font, pen and brush left by one step are
 * what the next starts from. The painter has to end before the file is flushed and its error state
 * read.
 */
#include "player/review/PackSummary.h"

#include <QFile>
#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

namespace review {

namespace {

constexpr int kCameraZoneSeconds = 9 * 3600;
// The fixed offsets and pen widths below count in these units: 40 of them are 40 / 150 inch, about
// 6.8 mm. Fonts are sized in points and do not follow a change here, so the insets around text
// would need adjusting.
constexpr int kDpi = 150;  // points of the page drawn at this resolution

// Formats seconds as hh:mm:ss.t, with times below zero shown as zero. 3725.46 becomes 37255
// tenths, so 3725 s and 5 tenths: 01:02:05.5. Rounding once, before the split, lets 59.96 carry
// over to 00:01:00.0.
QString Clock(double seconds) {
  // To the nearest tenth: a time taken as 3.4 - 1.0 is 2.4, not 2.3999….
  const long long all = std::max(0LL, std::llround(seconds * 10.0));
  const int s = int(all / 10);
  const int tenths = int(all % 10);
  return QStringLiteral("%1:%2:%3.%4")
      .arg(s / 3600, 2, 10, QChar(u'0'))
      .arg(s / 60 % 60, 2, 10, QChar(u'0'))
      .arg(s % 60, 2, 10, QChar(u'0'))
      .arg(tenths);
}

// The measured value as text, or an empty string for a kind that has none; the event list then
// leaves the value out.
QString EventValue(const Marker& m) {
  switch (m.kind) {
    case MarkerKind::kShock:
      return QStringLiteral("peak %1 g").arg(m.value, 0, 'f', 2);
    case MarkerKind::kHardBraking:
    case MarkerKind::kHardAcceleration:
      // A negative number brings its own minus sign, so just the plus is added: 12.4 gives +12,
      // -15.3 gives -15.
      return QStringLiteral("%1%2 km/h in a second")
          .arg(m.value > 0 ? QStringLiteral("+") : QString())
          .arg(m.value, 0, 'f', 0);
    case MarkerKind::kEventStart:
      break;
  }
  return {};
}

// A frame with a title, in millimetres turned to device pixels by `mm`.
void DrawBox(QPainter& p, const QRectF& box, const QString& title) {
  p.setPen(QPen(QColor(90, 90, 90), 2));
  p.setBrush(QColor(248, 248, 248));
  p.drawRect(box);
  // This pen outlives the call. The chart and the route save the painter after DrawBox, so their
  // restore comes back to black, and the text lines that follow set a font but no pen.
  p.setPen(Qt::black);
  p.drawText(box.adjusted(8, 4, -8, 0), Qt::AlignLeft | Qt::AlignTop, title);
}

void DrawSpeedChart(QPainter& p, const QRectF& box, const PackSummaryInput& in) {
  DrawBox(p, box, QStringLiteral("Speed (km/h) over the range"));
  const QRectF plot = box.adjusted(60, 40, -20, -40);
  // Starting at 20 gives an empty or standing range a usable scale and keeps the divisions by
  // `top` away from zero.
  double top = 20.0;
  for (const auto& s : in.speed) top = std::max(top, s.second);
  // Up to the next multiple of 20, so the highest grid line is the plot's upper edge: 73 gives
  // ceil(3.65) * 20 = 80, and 80 stays 80.
  top = std::ceil(top / 20.0) * 20.0;
  // Divisor for each x position; the floor of one second covers a range of no length.
  const double span = std::max(1.0, in.durationSeconds);
  QFont small = p.font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  p.save();
  p.setFont(small);
  p.setPen(QPen(QColor(200, 200, 200), 1));
  for (double v = 0; v <= top + 0.1; v += 20.0) {
    // Device y grows downwards, so values are subtracted from the bottom: 0 lies on the bottom
    // edge, `top` on the upper one.
    const double y = plot.bottom() - plot.height() * v / top;
    p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    // Lines and text share the painter's pen, so it turns black for the label and back to grey for
    // the next line.
    p.setPen(Qt::black);
    p.drawText(QRectF(box.left(), y - 12, 52, 24), Qt::AlignRight | Qt::AlignVCenter,
               QString::number(int(v)));
    p.setPen(QPen(QColor(200, 200, 200), 1));
  }
  p.setPen(Qt::black);
  p.drawText(QRectF(plot.left(), plot.bottom() + 4, 200, 30), Qt::AlignLeft, Clock(0));
  p.drawText(QRectF(plot.right() - 200, plot.bottom() + 4, 200, 30), Qt::AlignRight,
             Clock(in.durationSeconds));
  // The events as red ticks, so the chart shows what the speed did around them.
  p.setPen(QPen(QColor(200, 30, 30), 2, Qt::DashLine));
  for (const SummaryEvent& e : in.events) {
    // An event outside the range is drawn on the nearer edge instead of outside the plot.
    const double x = plot.left() + plot.width() * std::clamp(e.marker.seconds / span, 0.0, 1.0);
    p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  }
  if (!in.speed.empty()) {
    QPainterPath line;
    for (size_t i = 0; i < in.speed.size(); ++i) {
      const QPointF pt(plot.left() + plot.width() * std::clamp(in.speed[i].first / span, 0.0, 1.0),
                       plot.bottom() - plot.height() * std::max(0.0, in.speed[i].second) / top);
      if (i == 0)
        line.moveTo(pt);
      else
        line.lineTo(pt);
    }
    p.setPen(QPen(QColor(20, 80, 180), 3));
    // DrawBox left its grey brush set, and drawPath would fill the area under the curve with it.
    p.setBrush(Qt::NoBrush);
    p.drawPath(line);
  } else {
    p.drawText(plot, Qt::AlignCenter, QStringLiteral("no speed in the range's telemetry"));
  }
  p.restore();
}

void DrawRoute(QPainter& p, const QRectF& box, const PackSummaryInput& in) {
  DrawBox(p, box, QStringLiteral("Route"));
  p.save();
  QFont small = p.font();
  small.setPointSizeF(small.pointSizeF() * 0.75);
  p.setFont(small);
  const QString note = QStringLiteral(
      "Drawn on a plain background: the pack is made offline, without map "
      "tiles. The player's map tiles: \u00a9 OpenStreetMap contributors.");
  // Measured after the small font is set, since the height depends on it. That height puts the
  // note at the box's foot and limits the route's area above it.
  const QRectF noteBox = p.boundingRect(box.adjusted(8, 0, -8, 0), Qt::TextWordWrap, note);
  p.drawText(QRectF(box.left() + 8, box.bottom() - noteBox.height() - 6, box.width() - 16,
                    noteBox.height()),
             Qt::AlignLeft | Qt::TextWordWrap, note);
  // The route keeps clear of the title and the note, with room for its ends' dots.
  const QRectF area = box.adjusted(24, 48, -24, -(noteBox.height() + 24));
  if (in.route.size() < 1) {
    p.drawText(area, Qt::AlignCenter, QStringLiteral("no position in the range's telemetry"));
    p.restore();
    return;
  }
  double minX = in.route.front().x(), maxX = minX, minY = in.route.front().y(), maxY = minY;
  for (const QPointF& q : in.route) {
    minX = std::min(minX, q.x());
    maxX = std::max(maxX, q.x());
    minY = std::min(minY, q.y());
    maxY = std::max(maxY, q.y());
  }
  // Longitude degrees shrink with the latitude; the picture keeps the
  // ground's proportions.
  const double squeeze = std::cos((minY + maxY) / 2.0 * M_PI / 180.0);
  // A single point or a route due north has no extent in a direction; the small floor keeps the
  // scale finite.
  const double w = std::max(1e-6, (maxX - minX) * squeeze), h = std::max(1e-6, maxY - minY);
  // The smaller ratio fits both directions, and using it for both keeps the shape.
  const double scale = std::min(area.width() / w, area.height() / h);
  const QPointF centre = area.center();
  // Maps (longitude, latitude) to the page: the middle of the route's bounds lands on the area's
  // centre, and latitude is subtracted so that north is up.
  const auto place = [&](const QPointF& q) {
    return QPointF(centre.x() + ((q.x() - (minX + maxX) / 2.0) * squeeze) * scale,
                   centre.y() - (q.y() - (minY + maxY) / 2.0) * scale);
  };
  QPainterPath path;
  path.moveTo(place(in.route.front()));
  for (size_t i = 1; i < in.route.size(); ++i) path.lineTo(place(in.route[i]));
  p.setPen(QPen(QColor(20, 80, 180), 4));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(30, 150, 30));
  p.drawEllipse(place(in.route.front()), 8, 8);
  // The end is red and drawn after the green start, so it covers the start where a round trip
  // closes.
  p.setBrush(QColor(200, 30, 30));
  p.drawEllipse(place(in.route.back()), 8, 8);
  p.restore();
}

}  // namespace

QString CameraClockText(const QDateTime& utc) {
  // A placeholder in the same layout, so a range without a date still gets its lines.
  if (!utc.isValid()) return QStringLiteral("----/--/-- --:--:--");
  return utc.toOffsetFromUtc(kCameraZoneSeconds).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

// `error` must point to a string; it is written on failure. Opening truncates, so an earlier
// summary at `path` is gone even if a later step fails.
bool WritePackSummaryPdf(const PackSummaryInput& in, const QString& path, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    *error = QStringLiteral("cannot write the summary: ") + file.errorString();
    return false;
  }
  {
    // The writer lives in this inner block so that it is destroyed before the file is flushed and
    // closed.
    QPdfWriter pdf(&file);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(kDpi);
    pdf.setTitle(QStringLiteral("Evidence pack: ") + in.title);
    pdf.setCreator(QStringLiteral("Torvane"));
    pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    QPainter p;
    if (!p.begin(&pdf)) {
      *error = QStringLiteral("cannot write the summary");
      return false;
    }
    // Size, resolution and margins are set by now, so this is the printable width: 210 - 30 = 180
    // mm, about 1063 units. The painter's origin is the corner inside the margins.
    const double width = pdf.width();
    QFont body(QStringLiteral("Liberation Sans"));
    body.setStyleHint(QFont::SansSerif);
    body.setPointSizeF(9.5);
    QFont heading = body;
    heading.setPointSizeF(15);
    heading.setBold(true);
    double y = 0;
    // Writes one wrapped paragraph at y and moves y below it. A paragraph that does not fit moves
    // whole to the next page; after that jump only the height of `r` still holds, which is why
    // drawing uses nothing else of it.
    const auto line = [&](const QString& text, const QFont& font) {
      p.setFont(font);
      const QRectF r = p.boundingRect(QRectF(0, y, width, 10000), Qt::TextWordWrap, text);
      // A page that fills up goes on on the next one.
      if (r.bottom() > pdf.height()) {
        pdf.newPage();
        y = 0;
      }
      p.drawText(QRectF(0, y, width, r.height()), Qt::TextWordWrap, text);
      y += r.height() + 4;
    };
    line(QStringLiteral("Evidence pack: ") + in.title, heading);
    // Stays invalid without a start, which makes CameraClockText print its placeholder.
    const QDateTime end =
        in.startUtc.isValid()
            ? in.startUtc.addMSecs(qint64(std::llround(in.durationSeconds * 1000)))
            : QDateTime();
    line(QStringLiteral("Start: %1 (camera clock, UTC+9)   %2 UTC%3")
             .arg(CameraClockText(in.startUtc),
                  in.startUtc.isValid() ? in.startUtc.toString(Qt::ISODate) : QStringLiteral("-"),
                  in.startFromName ? QStringLiteral("   (from the file name: no GPS time)")
                                   : QString()),
         body);
    line(QStringLiteral("End: %1 (camera clock, UTC+9)   Duration: %2")
             .arg(CameraClockText(end), Clock(in.durationSeconds)),
         body);
    line(QStringLiteral("Range: %1 to %2 of the %3")
             .arg(Clock(in.fromSeconds), Clock(in.toSeconds),
                  in.trip ? QStringLiteral("trip") : QStringLiteral("recording")),
         body);
    if (!in.route.empty()) {
      // Points hold longitude in x and latitude in y, so y is printed first. Five decimals of a
      // degree of latitude are about 1.1 m.
      const QPointF a = in.route.front(), b = in.route.back();
      line(QStringLiteral("Place: from %1, %2 to %3, %4 (latitude, longitude)")
               .arg(a.y(), 0, 'f', 5)
               .arg(a.x(), 0, 'f', 5)
               .arg(b.y(), 0, 'f', 5)
               .arg(b.x(), 0, 'f', 5),
           body);
    } else {
      line(QStringLiteral("Place: no position in the range's telemetry"), body);
    }
    y += 8;
    // The boxes take 58 % and 40 % of the width, leaving a 2 % gap. They do not go through `line`,
    // so y is moved past them by hand and no page break is tested for them.
    const double chartHeight = pdf.height() * 0.2;
    DrawSpeedChart(p, QRectF(0, y, width * 0.58, chartHeight), in);
    DrawRoute(p, QRectF(width * 0.6, y, width * 0.4, chartHeight), in);
    y += chartHeight + 16;

    QFont bold = body;
    bold.setBold(true);
    line(QStringLiteral("Events (%1)").arg(in.events.size()), bold);
    if (!in.shockRule.isEmpty()) line(in.shockRule, body);
    if (in.events.empty()) line(QStringLiteral("No events were marked in the range."), body);
    for (const SummaryEvent& e : in.events) {
      QString text = Clock(e.marker.seconds) + QStringLiteral("  ") +
                     QString::fromLatin1(MarkerKindName(e.marker.kind));
      const QString value = EventValue(e.marker);
      if (!value.isEmpty()) text += QStringLiteral("  ") + value;
      text += QStringLiteral("  in ") + e.recordingName;
      if (!e.still.isEmpty()) text += QStringLiteral("  still: ") + e.still;
      line(text, body);
    }
    y += 8;
    line(QStringLiteral("Files and their SHA-256"), bold);
    QFont mono(QStringLiteral("Liberation Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSizeF(7);
    // The arg call binds to the last literal alone, so a percent sign in a file name is not taken
    // for a placeholder.
    for (const SummaryFile& f : in.files)
      line(f.sha256 + QStringLiteral("  ") + f.name + QStringLiteral("  (%1 bytes)").arg(f.bytes),
           mono);
    line(QStringLiteral("SHA256SUMS in the pack lists the same sums; `sha256sum -c SHA256SUMS` "
                        "checks every file."),
         body);
    if (!p.end()) {
      *error = QStringLiteral("cannot write the summary");
      return false;
    }
  }
  // Buffered bytes may fail to reach the disk only now, and earlier write errors stay in the
  // file's error state, so both are checked before success is reported.
  if (!file.flush() || file.error() != QFileDevice::NoError) {
    *error = QStringLiteral("cannot write the summary: ") + file.errorString();
    return false;
  }
  file.close();
  return true;
}

}  // namespace review
