#pragma once
// A skinned slider: background pictures, tics, the whole track, its filled
// part and the thumb, dragged with the mouse.
//
// Dragging: a left press starts the drag (inside the thumb it also keeps the
// grab offset, so the thumb does not jump under the pointer) and is handled as
// a move; each move computes position = min + min(a, b)·(max − min)/a (b the
// distance into the track, never below 0; a the track length) and, when that
// differs from the position, stores it, repaints and posts a
// SliderNotifyEvent (the slider and its new position) to the parent, so the
// parent receives it after the slider's own mouse handling. VxDialog turns it
// into OnSliderNotify and the SliderNotified signal.
//
// The owner sets the position with SetPos (clamped to the range, no
// notification) and the range with SetRange (min 0; the position is left as
// it is). Arrow, Page and Home/End keys move the position and notify like a
// drag. User-interface thread only.
//
// Marks: the owner may set marked positions (the time slider's events). Each
// is drawn as a tick across the track in its colour; the pointer over a tick
// (within kMarkReach pixels) shows its tip as a tooltip, and a press there
// (off the thumb) moves the position to the mark and notifies, as a drag
// would, without starting a drag.

#include <QColor>
#include <QEvent>
#include <QString>
#include <vector>

#include "player/controls/VxControl.h"
#include "player/skin/SkinPainting.h"

namespace controls {

class VxSlider;

// The slider notification, posted to the slider's parent.
class SliderNotifyEvent : public QEvent {
 public:
  static QEvent::Type EventType();
  SliderNotifyEvent(VxSlider* slider, int position)
      : QEvent(EventType()), slider_(slider), position_(position) {}
  VxSlider* Slider() const { return slider_; }
  int Position() const { return position_; }

 private:
  VxSlider* slider_;
  int position_;
};

struct SliderMark {
  int position = 0;
  QString tip;
  QColor colour;
};

class VxSlider : public VxControl {
  Q_OBJECT
 public:
  static constexpr int kMarkReach = 4;
  explicit VxSlider(QWidget* parent = nullptr, int controlNumber = 0);

  // The arrows, PageUp/PageDown, Home and End, while the focus ring shows.
  bool WantsKey(const QKeyEvent& e) const override;

  // Clamps to [min, max], stores and repaints; posts nothing.
  void SetPos(int position);
  int Pos() const { return g_.position; }
  // min becomes 0 and max `max`; the position stays until the next SetPos or drag.
  void SetRange(int max);
  int Min() const { return g_.min; }
  int Max() const { return g_.max; }
  int Page() const { return g_.page; }
  bool IsVertical() const { return g_.vertical; }
  bool IsDragging() const { return dragging_; }
  int GrabOffset() const { return g_.grabOffset; }
  // Where the thumb was drawn last (empty before the first paint or without a
  // thumb picture).
  QRect ThumbRect() const { return thumb_; }
  const skin::SliderGeometry& GeometryState() const { return g_; }
  // Notifications posted so far.
  int NotificationCount() const { return notifications_; }

  // Replaces the marks (any order); an empty list removes them.
  void SetMarks(std::vector<SliderMark> marks);
  const std::vector<SliderMark>& Marks() const { return marks_; }
  // Where a mark's tick is drawn along the track (x, or y when vertical).
  int MarkPixel(int position) const;
  // The mark whose tick lies within kMarkReach of `point`, or -1.
  int MarkAt(const QPoint& point) const;
  // The first mark after `position` (forward) or before it, or -1.
  int NextMark(int position, bool forward) const;

  // A marked stretch of the range (the time slider's export range), drawn
  // as a tinted band over the track with a bracket at each marked end. An
  // end < 0 is unmarked: the band runs from the minimum or to the maximum
  // there, without a bracket. Both < 0 removes it.
  void SetBand(int from, int to);
  int BandFrom() const { return bandFrom_; }
  int BandTo() const { return bandTo_; }
  // The position a point along the track stands for (as a press there
  // would move to, without the grab offset), clamped to the range.
  int PositionAtPoint(const QPoint& point) const;
  // Pointer moves without a button held are wanted (a hover preview): the
  // slider then reports them as Hovered and its leaving as HoverLeft.
  void SetTracksHover(bool on);

 signals:
  void Hovered(int position, QPoint point);
  void HoverLeft();

 public:
  QAccessible::Role AccessibleRole() const override { return QAccessible::Slider; }

 protected:
  void OnBind() override;
  void Draw(QPainter& p) override;
  bool Press(QMouseEvent* e) override;
  bool Release(QMouseEvent* e) override;
  bool Motion(QMouseEvent* e) override;
  void Leave() override;

 private:
  void keyPressEvent(QKeyEvent* e) final;

  void DragTo(const QPoint& point);
  void Notify();
  void MoveBy(int64_t delta);

  skin::SliderGeometry g_;
  bool dragging_ = false;
  QRect thumb_;
  QSize lastClient_;
  int notifications_ = 0;
  std::vector<SliderMark> marks_;  // by position
  int bandFrom_ = -1;
  int bandTo_ = -1;
  bool tracksHover_ = false;
};

}  // namespace controls
