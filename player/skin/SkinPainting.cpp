/*
 * Paints skinned controls from their parsed properties: picture layers, texts, buttons, sliders,
 * list rows and the G-sensor graph. A picture layer is prepared for the client size and then
 * drawn, in that order. The slider's painting and its mouse mapping share SliderGeometry, so both
 * see the same track. The graph is paged by the minute: PaintGSensorGraph picks the page,
 * RenderPage keeps its picture in the caller's pager, and later paints show that picture with a
 * cursor on top. Drawing one page records where the next one starts, so pages have to be reached
 * in order.
 */
#include "player/skin/SkinPainting.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace skin {

namespace {

// The alpha byte is dropped: 0x80FF0000 gives opaque red.
QColor Rgb(uint32_t c) {
  return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
}

// Pixel values from double arithmetic, truncated toward zero and kept where a
// painter can take them.
int32_t TruncPixel(double v) {
  // Written as a negated comparison so that NaN is caught here too; converting NaN or an
  // out-of-range double to an integer is undefined.
  if (!(v > -double(kCoordLimit))) return -kCoordLimit;
  if (!(v < double(kCoordLimit))) return kCoordLimit;
  return int32_t(v);
}

constexpr uint32_t kMinute = 60000;

}  // namespace

// ---------------------------------------------------------------------------
// Image, text, button

void PaintImageLayer(ImageLayer* layer, QPainter& p, const QSize& client, const QImage* backdrop) {
  if (!layer) return;
  layer->Prepare(&p, client, backdrop);
  layer->Draw(client, &p);
}

void PaintTextItem(TextItem* item, const QString& caption, QPainter& p, const QSize& client) {
  if (!item) return;
  item->SetCaption(caption);
  item->Draw(QRect(QPoint(0, 0), client), &p);
}

// The result tells whether a state picture was drawn, which the caption does not affect. A state
// out of range, such as kStateNone, or one without a picture still gets its caption.
bool PaintButtonState(SkinButtonProps& look, int state, QPainter& p, const QSize& client,
                      const QImage* backdrop) {
  bool drawn = false;
  if (state >= 0 && state < kButtonStateCount) {
    if (ImageLayer* pic = look.states[size_t(state)].get()) {
      pic->Prepare(&p, client, backdrop);
      pic->Draw(client, &p);
      drawn = true;
    }
  }
  if (look.caption) look.caption->Draw(QRect(QPoint(0, 0), client), &p);
  return drawn;
}

// ---------------------------------------------------------------------------
// Slider

QRect SliderGeometry::Track(const QSize& client) const {
  return QRect(marginLeft, marginTop, client.width() - marginLeft - marginRight,
               client.height() - marginTop - marginBottom);
}

// Maps a mouse point to a slider value. With a track 180 wide starting at x 10 and a range of 0 to
// 100, x 100 is 90 pixels along and gives 50. Points before the track give min, points past its
// end give max.
int32_t SliderGeometry::PositionAt(const QSize& client, const QPoint& point) const {
  const QRect t = Track(client);
  const int32_t a = vertical ? t.height() : t.width();
  int32_t b = vertical ? point.y() - t.y() : point.x() - t.x();
  if (b < 0) b = 0;
  // Margins can use up the whole client area; this also keeps the division below from dividing by
  // zero.
  if (a <= 0) return min;
  // 64-bit product: a time slider's range in milliseconds times its width
  // would not fit 32 bits; the quotient does.
  return int32_t(min + int64_t(std::min(a, b)) * (int64_t(max) - min) / a);
}

SliderGeometry SliderGeometryFromSkin(const SkinSliderProps& look) {
  SliderGeometry g;
  g.min = look.min;
  g.max = look.max;
  g.position = look.position;
  g.page = look.page;
  g.marginLeft = look.marginLeft;
  g.marginTop = look.marginTop;
  g.marginRight = look.marginRight;
  g.marginBottom = look.marginBottom;
  g.vertical = look.vertical;
  return g;
}

