#pragma once
// How a skinned control draws itself, without a window: the pictures and
// captions of a control record painted through a QPainter onto any surface.
// The live controls (player/controls/) and the skin preview (`vxpack preview`,
// `skinview`) both draw through these functions, so what a skin author
// previews is what the player shows.
//
// Every function draws over whatever the painter's surface already holds (the
// control's background copy, in control coordinates with (0, 0) at the
// control's top-left). User-interface thread only (the image layers they
// prepare are not locked). Nothing here owns what it is given.

#include <QFont>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <vector>

#include "player/skin/SkinDescription.h"

class QPainter;
class QPaintDevice;

namespace skin {

// ---------------------------------------------------------------------------
// Image, text, button

// Draws an image control's layer, prepared over `backdrop` the first time only
// (the layer keeps that backdrop until someone resets it). No layer: nothing.
void PaintImageLayer(ImageLayer* layer, QPainter& p, const QSize& client, const QImage* backdrop);

// Draws a caption: `caption` replaces the item's text first (the window text of
// a text control), then the item draws inside the client rectangle.
void PaintTextItem(TextItem* item, const QString& caption, QPainter& p, const QSize& client);

// Draws button state `state` (0 … 6): its picture, prepared over `backdrop`,
// then the caption. Returns false when the state has no picture (the caller's
// surface then keeps what it showed before, under the caption).
bool PaintButtonState(SkinButtonProps& look, int state, QPainter& p, const QSize& client,
                      const QImage* backdrop);

// ---------------------------------------------------------------------------
// Slider

// The range, position and placement a slider is drawn with. Pixels; the range
// is the owner's (skin values until it sets its own).
struct SliderGeometry {
  int32_t min = 0, max = 100, position = 0, page = 20;
  int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
  bool vertical = false;
  // Distance from the press point to the thumb's centre while dragging.
  int32_t grabOffset = 0;

  // The client rectangle minus the margins.
  QRect Track(const QSize& client) const;
  // The position a press or drag at `point` gives: min + min(a, b)·(max − min)/a
  // with b the distance into the track (never below 0) and a its length, in
  // 32-bit integers. `min` when the track has no length.
  int32_t PositionAt(const QSize& client, const QPoint& point) const;
};
// The skin's range, position, margins and orientation of a slider record.
SliderGeometry SliderGeometryFromSkin(const SkinSliderProps& look);

// Paints a slider: background pictures, tics, the whole track, its filled part
// and the thumb. `lastClient` is the client size of the previous paint: when
// `client` differs, the track pictures are placed again (and re-rendered).
// Returns the thumb rectangle (for hit testing; empty without a thumb picture).
QRect PaintSlider(SkinSliderProps& look, const SliderGeometry& g, QPainter& p, const QSize& client,
                  QSize* lastClient);

// ---------------------------------------------------------------------------
// List

// The font of a list's rows, created once per style.
QFont ListRowFont(const SkinListProps& look, const QPaintDevice* device);
// The text rectangles of a row R: column 0 from R.left + 2, each further column
// starting 2 pixels after the previous one ends, each ending 2 pixels early.
std::vector<QRect> ListColumnRects(const std::vector<int32_t>& widths, const QRect& row);
// The column widths a list gets from its skin: one column per `column` entry,
// column i with the width the skin gave for index i (0 when none).
std::vector<int32_t> ListColumnWidths(const SkinListProps& look);
// Paints one row's texts over what lies under it (rows have no background):
// the selection colour when `selected`, else the text colour.
void PaintListRow(const SkinListProps& look, QPainter& p, const QFont& font, const QRect& row,
                  const std::vector<int32_t>& widths, const QString* texts, int textCount,
                  bool selected);

// ---------------------------------------------------------------------------
// G-sensor graph

// One sample as the graph reads it: values in 1/64 g, time in ms.
struct GSensorPoint {
  int32_t x = 0, y = 0, z = 0;
  uint32_t time = 0;
};
// The samples of the open recording in list order; read, never kept.
class GSensorSamples {
 public:
  virtual ~GSensorSamples() = default;
  virtual size_t Count() const = 0;
  virtual GSensorPoint At(size_t index) const = 0;
};

// Where one minute is drawn: X0 … X1 across, the band from `top`, `heigh` high.
struct GSensorWindow {
  int32_t x0 = 0, x1 = 0, top = 0, heigh = 0;
  int32_t MidY() const { return top + heigh / 2; }
  // A sample at `time` with value `v` on page `page`, in double precision,
  // truncated toward zero.
  QPoint PointAt(uint32_t time, int page, int32_t v) const;
  // The cursor's x for a time inside the page (truncated).
  int32_t CursorX(uint32_t timeInPage) const;
};
GSensorWindow GSensorWindowFromSkin(const SkinGSensorProps& look);

// The page state of a graph: which minute it shows and where each page starts
// in the sample list (filled while pages are drawn in order).
struct GSensorPager {
  int page = 0;
  uint32_t minutes = 0;     // last sample's time / 60000
  uint32_t lastSecond = 0;  // last sample's time / 1000
  static constexpr size_t kUnknown = size_t(-1);
  // Index p: the first sample of page p (p ≥ 1), kUnknown until a walk of page
  // p − 1 found it. Kept for every page, so recordings longer than eleven
  // minutes page on as well.
  std::vector<size_t> pageStarts;
  QImage picture;  // the last drawn page (background and curves)
  bool HasPicture() const { return !picture.isNull(); }
  void Restart() {
    page = 0;
    minutes = 0;
    pageStarts.clear();
    picture = QImage();
  }
};

// Draws page `page` (background picture over `backdrop`, then the x, y and z
// curves) onto `p` and records where the next page starts.
void DrawGSensorPage(SkinGSensorProps& look, QPainter& p, const QSize& client,
                     const QImage* backdrop, const GSensorSamples& samples, GSensorPager& pager,
                     int page);
// Draws the time cursor at `timeInPage` (nothing at 0) with the time line's pen.
void DrawGSensorCursor(const SkinGSensorProps& look, QPainter& p, uint32_t timeInPage);

// One paint of the graph at playback time `t` onto `p` (which holds what the
// control showed last): draws page 0 the first time, then follows `t` one page
// per paint forward and at once backward, with the cursor. No samples: nothing.
void PaintGSensorGraph(SkinGSensorProps& look, QPainter& p, const QSize& client,
                       const QImage* backdrop, const GSensorSamples* samples, GSensorPager& pager,
                       uint32_t t);

}  // namespace skin
