/*
 * Draws and scrolls a table of text rows over the skin background, read either from rows the list
 * keeps itself or from a model given to SetModel. Both kinds go through the same model signals, so
 * every row change ends in the handlers that shift the selection, refit the scroll bar and
 * repaint. The scroll bar's value is the index of the first visible row, and hit testing, painting
 * and paging all start from it. User input goes through SelectByUser, which scrolls and reports;
 * SetSelectedItem changes the selection without emitting SelectionChanged.
 */
#include "player/controls/VxListCtrl.h"

#include <QAbstractTableModel>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "player/skin/SkinDescription.h"
#include "player/skin/SkinPainting.h"

namespace controls {

namespace {
// Must agree with the 10px width in the scroll bar's style sheet; RowRect gives up this many
// pixels on the right while the bar is visible.
constexpr int kScrollBarWidth = 10;
}

// The list's own rows, filled with the row operations when no model is given.
class VxListCtrl::OwnRows : public QAbstractTableModel {
 public:
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : columns_;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(rows_.size())) return {};
    // Rows may hold fewer texts than there are columns; value() answers a missing one with an
    // empty string.
    return rows_[size_t(index.row())].value(index.column());
  }

  // The row must lie in 0 to the row count, which InsertItem ensures. endInsertRows triggers the
  // list's RowsInserted, so the text has to be stored before it.
  void Insert(int row, const QString& text) {
    beginInsertRows({}, row, row);
    rows_.insert(rows_.begin() + row, QStringList{text});
    columns_ = std::max(columns_, 1);
    endInsertRows();
  }
  void Set(int row, int column, const QString& text) {
    QStringList& r = rows_[size_t(row)];
    while (r.size() <= column) r.append(QString());
    r[column] = text;
    // Raised before the signal, because index() gives an invalid index for a column at or beyond
    // columnCount. A text set in column 3 of a one-column table makes it four columns wide, with
    // blanks between.
    columns_ = std::max(columns_, column + 1);
    emit dataChanged(index(row, column), index(row, column), {Qt::DisplayRole});
  }
  // Moves the texts at and after the column one place right; rows too short to reach it are left
  // alone.
  void InsertBlankColumn(int column) {
    for (QStringList& r : rows_)
      if (r.size() > column) r.insert(column, QString());
  }
  void Remove(int row) {
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
  }
  void Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
  }
  void Reserve(int rows) { rows_.reserve(size_t(std::max(0, rows))); }

 private:
  std::vector<QStringList> rows_;
  int columns_ = 0;
};

