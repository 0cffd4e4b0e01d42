/*
 * Maps positions in the slider's range to pixels on the track and back, and turns mouse and key
 * input into position changes. The range, position and grab offset live in one geometry, g_, which
 * painting, dragging and keys share. Draw stores the thumb rectangle that Press later tests, so
 * hit testing follows the last paint. User changes go through Notify, which posts the new position
 * to the parent, while SetPos and SetRange only store and repaint. Marks are kept sorted by
 * position, and their ticks, tooltips and clicks all rely on MarkPixel.
 */
#include "player/controls/VxSlider.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

#include "player/skin/SkinDescription.h"

namespace controls {

QEvent::Type SliderNotifyEvent::EventType() {
  // Registered once, on first use. Qt may hand out another number if the hint is taken, so the
  // type must be compared through this function, not with the constant.
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType(QEvent::User + 0x0400));
  return type;
}

VxSlider::VxSlider(QWidget* parent, int controlNumber) : VxControl(parent, controlNumber) {
  // Only Tab brings the focus here; a mouse press leaves it where it was.
  setFocusPolicy(Qt::TabFocus);
}

// Replaces the whole geometry, so a range or position set before binding gives way to the skin's
// values.
void VxSlider::OnBind() {
  if (auto* props = Record()->PropsAs<skin::SkinSliderProps>())
    g_ = skin::SliderGeometryFromSkin(*props);
  lastClient_ = QSize();
}

void VxSlider::SetPos(int position) {
  // The bounds are ordered first because the range may run backwards (SetRange(-5) gives 0 to -5),
  // and std::clamp needs its low bound not above the high one.
  const int p = std::clamp(position, std::min(g_.min, g_.max), std::max(g_.min, g_.max));
  g_.position = p;
  update();
}

void VxSlider::SetRange(int max) {
  g_.min = 0;
  g_.max = max;
  update();
}

void VxSlider::Draw(QPainter& p) {
  auto* props = Record() ? Record()->PropsAs<skin::SkinSliderProps>() : nullptr;
  if (!props) return;
  // The thumb rectangle is kept for Press, which decides from it whether the pointer grabs the
  // thumb.
  thumb_ = skin::PaintSlider(*props, g_, p, size(), &lastClient_);
  const QRect track = g_.Track(size());
  if (bandFrom_ >= 0 || bandTo_ >= 0) {
    // The range as a light tint over the track (the thumb still shows
    // through), its marked ends as brackets a little taller than the track.
    const int a = MarkPixel(bandFrom_ >= 0 ? bandFrom_ : g_.min);
    // Both end pixels belong to the band, hence the + 1. With range 0 to 1000 on a track at x 10,
    // 200 wide, a band from 250 to 500 gives a = 60, b = 110 and a width of 51.
    const int b = MarkPixel(bandTo_ >= 0 ? bandTo_ : g_.max);
    const QColor tint(120, 190, 255);
    p.save();
    const QRect band = g_.vertical ? QRect(track.left(), a, track.width(), b - a + 1)
                                   : QRect(a, track.top(), b - a + 1, track.height());
    QColor fill = tint;
    fill.setAlpha(90);
    p.fillRect(band, fill);
    for (const int end : {bandFrom_, bandTo_}) {
      if (end < 0) continue;
      const int at = MarkPixel(end);
      const QRect bracket = g_.vertical ? QRect(track.left() - 2, at - 1, track.width() + 4, 2)
                                        : QRect(at - 1, track.top() - 2, 2, track.height() + 4);
      p.fillRect(bracket.adjusted(-1, -1, 1, 1), QColor(0, 0, 0, 160));
      p.fillRect(bracket, tint);
    }
    p.restore();
  }
  if (marks_.empty()) return;
  // Ticks across the track, in a dark edge so they read on any track colour.
  p.save();
  for (const SliderMark& m : marks_) {
    const int at = MarkPixel(m.position);
    const QRect tick = g_.vertical ? QRect(track.left(), at - 1, track.width(), 3)
                                   : QRect(at - 1, track.top(), 3, track.height());
    p.fillRect(tick, QColor(0, 0, 0, 160));
    // The dark tick is three pixels thick; trimming one from each side leaves a single coloured
    // line exactly at the mark's pixel.
    p.fillRect(g_.vertical ? tick.adjusted(0, 1, 0, -1) : tick.adjusted(1, 0, -1, 0), m.colour);
  }
  p.restore();
}

