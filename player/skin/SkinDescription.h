#pragma once
// The parsed skin of one dialog: title, placement, background layers per
// layout mode, and one control record (VxContainer) per skinned control with
// its geometry for every layout mode and the properties its type reads.

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "player/skin/ImageLayer.h"
#include "player/skin/SkinControl.h"
#include "player/skin/SkinGrammar.h"
#include "player/skin/SkinKey.h"
#include "player/skin/TextItem.h"

namespace tinyxml2 {
class XMLElement;
}

namespace skin {

// Control kinds of the registration and control types of the skin (`type`).
enum SkinControlKind : int {
  kKindNone = -1,  // not a control type name
  kKindImage = 0,
  kKindText = 1,
  kKindButton = 2,
  kKindSlider = 3,
  kKindList = 4,
  kKindVideo = 5,
  kKindMap = 6,
  kKindGSensor = 7,
};
// One row of a dialog's registration table: a skin key, the kind of control
// it is and the control number the dialog's commands know it by.
struct ControlBinding {
  const char* key;
  SkinControlKind kind;
  int number;
};

// "image", "text", … → 0 … 7; kKindNone for anything else.
int SkinControlTypeFromName(const char* name);
const char* SkinControlTypeName(int type);

// The default font of skinned texts (from the application description).
struct SkinFontDefaults {
  QString face = QStringLiteral("Arial");
  int size = -1;
};

struct SkinImageProps {
  std::unique_ptr<ImageLayer> picture;  // none when the skin gave no usable picture
};
struct SkinTextProps {
  std::unique_ptr<TextItem> caption;
};
struct SkinButtonProps {
  int32_t kind = skin::kButtonPush;
  std::unique_ptr<TextItem> caption;
  std::array<std::unique_ptr<ImageLayer>, skin::kButtonStateCount> states;
};
struct SkinSliderProps {
  bool vertical = false;
  bool trackGiven = false;  // a consistent `track` element replaced the defaults
  int32_t min = 0, max = 100, page = 20, position = 0;
  int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  std::array<std::unique_ptr<ImageLayer>, skin::kSliderPartCount> parts;
  std::vector<std::unique_ptr<ImageLayer>> backgrounds;
};
struct SkinListProps {
  int32_t rowHeight = 10;
  // The `column` entries in document order as (index, width); -1 when absent.
  std::vector<std::pair<int32_t, int32_t>> columns;
  // The width the skin gave for column `index` (the last entry naming it), 0 when none.
  int32_t ColumnWidth(int32_t index) const;
  QString face;
  int size = -1;
  uint32_t color = skin::kOpaqueWhite;
  int32_t format = 0;
  uint32_t selectionColor = skin::kOpaqueWhite;
};
struct SkinGSensorProps {
  struct Line {
    uint32_t color = skin::kOpaqueWhite;
    int32_t thick = 1;
    bool given = false;
  };
  enum Curve { kX = 0, kY = 1, kZ = 2, kTime = 3 };
  std::unique_ptr<ImageLayer> background;
  std::array<Line, 4> lines;
  bool windowGiven = false;
  int32_t startpos = 0, endpos = 0, top = 0, heigh = 0;
};
struct SkinVideoProps {};
struct SkinMapProps {};

using SkinControlProps =
    std::variant<SkinImageProps, SkinTextProps, SkinButtonProps, SkinSliderProps, SkinListProps,
                 SkinVideoProps, SkinMapProps, SkinGSensorProps>;

struct ModeGeometry {
  int32_t flags = 0;
  int32_t x = 0, y = 0, w = 0, h = 0;
  bool shown = false;
  bool enabled = false;
};

// The control record of one skinned control.
class VxContainer {
 public:
  VxContainer(SkinKey key, int type);

  const SkinKey& Key() const { return key_; }
  int Type() const { return type_; }
  int Kind() const { return kind_; }
  int ControlNumber() const { return number_; }
  void SetRegistration(int kind, int number);

  // The control that realises this record; the record owns it when adopted,
  // otherwise (a widget owned by its dialog) it only refers to it.
  void AdoptControl(std::unique_ptr<ISkinControl> control);
  void AttachControl(ISkinControl* control);
  ISkinControl* Control() const { return control_; }

  const std::map<int, ModeGeometry>& Modes() const { return modes_; }
  const ModeGeometry* Mode(int mode) const;
  ModeGeometry* Mode(int mode);
  void SetModeGeometry(int mode, const ModeGeometry& g) { modes_[mode] = g; }
  // Moves, shows, hides and enables the control for layout mode `mode`, then
  // clears that mode's shown and enabled flags.
  void ApplyMode(int mode);

  SkinControlProps& Props() { return props_; }
  const SkinControlProps& Props() const { return props_; }
  template <class T>
  T* PropsAs() {
    return std::get_if<T>(&props_);
  }
  template <class T>
  const T* PropsAs() const {
    return std::get_if<T>(&props_);
  }

 private:
  SkinKey key_;
  int type_;
  int kind_ = kKindNone;
  int number_ = 0;
  std::unique_ptr<ISkinControl> owned_;
  ISkinControl* control_ = nullptr;
  std::map<int, ModeGeometry> modes_;
  SkinControlProps props_;
};

struct SkinControlEntry {
  SkinKey key;
  int kind = 0;
  int number = 0;
  std::unique_ptr<VxContainer> record;  // none until the skin gave one
};

struct SkinBackgroundLayer {
  int mode;
  std::unique_ptr<ImageLayer> layer;
};

class SkinDescription {
 public:
  explicit SkinDescription(SkinFontDefaults fonts = {}) : fonts_(std::move(fonts)) {}

  bool Load(const char* skinText);
  bool RegisterControl(const SkinKey& key, int kind, int number);
  const SkinControlEntry* FindControl(const SkinKey& key) const;
  SkinControlEntry* FindControl(const SkinKey& key);
  int ControlCount() const { return int(registry_.size()); }
  const SkinControlEntry* ControlAt(int index) const;
  SkinControlEntry* ControlAt(int index);
  bool SetModeState(const SkinKey& key, int mode, bool shown, bool enabled);
  void ApplyMode(int mode);
  std::vector<ImageLayer*> BackgroundLayers(int mode) const;

  const QString& Title() const { return title_; }
  const skin::PixelRect& Geometry() const { return geometry_; }
  // The colour of the focus ring drawn on the skinned control that has the
  // keyboard's focus (<property><focus color="r,g,b"/>), 0xAARRGGBB; opaque
  // white when the skin gives none.
  uint32_t FocusColour() const { return focusColour_; }

 private:
  void ReadDialogProperties(const tinyxml2::XMLElement* e);
  void ReadControl(const tinyxml2::XMLElement* e);
  std::unique_ptr<ImageLayer> ReadImage(const tinyxml2::XMLElement* e) const;
  std::unique_ptr<TextItem> ReadText(const tinyxml2::XMLElement* e) const;

  SkinFontDefaults fonts_;
  QString title_ = QStringLiteral("MOSKEN Application");
  skin::PixelRect geometry_{0, 0, 0, 0};
  uint32_t focusColour_ = skin::kOpaqueWhite;
  std::vector<SkinBackgroundLayer> backgrounds_;
  std::map<SkinKey, SkinControlEntry> registry_;
};

}  // namespace skin