VxListCtrl::VxListCtrl(QWidget* parent, int controlNumber) : VxControl(parent, controlNumber) {
  // Focus arrives by Tab only, so a click selects a row without taking the keyboard from another
  // control.
  setFocusPolicy(Qt::TabFocus);
  scroll_ = new QScrollBar(Qt::Vertical, this);
  scroll_->setObjectName(QStringLiteral("listScroll"));
  // A slim bar in the dark theme of the shipped skin, over the list's own
  // background; the skin does not draw one.
  scroll_->setStyleSheet(QStringLiteral(
      "QScrollBar:vertical { background: rgba(0,0,0,60); width: 10px; margin: 0; border: none; }"
      "QScrollBar::handle:vertical { background: rgba(200,210,222,110); border-radius: 4px;"
      " min-height: 24px; margin: 1px; }"
      "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->hide();
  // TopIndex reads the bar directly, so scrolling needs no more than a repaint.
  connect(scroll_, &QScrollBar::valueChanged, this, [this] { Changed(); });
  own_ = std::make_unique<OwnRows>();
  model_ = own_.get();
  Connect(model_);
}

VxListCtrl::~VxListCtrl() {
  // Members are destroyed after this body, own_ among them; were the connections still in place,
  // its destroyed signal would call back into a half-destroyed list.
  for (const QMetaObject::Connection& c : connections_) disconnect(c);
}

// The list does not take ownership of the model. Null returns to the list's own rows, which keep
// their contents while another model is shown. Setting the current model again does nothing, so
// the selection survives; a real change clears it.
void VxListCtrl::SetModel(QAbstractItemModel* model) {
  if (!model) model = own_.get();
  if (model == model_) return;
  for (const QMetaObject::Connection& c : connections_) disconnect(c);
  connections_.clear();
  model_ = model;
  Connect(model);
  RowsReset();
}

// Null stands for the list's own rows, matching what SetModel accepts for them.
QAbstractItemModel* VxListCtrl::Model() const { return OwnRowsShown() ? nullptr : model_.data(); }

bool VxListCtrl::OwnRowsShown() const { return model_ == own_.get(); }

void VxListCtrl::Connect(QAbstractItemModel* m) {
  connections_.push_back(connect(m, &QAbstractItemModel::rowsInserted, this,
                                 [this](const QModelIndex& parent, int first, int last) {
                                   if (!parent.isValid()) RowsInserted(first, last);
                                 }));
  connections_.push_back(connect(m, &QAbstractItemModel::rowsRemoved, this,
                                 [this](const QModelIndex& parent, int first, int last) {
                                   if (!parent.isValid()) RowsRemoved(first, last);
                                 }));
  connections_.push_back(
      connect(m, &QAbstractItemModel::modelReset, this, [this] { RowsReset(); }));
  connections_.push_back(connect(m, &QAbstractItemModel::layoutChanged, this, [this] {
    UpdateScrollBar();
    Changed();
  }));
  connections_.push_back(connect(m, &QAbstractItemModel::dataChanged, this,
                                 [this](const QModelIndex& from, const QModelIndex& to) {
                                   if (!redraw_) return;
                                   // One row more than a full page, because a row cut off at the
                                   // bottom edge is also on screen. With top 5 and 10 rows a page,
                                   // rows 5 to 15 are considered.
                                   const int top = TopIndex(), end = top + CountPerPage() + 1;
                                   for (int row = std::max(from.row(), top);
                                        row <= to.row() && row < end; ++row)
                                     update(RowRect(row));
                                 }));
  // A model destroyed while shown leaves the list empty, on its own rows.
  connections_.push_back(connect(m, &QObject::destroyed, this, [this] {
    // model_ already reads as null when its object announces its end. If another model has been
    // set meanwhile, it is not null and stays.
    if (!model_) SetModel(nullptr);
  }));
}

// Keeps the selection on the same item rather than the same number: two rows inserted at 3 move a
// selection at 3 to 5, while one at 2 stays. No selection (-1) is below any first row and is
// untouched.
void VxListCtrl::RowsInserted(int first, int last) {
  const int n = last - first + 1;
  if (selected_ >= first) selected_ += n;
  if (mark_ >= first) mark_ += n;
  UpdateScrollBar();
  Changed();
}

// Rows after the removed range move up and those inside it become -1. Removing 3 to 5 turns a
// selection at 7 into 4, and one at 4 into none. SelectionChanged is not emitted.
void VxListCtrl::RowsRemoved(int first, int last) {
  const int n = last - first + 1;
  auto shift = [&](int& row) {
    if (row > last)
      row -= n;
    else if (row >= first)
      row = -1;
  };
  shift(selected_);
  shift(mark_);
  shift(hot_);
  UpdateScrollBar();
  Changed();
}

void VxListCtrl::RowsReset() {
  selected_ = mark_ = hot_ = -1;
  UpdateScrollBar();
  Changed();
}

int VxListCtrl::ItemCount() const { return model_ ? model_->rowCount() : 0; }

void VxListCtrl::OnBind() {
  // Dropped so that the next Draw builds the font from the newly bound record.
  font_.reset();
  if (auto* props = Record()->PropsAs<skin::SkinListProps>())
    if (props->rowHeight >= 0) rowHeight_ = props->rowHeight;
  UpdateScrollBar();
}

// Replaces the columns with those of the skin; without a bound record or list properties the
// present ones stay. A negative row height in the skin leaves the current height.
void VxListCtrl::SetupFromSkin() {
  auto* props = Record() ? Record()->PropsAs<skin::SkinListProps>() : nullptr;
  if (!props) return;
  columnWidths_.clear();
  columnTitles_.clear();
  const std::vector<int32_t> widths = skin::ListColumnWidths(*props);
  for (size_t i = 0; i < widths.size(); ++i)
    InsertColumn(int(i), QStringLiteral("ITEM"), widths[i]);
  if (props->rowHeight >= 0) SetRowHeight(props->rowHeight);
}

// An index out of range is clamped to the nearest end, and the index really used is returned.
// Texts in the list's own rows move right along with their columns; a model set from outside is
// not touched.
int VxListCtrl::InsertColumn(int index, const QString& title, int width) {
  index = std::clamp(index, 0, ColumnCount());
  columnWidths_.insert(columnWidths_.begin() + index, width);
  columnTitles_.insert(index, title);
  own_->InsertBlankColumn(index);
  Changed();
  return index;
}

int VxListCtrl::ColumnWidth(int index) const {
  return index >= 0 && index < ColumnCount() ? columnWidths_[size_t(index)] : 0;
}

QString VxListCtrl::ColumnTitle(int index) const { return columnTitles_.value(index); }

void VxListCtrl::SetRowHeight(int pixels) {
  rowHeight_ = std::max(0, pixels);
  UpdateScrollBar();
  Changed();
}

// Works on the list's own rows only and returns -1 while another model is shown. A row out of
// range, -1 included, appends.
int VxListCtrl::InsertItem(int row, const QString& text) {
  if (!OwnRowsShown()) return -1;
  if (row < 0 || row > ItemCount()) row = ItemCount();
  own_->Insert(row, text);
  return row;
}

bool VxListCtrl::SetItemText(int row, int column, const QString& text) {
  if (!OwnRowsShown() || row < 0 || row >= ItemCount() || column < 0) return false;
  own_->Set(row, column, text);
  return true;
}

QString VxListCtrl::ItemText(int row, int column) const {
  if (!model_ || row < 0 || row >= ItemCount() || column < 0) return QString();
  return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
}

bool VxListCtrl::DeleteItem(int row) {
  if (!OwnRowsShown() || row < 0 || row >= ItemCount()) return false;
  own_->Remove(row);
  return true;
}

// Rows of an outside model are not the list's to delete; there only the selection, mark and hot
// row are cleared.
void VxListCtrl::DeleteAllItems() {
  if (OwnRowsShown())
    own_->Clear();
  else
    RowsReset();
}

void VxListCtrl::Reserve(int rows) { own_->Reserve(rows); }

// A row out of range clears the selection. mark_ keeps the last selected row when that happens,
// since it is written only for a real row.
void VxListCtrl::SetSelectedItem(int row) {
  if (row < -1 || row >= ItemCount()) row = -1;
  if (row == selected_) return;
  selected_ = row;
  if (row >= 0) mark_ = row;
  Changed();
  if (QAccessible::isActive() && row >= 0) {
    QAccessibleEvent ev(this, QAccessible::Selection);
    ev.setChild(row);
    QAccessible::updateAccessibility(&ev);
  }
}

int VxListCtrl::TopIndex() const { return scroll_->isVisible() ? scroll_->value() : 0; }

// Counts whole rows, but at least one, so paging still moves in a list lower than a row. Without a
// row height everything counts as one page, which keeps the scroll bar hidden.
int VxListCtrl::CountPerPage() const {
  return rowHeight_ > 0 ? std::max(1, height() / rowHeight_) : ItemCount();
}

// Scrolls no further than needed: with 10 rows a page and top 0, row 12 sets the top to 3, so it
// becomes the last whole row.
void VxListCtrl::EnsureVisible(int row) {
  if (row < 0 || row >= ItemCount() || !scroll_->isVisible()) return;
  const int top = TopIndex(), page = CountPerPage();
  if (row < top)
    scroll_->setValue(row);
  else if (row >= top + page)
    scroll_->setValue(row - page + 1);
}

// The inverse of RowRect: with top 5 and rows 20 pixels high, y = 47 gives 5 + 2 = 7. The area
// below the last row gives -1.
int VxListCtrl::RowAt(const QPoint& point) const {
  if (rowHeight_ <= 0 || point.y() < 0 || !rect().contains(point)) return -1;
  const int row = TopIndex() + point.y() / rowHeight_;
  return row < ItemCount() ? row : -1;
}

QRect VxListCtrl::RowRect(int row) const {
  const int w = width() - (scroll_->isVisible() ? kScrollBarWidth : 0);
  return QRect(0, (row - TopIndex()) * rowHeight_, w, rowHeight_);
}

// Turn this off around bulk changes: repaints and scroll bar updates are then skipped, while
// selection shifts still happen. Turning it on catches up with a single update of both.
void VxListCtrl::SetRedraw(bool on) {
  redraw_ = on;
  if (on) {
    UpdateScrollBar();
    update();
  }
}

void VxListCtrl::Changed() {
  if (redraw_) update();
}

// The range ends where the last page is full: 25 rows at 10 a page give 0 to 15, and top 15 shows
// rows 15 to 24. setRange also pulls in a value that removed rows have left too high.
void VxListCtrl::UpdateScrollBar() {
  if (!redraw_) return;
  const int page = CountPerPage();
  const int overflow = ItemCount() - page;
  if (overflow > 0 && rowHeight_ > 0) {
    scroll_->setRange(0, overflow);
    scroll_->setPageStep(page);
    scroll_->setSingleStep(1);
    scroll_->setGeometry(width() - kScrollBarWidth, 0, kScrollBarWidth, height());
    scroll_->show();
  } else {
    // Reset before hiding, so that a bar shown again later starts at the first row.
    scroll_->setValue(0);
    scroll_->hide();
  }
}

void VxListCtrl::Resized() { UpdateScrollBar(); }

void VxListCtrl::Draw(QPainter& p) {
  lastPaintedRows_ = 0;
  auto* props = Record() ? Record()->PropsAs<skin::SkinListProps>() : nullptr;
  if (!props || rowHeight_ <= 0 || ItemCount() == 0) return;
  if (!font_) font_ = skin::ListRowFont(*props, this);
  const int top = TopIndex();
  // The extra row covers one partly visible at the bottom edge.
  const int last = std::min(ItemCount(), top + height() / rowHeight_ + 1);
  const QRect dirty = p.clipBoundingRect().toAlignedRect();
  const int columns = std::min(ColumnCount(), model_->columnCount());
  QStringList texts;
  for (int row = top; row < last; ++row) {
    const QRect r = RowRect(row);
    // An empty clip rectangle means the painter has no clipping, so then every visible row is
    // drawn; otherwise rows outside the area to repaint are skipped.
    if (!dirty.isEmpty() && !r.intersects(dirty)) continue;
    texts.clear();
    for (int c = 0; c < columns; ++c)
      texts << model_->data(model_->index(row, c), Qt::DisplayRole).toString();
    const QImage picture = rowPicture_ ? rowPicture_(row) : QImage();
    const int inset = picture.isNull() || columnWidths_.empty() ? 0 : DrawRowPicture(p, r, picture);
    if (inset > 0) {
      // The first column gives up the picture's room; the others keep their place.
      std::vector<int32_t> widths = columnWidths_;
      widths[0] = std::max(0, widths[0] - inset);
      // The name narrowed by the picture keeps its end: the recordings of one
      // drive differ only in their last digits (their time), which an
      // ellipsis at the end would hide; its start (the category and the
      // day) is the same down the tab.
      texts[0] = QFontMetrics(*font_, p.device())
                     .elidedText(texts[0], Qt::ElideLeft, std::max(0, widths[0] - 2));
      skin::PaintListRow(*props, p, *font_, r.adjusted(inset, 0, 0, 0), widths, texts.constData(),
                         int(texts.size()), row == selected_);
    } else {
      skin::PaintListRow(*props, p, *font_, r, columnWidths_, texts.constData(), int(texts.size()),
                         row == selected_);
    }
    ++lastPaintedRows_;
  }
}

// Returns the room taken from the first column, with a two-pixel gap, or 0 if nothing was drawn.
// The picture keeps its proportions but gets at most half the column. A 160 by 90 picture in a
// 20-pixel row scales to 32 by 18; in a 50-pixel column only its left 25 pixels show, and 27 is
// returned.
int VxListCtrl::DrawRowPicture(QPainter& p, const QRect& row, const QImage& picture) const {
  // One pixel above and below so neighbouring rows' pictures never touch.
  const int h = std::max(1, row.height() - 2);
  const int w = std::max(1, int(std::lround(double(h) * picture.width() / picture.height())));
  const int room = std::min(w, columnWidths_.empty() ? 0 : int(columnWidths_[0]) / 2);
  if (room <= 0) return 0;
  const QRect box(row.left(), row.top() + 1, room, h);
  p.save();
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  // Intersecting keeps the clip already set on the painter; replacing it would let the picture
  // spill outside the area being repainted.
  p.setClipRect(box, Qt::IntersectClip);
  p.drawImage(QRect(box.topLeft(), QSize(w, h)), picture);
  p.restore();
  return room + 2;
}

void VxListCtrl::SetRowPicture(RowImage picture) {
  rowPicture_ = std::move(picture);
  if (redraw_) update();
}

void VxListCtrl::RowPictureChanged(int row) {
  // The row just after the page is included, as it may be partly visible.
  if (!redraw_ || row < TopIndex() || row > TopIndex() + CountPerPage()) return;
  update(RowRect(row));
}

QString VxListCtrl::RowToolTip(int row) const {
  if (row < 0 || row >= ItemCount() || !rowToolTip_) return QString();
  return rowToolTip_(row);
}

QString VxListCtrl::RowDescription(int row) const {
  if (row < 0 || row >= ItemCount() || !rowDescription_) return QString();
  return rowDescription_(row);
}

// A row without a tip text leaves the event to the base class.
bool VxListCtrl::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(e);
    const int row = RowAt(help->pos());
    const QString text = RowToolTip(row);
    if (!text.isEmpty()) {
      // Shown for as long as the pointer stays on that row.
      QToolTip::showText(help->globalPos(), text, this, RowRect(row));
      return true;
    }
  }
  return VxControl::event(e);
}

