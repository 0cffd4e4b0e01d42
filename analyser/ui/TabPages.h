#pragma once
// The six list tabs of the analyser's window: travel log, parking/stopping,
// over speed, sudden acceleration, sudden braking and driving report. Each
// pairs a map page host (CExplorer) with a list and three labels, fills
// itself from the shown run (its trip table and report rows already moved by
// the display time offset, its event files in the run's folder) and answers
// a row click by moving the map and showing the address.
// UI thread only; the pages are owned by the tab control.

#include <QAbstractTableModel>
#include <QDateTime>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analyser/analysis/AnalysisRun.h"
#include "analyser/analysis/EventFiles.h"
#include "analyser/analysis/MapScriptBridge.h"
#include "analyser/ui/Explorer.h"

class QLabel;
class QTableView;

namespace analysisui {

// The rows of a list: text cells, each row remembering its place in the fill
// so a click on a sorted list still means the row as filled. Filling is one
// reset, so thousands of rows cost the window no noticeable stall; the view
// asks only for the rows it shows.
class ListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  ListModel(QObject* parent, QStringList headings);
  struct Row {
    int filled = 0;
    std::vector<QString> cells;
    // Rows of one group (a trip's start and end) stay together, in their
    // filled order, when the list is sorted; -1: a group of its own.
    int group = -1;
    // Summary rows (the blank and the total) stay at the bottom.
    bool pinned = false;
  };
  void SetRows(std::vector<Row> rows);
  const std::vector<Row>& Rows() const { return rows_; }
  int FilledIndex(int row) const;
  QString Text(int row, int column) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // column -1: the filled order. Numbers sort as numbers; dates and times,
  // written with fixed digits, sort as they read (a trip marker before a
  // date is not part of its order).
  void sort(int column, Qt::SortOrder order) override;
  // The heading as the list shows it (broken over two lines when the column
  // is narrower than the heading on one).
  void SetShownHeading(int column, const QString& text);
  QString Heading(int column) const;

 private:
  QStringList headings_, shown_;
  std::vector<Row> rows_;
};

// An event list's rows made ahead of its fill (see EventRowMaker): the
// cells, each row's position and moment, and the widest cell of each column
// in font (empty: not measured).
struct EventListRows {
  std::vector<ListModel::Row> rows;
  std::vector<std::pair<std::string, std::string>> positions;
  std::vector<QDateTime> moments;
  QFont font;
  std::vector<int> widest;
};

// The rows of the parking list and of the point lists (over speed: marked)
// from their events, appended to out; any thread.
void AddParkRows(analysis::LogKind kind, std::vector<analysis::ParkEvent> events,
                 EventListRows& out);
void AddPointRows(analysis::LogKind kind, bool marked, std::vector<analysis::PointEvent> events,
                  EventListRows& out);
// Per column, the widest cell's advance in font (-1 for a column of no
// rows); any thread.
std::vector<int> WidestCells(const QFont& font, const std::vector<ListModel::Row>& rows,
                             size_t columns);

// The list tab's template numbers and texts.
struct ListPageLayout {
  int templateId, mapId, listId, criteriaId, periodId, addressId;  // addressId 0: none
  analysis::MapHost host;
  const char* pageFile;
  std::vector<std::pair<const char*, int>> columns;  // heading, width in pixels
};

class CTabListPage : public QWidget {
  Q_OBJECT
 public:
  // pageFolder: where the map pages are (the program's folder).
  CTabListPage(QWidget* parent, const ListPageLayout& layout, const QString& pageFolder);

  CExplorer* Map() const { return map_; }
  QTableView* List() const { return list_; }
  ListModel* Model() const { return model_; }
  int RowCount() const;
  QString CellText(int row, int column) const;  // as shown (after any sort)
  QLabel* Criteria() const { return criteria_; }
  QLabel* Period() const { return period_; }
  QLabel* Address() const { return address_; }

  // Clears the list, sets the labels and fills the rows from the run. The
  // page calls of the fill are made without waiting: filled() follows when
  // the page has answered what the tab shows (its address label), at once
  // when it shows nothing from the page.
  virtual void Fill(const analysis::AnalysisResult& shown) = 0;
  // A click on row (as filled: after a sort by a header click, the list's
  // click handler passes the row's filled index).
  virtual void RowClicked(int row) = 0;

  // CallScript on this page's host: n arguments joined by commas.
  void CallScript(const std::string& function, int n, const std::string& args, std::string& result);
  // updateMap and getAddress at a position without waiting: the address
  // label shows the answer when the page gives it (a later call's answer
  // comes later, so the label ends with the last position asked for).
  void ShowPosition(const std::string& latitude, const std::string& longitude);
  // The row's texts as tab-separated lines (the clipboard copy).
  QString RowsAsText(bool selectedOnly) const;

 signals:
  // The fill's answers from the page are in (see Fill).
  void filled();

 protected:
  void BeginFill(const std::string& criteria, const std::string& period);
  // As ShowPosition without waiting for the page: the address label is set
  // when the page answers (empty after CExplorer::kCallTimeoutMs), then
  // filled() is emitted.
  void ShowPositionThenFilled(const std::string& latitude, const std::string& longitude);
  // The page calls with the arguments CallScript makes of args, not waiting.
  void CallScriptLater(const std::string& function, int n, const std::string& args);
  void AddRow(const std::vector<QString>& cells, int group = -1, bool pinned = false);
  // Hands the rows of the fill to the list, in one go, and fits the columns.
  void EndFill();
  // The same with rows made elsewhere; widest as WidestCells gives it in the
  // list's font (empty: measured here).
  void TakeRows(std::vector<ListModel::Row> rows, std::vector<int> widest);

