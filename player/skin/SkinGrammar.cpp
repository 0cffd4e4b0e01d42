/*
 * Turns the text values of a skin document into numbers, colours, flag sets and enum values, and
 * turns a skin geometry into a pixel rectangle. List values are cut by SplitList, and numbers
 * inside them go through TokenInt to LeadingInt. Nothing here keeps state or reports an error by
 * itself: unusable text becomes a default or a "none" value. ResolveGeometry may wrap on huge
 * input, so its result still needs ClampCoord or ToQRect before it becomes a window rectangle.
 */
#include "player/skin/SkinGrammar.h"

#include <climits>
#include <cstring>

namespace skin {

int32_t LeadingInt(const char* text, bool* ok) {
  if (ok) *ok = false;
  if (!text) return 0;
  const char* p = text;
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (*p < '0' || *p > '9') return 0;
  int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Growth stops once the value is past INT_MAX, which keeps it far inside 64 bits while the
    // remaining digits are still skipped. "-2147483648" reaches 2147483648 and is negated to
    // exactly INT_MIN.
    if (value < int64_t(INT_MAX) + 1) value = value * 10 + (*p - '0');
  }
  if (negative) value = -value;
  if (value > INT_MAX) value = INT_MAX;
  if (value < INT_MIN) value = INT_MIN;
  if (ok) *ok = true;
  return int32_t(value);
}

// The views point into `text` and are valid only as long as its characters are.
std::vector<std::string_view> SplitList(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    // The end of the text counts as a separator, so the last token is stored too; testing it first
    // keeps text[i] in range.
    const bool sep = i == text.size() || text[i] == '|' || text[i] == '\r' || text[i] == '\n' ||
                     text[i] == ',' || text[i] == ' ';
    if (!sep) continue;
    if (i > start) out.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return out;
}

namespace {
std::vector<std::string_view> Tokens(const char* text) {
  return text ? SplitList(std::string_view(text)) : std::vector<std::string_view>{};
}

int32_t TokenInt(std::string_view token) {
  // Tokens are slices of a NUL-terminated text; copy so the read stops at the token's end.
  char buf[32];
  // Only the first 31 characters of a token are read.
  const size_t n = token.size() < sizeof buf - 1 ? token.size() : sizeof buf - 1;
  std::memcpy(buf, token.data(), n);
  buf[n] = 0;
  return LeadingInt(buf);
}

bool OneBitOf(int32_t value, int32_t mask) {
  // bits & (bits - 1) clears the lowest set bit, so 0x4 leaves 0 and passes, while 0x5 leaves 0x4
  // and fails.
  const uint32_t bits = uint32_t(value & mask);
  return bits != 0 && (bits & (bits - 1)) == 0;
}
}  // namespace

uint32_t ParseColour(const char* text) {
  const auto t = Tokens(text);
  uint32_t a = 255, r, g, b;
  if (t.size() == 3) {
    r = uint32_t(TokenInt(t[0])) & 0xFF;
    g = uint32_t(TokenInt(t[1])) & 0xFF;
    b = uint32_t(TokenInt(t[2])) & 0xFF;
  } else if (t.size() == 4) {
    a = uint32_t(TokenInt(t[0])) & 0xFF;
    r = uint32_t(TokenInt(t[1])) & 0xFF;
    g = uint32_t(TokenInt(t[2])) & 0xFF;
    b = uint32_t(TokenInt(t[3])) & 0xFF;
  } else {
    return kOpaqueWhite;
  }
  // "255,128,0" gives 0xFFFF8000. Because of the masks above, 300 counts as 44 and -1 as 255.
  return (a << 24) | (r << 16) | (g << 8) | b;
}

int32_t ParseAlignment(const char* text) {
  int32_t v = 0;
  for (std::string_view t : Tokens(text)) {
    if (t == "left")
      v |= kAlignLeft;
    else if (t == "center")
      v |= kAlignCenter;
    else if (t == "right")
      v |= kAlignRight;
    else if (t == "top")
      v |= kAlignTop;
    else if (t == "middle")
      v |= kAlignMiddle;
    else if (t == "bottom")
      v |= kAlignBottom;
    else if (t == "percent")
      v = kAlignPercent;
    else if (t == "wratio")
      v = kAlignWRatio;
    else if (t == "hratio")
      v = kAlignHRatio;
  }
  // A scaling word replaces what came before it and holds only as the last recognised word:
  // "left|percent" gives 0x8000, while "percent|left" ends as left | top.
  if (v == kAlignPercent || v == kAlignWRatio || v == kAlignHRatio) return v;
  // Each axis must end with exactly one flag. "left|right|bottom" has two horizontal bits and
  // becomes left | bottom; "center" alone gets top added.
  if (!OneBitOf(v, 0x0F)) v = (v & 0xF0) | kAlignLeft;
  if (!OneBitOf(v, 0xF0)) v = (v & 0x0F) | kAlignTop;
  return v;
}

