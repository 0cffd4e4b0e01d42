#pragma once
// Any dialog skin realised live with sample contents, for looking at a skin
// without the program: every control the skin names is registered with the
// kind of its type, and texts, lists, sliders, graphs and video views get the
// samples that `vxpack preview` shows too (player/skin/SkinSamples.h).
// User-interface thread only.

#include <memory>
#include <set>

#include "player/controls/VxDialog.h"
#include "player/skin/SkinSamples.h"

namespace controls {

// The layout modes a skin text uses (its background layers and control
// geometries); {0} when it names none.
std::set<int> SkinTextModes(const char* text);

class SkinPreviewDialog : public VxDialog {
  Q_OBJECT
 public:
  // `text` must outlive the dialog's LoadSkin call.
  explicit SkinPreviewDialog(const char* text, QWidget* parent = nullptr);
  // Loads the skin, initialises the window and shows every control of layout
  // mode `mode` with its samples. `size`, when given, replaces the skin's.
  bool Realise(skin::SkinFontDefaults fonts, int mode, QSize size = QSize());

 protected:
  void RegisterSkinControls() override;

 private:
  void FillSamples();
  const char* text_;
  skin::SampleGSensorSamples samples_;
};

}  // namespace controls
