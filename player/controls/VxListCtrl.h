#pragma once
// The skinned report list of recordings: single selection, no header, fixed
// row height, the skin's font and colours, rows drawn over the background copy
// with no row background (the selected row differs by its text colour only).
//
// The owner fills columns and rows; the list only draws and reports. Only the
// rows inside the view are drawn, so a list of 100 000 rows paints as fast as
// one of twenty. A vertical scroll bar appears when the rows do not fit.
//
// Reports: ItemDoubleClicked(row) on a double click on a row (also Enter on
// the selected row), SelectionChanged(row) when the user selects a row.
// VxDialog turns the double click into OnListDoubleClick.
// User-interface thread only.

#include <QFont>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "player/controls/VxControl.h"

class QScrollBar;

namespace controls {

class VxListCtrl : public VxControl {
  Q_OBJECT
 public:
  explicit VxListCtrl(QWidget* parent = nullptr, int controlNumber = 0);

  // The look of the skin record: one "ITEM" column per skin `column` entry
  // with its width, and the row height.
  void SetupFromSkin();

  // Columns.
  int InsertColumn(int index, const QString& title, int width);
  int ColumnCount() const { return int(columnWidths_.size()); }
  int ColumnWidth(int index) const;
  QString ColumnTitle(int index) const;
  void SetRowHeight(int pixels);
  int RowHeight() const { return rowHeight_; }

  // Rows. InsertItem puts a row with `text` in column 0 at `row` (appended when
  // out of range) and returns its index.
  int InsertItem(int row, const QString& text);
  bool SetItemText(int row, int column, const QString& text);
  QString ItemText(int row, int column) const;
  int ItemCount() const { return int(rows_.size()); }
  bool DeleteItem(int row);
  void DeleteAllItems();
  // Room for `rows` rows before filling a long list.
  void Reserve(int rows);

  // Selection (one row at most; -1 none). SetSelectedItem also makes it the
  // focused row and the selection mark; it does not scroll.
  int SelectedItem() const { return selected_; }
  void SetSelectedItem(int row);
  int SelectionMark() const { return mark_; }
  void SetSelectionMark(int row) { mark_ = row; }
  // The row under the pointer (-1 none).
  int HotItem() const { return hot_; }

  // Scrolling: the first row in view and the rows that fit.
  int TopIndex() const;
  int CountPerPage() const;
  // Scrolls the least that brings `row` fully into view.
  void EnsureVisible(int row);
  // The row at a point in list coordinates (-1 none).
  int RowAt(const QPoint& point) const;
  QRect RowRect(int row) const;

  // The redraw switch: while off, changes do not repaint (filling a long list).
  void SetRedraw(bool on);
  bool Redraw() const { return redraw_; }

  // What a row says beyond its columns: its tooltip (shown when the pointer
  // rests on it; the list's own tooltip elsewhere) and its accessible
  // description. The owner answers for a row number; empty: nothing.
  using RowText = std::function<QString(int row)>;
  void SetRowToolTip(RowText text) { rowToolTip_ = std::move(text); }
  void SetRowDescription(RowText text) { rowDescription_ = std::move(text); }
  QString RowToolTip(int row) const;
  QString RowDescription(int row) const;

  QAccessible::Role AccessibleRole() const override { return QAccessible::List; }
  // Rows drawn by the last paint (benchmarks and tests).
  int LastPaintedRows() const { return lastPaintedRows_; }

 signals:
  void ItemDoubleClicked(int row);
  void SelectionChanged(int row);

 protected:
  void OnBind() override;
  void Draw(QPainter& p) override;
  bool Press(QMouseEvent* e) override;
  bool Motion(QMouseEvent* e) override;
  bool DoubleClick(QMouseEvent* e) override;
  void Leave() override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void UpdateScrollBar();
  void Changed();
  void SelectByUser(int row);

  std::vector<int32_t> columnWidths_;
  QStringList columnTitles_;
  int rowHeight_ = 10;
  std::vector<QStringList> rows_;
  int selected_ = -1;
  int mark_ = -1;
  int hot_ = -1;
  bool redraw_ = true;
  QScrollBar* scroll_;
  std::optional<QFont> font_;
  int lastPaintedRows_ = 0;
  RowText rowToolTip_, rowDescription_;
};

}  // namespace controls
