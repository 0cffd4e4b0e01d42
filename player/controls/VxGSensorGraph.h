#pragma once
// The G-sensor graph: the x, y and z samples of the open recording one minute
// per page, with a cursor at the playback time.
//
// Pages: the first paint after SetData draws page 0; later paints follow the
// time: forward by one page per paint (each drawn page records where the next
// one starts in the sample list), backward at once. Geometry, with X0, X1 the
// skin's startpos/endpos and y0 = top + heigh/2: a sample at time s on page p
// is at x = X0 + (s − 60000p)(X1 − X0)/60000, y = y0 − v·heigh/256, truncated;
// the cursor at time t in the page is the line x = X0 + t(X1 − X0)/60000 from
// top to top + heigh.
//
// The telemetry is not owned; it must stay alive (and unchanged) until the
// next SetData or the graph's end. User-interface thread only.

#include <cstdint>
#include <memory>

#include "player/controls/VxControl.h"
#include "player/skin/SkinPainting.h"

namespace telemetry {
class CTextData;
}

namespace controls {

class VxGSensorGraph : public VxControl {
  Q_OBJECT
 public:
  explicit VxGSensorGraph(QWidget* parent = nullptr, int controlNumber = 0);
  ~VxGSensorGraph() override;

  // Takes the recording's telemetry and starts again at page 0; a null pointer
  // is refused (false).
  bool SetData(const telemetry::CTextData* data);
  // Any sample list (the skin viewer's samples); same rules as SetData.
  bool SetSamples(const skin::GSensorSamples* samples);
  // The playback time in ms; repaints.
  void SetTime(uint32_t ms);
  uint32_t Time() const { return time_; }
  int Page() const { return pager_.page; }
  const skin::GSensorPager& Pager() const { return pager_; }

  QAccessible::Role AccessibleRole() const override { return QAccessible::Chart; }
  QString AccessibleName() const override;

 protected:
  void Draw(QPainter& p) override;
  void OnBackgroundTransferred() override;

 private:
  class TextDataSamples;
  std::unique_ptr<TextDataSamples> adapter_;
  const skin::GSensorSamples* samples_ = nullptr;
  uint32_t time_ = 0;
  skin::GSensorPager pager_;
  QImage shown_;  // what the graph showed last: each paint starts from it
};

}  // namespace controls
