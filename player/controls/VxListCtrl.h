#pragma once
// The skinned report list of recordings: single selection, no header, fixed
// row height, the skin's font and colours, rows drawn over the background copy
// with no row background (the selected row differs by its text colour only).
//
// The rows come from a model: the one the owner gives (SetModel: the playlist
// hands over its own rows, so they exist once), or the list's own, which the
// owner fills with the row operations below. Either way the list only draws
// and reports. Only the rows inside the view are drawn, so a list of 100 000
// rows paints as fast as one of twenty. A vertical scroll bar appears when the
// rows do not fit.
//
// Reports: ItemDoubleClicked(row) on a double click on a row (also Enter on
// the selected row), SelectionChanged(row) when the user selects a row.
// VxDialog turns the double click into OnListDoubleClick.
// User-interface thread only.

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "player/controls/VxControl.h"

class QAbstractItemModel;
class QScrollBar;

namespace controls {

class VxListCtrl : public VxControl {
  Q_OBJECT
 public:
  explicit VxListCtrl(QWidget* parent = nullptr, int controlNumber = 0);
  ~VxListCtrl() override;

  // Shows the rows of `model` (not owned; it outlives the list or is reset
  // first): row r's column c is the display text of the model's index (r, c).
  // Null goes back to the list's own rows. Resetting the model clears the
  // selection; inserted and removed rows keep it on its row.
  void SetModel(QAbstractItemModel* model);
  QAbstractItemModel* Model() const;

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

  // Rows. The changing operations act on the list's own rows only (with a
  // model given, they return -1 or false: its owner changes the model).
  // InsertItem puts a row with `text` in column 0 at `row` (appended when
  // out of range) and returns its index.
  int InsertItem(int row, const QString& text);
  bool SetItemText(int row, int column, const QString& text);
  QString ItemText(int row, int column) const;
  int ItemCount() const;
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

  // A row's small picture (the recording's thumbnail), drawn at the left of
  // the row, the row's height high with its proportions kept, the first
  // column's text moved right of it; the other columns stay where they are.
  // A null image: no picture yet, the row draws as without one. The owner
  // answers from what it has at hand (never decodes while asked), and calls
  // RowPictureChanged when a row's picture arrives.
  using RowImage = std::function<QImage(int row)>;
  void SetRowPicture(RowImage picture);
  void RowPictureChanged(int row);

  // Moving the selection (arrows, PageUp/PageDown, Home/End) and Enter, while
  // the focus ring shows.
  bool WantsKey(const QKeyEvent& e) const override;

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
  void Resized() override;

 private:
  void wheelEvent(QWheelEvent* e) final;
  void keyPressEvent(QKeyEvent* e) final;
  // Tooltips of the row under the pointer.
  bool event(QEvent* e) final;

  class OwnRows;
  void UpdateScrollBar();
  void Changed();
  void SelectByUser(int row);
  bool OwnRowsShown() const;
  void Connect(QAbstractItemModel* model);
  void RowsInserted(int first, int last);
  void RowsRemoved(int first, int last);
  void RowsReset();
  // Draws a row's picture at its left; the width it took (0: none).
  int DrawRowPicture(QPainter& p, const QRect& row, const QImage& picture) const;

  std::vector<int32_t> columnWidths_;
  QStringList columnTitles_;
  int rowHeight_ = 10;
  std::unique_ptr<OwnRows> own_;
  QPointer<QAbstractItemModel> model_;  // what is shown: own_ or the owner's
  std::vector<QMetaObject::Connection> connections_;
  int selected_ = -1;
  int mark_ = -1;
  int hot_ = -1;
  bool redraw_ = true;
  QScrollBar* scroll_;
  std::optional<QFont> font_;
  int lastPaintedRows_ = 0;
  RowText rowToolTip_, rowDescription_;
  RowImage rowPicture_;
};

}  // namespace controls