QRect PaintSlider(SkinSliderProps& look, const SliderGeometry& g, QPainter& p, const QSize& client,
                  QSize* lastClient) {
  for (auto& bg : look.backgrounds) {
    if (!bg) continue;
    bg->Prepare(&p, client);
    bg->Draw(client, &p);
  }
  if (ImageLayer* tics = look.parts[kPartTics].get()) {
    tics->Prepare(&p, client, nullptr, true);
    tics->Draw(client, &p);
  }
  const QRect track = g.Track(client);
  ImageLayer* btrack = look.parts[kPartBTrack].get();
  ImageLayer* filled = look.parts[kPartTrack].get();
  // The track layers get a new destination only when the client size differs from the remembered
  // one; without lastClient it is set on every paint.
  if (!lastClient || *lastClient != client) {
    const PixelRect t{track.x(), track.y(), track.width(), track.height()};
    if (btrack) btrack->SetDestination(t, kAlignLeft | kAlignTop);
    if (filled) filled->SetDestination(t, kAlignLeft | kAlignTop);
    if (lastClient) *lastClient = client;
  }
  if (btrack) {
    btrack->Prepare(&p, client, nullptr, true);
    btrack->Draw(client, &p, &track);
  }
  // Widened before subtracting, since max - min may not fit 32 bits.
  const int64_t range = int64_t(g.max) - g.min;
  const int64_t along = int64_t(g.position) - g.min;
  int32_t u = 0, v = 0;
  // u and v are the filled length across and down. Position 25 of 0 to 100 on a track 180 wide
  // gives u 45; an empty range leaves both at 0.
  if (range > 0) {
    u = int32_t(along * track.width() / range);
    v = int32_t(along * track.height() / range);
  }
  if (filled) {
    filled->Prepare(&p, client, nullptr, true);
    // A vertical slider fills from the top of its track down to the thumb, the
    // way its thumb and the mouse run.
    const QRect part = g.vertical ? QRect(0, 0, track.width(), v) : QRect(0, 0, u, track.height());
    // part is measured from the layer's own corner, dst is the same piece moved onto the track, so
    // the picture is uncovered rather than squeezed as the value grows.
    const QRect dst = part.translated(track.topLeft());
    if (!part.isEmpty()) filled->Draw(client, &p, &dst, &part);
  }
  QRect thumbRect;
  if (ImageLayer* thumb = look.parts[kPartThumb].get()) {
    // The skin's x and y are the thumb's place at the minimum. A full-size width or height is only
    // a marker and is replaced by the resolved pixel size.
    const PixelRect d = thumb->Destination();
    const QRect resolved = thumb->Resolve(client);
    thumbRect = QRect(ClampCoord(d.x), ClampCoord(d.y), d.w == kFullSize ? resolved.width() : d.w,
                      d.h == kFullSize ? resolved.height() : d.h);
    // The thumb moves along one axis by the filled length plus the grab offset: x 5 with u 45 and
    // no offset gives 50.
    if (g.vertical)
      thumbRect.translate(0, v + g.grabOffset);
    else
      thumbRect.translate(u + g.grabOffset, 0);
    thumb->Prepare(&p, client, nullptr, true);
    thumb->Draw(client, &p, &thumbRect);
  }
  // This is where the thumb was drawn, or an empty rectangle when the skin has no thumb picture.
  return thumbRect;
}

// ---------------------------------------------------------------------------
// List

QFont ListRowFont(const SkinListProps& look, const QPaintDevice* device) {
  return CreateSkinFont(look.face, look.size, look.format & kFmtBold, look.format & kFmtItalic,
                        look.format & kFmtUnderline, look.format & kFmtStrikeout, device);
}

std::vector<int32_t> ListColumnWidths(const SkinListProps& look) {
  std::vector<int32_t> widths;
  widths.reserve(look.columns.size());
  // The number of entries sets the number of columns, but a width is looked up by column index,
  // not taken from the i-th entry.
  for (size_t i = 0; i < look.columns.size(); ++i) widths.push_back(look.ColumnWidth(int32_t(i)));
  return widths;
}

std::vector<QRect> ListColumnRects(const std::vector<int32_t>& widths, const QRect& row) {
  std::vector<QRect> out;
  out.reserve(widths.size());
  // Each column starts 2 pixels in and is drawn 2 pixels narrower than its width. Widths 50 and 30
  // in a row at x 0 cover x 2 to 49 and 54 to 81.
  int64_t start = int64_t(row.left()) + 2;
  for (size_t i = 0; i < widths.size(); ++i) {
    if (i > 0) start += int64_t(widths[i - 1]) + 2;
    const int64_t end = start + widths[i] - 2;
    // The running sum stays in 64 bits and is clamped only for output, so huge widths cannot wrap
    // into visible columns.
    const int32_t s = int32_t(std::clamp<int64_t>(start, -kCoordLimit, kCoordLimit));
    const int32_t e = int32_t(std::clamp<int64_t>(end, -kCoordLimit, kCoordLimit));
    // This QRect constructor takes the bottom right corner as inclusive, hence e - 1.
    out.emplace_back(QPoint(s, row.top()), QPoint(e - 1, row.bottom()));
  }
  return out;
}

