#pragma once
// The value grammars of skin documents and the geometry arithmetic shared by
// the skin model and every image layer.

#include <QRect>
#include <cstdint>
#include <string_view>
#include <vector>

namespace skin {

// A destination or source width/height of this value means "the owner's (or
// the image's) full size".
inline constexpr int32_t kFullSize = 65536;

// Alignment flags of a geometry (`geobase`).
enum AlignFlags : int32_t {
  kAlignLeft = 0x1,
  kAlignCenter = 0x2,
  kAlignRight = 0x4,
  kAlignTop = 0x10,
  kAlignMiddle = 0x20,
  kAlignBottom = 0x40,
  kAlignPercent = 0x8000,
  kAlignWRatio = 0x10000,
  kAlignHRatio = 0x20000,
};

// Text style flags (`format`).
enum FormatFlags : int32_t {
  kFmtWordBreak = 0x1,
  kFmtWordEllipsis = 0x2,
  kFmtLeft = 0x4,
  kFmtCenter = 0x8,
  kFmtRight = 0x10,
  kFmtTop = 0x20,
  kFmtVCenter = 0x40,
  kFmtBottom = 0x80,
  kFmtBold = 0x100,
  kFmtItalic = 0x200,
  kFmtUnderline = 0x400,
  kFmtStrikeout = 0x800,
};

enum DrawMode : int32_t { kDrawStretch = 0, kDrawPattern = 1, kDrawButtonFace = 2 };

enum ButtonKind : int32_t { kButtonPush = 0, kButtonCheck = 1, kButtonOther = 3 };

enum ButtonState : int32_t {
  kStateNone = -1,  // not a state name
  kStateNormal = 0,
  kStateChecked = 1,
  kStatePushed = 2,
  kStateDisabled = 3,
  kStateHover = 4,
  kStatePushed2 = 5,
  kStateHover2 = 6,
};
inline constexpr int kButtonStateCount = 7;

enum SliderPart : int32_t {
  kPartNone = -1,  // not a part name
  kPartTics = 0,
  kPartBTrack = 1,
  kPartTrack = 2,
  kPartThumb = 3,
  kPartAThumb = 4
};
inline constexpr int kSliderPartCount = 5;

inline constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Leading-integer read of a decimal text: optional white space and sign, then
// digits; anything after them is ignored ("12pt" is 12). No digits gives 0 and
// `ok` false. Values beyond 32 bits saturate.
int32_t LeadingInt(const char* text, bool* ok = nullptr);

// Splits a list value at "|", CR, LF, "," and space; empty tokens are dropped.
std::vector<std::string_view> SplitList(std::string_view text);

// Three numbers: red, green, blue, opaque; four: alpha, red, green, blue. Each
// keeps its low 8 bits. Any other count (or no text) gives opaque white.
uint32_t ParseColour(const char* text);
int32_t ParseAlignment(const char* text);  // no text gives left | top
int32_t ParseFormat(const char* text);
int32_t ParseDrawMode(const char* text);
int32_t ParseButtonKind(const char* text);
int32_t ParseButtonState(const char* text);  // kStateNone when invalid
int32_t ParseSliderPart(const char* text);   // kPartNone when invalid

struct PixelRect {
  int32_t x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The pixel rectangle of a skin geometry inside a parent of W x H pixels.
// Arithmetic is 32-bit signed with wrap-around and truncating division.
PixelRect ResolveGeometry(int32_t x, int32_t y, int32_t w, int32_t h, int32_t W, int32_t H,
                          int32_t flags);

// Coordinates beyond this are no place on any screen; skin values are clamped
// to it before they become window rectangles, whose arithmetic must not wrap.
inline constexpr int32_t kCoordLimit = 1 << 24;
inline int32_t ClampCoord(int32_t v) {
  return v < -kCoordLimit ? -kCoordLimit : v > kCoordLimit ? kCoordLimit : v;
}
inline QRect ToQRect(const PixelRect& r) {
  return QRect(ClampCoord(r.x), ClampCoord(r.y), ClampCoord(r.w), ClampCoord(r.h));
}

}  // namespace skin