// The common path for mouse and keyboard selection. Row -1, a click on empty space, keeps the
// current selection. The row is scrolled into view even if already selected, but SelectionChanged
// is emitted only for a different one.
void VxListCtrl::SelectByUser(int row) {
  if (row < 0) return;
  const bool changed = row != selected_;
  SetSelectedItem(row);
  EnsureVisible(row);
  if (changed) emit SelectionChanged(row);
}

bool VxListCtrl::Press(QMouseEvent* e) {
  if (e->button() == Qt::LeftButton || e->button() == Qt::RightButton)
    SelectByUser(RowAt(e->position().toPoint()));
  return true;
}

// Selects first, so listeners of ItemDoubleClicked find the row already current.
bool VxListCtrl::DoubleClick(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return true;
  const int row = RowAt(e->position().toPoint());
  SelectByUser(row);
  if (row >= 0) emit ItemDoubleClicked(row);
  return true;
}

bool VxListCtrl::Motion(QMouseEvent* e) {
  hot_ = RowAt(e->position().toPoint());
  return true;
}

void VxListCtrl::Leave() { hot_ = -1; }

void VxListCtrl::wheelEvent(QWheelEvent* e) {
  if (!scroll_->isVisible()) return;
  // A usual wheel notch reports 120, and 120 / 40 = 3. Turning away from the user is positive and
  // lowers the top row.
  const int steps = e->angleDelta().y() / 40;  // three rows a notch
  scroll_->setValue(scroll_->value() - steps);
  e->accept();
}

