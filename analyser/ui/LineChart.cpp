/*
 * Collects points and paints them as a line chart with labelled axes. AddPoint and Clear maintain
 * the smallest and largest plotted value, from which ComputeChartScales derives the geometry
 * together with the point count and the area. Draw recomputes it on each call. On screen,
 * paintEvent goes through DrawTo into buffer_ and copies that.
 */
#include "analyser/ui/LineChart.h"

#include <QPainter>
#include <QPolygon>
#include <cmath>

namespace analysisui {

// Point i sits i + 1 slots from the left edge. Pixel y grows downwards, so mid minus value puts
// larger values higher.
QPoint ChartScales::PointAt(int i, double value) const {
  return QPoint(plot.left() + int(std::trunc((i + 1) * step)),
                centreY + int(std::trunc((mid - value) * yScale)));
}

// Values from 40 to 60 have a range of 20, so the axis runs from 36 to 64 around mid 50; a plot
// 280 high then gets 10 pixels per unit.
ChartScales ComputeChartScales(const MLineChartData& data, const QRect& client, int pointCount,
                               double minValue, double maxValue) {
  ChartScales s;
  s.plot = client.adjusted(data.marginLeft, data.marginTop, -data.marginRight, -data.marginBottom);
  s.slotCount = pointCount > data.minimumSlots ? pointCount : data.minimumSlots;
  s.step = double(s.plot.width()) / s.slotCount;
  s.mid = int(std::trunc((maxValue + minValue) * 0.5));
  const double r = maxValue - minValue;
  if (r >= 1) {
    s.yBottom = int(std::trunc(minValue - 0.2 * r));
    s.yTop = int(std::trunc(maxValue + 0.2 * r));
    s.ySpan = s.yTop - s.yBottom;
  } else {
    // A flat or nearly flat series is widened by one on each side, so equal values do not give a
    // zero span.
    s.yBottom = int(std::trunc(minValue - 1));
    s.yTop = int(std::trunc(maxValue + 1));
    s.ySpan = r + 2;
  }
  s.yScale = s.ySpan > 0 ? s.plot.height() / s.ySpan : 0.0;
  s.centreY = s.plot.top() + s.plot.height() / 2;
  return s;
}

MLineChartCtrl::MLineChartCtrl(QWidget* parent, int controlId) : QWidget(parent) {
  setObjectName(QString::number(controlId));
  // Qt then does not clear the background; Draw must fill the whole area.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void MLineChartCtrl::AddPoint(double index, double speed) {
  // index does not set the x position, which comes from the order of the calls.
  ChartPoint p{index, speed, std::fabs(speed - index)};
  // The first point sets both bounds; comparing with the initial 0 would pull the minimum down to
  // 0.
  if (points_.empty()) {
    min_ = max_ = p.value;
  } else {
    min_ = std::min(min_, p.value);
    max_ = std::max(max_, p.value);
  }
  points_.push_back(p);
  update();
}

void MLineChartCtrl::Clear() {
  points_.clear();
  min_ = max_ = 0.0;
  update();
}

void MLineChartCtrl::SetLabels(std::vector<QString> labels) {
  labels_ = std::move(labels);
  update();
}

ChartScales MLineChartCtrl::Scales() const {
  return ComputeChartScales(data_, rect(), int(points_.size()), min_, max_);
}

namespace {
QString YLabel(const QString& format, int v) {
  QString f = format;
  return f.replace(QStringLiteral("%d"), QString::number(v));
}
}  // namespace

void MLineChartCtrl::DrawTo(QImage& image) const {
  QPainter p(&image);
  Draw(p, QRect(0, 0, image.width(), image.height()));
}

void MLineChartCtrl::Draw(QPainter& p, const QRect& area) const {
  // The painter can be the caller's, so its state is put back at the end.
  p.save();
  p.translate(area.topLeft());
  const QRect client(0, 0, area.width(), area.height());
  const ChartScales s = ComputeChartScales(data_, client, int(points_.size()), min_, max_);
  p.fillRect(client, data_.background);
  QFont font(QStringLiteral("Verdana"));
  font.setPixelSize(13);
  p.setFont(font);
  const QFontMetrics fm(font);

  // x axis: ticks and the day labels that fit without overlapping.
  p.setPen(QPen(data_.axisPen, 1));
  int lastLabelEnd = 0;
  for (int i = 0; i < s.slotCount; ++i) {
    const int x = s.plot.left() + int(std::trunc(i * s.step));
    p.drawLine(x, s.plot.bottom() + 1, x, s.plot.bottom() + 5);
    if (size_t(i) >= labels_.size()) continue;
    const QString& label = labels_[size_t(i)];
    // A label needs more than 5 pixels after the previous one. One drawn at 80 and 60 wide ends at
    // 140, so with slots of 30 the next is at 170.
    if (i == 0 || x > lastLabelEnd + 5) {
      p.drawText(x, s.plot.bottom() + 6 + fm.ascent(), label);
      lastLabelEnd = x + fm.horizontalAdvance(label);
    }
  }
  p.drawText(s.plot.right() - fm.horizontalAdvance(data_.xTitle), client.bottom() - 2,
             data_.xTitle);

  // y axis labels.
  std::vector<int> ys{s.yTop, s.mid, s.yBottom};
  // A tall plot gets two labels halfway between: 57 and 43 for 64, 50 and 36.
  if (s.plot.height() > 200) {
    ys.push_back((s.yTop + s.mid) / 2);
    ys.push_back((s.yBottom + s.mid) / 2);
  }
  for (int v : ys) {
    // Same formula as PointAt, so a label lines up with a point of that value.
    const int y = s.centreY + int(std::trunc((s.mid - v) * s.yScale));
    const QString text = YLabel(data_.yLabelFormat, v);
    p.drawText(s.plot.left() - 6 - fm.horizontalAdvance(text), y + fm.ascent() / 2, text);
  }
  p.drawText(4, fm.ascent() + 1, data_.yTitle);  // above the top label

  // Frame.
  p.setPen(QPen(data_.framePen, data_.frameWidth));
  // A brush left set by the caller would fill the frame and the markers.
  p.setBrush(Qt::NoBrush);
  p.drawRect(s.plot);

  // Points, then the line through them.
  QPolygon line;
  for (size_t i = 0; i < points_.size(); ++i) {
    const QPoint at = s.PointAt(int(i), points_[i].value);
    p.setPen(QPen(data_.markerPen, 1));
    p.drawRect(at.x() - 2, at.y() - 2, 4, 4);
    line << at;
  }
  if (data_.drawLines && line.size() > 1) {
    p.setPen(QPen(data_.linePen, 1));
    p.drawPolyline(line);
  }
  p.restore();
}

void MLineChartCtrl::resizeEvent(QResizeEvent*) { buffer_ = QImage(size(), QImage::Format_RGB32); }

void MLineChartCtrl::paintEvent(QPaintEvent*) {
  if (buffer_.size() != size()) buffer_ = QImage(size(), QImage::Format_RGB32);
  // A widget without area gives a null image, which cannot be painted on.
  if (buffer_.isNull()) return;
  DrawTo(buffer_);
  QPainter(this).drawImage(0, 0, buffer_);
}

}  // namespace analysisui