void PaintListRow(const SkinListProps& look, QPainter& p, const QFont& font, const QRect& row,
                  const std::vector<int32_t>& widths, const QString* texts, int textCount,
                  bool selected) {
  // When the skin gave conflicting words, center wins over right and vcenter over bottom; left and
  // top are the fallbacks.
  int flags = 0;
  if (look.format & kFmtCenter)
    flags |= Qt::AlignHCenter;
  else if (look.format & kFmtRight)
    flags |= Qt::AlignRight;
  else
    flags |= Qt::AlignLeft;
  if (look.format & kFmtVCenter)
    flags |= Qt::AlignVCenter;
  else if (look.format & kFmtBottom)
    flags |= Qt::AlignBottom;
  else
    flags |= Qt::AlignTop;
  const bool wordbreak = look.format & kFmtWordBreak;
  flags |= wordbreak ? Qt::TextWordWrap : Qt::TextSingleLine;
  // Eliding yields a single shortened line, so word wrapping turns it off.
  const bool ellipsis = !wordbreak && (look.format & kFmtWordEllipsis);

  p.save();
  p.setFont(font);
  p.setPen(Rgb(selected ? look.selectionColor : look.color));
  const std::vector<QRect> rects = ListColumnRects(widths, row);
  // Measured for the painter's device, so that the elided width fits what is drawn there.
  const QFontMetrics fm(font, p.device());
  for (size_t i = 0; i < rects.size() && int(i) < textCount; ++i) {
    const QRect& r = rects[i];
    // A column of width 2 or less has no drawable pixels left after the gap.
    if (r.width() <= 0 || r.height() <= 0 || texts[i].isEmpty()) continue;
    // A row's text is read with a 512-character buffer.
    QString text = texts[i].left(512);
    if (ellipsis) text = fm.elidedText(text, Qt::ElideRight, r.width());
    p.drawText(r, flags, text);
  }
  p.restore();
}

// ---------------------------------------------------------------------------
// G-sensor graph

QPoint GSensorWindow::PointAt(uint32_t time, int page, int32_t v) const {
  // One page spreads a minute from x0 to x1: time 90000 on page 1 is halfway, so 10 and 310 give
  // 160. Using doubles keeps a time before the page start negative instead of wrapping.
  const double x = x0 + (double(time) - double(page) * kMinute) * (double(x1) - x0) / kMinute;
  // Screen y grows downwards, so positive values are subtracted; 128 lifts the point by half of
  // heigh.
  const double y = MidY() - double(v) * heigh / 256.0;
  return QPoint(TruncPixel(x), TruncPixel(y));
}

int32_t GSensorWindow::CursorX(uint32_t timeInPage) const {
  const int64_t x = x0 + int64_t(timeInPage) * (int64_t(x1) - x0) / int64_t(kMinute);
  return int32_t(std::clamp<int64_t>(x, -kCoordLimit, kCoordLimit));
}

GSensorWindow GSensorWindowFromSkin(const SkinGSensorProps& look) {
  return GSensorWindow{look.startpos, look.endpos, look.top, look.heigh};
}

void DrawGSensorPage(SkinGSensorProps& look, QPainter& p, const QSize& client,
                     const QImage* backdrop, const GSensorSamples& samples, GSensorPager& pager,
                     int page) {
  if (look.background) {
    look.background->Prepare(&p, client, backdrop);
    look.background->Draw(client, &p);
  }
  const size_t n = samples.Count();
  // The totals are taken while page 0 is drawn, and later pages and paints depend on them. A last
  // sample at 125500 gives 2 minutes and last second 125.
  if (page == 0 && n > 0) {
    const uint32_t last = samples.At(n - 1).time;
    pager.minutes = last / kMinute;
    pager.lastSecond = last / 1000;
  }
  size_t start = n;  // a page whose start is unknown draws no curve
  if (page == 0)
    start = 0;
  else if (page > 0 && size_t(page) < pager.pageStarts.size() &&
           pager.pageStarts[size_t(page)] != GSensorPager::kUnknown)
    start = pager.pageStarts[size_t(page)];

  const GSensorWindow w = GSensorWindowFromSkin(look);
  const uint64_t pageEnd = (uint64_t(page) + 1) * kMinute;
  const uint64_t lastEnd = uint64_t(pager.lastSecond) * 1000;
  std::vector<QPoint> points[3];
  // Each curve begins at the left edge on the middle line, before its first sample.
  for (auto& pts : points) pts.emplace_back(w.x0, w.MidY());
  size_t next = GSensorPager::kUnknown;
  for (size_t i = start; i < n; ++i) {
    const GSensorPoint s = samples.At(i);
    // A sample exactly on the minute still belongs to the page it closes. Later pages also stop
    // after the last whole second: with a last sample at 125500, page 2 ends at 125000.
    const bool ends = page == 0 ? s.time > kMinute : (s.time > pageEnd || s.time > lastEnd);
    if (ends) {
      next = i;
      break;
    }
    points[0].push_back(w.PointAt(s.time, page, s.x));
    points[1].push_back(w.PointAt(s.time, page, s.y));
    points[2].push_back(w.PointAt(s.time, page, s.z));
  }
  // The sample that ended this page opens the next one. Slots in between stay kUnknown, and a page
  // with such a start draws no curve.
  if (next != GSensorPager::kUnknown && page >= 0) {
    if (pager.pageStarts.size() < size_t(page) + 2)
      pager.pageStarts.resize(size_t(page) + 2, GSensorPager::kUnknown);
    pager.pageStarts[size_t(page) + 1] = next;
  }
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  for (int axis = 0; axis < 3; ++axis) {
    const auto& line = look.lines[size_t(axis)];
    // QPen takes no negative width; 0 gives a line one pixel wide.
    QPen pen(Rgb(line.color), std::max(0, line.thick), Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setPen(pen);
    // A lone starting point means that the page had no samples, so nothing is drawn.
    if (points[axis].size() > 1) p.drawPolyline(points[axis].data(), int(points[axis].size()));
  }
  p.restore();
}

void DrawGSensorCursor(const SkinGSensorProps& look, QPainter& p, uint32_t timeInPage) {
  // At time 0 no cursor is drawn.
  if (timeInPage == 0) return;
  const GSensorWindow w = GSensorWindowFromSkin(look);
  const auto& line = look.lines[SkinGSensorProps::kTime];
  const int32_t x = w.CursorX(timeInPage);
  p.save();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QPen(Rgb(line.color), std::max(0, line.thick), Qt::SolidLine, Qt::FlatCap));
  p.drawLine(x, w.top, x, w.top + w.heigh);
  p.restore();
}