bool VxListCtrl::WantsKey(const QKeyEvent& e) const {
  // The list takes keys only while its focus ring shows. The keypad flag is masked out so that the
  // keypad's arrows and Enter count as unmodified keys.
  if (!FocusRingVisible() || (e.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
  switch (e.key()) {
    case Qt::Key_Down:
    case Qt::Key_Up:
    case Qt::Key_PageDown:
    case Qt::Key_PageUp:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return ItemCount() > 0;
    default:
      return false;
  }
}

void VxListCtrl::keyPressEvent(QKeyEvent* e) {
  if (!WantsKey(*e)) {
    e->ignore();  // the window's key
    return;
  }
  const int n = ItemCount();
  if (n == 0) return VxControl::keyPressEvent(e);
  const int cur = selected_ < 0 ? -1 : selected_;
  int next = cur;
  switch (e->key()) {
    case Qt::Key_Down:
      next = std::min(n - 1, cur + 1);
      break;
    case Qt::Key_Up:
      // With nothing selected, cur is -1 and both Up and Down land on row 0.
      next = std::max(0, cur - 1);
      break;
    case Qt::Key_PageDown:
      next = std::min(n - 1, std::max(0, cur) + CountPerPage());
      break;
    case Qt::Key_PageUp:
      next = std::max(0, cur - CountPerPage());
      break;
    case Qt::Key_Home:
      next = 0;
      break;
    case Qt::Key_End:
      next = n - 1;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter opens the selected row through the same signal as a double click, and does nothing
      // without a selection.
      if (selected_ >= 0) emit ItemDoubleClicked(selected_);
      return;
    default:
      return VxControl::keyPressEvent(e);
  }
  // At either end next equals the selected row, so the key scrolls it into view without another
  // SelectionChanged.
  SelectByUser(next);
}

}  // namespace controls