void VxSlider::SetMarks(std::vector<SliderMark> marks) {
  // NextMark depends on this order. The stable sort keeps marks at equal positions in the order
  // the owner gave them.
  std::stable_sort(marks.begin(), marks.end(), [](const SliderMark& a, const SliderMark& b) {
    return a.position < b.position;
  });
  marks_ = std::move(marks);
  // The tooltips need the pointer's moves without a button held.
  setMouseTracking(!marks_.empty() || tracksHover_);
  update();
}

void VxSlider::SetBand(int from, int to) {
  // Only two marked ends can be swapped; with one end open, a negative value means unmarked rather
  // than small. SetBand(500, 200) becomes 200 to 500, while SetBand(300, -1) stays open towards
  // the maximum.
  if (from >= 0 && to >= 0 && to < from) std::swap(from, to);
  if (from == bandFrom_ && to == bandTo_) return;
  bandFrom_ = from < 0 ? -1 : from;
  bandTo_ = to < 0 ? -1 : to;
  update();
}

int VxSlider::PositionAtPoint(const QPoint& point) const {
  skin::SliderGeometry g = g_;
  // Works on a copy, so asking during a drag neither uses nor disturbs that drag's grab offset.
  g.grabOffset = 0;
  return std::clamp(g.PositionAt(size(), point), std::min(g_.min, g_.max),
                    std::max(g_.min, g_.max));
}

void VxSlider::SetTracksHover(bool on) {
  tracksHover_ = on;
  // Marks and hover both need tracking, so switching one off must not stop it for the other.
  // SetMarks applies the same condition.
  setMouseTracking(!marks_.empty() || tracksHover_);
}

void VxSlider::Leave() {
  if (tracksHover_) emit HoverLeft();
}

int VxSlider::MarkPixel(int position) const {
  const QRect track = g_.Track(size());
  const int64_t span = int64_t(g_.max) - g_.min;
  const int length = g_.vertical ? track.height() : track.width();
  // The product is taken in 64 bits so long ranges cannot overflow, and an empty range puts
  // everything at the track's start. Position 250 of 0 to 1000 on a 200-pixel track lies 50 pixels
  // in. Positions outside the range land on the nearest end.
  const int64_t into =
      span == 0 ? 0 : std::clamp<int64_t>((int64_t(position) - g_.min) * length / span, 0, length);
  return int((g_.vertical ? track.top() : track.left()) + into);
}

int VxSlider::MarkAt(const QPoint& point) const {
  // Starting one above the reach lets a distance of exactly kMarkReach still count. On a tie the
  // earlier mark wins, as only a smaller distance replaces it.
  int best = -1, bestDistance = kMarkReach + 1;
  for (size_t i = 0; i < marks_.size(); ++i) {
    const int d = std::abs((g_.vertical ? point.y() : point.x()) - MarkPixel(marks_[i].position));
    if (d < bestDistance) {
      best = int(i);
      bestDistance = d;
    }
  }
  return best;
}

// The comparison is strict in both directions, so stepping from a position that is itself a mark
// goes on to the next one.
int VxSlider::NextMark(int position, bool forward) const {
  if (forward) {
    for (size_t i = 0; i < marks_.size(); ++i)
      if (marks_[i].position > position) return int(i);
  } else {
    for (size_t i = marks_.size(); i-- > 0;)
      if (marks_[i].position < position) return int(i);
  }
  return -1;
}