namespace {
// Draws a page into the pager's page picture (starting from the control's
// background copy) and onto the painter.
void RenderPage(SkinGSensorProps& look, QPainter& p, const QSize& client, const QImage* backdrop,
                const GSensorSamples& samples, GSensorPager& pager, int page) {
  QImage picture(client, QImage::Format_ARGB32_Premultiplied);
  // No picture could be made; the pager keeps the one it had and nothing is painted.
  if (picture.isNull()) return;
  if (backdrop && backdrop->size() == client)
    picture = backdrop->convertToFormat(QImage::Format_ARGB32_Premultiplied);
  else
    picture.fill(Qt::black);
  {
    // The inner block ends this painter before the picture is shared with the pager.
    QPainter pp(&picture);
    DrawGSensorPage(look, pp, client, backdrop, samples, pager, page);
  }
  pager.picture = picture;
  p.save();
  // Source mode replaces the pixels, alpha included, instead of blending the page over what is
  // already there.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, pager.picture);
  p.restore();
}

void ShowPicture(QPainter& p, const GSensorPager& pager) {
  p.save();
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(0, 0, pager.picture);
  p.restore();
}
}  // namespace

void PaintGSensorGraph(SkinGSensorProps& look, QPainter& p, const QSize& client,
                       const QImage* backdrop, const GSensorSamples* samples, GSensorPager& pager,
                       uint32_t t) {
  if (!samples || samples->Count() == 0 || client.isEmpty()) return;
  // The first paint draws page 0 without a cursor, whatever t is, because this fills in the totals
  // and the start of page 1.
  if (!pager.HasPicture()) {
    pager.page = 0;
    pager.minutes = 0;
    RenderPage(look, p, client, backdrop, *samples, pager, 0);
    return;
  }
  if (pager.page > 0 && t / kMinute < uint32_t(pager.page)) {
    // The time went back: that page at once.
    pager.page = int(t / kMinute);
    // The start of this page was recorded on the way forward. Control then goes on to the checks
    // below, which can add the cursor.
    RenderPage(look, p, client, backdrop, *samples, pager, pager.page);
  }
  const uint64_t lastEnd = uint64_t(pager.lastSecond) * 1000;
  // Paging applies only past the first minute of a recording that is longer than one; otherwise
  // the stored picture and the cursor are enough.
  if (pager.minutes > 0 && t > kMinute) {
    // With t at 200000 and page 0 showing, three paints step through pages 1, 2 and 3, as long as
    // the recording reaches that far. A paint that steps forward draws no cursor.
    if (uint64_t(t) > (uint64_t(pager.page) + 1) * kMinute) {
      // Forward by one page per paint; each page records where the next starts.
      ++pager.page;
      if (t < lastEnd && pager.minutes >= uint32_t(pager.page))
        RenderPage(look, p, client, backdrop, *samples, pager, pager.page);
    } else if (t < lastEnd) {
      ShowPicture(p, pager);
      // The cursor counts from the start of the page: 95000 on page 1 becomes 35000.
      DrawGSensorCursor(look, p, t - uint32_t(pager.page) * kMinute);
    }
  } else {
    ShowPicture(p, pager);
    DrawGSensorCursor(look, p, t);
  }
}

}  // namespace skin