// Flags add up and conflicts are not resolved here; the reader of the flags decides which one
// wins. Unknown words are skipped.
int32_t ParseFormat(const char* text) {
  static const struct {
    const char* name;
    int32_t flag;
  } kWords[] = {{"wordbreak", kFmtWordBreak}, {"wordellipsis", kFmtWordEllipsis},
                {"left", kFmtLeft},           {"center", kFmtCenter},
                {"right", kFmtRight},         {"top", kFmtTop},
                {"vcenter", kFmtVCenter},     {"bottom", kFmtBottom},
                {"bold", kFmtBold},           {"italic", kFmtItalic},
                {"underline", kFmtUnderline}, {"strikeout", kFmtStrikeout}};
  int32_t v = 0;
  for (std::string_view t : Tokens(text))
    for (const auto& w : kWords)
      if (t == w.name) v |= w.flag;
  return v;
}

int32_t ParseDrawMode(const char* text) {
  if (!text) return kDrawStretch;
  const std::string_view t(text);
  if (t == "pattern") return kDrawPattern;
  if (t == "buttonface") return kDrawButtonFace;
  return kDrawStretch;
}

int32_t ParseButtonKind(const char* text) {
  if (!text) return kButtonPush;
  const std::string_view t(text);
  if (t == "push") return kButtonPush;
  if (t == "check") return kButtonCheck;
  // A missing attribute means a push button, but an unknown word does not.
  return kButtonOther;
}

int32_t ParseButtonState(const char* text) {
  if (!text) return kStateNone;
  // The position of a name is its ButtonState value, so both orders must change together.
  static const char* const kNames[] = {"normal", "checked", "pushed", "disabled",
                                       "hover",  "pushed2", "hover2"};
  for (int i = 0; i < kButtonStateCount; ++i)
    if (std::string_view(text) == kNames[i]) return i;
  return kStateNone;
}

int32_t ParseSliderPart(const char* text) {
  if (!text) return kPartNone;
  // Same rule as for the button states: the order must match SliderPart.
  static const char* const kNames[] = {"tics", "btrack", "track", "thumb", "athumb"};
  for (int i = 0; i < kSliderPartCount; ++i)
    if (std::string_view(text) == kNames[i]) return i;
  return kPartNone;
}

namespace {
// 32-bit two's-complement arithmetic without undefined overflow.
int32_t Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t Sub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
}  // namespace

PixelRect ResolveGeometry(int32_t x, int32_t y, int32_t w, int32_t h, int32_t W, int32_t H,
                          int32_t flags) {
  PixelRect r{x, y, w, h};
  if (flags & kAlignPercent) {
    // All four values are percentages of the parent: 10, 25, 50, 50 in 800 x 480 gives 80, 120,
    // 400, 240.
    r.x = Mul(x, W) / 100;
    r.y = Mul(y, H) / 100;
    r.w = Mul(w, W) / 100;
    r.h = Mul(h, H) / 100;
  } else if (flags & kAlignWRatio) {
    // The height is a percentage of the width just computed, so the width must come first; x and y
    // are ignored and the result is centred. w 50 and h 75 in 800 x 480 give 400 x 300 at 200, 90.
    r.w = Mul(w, W) / 100;
    r.h = Mul(h, r.w) / 100;
    r.x = Sub(W, r.w) / 2;
    r.y = Sub(H, r.h) / 2;
  } else if (flags & kAlignHRatio) {
    // The mirror case, height first: h 50 and w 150 in 800 x 480 give 360 x 240 at 220, 120.
    r.h = Mul(h, H) / 100;
    r.w = Mul(w, r.h) / 100;
    r.x = Sub(W, r.w) / 2;
    r.y = Sub(H, r.h) / 2;
  } else {
    // x places the left edge, whatever the width: with W 800, center and -50 gives 350, right and
    // 120 gives 680.
    if (flags & kAlignCenter)
      r.x = Add(x, W / 2);
    else if (flags & kAlignRight)
      r.x = Sub(W, x);
    if (flags & kAlignMiddle)
      r.y = Add(y, H / 2);
    else if (flags & kAlignBottom)
      r.y = Sub(H, y);
    // kFullSize has its meaning only in this branch; the scaling branches take w and h as
    // percentages.
    if (w == kFullSize) r.w = W;
    if (h == kFullSize) r.h = H;
  }
  return r;
}

}  // namespace skin
