#pragma once
// MLineChartCtrl: the score sheet's chart of average speed by date, a
// self-drawn child window that paints into an off-screen image and copies it
// to the screen. MLineChartData holds its appearance. The scales are a pure
// function (ComputeChartScales) so they are checked without painting.
// UI thread only.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

class QPainter;
#include <vector>

namespace analysisui {

struct MLineChartData {
  int minimumSlots = 10;
  int slotScale = 10;  // only derives the slot count
  QColor markerPen{255, 0, 0};
  QColor linePen{255, 200, 200};
  QColor background{255, 255, 255};
  QColor axisPen{128, 128, 128};
  QColor framePen{0, 0, 0};
  int frameWidth = 2;
  bool drawLines = true;
  int marginTop = 30, marginLeft = 80, marginBottom = 40, marginRight = 20;
  QString xTitle = QStringLiteral("<Date>");
  QString yTitle = QStringLiteral("<Speed>");
  QString yLabelFormat = QStringLiteral("%dkm/h");
};

struct ChartPoint {
  double index = 0.0;
  double speed = 0.0;
  double value = 0.0;  // |speed - index|, what is plotted
};

struct ChartScales {
  QRect plot;
  int slotCount = 10;
  double step = 0.0;  // pixels per slot
  int mid = 0;
  int yBottom = 0, yTop = 0;
  double ySpan = 0.0, yScale = 0.0;
  int centreY = 0;
  // Where point i sits.
  QPoint PointAt(int i, double value) const;
};

ChartScales ComputeChartScales(const MLineChartData& data, const QRect& client, int pointCount,
                               double minValue, double maxValue);

class MLineChartCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit MLineChartCtrl(QWidget* parent, int controlId = 1234);

  void AddPoint(double index, double speed);
  void Clear();
  // The x labels: the run's log file names, days without data included.
  void SetLabels(std::vector<QString> labels);

  const MLineChartData& Data() const { return data_; }
  const std::vector<ChartPoint>& Points() const { return points_; }
  double MinValue() const { return min_; }
  double MaxValue() const { return max_; }
  ChartScales Scales() const;
  // Draws the whole chart into the image (the paint's off-screen step).
  void DrawTo(QImage& image) const;
  // Draws the chart into area of any painter, in the painter's units: on a
  // PDF page its lines and texts stay lines and texts.
  void Draw(QPainter& painter, const QRect& area) const;

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  MLineChartData data_;
  std::vector<ChartPoint> points_;
  std::vector<QString> labels_;
  double min_ = 0.0, max_ = 0.0;
  QImage buffer_;
};

}  // namespace analysisui
