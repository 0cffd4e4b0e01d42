/*
 * Paints the graph into shown_, a picture kept between paints, and copies that to the control.
 * SetData wraps the telemetry in an adapter and passes it to SetSamples, which restarts the pager.
 * SetTime only stores the time and asks for a repaint; pages turn inside Draw, as
 * PaintGSensorGraph receives the pager and the time.
 */
#include "player/controls/VxGSensorGraph.h"

#include <QPainter>

#include "player/skin/SkinDescription.h"
#include "player/telemetry/TextData.h"

namespace controls {

class VxGSensorGraph::TextDataSamples : public skin::GSensorSamples {
 public:
  explicit TextDataSamples(const telemetry::CTextData* d) : data_(d) {}
  size_t Count() const override { return data_->GSensorCount(); }
  skin::GSensorPoint At(size_t i) const override {
    const telemetry::CGSensorData& s = data_->GSensorSamples()[i];
    return skin::GSensorPoint{s.x, s.y, s.z, s.time};
  }

 private:
  const telemetry::CTextData* data_;
};

VxGSensorGraph::VxGSensorGraph(QWidget* parent, int controlNumber)
    : VxControl(parent, controlNumber) {}

VxGSensorGraph::~VxGSensorGraph() = default;

bool VxGSensorGraph::SetData(const telemetry::CTextData* data) {
  if (!data) return false;
  adapter_ = std::make_unique<TextDataSamples>(data);
  return SetSamples(adapter_.get());
}

bool VxGSensorGraph::SetSamples(const skin::GSensorSamples* samples) {
  if (!samples) return false;
  // SetData passes the adapter itself, which has to survive; for a foreign list the adapter is no
  // longer needed.
  if (samples != adapter_.get()) adapter_.reset();
  samples_ = samples;
  pager_.Restart();
  update();
  return true;
}

void VxGSensorGraph::SetTime(uint32_t ms) {
  time_ = ms;
  update();
}

// The kept picture holds the old background, so it is emptied and the next Draw starts again from
// the new copy.
void VxGSensorGraph::OnBackgroundTransferred() { shown_ = QImage(); }

void VxGSensorGraph::Draw(QPainter& p) {
  auto* props = Record() ? Record()->PropsAs<skin::SkinGSensorProps>() : nullptr;
  if (!props) return;
  const QImage& bg = BackgroundCopy();
  if (shown_.size() != size()) {
    shown_ = bg.size() == size() ? bg.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                 : QImage(size(), QImage::Format_ARGB32_Premultiplied);
    // Without a copy of the right size the new image has undefined pixels, hence the black fill.
    if (bg.size() != size()) shown_.fill(Qt::black);
  }
  {
    // The paint starts from what the graph showed: a paint that moves to a
    // page it cannot draw leaves the picture as it was.
    QPainter sp(&shown_);
    skin::PaintGSensorGraph(*props, sp, size(), bg.isNull() ? nullptr : &bg, samples_, pager_,
                            time_);
  }
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(0, 0), shown_);
}

QString VxGSensorGraph::AccessibleName() const {
  const QString name = VxControl::AccessibleName();
  return name.isEmpty() ? QStringLiteral("G-sensor") : name;
}

}  // namespace controls
