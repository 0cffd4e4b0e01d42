/*
 * Turns a dialog's skin text (XML) into per-control records and applies layout modes to the live
 * controls. The dialog's controls have to be registered before Load runs, because ReadControl
 * looks up the id of a parsed control in the registry and drops the record when it is not there.
 * Load reads the dialog properties first and then the controls, building a VxContainer with its
 * mode geometries and type-specific properties. Later a caller marks controls as shown or enabled
 * with SetModeState, and ApplyMode moves, shows or hides the attached controls and clears those
 * flags again.
 */
#include "player/skin/SkinDescription.h"

#include <tinyxml2.h>

#include <cstring>

#include "player/skin/SkinLog.h"
#include "player/skin/XmlWalk.h"

namespace skin {

using tinyxml2::XMLElement;
using namespace xml;

namespace {
// SkinControlTypeFromName returns the index in this table as the control type, so the order has to
// match the kKind constants that MakeProps and ReadControl switch on.
const char* const kTypeNames[] = {"image", "text",  "button", "slider",
                                  "list",  "video", "map",    "gsensor"};

// The fallback stands in only for an absent attribute; one that is present but holds no number
// gives whatever LeadingInt makes of it.
int32_t IntAttr(const XMLElement* e, const char* name, int32_t fallback) {
  const char* v = Attr(e, name);
  return v ? LeadingInt(v) : fallback;
}

uint32_t ColourAttr(const XMLElement* e, const char* name, uint32_t fallback) {
  const char* v = Attr(e, name);
  return v ? ParseColour(v) : fallback;
}

// Picks the property struct that ReadControl later fetches with PropsAs and uses without a null
// check, so the choice here and the switch there must stay in step for a type.
SkinControlProps MakeProps(int type) {
  switch (type) {
    case kKindImage:
      return SkinImageProps{};
    case kKindText:
      return SkinTextProps{};
    case kKindButton:
      return SkinButtonProps{};
    case kKindSlider:
      return SkinSliderProps{};
    case kKindList:
      return SkinListProps{};
    case kKindVideo:
      return SkinVideoProps{};
    case kKindMap:
      return SkinMapProps{};
    default:
      return SkinGSensorProps{};
  }
}
}  // namespace

int SkinControlTypeFromName(const char* name) {
  if (!name) return kKindNone;
  // The bound 8 is the length of kTypeNames, here and in SkinControlTypeName; a new type needs
  // both bounds raised.
  for (int i = 0; i < 8; ++i)
    if (std::strcmp(name, kTypeNames[i]) == 0) return i;
  return kKindNone;
}

const char* SkinControlTypeName(int type) { return type >= 0 && type < 8 ? kTypeNames[type] : ""; }

// The last entry with a matching index wins and an unknown index gives 0: with columns (1, 80) and
// (1, 120), index 1 yields 120.
int32_t SkinListProps::ColumnWidth(int32_t index) const {
  int32_t width = 0;
  for (const auto& [i, w] : columns)
    if (i == index) width = w;
  return width;
}

// ---------------------------------------------------------------------------
// VxContainer

VxContainer::VxContainer(SkinKey key, int type)
    : key_(std::move(key)), type_(type), props_(MakeProps(type)) {}

// A number of 0 means none was given and leaves the stored one; the kind is replaced
// unconditionally.
void VxContainer::SetRegistration(int kind, int number) {
  kind_ = kind;
  if (number != 0) number_ = number;
}

// The record owns this control and destroys it when another is adopted or attached. control_ is
// the pointer used for all calls, whichever way the control came in.
void VxContainer::AdoptControl(std::unique_ptr<ISkinControl> control) {
  owned_ = std::move(control);
  control_ = owned_.get();
}

// The caller keeps ownership, and the control must outlive its use here. Passing the control that
// is already owned is not allowed, since the reset destroys it first.
void VxContainer::AttachControl(ISkinControl* control) {
  owned_.reset();
  control_ = control;
}

const ModeGeometry* VxContainer::Mode(int mode) const {
  const auto it = modes_.find(mode);
  return it == modes_.end() ? nullptr : &it->second;
}

ModeGeometry* VxContainer::Mode(int mode) {
  const auto it = modes_.find(mode);
  return it == modes_.end() ? nullptr : &it->second;
}

// Works on the geometry stored for the mode; a control without one is taken off screen. The shown
// and enabled flags count for a single call: after SetModeState(key, 1, true, true) the first
// ApplyMode(1) shows the control, and a second one without a new SetModeState hides it.
void VxContainer::ApplyMode(int mode) {
  static const QRect kShrunk(0, 0, 0, 0);
  ModeGeometry* g = Mode(mode);
  ISkinControl* c = control_;
  if (!g) {
    if (!c) return;
    // The map browser is never hidden (it would drop its page): it shrinks.
    if (kind_ == kKindMap)
      c->Move(kShrunk, false);
    else
      c->Hide();
    return;
  }
  if (c) {
    // Resolved anew on each call, because the result depends on the parent's current client size.
    const QSize parent = c->ParentClientSize();
    const PixelRect r =
        ResolveGeometry(g->x, g->y, g->w, g->h, parent.width(), parent.height(), g->flags);
    const QRect target = ToQRect(r);
    bool moved = false;
    // An unchanged rectangle is not moved, which also spares the repaint below. The move itself
    // defers painting so that position and enabled state appear together in one repaint.
    if (target != c->Geometry()) {
      c->Move(target, false);
      moved = true;
    }
    if (g->shown) {
      bool enableChanged = false;
      if (g->enabled != c->IsEnabled()) {
        c->Enable(g->enabled);
        enableChanged = true;
      }
      if (!c->IsVisible()) {
        c->Show();
        c->Repaint();
      } else if (moved || enableChanged) {
        c->Repaint();
      }
    } else if (kind_ == kKindMap) {
      // The map shrinks here for the same reason as above, and its enabled state is left alone.
      c->Move(kShrunk, false);
      c->Repaint();
    } else {
      c->Hide();
      c->Enable(false);
    }
  }
  // Every application consumes the flags: a caller sets them again for the
  // controls that must stay visible.
  g->shown = false;
  g->enabled = false;
}

// ---------------------------------------------------------------------------
// SkinDescription

bool SkinDescription::RegisterControl(const SkinKey& key, int kind, int number) {
  // The first registration of a key stands; a second one is refused rather than overwriting an
  // entry that may already hold a record.
  if (key.IsEmpty() || registry_.count(key)) return false;
  SkinControlEntry e;
  e.key = key;
  e.kind = kind;
  e.number = number;
  registry_.emplace(key, std::move(e));
  return true;
}

const SkinControlEntry* SkinDescription::FindControl(const SkinKey& key) const {
  const auto it = registry_.find(key);
  return it == registry_.end() ? nullptr : &it->second;
}

SkinControlEntry* SkinDescription::FindControl(const SkinKey& key) {
  const auto it = registry_.find(key);
  return it == registry_.end() ? nullptr : &it->second;
}

// Walks the registry from its start, so the index follows the registry's iteration order and the
// cost grows with it. The range check is needed because advancing past the end is undefined.
const SkinControlEntry* SkinDescription::ControlAt(int index) const {
  if (index < 0 || index >= ControlCount()) return nullptr;
  auto it = registry_.begin();
  std::advance(it, index);
  return &it->second;
}

SkinControlEntry* SkinDescription::ControlAt(int index) {
  if (index < 0 || index >= ControlCount()) return nullptr;
  auto it = registry_.begin();
  std::advance(it, index);
  return &it->second;
}

// Only stores the flags for the next ApplyMode of that mode; nothing changes on screen here. Fails
// for an unregistered key, for a control the description gave no record, and for a mode without
// geometry.
bool SkinDescription::SetModeState(const SkinKey& key, int mode, bool shown, bool enabled) {
  SkinControlEntry* e = FindControl(key);
  if (!e || !e->record) return false;
  ModeGeometry* g = e->record->Mode(mode);
  if (!g) return false;
  g->shown = shown;
  g->enabled = enabled;
  return true;
}

void SkinDescription::ApplyMode(int mode) {
  if (mode < 0) return;
  // Registered controls that the description did not mention have no record and are left
  // untouched.
  for (auto& [key, entry] : registry_)
    if (entry.record) entry.record->ApplyMode(mode);
}

// The pointers are borrowed from backgrounds_ and come in the order the layers were read.
std::vector<ImageLayer*> SkinDescription::BackgroundLayers(int mode) const {
  std::vector<ImageLayer*> out;
  for (const SkinBackgroundLayer& b : backgrounds_)
    if (b.mode == mode) out.push_back(b.layer.get());
  return out;
}

// Accepts null, so callers can pass the result of FirstChildElement directly. An element without
// text has no picture key and becomes a plain colour layer; its draw mode, source rectangle and
// colour key attributes are then ignored.
std::unique_ptr<ImageLayer> SkinDescription::ReadImage(const XMLElement* e) const {
  if (!e) return nullptr;
  const char* key = Text(e);
  int32_t drawmode = kDrawStretch;
  PixelRect src{0, 0, kFullSize, kFullSize};
  bool transparency = false;
  uint32_t tpcolor = 0xFF000000u;
  if (key) {
    drawmode = ParseDrawMode(Attr(e, "drawmode"));
    src.x = IntAttr(e, "sx", 0);
    src.y = IntAttr(e, "sy", 0);
    src.w = IntAttr(e, "sw", kFullSize);
    src.h = IntAttr(e, "sh", kFullSize);
    // The presence of the attribute is what switches the colour key on; there is no separate flag.
    if (const char* tp = Attr(e, "tpcolor")) {
      transparency = true;
      tpcolor = ParseColour(tp);
    }
  }
  const PixelRect dst{IntAttr(e, "x", 0), IntAttr(e, "y", 0), IntAttr(e, "w", kFullSize),
                      IntAttr(e, "h", kFullSize)};
  const uint32_t color = ColourAttr(e, "color", kOpaqueWhite);
  const int32_t flags = ParseAlignment(Attr(e, "geobase"));
  auto layer = std::make_unique<ImageLayer>();
  // A key that names no picture discards the whole layer, so callers must expect null even for an
  // element that exists.
  if (!layer->Set(SkinKey(key), color, transparency, tpcolor, drawmode, dst, src, flags))
    return nullptr;
  return layer;
}

// An element without text still yields an item, with an empty caption but full formatting. Missing
// font attributes come from fonts_, which therefore has to be set before Load.
std::unique_ptr<TextItem> SkinDescription::ReadText(const XMLElement* e) const {
  if (!e) return nullptr;
  auto item = std::make_unique<TextItem>();
  if (const char* t = Text(e)) item->SetCaption(QString::fromUtf8(t));
  const char* face = Attr(e, "font");
  item->SetFace(face ? QString::fromUtf8(face) : fonts_.face);
  item->SetSize(IntAttr(e, "size", fonts_.size));
  item->SetColor(ColourAttr(e, "color", kOpaqueWhite));
  item->SetFormat(ParseFormat(Attr(e, "format")));
  item->SetRect({IntAttr(e, "x", 0), IntAttr(e, "y", 0), IntAttr(e, "w", kFullSize),
                 IntAttr(e, "h", kFullSize)});
  return item;
}

// Load calls this for the root and then for its property element. Title, geometry and focus colour
// given in the second replace those of the first, while background layers from both add up.
void SkinDescription::ReadDialogProperties(const XMLElement* e) {
  if (const char* t = Text(e->FirstChildElement("title"))) title_ = QString::fromUtf8(t);
  if (const XMLElement* g = e->FirstChildElement("geometry")) {
    const char *x = Attr(g, "x"), *y = Attr(g, "y"), *w = Attr(g, "w"), *h = Attr(g, "h");
    // All four are required; an incomplete geometry leaves the placement as it is.
    if (x && y && w && h) {
      const PixelRect r{LeadingInt(x), LeadingInt(y), LeadingInt(w), LeadingInt(h)};
      if (r.w > 0 && r.h > 0) geometry_ = r;
    }
  }
  if (const XMLElement* f = e->FirstChildElement("focus"))
    focusColour_ = ColourAttr(f, "color", skin::kOpaqueWhite);
  if (const XMLElement* bgimgs = e->FirstChildElement("bgimgs")) {
    for (const XMLElement* b = bgimgs->FirstChildElement("bgimg"); b;
         b = b->NextSiblingElement("bgimg")) {
      const int mode = IntAttr(b, "mode", 0);
      for (const XMLElement* i = b->FirstChildElement("image"); i;
           i = i->NextSiblingElement("image")) {
        // Checked before ReadImage so that no picture is acquired for a layer that would be thrown
        // away.
        if (mode < 0) continue;
        if (auto layer = ReadImage(i)) backgrounds_.push_back({mode, std::move(layer)});
      }
    }
  }
}

bool SkinDescription::Load(const char* skinText) {
  if (!skinText) {
    qCWarning(lcSkin, "skin description refused: no text");
    return false;
  }
  tinyxml2::XMLDocument doc;
  doc.Parse(skinText, std::strlen(skinText));
  const XMLElement* root = Root(doc);
  if (!root) {
    qCWarning(lcSkin, "skin description refused: no root element (%s)", doc.ErrorStr());
    return false;
  }
  // Runs before the check for the required elements, so values set here remain even when Load then
  // returns false.
  ReadDialogProperties(root);
  const XMLElement* property = root->FirstChildElement("property");
  const XMLElement* controls = root->FirstChildElement("controls");
  if (!property || !controls) {
    qCWarning(lcSkin, "skin description refused: no <%s> element",
              property ? "controls" : "property");
    return false;
  }
  ReadDialogProperties(property);
  // The tag name of a child does not matter; ReadControl goes by its type attribute.
  for (const XMLElement* c = controls->FirstChildElement(); c; c = c->NextSiblingElement())
    ReadControl(c);
  return true;
}

void SkinDescription::ReadControl(const XMLElement* e) {
  const int type = SkinControlTypeFromName(Attr(e, "type"));
  if (type == kKindNone) return;
  const char* id = Attr(e, "id");
  if (!id) return;
  auto record = std::make_unique<VxContainer>(SkinKey(id), type);

  bool anyMode = false;
  for (const XMLElement* m = e->FirstChildElement("mode"); m; m = m->NextSiblingElement("mode")) {
    // Set even for a negative mode that is skipped below. A control whose modes are all negative
    // thus keeps a record without geometry, while one with no mode element at all is dropped.
    anyMode = true;
    const char* t = Text(m);
    const int mode = t ? LeadingInt(t) : 0;
    if (mode < 0) continue;
    ModeGeometry g;
    const char* geobase = Attr(m, "geobase");
    g.flags = geobase ? ParseAlignment(geobase) : 0;
    g.x = IntAttr(m, "x", 0);
    g.y = IntAttr(m, "y", 0);
    // Width and height default to 0 here, unlike images and texts, which default to kFullSize.
    g.w = IntAttr(m, "w", 0);
    g.h = IntAttr(m, "h", 0);
    record->SetModeGeometry(mode, g);
  }
  if (!anyMode) return;

  switch (type) {
    case kKindImage:
      record->PropsAs<SkinImageProps>()->picture = ReadImage(e->FirstChildElement("image"));
      break;
    case kKindText:
      record->PropsAs<SkinTextProps>()->caption = ReadText(e->FirstChildElement("text"));
      break;
    case kKindButton: {
      auto* p = record->PropsAs<SkinButtonProps>();
      // This mode attribute selects the button kind and is unrelated to the mode child elements
      // read above.
      p->kind = ParseButtonKind(Attr(e, "mode"));
      p->caption = ReadText(e->FirstChildElement("text"));
      if (const XMLElement* skins = e->FirstChildElement("skins")) {
        for (const XMLElement* s = skins->FirstChildElement("skin"); s;
             s = s->NextSiblingElement("skin")) {
          const int state = ParseButtonState(Attr(s, "type"));
          // An unknown state ends the list: skins before it are kept, those after it are not read.
          // A repeated state replaces the earlier picture.
          if (state == kStateNone) break;
          p->states[size_t(state)] = ReadImage(s);
        }
      }
      break;
    }
    case kKindSlider: {
      auto* p = record->PropsAs<SkinSliderProps>();
      const char* mode = Attr(e, "mode");
      p->vertical = mode && std::strcmp(mode, "vertical") == 0;
      if (const XMLElement* t = e->FirstChildElement("track")) {
        const int32_t min = IntAttr(t, "min", 0), max = IntAttr(t, "max", 10),
                      page = IntAttr(t, "page", 1);
        const char* posText = Text(t);
        const int32_t pos = posText ? LeadingInt(posText) : 0;
        // The track is taken as a whole or not at all, margins included. With the defaults 0 to
        // 10, position 12 or page 11 is refused. The subtraction is done in 64 bits because a
        // range such as -1 to 2147483647 overflows 32.
        if (min < max && min <= pos && pos <= max && int64_t(max) - min >= page) {
          p->trackGiven = true;
          p->min = min;
          p->max = max;
          p->page = page;
          p->position = pos;
          p->marginLeft = std::max(0, IntAttr(t, "mleft", 0));
          p->marginTop = std::max(0, IntAttr(t, "mtop", 0));
          p->marginRight = std::max(0, IntAttr(t, "mright", 0));
          p->marginBottom = std::max(0, IntAttr(t, "mbottom", 0));
        }
      }
      if (const XMLElement* skins = e->FirstChildElement("skins")) {
        bool completed = true;
        for (const XMLElement* s = skins->FirstChildElement("skin"); s;
             s = s->NextSiblingElement("skin")) {
          const int part = ParseSliderPart(Attr(s, "type"));
          if (part == kPartNone) {
            completed = false;
            break;
          }
          p->parts[size_t(part)] = ReadImage(s);
        }
        // Backgrounds are read only when a skins element exists and all its parts were recognised.
        if (completed)
          for (const XMLElement* b = e->FirstChildElement("bgimg"); b;
               b = b->NextSiblingElement("bgimg"))
            if (auto layer = ReadImage(b)) p->backgrounds.push_back(std::move(layer));
      }
      break;
    }
    case kKindList: {
      auto* p = record->PropsAs<SkinListProps>();
      // Set before looking for columns, so a list without that element still has the dialog's
      // font.
      p->face = fonts_.face;
      p->size = fonts_.size;
      if (const XMLElement* c = e->FirstChildElement("columns")) {
        const int32_t height = IntAttr(c, "height", 10);
        // A negative height keeps the row height the properties started with; a missing one gives
        // 10.
        if (height >= 0) p->rowHeight = height;
        if (const char* face = Attr(c, "font")) p->face = QString::fromUtf8(face);
        p->size = IntAttr(c, "size", fonts_.size);
        p->color = ColourAttr(c, "color", kOpaqueWhite);
        p->format = ParseFormat(Attr(c, "format"));
        p->selectionColor = ColourAttr(c, "selcolor", kOpaqueWhite);
        for (const XMLElement* col = c->FirstChildElement("column"); col;
             col = col->NextSiblingElement("column"))
          p->columns.emplace_back(IntAttr(col, "index", -1), IntAttr(col, "width", -1));
      }
      break;
    }
    case kKindGSensor: {
      auto* p = record->PropsAs<SkinGSensorProps>();
      p->background = ReadImage(e->FirstChildElement("bgimg"));
      // Without a layout-mode-0 geometry the time window defaults to zero size.
      const ModeGeometry* g0 = record->Mode(0);
      for (const XMLElement* l = e->FirstChildElement("line"); l;
           l = l->NextSiblingElement("line")) {
        const char* name = Text(l);
        if (!name) continue;
        int curve = -1;
        if (!std::strcmp(name, "x"))
          curve = SkinGSensorProps::kX;
        else if (!std::strcmp(name, "y"))
          curve = SkinGSensorProps::kY;
        else if (!std::strcmp(name, "z"))
          curve = SkinGSensorProps::kZ;
        else if (!std::strcmp(name, "time"))
          curve = SkinGSensorProps::kTime;
        // Lines with other names are skipped without ending the loop.
        if (curve < 0) continue;
        auto& line = p->lines[size_t(curve)];
        line.color = ColourAttr(l, "color", kOpaqueWhite);
        line.thick = IntAttr(l, "thick", 1);
        line.given = true;
        if (curve == SkinGSensorProps::kTime) {
          const int32_t start = IntAttr(l, "startpos", 0);
          const int32_t end = IntAttr(l, "endpos", g0 ? g0->w : 0);
          const int32_t top = IntAttr(l, "top", 0);
          const int32_t heigh = IntAttr(l, "heigh", g0 ? g0->h : 0);
          // With a mode 0 width of 300 and startpos 20, a missing endpos gives the window 20 to
          // 300. Without a mode 0 geometry the end is 0, which lies before 20, so no window is
          // stored, though colour and thickness are.
          if (end >= start) {
            p->windowGiven = true;
            p->startpos = start;
            p->endpos = end;
            p->top = top;
            p->heigh = heigh;
          }
        }
      }
      break;
    }
    // Video and map controls carry nothing beyond their mode geometries.
    default:
      break;
  }

  SkinControlEntry* entry = FindControl(record->Key());
  if (!entry) return;  // not a control of this dialog (an empty id never is)
  // The kind comes from the registration, not from the type attribute, and it is what ApplyMode
  // checks to shrink a map instead of hiding it.
  record->SetRegistration(entry->kind, entry->number);
  // A later element with the same id replaces the earlier record.
  entry->record = std::move(record);
}

}  // namespace skin
