/*
 * Paints the lock picture and its text as one centred block and offers it as a button to the mouse
 * and to assistive technology. The constructor sets the texts once; paintEvent works out the
 * layout from the current size at each repaint, so resizing needs no other code.
 */
#include "player/mainwnd/LockPane.h"

#include <QFont>
#include <QPainter>
#include <algorithm>

namespace mainwnd {

LockPane::LockPane(QWidget* parent, QImage picture, const QString& text, const QString& description)
    : QAbstractButton(parent), picture_(std::move(picture)) {
  setObjectName(QStringLiteral("vxLockPane"));
  setText(text);
  setAccessibleName(text);
  setAccessibleDescription(description);
  setToolTip(description.isEmpty() ? text : description);
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
}

void LockPane::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // The ground of a picture that has not come.
  p.fillRect(rect(), QColor(0x0d, 0x10, 0x14));
  QFont font(QStringLiteral("Noto Sans CJK JP"));
  // The text grows with the pane within limits: a width of 320 gives 12 pixels, 640 would give 24
  // and is held at 16.
  font.setPixelSize(std::clamp(width() / 26, 11, 16));
  p.setFont(font);
  const int gap = 10;
  const QSize lock = picture_.isNull() ? QSize() : picture_.size();
  const QRect textBox(12, 0, width() - 24, height());
  // A line too wide for the pane breaks after its dash, not inside a word.
  QString shown = text();
  if (p.fontMetrics().horizontalAdvance(shown) > textBox.width())
    shown.replace(QStringLiteral(" — "), QStringLiteral("\n"));
  const QRect needed =
      p.fontMetrics().boundingRect(textBox, Qt::AlignHCenter | Qt::TextWordWrap, shown);
  // Picture, gap and text are centred together. In a pane 240 high, a 64-pixel picture and 17
  // pixels of text make 91, so the picture starts at 74 and the text at 148.
  const int total = lock.height() + (lock.isEmpty() ? 0 : gap) + needed.height();
  int y = (height() - total) / 2;
  if (!lock.isEmpty()) {
    p.drawImage(QPoint((width() - lock.width()) / 2, y), picture_);
    y += lock.height() + gap;
  }
  p.setPen(isDown() ? QColor(0x3d, 0x9b, 0xe9) : QColor(0xd5, 0xdb, 0xe3));
  p.drawText(QRect(textBox.left(), y, textBox.width(), needed.height()),
             Qt::AlignHCenter | Qt::TextWordWrap, shown);
}

}  // namespace mainwnd