bool VxSlider::Press(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return true;
  // Ends a hover preview before the press moves the position.
  if (tracksHover_) emit HoverLeft();
  const QPoint pt = e->position().toPoint();
  const QRect& t = thumb_;
  const bool onThumb =
      t.x() < pt.x() && pt.x() < t.x() + t.width() && t.y() < pt.y() && pt.y() < t.y() + t.height();
  // The thumb has priority: when it covers a tick, the press starts a drag instead of jumping to
  // the mark.
  if (const int mark = onThumb ? -1 : MarkAt(pt); mark >= 0) {
    // A click on a tick goes to its mark exactly.
    if (marks_[size_t(mark)].position != g_.position) {
      SetPos(marks_[size_t(mark)].position);
      Notify();
    }
    // dragging_ stays false, so small moves before the release do not pull the position off the
    // mark.
    return true;
  }
  dragging_ = true;
  g_.grabOffset = 0;
  if (onThumb)
    g_.grabOffset = g_.vertical ? t.height() / 2 + t.y() - pt.y() : t.x() + t.width() / 2 - pt.x();
  DragTo(pt);
  return true;
}

bool VxSlider::Motion(QMouseEvent* e) {
  // A drag shows its own pictures in the video; the preview is for looking
  // without moving.
  if (tracksHover_ && !dragging_)
    emit Hovered(PositionAtPoint(e->position().toPoint()), e->position().toPoint());
  if (dragging_) {
    DragTo(e->position().toPoint());
  } else if (!marks_.empty()) {
    const int mark = MarkAt(e->position().toPoint());
    if (mark >= 0)
      QToolTip::showText(e->globalPosition().toPoint(), marks_[size_t(mark)].tip, this);
    else
      QToolTip::hideText();
  }
  return true;
}

bool VxSlider::Release(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return true;
  dragging_ = false;
  g_.grabOffset = 0;
  update();
  return true;
}

void VxSlider::DragTo(const QPoint& point) {
  const int32_t e = g_.PositionAt(size(), point);
  // Moves that stay on the same position post nothing, so the parent is not flooded while the
  // pointer wanders within one step.
  if (e == g_.position) return;
  g_.position = std::clamp(e, std::min(g_.min, g_.max), std::max(g_.min, g_.max));
  update();
  Notify();
}

void VxSlider::Notify() {
  ++notifications_;
  // The event queue takes ownership of the event. It carries the position as it is now, so later
  // changes do not alter what this event reports.
  if (QWidget* parent = parentWidget())
    QCoreApplication::postEvent(parent, new SliderNotifyEvent(this, g_.position));
  if (QAccessible::isActive()) {
    QAccessibleValueChangeEvent ev(this, g_.position);
    QAccessible::updateAccessibility(&ev);
  }
}

void VxSlider::MoveBy(int64_t delta) {
  const int64_t lo = std::min(g_.min, g_.max), hi = std::max(g_.min, g_.max);
  // The sum is formed in 64 bits and clamped before narrowing, so a large page near the end of the
  // range stops at the end instead of wrapping.
  const int32_t p = int32_t(std::clamp<int64_t>(int64_t(g_.position) + delta, lo, hi));
  if (p == g_.position) return;
  g_.position = p;
  update();
  Notify();
}

bool VxSlider::WantsKey(const QKeyEvent& e) const {
  // The keypad flag is ignored because it may accompany arrow keys; with Ctrl, Shift or Alt the
  // key is left to the window.
  if (!FocusRingVisible() || (e.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  switch (e.key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return false;
  }
}

void VxSlider::keyPressEvent(QKeyEvent* e) {
  if (!WantsKey(*e)) {
    e->ignore();  // the window's key
    return;
  }
  // One arrow press moves a hundredth of the range, at least 1: a range of 3600 steps by 36, and a
  // range of 50 by 1.
  const int64_t step = std::max<int64_t>(1, (int64_t(g_.max) - g_.min) / 100);
  const int64_t page = std::max<int64_t>(1, g_.page);
  switch (e->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
      MoveBy(step);
      break;
    case Qt::Key_Left:
    case Qt::Key_Up:
      MoveBy(-step);
      break;
    case Qt::Key_PageDown:
      MoveBy(page);
      break;
    case Qt::Key_PageUp:
      MoveBy(-page);
      break;
    case Qt::Key_Home:
      MoveBy(int64_t(g_.min) - g_.position);
      break;
    case Qt::Key_End:
      MoveBy(int64_t(g_.max) - g_.position);
      break;
    default:
      VxControl::keyPressEvent(e);
      return;
  }
}

}  // namespace controls
