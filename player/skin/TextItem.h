#pragma once
// One caption of a skin element: text with font face, size, colour, style
// flags and position, drawn with the platform's text layout.

#include <QFont>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>

#include "player/skin/SkinGrammar.h"

class QPainter;
class QPaintDevice;

namespace skin {

// The font of a skinned text: `size` points at the target's vertical
// resolution (96 dpi without a target), bold weight 700 else 400.
QFont CreateSkinFont(const QString& face, int size, bool bold, bool italic, bool underline,
                     bool strikeout, const QPaintDevice* target);

class TextItem {
 public:
  static constexpr int kMaxFaceLength = 31;

  // Draws the caption inside a control of `control`'s size. False without a
  // target; an empty caption draws nothing.
  bool Draw(const QRect& control, QPainter* target);

  // The caption after the escape pairs have been turned into line breaks.
  static QString ProcessEscapes(const QString& caption, bool wordbreak);

  void SetCaption(const QString& caption);
  // Longer names are cut to 31 characters, as the font system takes them.
  void SetFace(const QString& face);
  void SetSize(int size);
  void SetColor(uint32_t color);
  void SetFormat(int32_t format);
  void SetRect(const skin::PixelRect& r) { rect_ = r; }

  const QString& Caption() const { return caption_; }
  const QString& Face() const { return face_; }
  int Size() const { return size_; }
  uint32_t Color() const { return color_; }
  int32_t Format() const { return format_; }
  const skin::PixelRect& Rect() const { return rect_; }
  // The font once the item has been drawn (none after any change).
  const std::optional<QFont>& Font() const { return font_; }

 private:
  skin::PixelRect rect_{0, 0, skin::kFullSize, skin::kFullSize};
  QString caption_;
  QString face_;
  int size_ = 0;
  uint32_t color_ = 0xFF000000u;
  int32_t format_ = 0;
  std::optional<QFont> font_;
};

}  // namespace skin
