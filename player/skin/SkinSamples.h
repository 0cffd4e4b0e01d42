#pragma once
// Sample contents for looking at a skin without a recording: the texts the
// player puts into its empty captions, playlist rows and a minute of G-sensor
// samples. The skin preview and the skin viewer show the same samples, so the
// two can be compared pixel for pixel.

#include <QString>
#include <QStringList>
#include <vector>

#include "player/skin/SkinPainting.h"

namespace skin {

// The text the program would put into an empty caption of control `key`
// ("" when it leaves the caption empty).
QString SampleCaptionFor(const QString& key);

// Playlist rows: file name, start time, length.
const std::vector<QStringList>& SampleListRows();
// The row the samples show selected.
inline constexpr int kSampleSelectedRow = 1;

// Where sample sliders stand: 40 % of their range.
inline int32_t SampleSliderPosition(int32_t min, int32_t max) {
  return int32_t(min + (int64_t(max) - min) * 2 / 5);
}

// A recording's first 90 seconds of G-sensor samples, ten a second: gentle
// swaying on x and y, gravity near 1 g on z.
class SampleGSensorSamples : public GSensorSamples {
 public:
  SampleGSensorSamples();
  size_t Count() const override { return points_.size(); }
  GSensorPoint At(size_t index) const override { return points_[index]; }

 private:
  std::vector<GSensorPoint> points_;
};
// The playback time the samples show the cursor at.
inline constexpr uint32_t kSampleGraphTime = 22000;

}  // namespace skin
