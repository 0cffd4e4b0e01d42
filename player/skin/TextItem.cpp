/*
 * Turns a stored caption and its style into drawn text. Draw resolves the caption's escapes, makes
 * a font if none is kept, then measures, aligns and paints, leaving the painter's state as it was.
 * The font is made on the first draw that has text, at that target's resolution. Changing face,
 * size or format drops it; caption, colour and position play no part in it.
 */
#include "player/skin/TextItem.h"

#include <QFontMetrics>
#include <QPaintDevice>
#include <QPainter>

namespace skin {

QFont CreateSkinFont(const QString& face, int size, bool bold, bool italic, bool underline,
                     bool strikeout, const QPaintDevice* target) {
  const int dpi = target ? target->logicalDpiY() : 96;
  // Size 10 at 96 dpi gives 960 / 72 = 13 pixels. The product is 64-bit so that a huge size cannot
  // overflow it.
  const int64_t pixels = int64_t(size) * dpi / 72;  // truncated toward zero
  QFont font(face.left(TextItem::kMaxFaceLength));
  // A zero or negative height asks for the face's default size.
  font.setPixelSize(pixels > 0 && pixels < 4096 ? int(pixels) : 12);
  font.setWeight(bold ? QFont::Bold : QFont::Normal);
  font.setItalic(italic);
  font.setUnderline(underline);
  font.setStrikeOut(strikeout);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

void TextItem::SetCaption(const QString& caption) { caption_ = caption; }
void TextItem::SetFace(const QString& face) {
  face_ = face.left(kMaxFaceLength);
  font_.reset();
}
void TextItem::SetSize(int size) {
  size_ = size;
  font_.reset();
}
void TextItem::SetColor(uint32_t color) { color_ = color; }
void TextItem::SetFormat(int32_t format) {
  format_ = format;
  font_.reset();
}

QString TextItem::ProcessEscapes(const QString& caption, bool wordbreak) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    const QChar c = caption[i];
    // After the last character this is a null character, which matches neither letter, so a
    // trailing backslash or slash is copied as it stands.
    const QChar next = i + 1 < caption.size() ? caption[i + 1] : QChar();
    if (c == u'\\' && next == u'r') {
      // With word wrap the \n pair alone breaks the line, so \r\n gives one break.
      if (!wordbreak) out += u'\r';
      ++i;
    } else if ((c == u'\\' || c == u'/') && next == u'n') {
      out += u'\n';
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

bool TextItem::Draw(const QRect& control, QPainter* target) {
  if (!target || !target->device()) return false;
  if (caption_.isEmpty()) return true;
  const bool wordbreak = format_ & skin::kFmtWordBreak;
  const QString text = ProcessEscapes(caption_, wordbreak);
  if (!font_)
    font_ = CreateSkinFont(face_, size_, format_ & skin::kFmtBold, format_ & skin::kFmtItalic,
                           format_ & skin::kFmtUnderline, format_ & skin::kFmtStrikeout,
                           target->device());
  const int W = control.width(), H = control.height();
  // Only the corner of the item's rectangle is used; the text area runs from there to the
  // control's right and bottom edges.
  const int x = skin::ClampCoord(rect_.x), y = skin::ClampCoord(rect_.y);

  target->save();
  target->setFont(*font_);
  const QFontMetrics fm(*font_, target->device());
  // The measurement lays out the caption as written, before its escapes.
  const int layout = wordbreak ? Qt::TextWordWrap : Qt::TextSingleLine;
  const QRect measured = fm.boundingRect(QRect(x, y, std::max(W - x, 0), 0),
                                         layout | Qt::AlignLeft | Qt::AlignTop, caption_);
  const int L = y + measured.height();

  int flags = Qt::TextDontClip | layout;
  if (format_ & skin::kFmtCenter)
    flags |= Qt::AlignHCenter;
  else if (format_ & skin::kFmtRight)
    flags |= Qt::AlignRight;
  else
    flags |= Qt::AlignLeft;
  int top = y;
  // Wrapped text is placed by moving the box's top. With H = 100, y = 10 and a measured height of
  // 30, L is 40: centred text starts at 10 + 30 = 40, bottom text at 10 + 60 = 70.
  if (wordbreak) {
    if (format_ & skin::kFmtVCenter)
      top += (H - L) / 2;
    else if (format_ & skin::kFmtBottom)
      top += H - L;
    flags |= Qt::AlignTop;
  } else if (format_ & skin::kFmtVCenter) {
    flags |= Qt::AlignVCenter;
  } else if (format_ & skin::kFmtBottom) {
    flags |= Qt::AlignBottom;
  } else {
    flags |= Qt::AlignTop;
  }
  QString shown = text;
  if (!wordbreak && (format_ & skin::kFmtWordEllipsis)) {
    // elidedText is not given the single-line flag, so line breaks are made spaces by hand first.
    QString oneLine = text;
    oneLine.replace(u'\n', u' ').replace(u'\r', u' ');
    shown = fm.elidedText(oneLine, Qt::ElideRight, std::max(W - x, 0));
  }
  const QRect box(x, top, std::max(W - x, 0), std::max(H - top, 0));
  // The colour's top byte is ignored: 0xFF000000 draws as opaque black.
  target->setPen(QColor(int((color_ >> 16) & 0xFF), int((color_ >> 8) & 0xFF), int(color_ & 0xFF)));
  target->drawText(box, flags, shown);
  target->restore();
  return true;
}

}  // namespace skin