 public:
  // The room the window has beyond its designed size: the list takes all of
  // it, the map the extra height (the labels keep their places above, the
  // address moves down with the list's bottom). The columns are fitted again.
  void SetExtraRoom(QSize extra);

  // Sets the column widths for the rows shown: the layout's relative widths
  // spread over the list's width, but no column narrower than its widest
  // cell and heading in the list's font; a heading with spaces may take two
  // lines. Spare width is taken back from columns that have it, so the list
  // scrolls sideways only when the cells cannot fit at all.
  void FitColumns();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  const analysis::AnalysisResult* shown_ = nullptr;

 private:
  ListPageLayout layout_;
  CExplorer* map_;
  QTableView* list_;
  ListModel* model_;
  std::vector<ListModel::Row> filling_;
  std::vector<int> widest_;  // per column, the widest cell shown (-1: none)
  QFont widestFont_;         // what widest_ was measured in
  QLabel *criteria_, *period_, *address_ = nullptr;
  void PlaceMapAndList();
  void LookUpPosition(const std::string& latitude, const std::string& longitude, bool fill);
  QRect mapRect_, listRect_, addressRect_, criteriaRect_, periodRect_;
  QSize extra_{0, 0};  // room beyond the designed size
  int borrowed_ = 0;   // width the list took from the map
};

class CTabTourDiaryDlg : public CTabListPage {
  Q_OBJECT
 public:
  CTabTourDiaryDlg(QWidget* parent, const QString& pageFolder);
  void Fill(const analysis::AnalysisResult& shown) override;
  void RowClicked(int row) override;
  // Every trip of the period on the map, coloured by speed (green slow, red
  // fast) with a legend, when the page offers vxDrawTrips.
  void DrawTripsBySpeed(const analysis::AnalysisResult& shown);
  // Off: Fill leaves the trips to DrawTrips (the window makes their script
  // off the UI thread and sends it once the lists are filled).
  void SetFillDrawsTrips(bool on) { fillDrawsTrips_ = on; }
  // Sends a script TripsBySpeedScript made for the shown result.
  void DrawTrips(const QString& script);

 private:
  bool fillDrawsTrips_ = true;
};

// The page call that draws the trips by speed: at most maxPoints points.
// Reads the result's daySpeedPoints only (any thread).
QString TripsBySpeedScript(const analysis::AnalysisResult& shown, size_t maxPoints = 20000);

// The four event lists share their shape: one row per line of their file.
class CTabEventPage : public CTabListPage {
  Q_OBJECT
 public:
  CTabEventPage(QWidget* parent, const ListPageLayout& layout, const QString& pageFolder,
                const char* fileName);
  void RowClicked(int row) override;
  // The next Fill takes these rows instead of reading its event file (made
  // by EventRowMaker from the same run's event lines).
  void UseRows(EventListRows rows) { prepared_ = std::move(rows); }
  // The moment of a filled row on the camera's clock (invalid when none).
  QDateTime RowMoment(int row) const;
  // The position of a filled row, as the map is given it (empty when none).
  std::pair<std::string, std::string> RowPosition(int row) const;

 signals:
  // A row was double-clicked: the footage of its moment (camera's clock) is
  // wanted.
  void footageRequested(const QDateTime& moment);

 protected:
  // The fill: the labels, then (when any is set) the rows given by UseRows
  // or else made by fromFile, then the first row's place and address.
  void FillEvents(const analysis::AnalysisResult& shown, const std::string& criteria, bool any,
                  const std::function<EventListRows()>& fromFile);
  // After the fill: the first row's place and address, then filled().
  void ShowFirstPosition();
  // The position of each filled row, in row order.
  std::vector<std::pair<std::string, std::string>> positions_;
  // The moment of each filled row, in row order.
  std::vector<QDateTime> moments_;
  const char* fileName_;
  std::optional<EventListRows> prepared_;
};

class CTabParkDlg : public CTabEventPage {
  Q_OBJECT
 public:
  CTabParkDlg(QWidget* parent, const QString& pageFolder);
  void Fill(const analysis::AnalysisResult& shown) override;
};

class CTabOverSpeedDlg : public CTabEventPage {
  Q_OBJECT
 public:
  CTabOverSpeedDlg(QWidget* parent, const QString& pageFolder);
  void Fill(const analysis::AnalysisResult& shown) override;
};

class CTabAccelDlg : public CTabEventPage {
  Q_OBJECT
 public:
  CTabAccelDlg(QWidget* parent, const QString& pageFolder);
  void Fill(const analysis::AnalysisResult& shown) override;
};

class CTabDecelDlg : public CTabEventPage {
  Q_OBJECT
 public:
  CTabDecelDlg(QWidget* parent, const QString& pageFolder);
  void Fill(const analysis::AnalysisResult& shown) override;
};

class CTabTourReportDlg : public CTabListPage {
  Q_OBJECT
 public:
  CTabTourReportDlg(QWidget* parent, const QString& pageFolder);
  void Fill(const analysis::AnalysisResult& shown) override;
  void RowClicked(int row) override;
  // Polylineclear, drawPolyline once per segment, then the day's route file
  // point by point (a line equal to the one before is skipped); the page
  // draws while the window goes on.
  void DrawRoute(int day);
};

// Texts of the lists (exposed for tests).
QString DashedDateText(const std::string& date);                          // YYYY-MM-DD
QString ColonTimeText(const std::string& time);                           // HH:MM:SS
QString MonthDayStamp(const std::string& date, const std::string& time);  // MM-DD HH:MM:SS

}  // namespace analysisui
