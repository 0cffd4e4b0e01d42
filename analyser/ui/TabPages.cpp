/*
 * Builds the analyser's tab pages, each a map beside a sortable list, and fills them from an
 * AnalysisResult. The travel log and the report collect rows with BeginFill, AddRow and EndFill,
 * the event pages take theirs ready made or from a file in FillEvents; both ways end in TakeRows,
 * which measures the cells, hands the rows to ListModel and lets FitColumns share out the width. A
 * row keeps the number it was filled with, and clicks go by that number, so sorting does not break
 * the link to trips and positions. Pages hold a pointer to the result, which has to stay alive
 * while they show it.
 */
#include "analyser/ui/TabPages.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>

#include "analyser/analysis/EventFiles.h"
#include "analyser/analysis/Report.h"
#include "analyser/analysis/TextRules.h"
#include "analyser/ui/FootageLink.h"
#include "platform/TextFile8.h"

namespace analysisui {

using analysis::MapHost;

namespace {

// The pages' templates are laid out in dialog units of 1.5 × 1.625 pixels.
// The narrowest the map gets when a list borrows its width.
constexpr int kSmallestMap = 260;

// Fractions are cut off, not rounded: Dlu(7, 7, 360, 350) is a rectangle at 10, 11 of 540 by 568
// pixels.
QRect Dlu(int x, int y, int w, int h) {
  return QRect(int(x * 1.5), int(y * 1.625), int(w * 1.5), int(h * 1.625));
}

// A position past the end reads as a blank, so the date and time texts below keep their fixed
// length even for short input.
char At(const std::string& s, size_t i) { return i < s.size() ? s[i] : ' '; }

const QString kStart = QStringLiteral("\u250F");  // ┏
const QString kEnd = QStringLiteral("\u2517");    // ┗

QString Latin1(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// Any index outside 0 to 4 gives the report's layout. The numbers beside the headings are relative
// widths, not pixels: FitColumns scales them to the room the list has. The order of the headings
// has to match the order in which the Fill methods and the row builders add their cells.
ListPageLayout PageLayout(int index) {
  const std::vector<std::pair<const char*, int>> dateTime = {{"Date", 128}, {"Time", 128}};
  switch (index) {
    case 0:
      return {129,
              1017,
              1018,
              1019,
              1020,
              1024,
              MapHost::TravelLog,
              "GoogleMapWide.html",
              {{"Date", 128}, {"Time", 128}, {"Distance[Km]", 127}}};
    case 1:
      return {130,
              1023,
              1025,
              1026,
              1027,
              1029,
              MapHost::Parking,
              "GoogleMapWide.html",
              {{"Start", 127}, {"End", 127}, {"Time", 129}}};
    case 2:
      return {151,
              1082,
              1085,
              1083,
              1084,
              1086,
              MapHost::OverSpeed,
              "GoogleMapWide.html",
              {{"Date", 128}, {"Time", 128}, {"Speed", 127}}};
    case 3:
      return {131,
              1028,
              1030,
              1031,
              1032,
              1034,
              MapHost::Acceleration,
              "GoogleMapWide.html",
              {{"Date", 128}, {"Time", 128}, {"Speed difference", 127}}};
    case 4:
      return {132,
              1033,
              1035,
              1036,
              1037,
              1039,
              MapHost::Braking,
              "GoogleMapWide.html",
              {{"Date", 128}, {"Time", 128}, {"Speed difference", 127}}};
    default:
      return {133,
              1042,
              1041,
              1038,
              1040,
              0,
              MapHost::Report,
              "GoogleMap.html",
              {{"Start", 95},
               {"End", 95},
               {"Distance[Km]", 70},
               {"Average speed[Km/h]", 90},
               {"Number of sudden accelerations", 85},
               {"Number of sudden braking", 85}}};
  }
}

// A bridge over one host, for CallScript's argument splitting and result rule.
class HostBridge : public analysis::MapScriptBridge {
 public:
  // The bridge borrows the host and does not delete it. As it serves just this one, Invoke ignores
  // the MapHost it is given, and without a host it answers with an empty value.
  explicit HostBridge(CExplorer* e) : e_(e) {}
  analysis::ScriptValue Invoke(MapHost, const std::string& function,
                               const std::vector<std::string>& args) override {
    return e_ ? e_->Invoke(function, args) : analysis::ScriptValue{};
  }

 private:
  CExplorer* e_;
};

}  // namespace

// The date comes as eight digits: 20240305 becomes 2024-03-05, and a bare 2024 becomes 2024 with
// blanks between the dashes.
QString DashedDateText(const std::string& d) {
  return Latin1(std::string{At(d, 0), At(d, 1), At(d, 2), At(d, 3), '-', At(d, 4), At(d, 5), '-',
                            At(d, 6), At(d, 7)});
}

QString ColonTimeText(const std::string& t) {
  return Latin1(std::string{At(t, 0), At(t, 1), ':', At(t, 2), At(t, 3), ':', At(t, 4), At(t, 5)});
}

// The year is dropped to keep the cell narrow: 20240305 and 142530 give 03-05 14:25:30.
QString MonthDayStamp(const std::string& d, const std::string& t) {
  return Latin1(std::string{At(d, 4), At(d, 5), '-', At(d, 6), At(d, 7), ' '}) + ColonTimeText(t);
}

// ---------------------------------------------------------------- model

ListModel::ListModel(QObject* parent, QStringList headings)
    : QAbstractTableModel(parent), headings_(std::move(headings)) {
  // In the window's language (the texts are the English ones where the
  // suite's language has none).
  for (QString& h : headings_)
    h = QCoreApplication::translate("Verdo_Vavud", h.toUtf8().constData());
  // Two copies are kept: headings_ stays on one line and is what FitColumns measures, while shown_
  // may later hold a form broken over two lines.
  shown_ = headings_;
}

// The rows need their filled numbers set by the caller. The reset makes the view drop its
// selection and every index it held into the old rows.
void ListModel::SetRows(std::vector<Row> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

// Turns a place in the list as now sorted into the number the row was filled with; -1 for a place
// that does not exist, which the click handlers ignore.
int ListModel::FilledIndex(int row) const {
  return row >= 0 && size_t(row) < rows_.size() ? rows_[size_t(row)].filled : -1;
}

// A row may hold fewer cells than there are columns; the missing ones read as empty.
QString ListModel::Text(int row, int column) const {
  if (row < 0 || size_t(row) >= rows_.size() || column < 0) return QString();
  const auto& cells = rows_[size_t(row)].cells;
  return size_t(column) < cells.size() ? cells[size_t(column)] : QString();
}

int ListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(rows_.size());
}

int ListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(headings_.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return QVariant();
  if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
    return Text(index.row(), index.column());
  if (role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return QVariant();
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
      section < shown_.size())
    return shown_[section];
  // Assistive tools get the heading without the line break the shown form may have.
  if (orientation == Qt::Horizontal && role == Qt::AccessibleTextRole && section >= 0 &&
      section < headings_.size())
    return headings_[section];
  if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole) return int(Qt::AlignCenter);
  return QVariant();
}

namespace {

// A cell's place in a sort: numbers by value, ahead of texts; texts (dates
// and times with fixed digits read in order) without a trip marker.
struct SortKey {
  bool number = false;
  double value = 0;
  QString text;
};

// The corner sign of a trip's rows is taken off first, as it would otherwise outrank the date. A
// cell such as 12.50 becomes a number; 2024-03-05 does not parse as one and stays text.
SortKey KeyOf(const QString& cell) {
  SortKey k;
  QString t = cell.trimmed();
  if (t.startsWith(kStart) || t.startsWith(kEnd)) t.remove(0, 1);
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (ok && !t.isEmpty()) {
    k.number = true;
    k.value = v;
  }
  k.text = t;
  return k;
}

// By value 9.5 comes before 12.0, where a text comparison would put it after. A number against a
// text counts as smaller, so a mixed column has a defined order.
int Compare(const SortKey& a, const SortKey& b) {
  if (a.number && b.number) return a.value < b.value ? -1 : (a.value > b.value ? 1 : 0);
  if (a.number != b.number) return a.number ? -1 : 1;
  return QString::compare(a.text, b.text);
}

}  // namespace

// The rows first go back to their filled order, for two reasons: rows of one group stand side by
// side again, which the grouping below depends on, and the outcome does not depend on earlier
// sorts. With a column out of range, such as the -1 of a cleared sort indicator, that filled order
// is the result.
void ListModel::sort(int column, Qt::SortOrder order) {
  emit layoutAboutToBeChanged();
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const Row& a, const Row& b) { return a.filled < b.filled; });
  if (column >= 0 && column < headings_.size()) {
    const size_t c = size_t(column);
    // The groups in filled order, each with its key: the first cell of the
    // column that its rows fill (a trip's distance is on its end row).
    struct Group {
      std::vector<Row> rows;
      SortKey key;
      bool keyed = false;
    };
    std::vector<Group> groups;
    std::vector<Row> pinned;
    // No row can continue a group numbered -2, so the first row that is not pinned opens one and
    // groups.back() has something to return.
    int lastGroup = -2;
    for (Row& r : rows_) {
      if (r.pinned) {
        pinned.push_back(std::move(r));
        continue;
      }
      // Neighbours with the same number from 0 up share a group; a row with a negative number
      // stands alone.
      if (r.group < 0 || r.group != lastGroup) groups.emplace_back();
      lastGroup = r.group;
      Group& g = groups.back();
      // In the travel log the distance cell of a trip's start row is empty, so the key comes from
      // its end row; sorted by date, the start row already gives it.
      if (!g.keyed && c < r.cells.size() && !r.cells[c].isEmpty()) {
        g.key = KeyOf(r.cells[c]);
        g.keyed = true;
      }
      g.rows.push_back(std::move(r));
    }
    // Descending order turns the comparison round instead of reversing the outcome, so groups with
    // equal keys keep their filled order both ways, and those without a value stay last both ways.
    std::stable_sort(groups.begin(), groups.end(), [order](const Group& a, const Group& b) {
      if (a.keyed != b.keyed) return a.keyed;  // groups without a value go last
      const int cmp = Compare(a.key, b.key);
      return order == Qt::AscendingOrder ? cmp < 0 : cmp > 0;
    });
    // The rows were moved out into the groups, so the list is built anew from them. Pinned rows
    // follow at the end in filled order, which keeps the blank line and the total at the bottom
    // however the list is sorted.
    rows_.clear();
    for (Group& g : groups)
      for (Row& r : g.rows) rows_.push_back(std::move(r));
    for (Row& r : pinned) rows_.push_back(std::move(r));
  }
  emit layoutChanged();
}

void ListModel::SetShownHeading(int column, const QString& text) {
  // FitColumns calls this for every column each time it runs; an unchanged heading returns here
  // and does not bother the view.
  if (column < 0 || column >= shown_.size() || shown_[column] == text) return;
  shown_[column] = text;
  emit headerDataChanged(Qt::Horizontal, column, column);
}

QString ListModel::Heading(int column) const {
  return column >= 0 && column < headings_.size() ? headings_[column] : QString();
}

// ---------------------------------------------------------------- base

CTabListPage::CTabListPage(QWidget* parent, const ListPageLayout& layout, const QString& pageFolder)
    : QWidget(parent), layout_(layout) {
  setObjectName(QString::number(layout.templateId));
  // The report has six columns against three on the other pages, so its map is narrower and its
  // list starts further left.
  const bool report = layout.templateId == 133;
  map_ = new CExplorer(this, layout.mapId, pageFolder + u'/' + QLatin1String(layout.pageFile));
  mapRect_ = report ? Dlu(7, 7, 263, 350) : Dlu(7, 7, 360, 350);
  map_->setGeometry(mapRect_);
  const int lx = report ? 280 : 374;
  criteria_ = new QLabel(QStringLiteral("Criteria :"), this);
  criteria_->setObjectName(QString::number(layout.criteriaId));
  criteriaRect_ = Dlu(lx, 19, report ? 352 : 258, 12);
  criteria_->setGeometry(criteriaRect_);
  period_ = new QLabel(QStringLiteral("Date and time :"), this);
  period_->setObjectName(QString::number(layout.periodId));
  // Room for a second line: the part of the period analysed when a run
  // left later days out.
  periodRect_ = Dlu(lx, 33, report ? 352 : 258, 18);
  period_->setGeometry(periodRect_);
  period_->setWordWrap(true);
  period_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QStringList headings;
  for (const auto& c : layout.columns) headings << QString::fromLatin1(c.first);
  model_ = new ListModel(this, headings);
  list_ = new QTableView(this);
  list_->setObjectName(QString::number(layout.listId));
  list_->setModel(model_);
  listRect_ = report ? Dlu(280, 51, 352, 306) : Dlu(374, 51, 258, 283);
  list_->setGeometry(listRect_);
  // Widths for the headings now, for the cells once the list is filled.
  FitColumns();
  list_->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
  list_->horizontalHeader()->setHighlightSections(false);
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 8);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setShowGrid(false);
  list_->setWordWrap(false);
  list_->setAccessibleName(headings.join(QStringLiteral(", ")));
  // A header click sorts by that column; a row click still means the row as
  // filled.
  list_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  // Enabling this sorts at once by the header's indicator. The section -1 set just before makes
  // that first sort keep the filled order.
  list_->setSortingEnabled(true);
  // The index names the row as it stands now; FilledIndex turns it into the filled number the
  // pages' RowClicked expects.
  connect(list_, &QTableView::clicked, this,
          [this](const QModelIndex& index) { RowClicked(model_->FilledIndex(index.row())); });
  if (layout.addressId != 0) {
    address_ = new QLabel(QStringLiteral("Address :"), this);
    address_->setObjectName(QString::number(layout.addressId));
    addressRect_ = Dlu(374, 341, 258, 16);
    address_->setGeometry(addressRect_);
  }
}

// The new geometry is worked out from the design rectangles, not from the current ones, so
// repeated calls do not add up. A negative size counts as 0. The map and the list are placed by
// FitColumns, because their common edge depends on how much width the columns need.
void CTabListPage::SetExtraRoom(QSize extra) {
  extra_ = extra.expandedTo(QSize(0, 0));
  const int w = extra_.width(), h = extra_.height();
  criteria_->setGeometry(criteriaRect_.adjusted(0, 0, w, 0));
  period_->setGeometry(periodRect_.adjusted(0, 0, w, 0));
  if (address_) address_->setGeometry(addressRect_.translated(0, h).adjusted(0, 0, w, 0));
  FitColumns();
}

// The map's right edge and the list's left edge move by the same amount, so the gap between them
// stays as designed. Extra width goes to the list alone, extra height to both.
void CTabListPage::PlaceMapAndList() {
  const int w = extra_.width(), h = extra_.height();
  map_->setGeometry(mapRect_.adjusted(0, 0, -borrowed_, h));
  list_->setGeometry(listRect_.adjusted(-borrowed_, 0, w, h));
}

void CTabListPage::CallScript(const std::string& function, int n, const std::string& args,
                              std::string& result) {
  HostBridge bridge(map_);
  bridge.CallScript(layout_.host, function, n, args, result);
}

void CTabListPage::ShowPosition(const std::string& latitude, const std::string& longitude) {
  LookUpPosition(latitude, longitude, false);
}

void CTabListPage::ShowPositionThenFilled(const std::string& latitude,
                                          const std::string& longitude) {
  LookUpPosition(latitude, longitude, true);
}

void CTabListPage::CallScriptLater(const std::string& function, int n, const std::string& args) {
  map_->CallLater(function, analysis::MapScriptBridge::SplitArguments(n, args));
}

// Moves the map to the point and asks the page for its address. A fill also has to end in
// filled(), even when the page gives no answer, and so gets a timer beside the request; a click on
// a row has nothing waiting for it and goes without.
void CTabListPage::LookUpPosition(const std::string& latitude, const std::string& longitude,
                                  bool fill) {
  const std::string both = latitude + ',' + longitude;
  CallScriptLater("updateMap", 2, both);
  // The answer or, for a fill, the time-out, whichever comes first.
  auto answered = std::make_shared<bool>(false);
  QPointer<CTabListPage> self(this);
  // Both the answer and the timer hold a copy of this function, so the flag they share has to live
  // on the heap: whichever comes second finds it set and does nothing. The QPointer covers an
  // answer that arrives after the page was destroyed.
  auto finish = [self, answered, fill](const std::string& address) {
    if (*answered || !self) return;
    *answered = true;
    if (self->address_)
      self->address_->setText(QStringLiteral("Address : ") +
                              QString::fromUtf8(address.data(), qsizetype(address.size())));
    // On a time-out the address is empty and the label falls back to its bare caption, but the
    // signal still goes out.
    if (fill) emit self->filled();
  };
  map_->CallLater(
      "getAddress", analysis::MapScriptBridge::SplitArguments(2, both),
      [finish](const analysis::ScriptValue& v) { finish(analysis::ScriptResultText(v)); });
  if (!fill) return;
  // A page that is still loading cannot answer yet, so the time allowed for loading is added to
  // that of the call.
  const int wait = CExplorer::kCallTimeoutMs +
                   (map_->State() == CExplorer::LoadState::Loading ? CExplorer::kLoadTimeoutMs : 0);
  QTimer::singleShot(wait, this, [finish] { finish(std::string()); });
}

// Starts a fill with an empty list. The sort indicator is cleared too, or the new rows would come
// up under the sort the user chose for the old ones. Nothing added by AddRow shows before EndFill.
void CTabListPage::BeginFill(const std::string& criteria, const std::string& period) {
  filling_.clear();
  model_->SetRows({});
  widest_.clear();
  list_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  criteria_->setText(Latin1(criteria));
  period_->setText(Latin1(period));
}

void CTabListPage::AddRow(const std::vector<QString>& cells, int group, bool pinned) {
  ListModel::Row row;
  // The number of rows collected so far becomes this row's lasting number, starting at 0.
  row.filled = int(filling_.size());
  row.cells = cells;
  row.group = group;
  row.pinned = pinned;
  // Short rows are filled up with empty cells, so AddRow with no cells gives a blank line.
  row.cells.resize(layout_.columns.size());
  filling_.push_back(std::move(row));
}

void CTabListPage::EndFill() {
  std::vector<ListModel::Row> rows = std::move(filling_);
  // A vector that was moved from has no guaranteed content; this makes it empty for the next fill.
  filling_.clear();
  TakeRows(std::move(rows), {});
}

void CTabListPage::TakeRows(std::vector<ListModel::Row> rows, std::vector<int> widest) {
  const size_t columns = size_t(model_->columnCount());
  // Widths handed in count only if there is one for each column; otherwise the cells are measured
  // here. EndFill passes none, FillEvents passes those that came with its rows.
  if (widest.size() != columns) widest = WidestCells(list_->font(), rows, columns);
  widest_ = std::move(widest);
  // Has to be noted before FitColumns runs, which would otherwise take the font for a changed one
  // and measure the rows again.
  widestFont_ = list_->font();
  model_->SetRows(std::move(rows));
  FitColumns();
}

namespace {
// The heading over two lines at the space that makes the wider line
// narrowest; the heading itself when it has no space.
QString TwoLines(const QString& heading, const QFontMetrics& fm) {
  // Average speed[Km/h] has one space and so one possible break. With several, each is tried, and
  // of two equally good breaks the first is kept.
  QString best = heading;
  int bestWidth = fm.horizontalAdvance(heading);
  for (int i = heading.indexOf(u' '); i >= 0; i = heading.indexOf(u' ', i + 1)) {
    const QString a = heading.left(i), b = heading.mid(i + 1);
    const int w = std::max(fm.horizontalAdvance(a), fm.horizontalAdvance(b));
    if (w < bestWidth) {
      bestWidth = w;
      best = a + u'\n' + b;
    }
  }
  return best;
}

int LinesWidth(const QString& text, const QFontMetrics& fm) {
  int w = 0;
  for (const QString& line : text.split(u'\n')) w = std::max(w, fm.horizontalAdvance(line));
  return w;
}
}  // namespace

// Works out the least width of each column, decides how much of the map the list may borrow,
// shares the room by the layout's proportions and sets widths and headings. It runs after
// construction, after new rows and after a change of size, and begins from the design rectangles
// each time, so a map that gave up width gets it back once the cells need less.
void CTabListPage::FitColumns() {
  const int n = model_->columnCount();
  if (n == 0) return;
  const QFontMetrics headFm(list_->horizontalHeader()->font());
  if (list_->font() != widestFont_) {  // the list's font changed since: measure again
    widest_ = WidestCells(list_->font(), model_->Rows(), size_t(n));
    widestFont_ = list_->font();
  }
  // The room a cell and a heading need beside their text (the style's
  // margins, the sort arrow).
  const int cellPad =
      2 * list_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list_) + 10;
  const int headPad =
      2 * list_->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list_->horizontalHeader()) +
      6;
  const size_t count = size_t(n);
  std::vector<int> need(count), oneLine(count);
  std::vector<QString> broken(count);
  for (int c = 0; c < n; ++c) {
    const QString h = model_->Heading(c);
    broken[size_t(c)] = TwoLines(h, headFm);
    oneLine[size_t(c)] = headFm.horizontalAdvance(h) + headPad;
    // The least width counts the broken heading, as the form on one line is used only where the
    // final width allows it.
    int w = LinesWidth(broken[size_t(c)], headFm) + headPad;
    // The widest cell as measured when the rows came (a list sorted since
    // holds the same cells).
    if (size_t(c) < widest_.size() && widest_[size_t(c)] >= 0)
      w = std::max(w, widest_[size_t(c)] + cellPad);
    need[size_t(c)] = w;
  }
  // The layout's relative widths over the room the list has: its viewport
  // without scroll bars, less the upright one when the rows need it. When
  // the cells need more, the list takes it from the map beside it (down to
  // a map still worth looking at) rather than scrolling sideways.
  const int viewportHeight =
      listRect_.height() + extra_.height() - 2 * list_->frameWidth() - (headFm.height() * 2 + 10);
  // The height compared with this assumes a heading of two lines, because the real number of lines
  // is known only at the end.
  const int rowsHeight = model_->rowCount() * list_->verticalHeader()->defaultSectionSize();
  int room = listRect_.width() + extra_.width() - 2 * list_->frameWidth();
  if (rowsHeight > viewportHeight)
    room -= list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
  int needSum = 0;
  for (int w : need) needSum += w;
  // An ordinary map is 540 wide and can give up to 280; the report's is 394 and can give up to
  // 134. If the columns need 500 and the room is 380, the list borrows 120. The inner max keeps
  // the upper bound from falling below the lower one, which clamp requires.
  borrowed_ = std::clamp(needSum - room, 0, std::max(0, mapRect_.width() - kSmallestMap));
  room = std::max(1, room + borrowed_);
  PlaceMapAndList();
  int designSum = 0;
  for (const auto& col : layout_.columns) designSum += col.second;
  std::vector<int> width(count);
  int sum = 0;
  for (int c = 0; c < n; ++c) {
    // The travel log's 128, 128 and 127 add up to 383; in a room of 400 they become 133, 133 and
    // 132, rounded down. A column whose cells need more than its share gets what it needs.
    const int share = designSum > 0 ? layout_.columns[size_t(c)].second * room / designSum : 0;
    width[size_t(c)] = std::max(share, need[size_t(c)]);
    sum += width[size_t(c)];
  }
  // Too wide: take the excess back from the columns with room to spare.
  int excess = sum - room;
  // Say the room is 400, the widths are 200, 133 and 132, and the needs 200, 80 and 90. The excess
  // is 65 and the slack 0 + 53 + 42 = 95. The second column gives 53 × 65 / 95 = 36, the last one
  // the remaining 29, and the widths become 200, 97 and 103, which fill the room exactly.
  if (excess > 0) {
    int slack = 0;
    for (int c = 0; c < n; ++c) slack += width[size_t(c)] - need[size_t(c)];
    // Without slack there is nothing to take and the division below would be by zero. The columns
    // keep their needs, and the list is wider than its room.
    if (slack > 0) {
      const int take = std::min(excess, slack);
      int taken = 0;
      for (int c = 0; c < n; ++c) {
        const int s = width[size_t(c)] - need[size_t(c)];
        // The last column makes up for what the rounding left over, but gives no more than its own
        // slack, so no column drops below its need.
        const int t = c + 1 == n ? std::min(s, take - taken) : s * take / slack;
        width[size_t(c)] -= t;
        taken += t;
      }
    }
  }
  int lines = 1;
  for (int c = 0; c < n; ++c) {
    list_->setColumnWidth(c, width[size_t(c)]);
    const bool fits = oneLine[size_t(c)] <= width[size_t(c)];
    model_->SetShownHeading(c, fits ? model_->Heading(c) : broken[size_t(c)]);
    // A long heading without a space cannot be broken and does not make the header taller.
    if (!fits && broken[size_t(c)].contains(u'\n')) lines = 2;
  }
  list_->horizontalHeader()->setFixedHeight(headFm.height() * lines + 10);
}

int CTabListPage::RowCount() const { return model_->rowCount(); }

QString CTabListPage::CellText(int row, int column) const { return model_->Text(row, column); }

// Rows come in the order now shown, with a tab between cells and a line end after each row, a form
// spreadsheets accept when pasted. The headings are not part of it.
QString CTabListPage::RowsAsText(bool selectedOnly) const {
  QString out;
  for (int r = 0; r < model_->rowCount(); ++r) {
    if (selectedOnly && !list_->selectionModel()->isRowSelected(r, QModelIndex())) continue;
    QStringList cells;
    for (int c = 0; c < model_->columnCount(); ++c) cells << model_->Text(r, c);
    out += cells.join(u'\t') + u'\n';
  }
  return out;
}

void CTabListPage::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    // With nothing selected the whole list is copied, the total included.
    const bool any = !list_->selectionModel()->selectedRows().isEmpty();
    QApplication::clipboard()->setText(RowsAsText(any));
    return;
  }
  QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------- travel log

CTabTourDiaryDlg::CTabTourDiaryDlg(QWidget* parent, const QString& pageFolder)
    : CTabListPage(parent, PageLayout(0), pageFolder) {
  Criteria()->hide();
}

void CTabTourDiaryDlg::Fill(const analysis::AnalysisResult& shown) {
  // Kept for later clicks, which look up the trip's coordinates in the result itself.
  shown_ = &shown;
  BeginFill(shown.headings.travelLog, shown.headings.period);
  double total = 0.0;
  int trip = 0;
  for (const analysis::Trip& t : shown.trips) {
    // A trip's two rows are one group: a sort moves them together.
    AddRow({kStart + DashedDateText(t.startDate), ColonTimeText(t.startTime), QString()}, trip);
    AddRow({kEnd + DashedDateText(t.endDate), ColonTimeText(t.endTime), Latin1(t.distance)}, trip);
    // The sum is taken from the distance texts the list shows, so the total agrees with the column
    // above it.
    total += analysis::ParseNumber(t.distance);
    ++trip;
  }
  // RowClicked relies on this shape: two rows for each trip, then two more, this blank one and the
  // total.
  AddRow({}, -1, true);
  AddRow({QString(), QStringLiteral("Total"), Latin1(analysis::FormatFixed(total, 2))}, -1, true);
  EndFill();
  // The address first: the page draws the trips after answering it.
  if (!shown.trips.empty())
    ShowPositionThenFilled(shown.trips[0].startLatitude, shown.trips[0].startLongitude);
  if (fillDrawsTrips_) DrawTripsBySpeed(shown);
  // Without trips no address is asked for and nothing else would send the signal.
  if (shown.trips.empty()) emit filled();
}

namespace {
// A number as QString::arg(v, 0, 'f', 5) writes it (both round the double
// exactly), without making a QString per number.
void AppendFixed5(std::string& out, double v) {
  if (v == 0) v = 0;  // Qt writes a negative zero without its sign
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 5);
  out.append(buf, r.ptr);
}
}  // namespace

// Makes one call to the page's drawing function, with a list of lines whose points are latitude,
// longitude and speed. A line stays within one day and one segment. Without any points the script
// is empty, and DrawTrips sends nothing. maxPoints is a divisor and has to be above 0.
QString TripsBySpeedScript(const analysis::AnalysisResult& shown, size_t maxPoints) {
  size_t total = 0;
  for (const auto& day : shown.daySpeedPoints) total += day.size();
  if (total == 0) return QString();
  // Thinned evenly so a month of 1 Hz logs stays quick to draw.
  const size_t stride = (total + maxPoints - 1) / maxPoints;
  std::string lists;
  lists.reserve(std::min(total, maxPoints + 2 * shown.daySpeedPoints.size()) * 28);
  std::string points;
  int top = 0;
  for (const auto& day : shown.daySpeedPoints) {
    // Starting with the first point's own segment keeps that point from counting as a change.
    int segment = day.empty() ? 0 : day.front().segment;
    // Closes the line collected so far and starts afresh. With no points collected it adds
    // nothing, so no empty line reaches the page.
    auto flush = [&] {
      if (points.empty()) return;
      if (!lists.empty()) lists += ',';
      lists += "{\"points\":[";
      lists += points;
      lists += "]}";
      points.clear();
    };
    for (size_t i = 0; i < day.size(); ++i) {
      const analysis::SpeedPoint& p = day[i];
      // This test stands before the thinning, so a gap is noticed even when the first point after
      // it is left out.
      if (p.segment != segment) {  // an ignition-off gap ends the line
        flush();
        segment = p.segment;
      }
      // With 10000 points and a limit of 4000 the stride is 3 and every third point of a day is
      // kept. A day's last point is kept as well, so its line reaches the end.
      if (i % stride != 0 && i + 1 != day.size()) continue;
      // The highest speed drawn becomes the script's last argument, rounded up to a multiple of 20
      // and at least 60: 87 gives 100, 45 gives 60.
      top = std::max(top, int(p.kmh));
      if (!points.empty()) points += ',';
      points += '[';
      AppendFixed5(points, double(p.latitude));
      points += ',';
      AppendFixed5(points, double(p.longitude));
      points += ',';
      points += std::to_string(int(p.kmh));
      points += ']';
    }
    flush();
  }
  // Numbers only, made here: no outside text reaches the script.
  return QStringLiteral("typeof vxDrawTrips==='function'&&vxDrawTrips([") +
         QString::fromLatin1(lists.data(), qsizetype(lists.size())) + QStringLiteral("],") +
         QString::number(std::max(60, (top + 19) / 20 * 20)) + u')';
}

void CTabTourDiaryDlg::DrawTripsBySpeed(const analysis::AnalysisResult& shown) {
  DrawTrips(TripsBySpeedScript(shown));
}

void CTabTourDiaryDlg::DrawTrips(const QString& script) {
  // The script itself checks that vxDrawTrips exists, so a page without that function does
  // nothing.
  if (!script.isEmpty()) Map()->RunOwnScript(script);
}

void CTabTourDiaryDlg::RowClicked(int row) {
  if (!shown_ || row < 0 || row >= RowCount() - 2) return;  // the total rows
  // Filled rows 4 and 5 both belong to trip 2: the even one is its start, the odd one its end.
  const size_t trip = size_t(row / 2);
  if (trip >= shown_->trips.size()) return;
  const analysis::Trip& t = shown_->trips[trip];
  if (row % 2 == 0)
    ShowPosition(t.startLatitude, t.startLongitude);
  else
    ShowPosition(t.endLatitude, t.endLongitude);
}

// ---------------------------------------------------------------- events

CTabEventPage::CTabEventPage(QWidget* parent, const ListPageLayout& layout,
                             const QString& pageFolder, const char* fileName)
    : CTabListPage(parent, layout, pageFolder), fileName_(fileName) {
  connect(List(), &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    // A row whose event gave no camera moment holds an invalid time, and a double click on it asks
    // for nothing.
    const QDateTime moment = RowMoment(Model()->FilledIndex(index.row()));
    if (moment.isValid()) emit footageRequested(moment);
  });
}

QDateTime CTabEventPage::RowMoment(int row) const {
  if (row < 0 || size_t(row) >= moments_.size()) return {};
  return moments_[size_t(row)];
}

// Either way filled() is sent once: here at once when there is no position, otherwise after the
// address or the time-out.
void CTabEventPage::ShowFirstPosition() {
  if (positions_.empty())
    emit filled();
  else
    ShowPositionThenFilled(positions_[0].first, positions_[0].second);
}

std::pair<std::string, std::string> CTabEventPage::RowPosition(int row) const {
  if (row < 0 || size_t(row) >= positions_.size()) return {};
  return positions_[size_t(row)];
}

void CTabEventPage::RowClicked(int row) {
  if (row < 0 || size_t(row) >= positions_.size()) return;
  ShowPosition(positions_[size_t(row)].first, positions_[size_t(row)].second);
}

// Adds a row, a position and a moment for each event, so one index fits all three lists.
// RowMoment, RowPosition and RowClicked depend on that.
void AddParkRows(analysis::LogKind kind, std::vector<analysis::ParkEvent> events,
                 EventListRows& out) {
  for (analysis::ParkEvent& e : events) {
    // The footage of a stop starts where the car came to rest.
    out.moments.push_back(CameraMoment(kind, e.startDate, e.startTime).value_or(QDateTime()));
    // Changes the event's times for display, so the camera moment has to be taken before it.
    analysis::ApplyDisplayOffset(kind, e);
    ListModel::Row row;
    // A stop with no length shows the word Stopping in place of a duration.
    row.cells = {MonthDayStamp(e.startDate, e.startTime), MonthDayStamp(e.endDate, e.endTime),
                 e.duration == "00:00:00" ? QStringLiteral("Stopping") : Latin1(e.duration)};
    out.rows.push_back(std::move(row));
    out.positions.emplace_back(std::move(e.latitude), std::move(e.longitude));
  }
}

void AddPointRows(analysis::LogKind kind, bool marked, std::vector<analysis::PointEvent> events,
                  EventListRows& out) {
  for (analysis::PointEvent& e : events) {
    out.moments.push_back(CameraMoment(kind, e.date, e.time).value_or(QDateTime()));
    analysis::ApplyDisplayOffset(kind, e);
    QString date = DashedDateText(e.date);
    // The page for over speed asks for markers: S gets the opening corner, any other marker the
    // closing one. KeyOf takes them off again when sorting.
    if (marked) date = (e.marker == 'S' ? kStart : kEnd) + date;
    ListModel::Row row;
    row.cells = {date, ColonTimeText(e.time), Latin1(e.value)};
    out.rows.push_back(std::move(row));
    out.positions.emplace_back(std::move(e.latitude), std::move(e.longitude));
  }
}

// Gives the widest cell of each column in pixels. Without rows the entries are -1, which
// FitColumns skips; with rows an empty column measures 0.
std::vector<int> WidestCells(const QFont& font, const std::vector<ListModel::Row>& rows,
                             size_t columns) {
  std::vector<int> widest(columns, -1);
  if (rows.empty()) return widest;
  const QFontMetrics fm(font);
  for (const ListModel::Row& row : rows)
    for (size_t c = 0; c < columns; ++c)
      widest[c] = std::max(widest[c],
                           fm.horizontalAdvance(c < row.cells.size() ? row.cells[c] : QString()));
  return widest;
}

void CTabEventPage::FillEvents(const analysis::AnalysisResult& shown, const std::string& criteria,
                               bool any, const std::function<EventListRows()>& fromFile) {
  shown_ = &shown;
  BeginFill(criteria, shown.headings.period);
  positions_.clear();
  moments_.clear();
  // Prepared rows are taken out before the check for events, so they serve this fill alone and
  // cannot turn up in a later one.
  std::optional<EventListRows> made = std::move(prepared_);
  prepared_.reset();
  if (!any) {
    emit filled();
    return;
  }
  // The file is read only when no rows were prepared.
  EventListRows rows = made ? std::move(*made) : fromFile();
  // Widths measured in another font than the list's are measured again.
  if (rows.font != List()->font()) rows.widest.clear();
  // Neither the row builders nor prepared rows can be relied on for these numbers, so they are
  // given here, in the order the positions and moments have.
  for (size_t i = 0; i < rows.rows.size(); ++i) {
    rows.rows[i].filled = int(i);
    rows.rows[i].cells.resize(Model()->columnCount());
  }
  positions_ = std::move(rows.positions);
  moments_ = std::move(rows.moments);
  TakeRows(std::move(rows.rows), std::move(rows.widest));
  // Comes last because it may send filled() at once, and a listener should then find the list
  // complete.
  ShowFirstPosition();
}

CTabParkDlg::CTabParkDlg(QWidget* parent, const QString& pageFolder)
    : CTabEventPage(parent, PageLayout(1), pageFolder, analysis::TempFiles::kPark) {}

void CTabParkDlg::Fill(const analysis::AnalysisResult& shown) {
  // A count of zero ends the fill before the file is read. The function captures by reference,
  // which holds because FillEvents calls it before returning.
  FillEvents(shown, shown.headings.parking, shown.counters.parkingCount != 0, [&] {
    EventListRows rows;
    std::vector<analysis::ParkEvent> events;
    analysis::ReadParkEvents(shown.TempFolder(), events);
    AddParkRows(shown.kind, std::move(events), rows);
    return rows;
  });
}

namespace {
EventListRows PointRowsFromFile(const analysis::AnalysisResult& shown, const char* fileName,
                                bool marked) {
  EventListRows rows;
  std::vector<analysis::PointEvent> events;
  analysis::ReadPointEvents(shown.TempFolder(), fileName, events);
  AddPointRows(shown.kind, marked, std::move(events), rows);
  return rows;
}
}  // namespace

CTabOverSpeedDlg::CTabOverSpeedDlg(QWidget* parent, const QString& pageFolder)
    : CTabEventPage(parent, PageLayout(2), pageFolder, analysis::TempFiles::kOverspeed) {}

void CTabOverSpeedDlg::Fill(const analysis::AnalysisResult& shown) {
  // No criteria for over speed.
  FillEvents(shown, std::string(), shown.counters.overspeedLines != 0,
             [&] { return PointRowsFromFile(shown, fileName_, true); });
}

CTabAccelDlg::CTabAccelDlg(QWidget* parent, const QString& pageFolder)
    : CTabEventPage(parent, PageLayout(3), pageFolder, analysis::TempFiles::kAccel) {}

void CTabAccelDlg::Fill(const analysis::AnalysisResult& shown) {
  FillEvents(shown, shown.headings.acceleration, shown.counters.accelerationCount != 0,
             [&] { return PointRowsFromFile(shown, fileName_, false); });
}

CTabDecelDlg::CTabDecelDlg(QWidget* parent, const QString& pageFolder)
    : CTabEventPage(parent, PageLayout(4), pageFolder, analysis::TempFiles::kDecel) {}

void CTabDecelDlg::Fill(const analysis::AnalysisResult& shown) {
  FillEvents(shown, shown.headings.braking, shown.counters.brakingCount != 0,
             [&] { return PointRowsFromFile(shown, fileName_, false); });
}

// ---------------------------------------------------------------- report

CTabTourReportDlg::CTabTourReportDlg(QWidget* parent, const QString& pageFolder)
    : CTabListPage(parent, PageLayout(5), pageFolder) {}

void CTabTourReportDlg::Fill(const analysis::AnalysisResult& shown) {
  shown_ = &shown;
  BeginFill(shown.headings.report, shown.headings.period);
  // The list stays empty, without even a total, but the end of the fill is still announced.
  if (shown.rows.empty()) {
    emit filled();
    return;
  }
  for (const analysis::ReportRow& r : shown.rows)
    AddRow({MonthDayStamp(r.startDate, r.startTime), MonthDayStamp(r.endDate, r.endTime),
            Latin1(r.distance), Latin1(r.averageSpeed), Latin1(r.accelerations),
            Latin1(r.brakings)});
  AddRow({}, -1, true);
  // Worked out from the same rows the list shows, so totals and rows agree.
  const analysis::ReportStatistics s = analysis::ComputeReportStatistics(shown.rows);
  AddRow({QStringLiteral("Total"), QString(), Latin1(analysis::FormatFixed(s.totalDistance, 2)),
          Latin1(analysis::FormatInt(s.averageSpeed)),
          Latin1(analysis::FormatInt(s.totalAccelerations)),
          Latin1(analysis::FormatInt(s.totalBrakings))},
         -1, true);
  EndFill();
  if (!shown.trips.empty())
    CallScriptLater("updateMap", 2,
                    shown.trips[0].startLatitude + ',' + shown.trips[0].startLongitude);
  DrawRoute(0);
  emit filled();  // the report shows nothing the page answers
}

// Clears the old route, asks for the new lines and then sends the day's points; the calls go out
// in that order. A day past the end of daySegments counts as having no breaks.
void CTabTourReportDlg::DrawRoute(int day) {
  if (!shown_ || day < 0) return;
  CallScriptLater("Polylineclear", 0, std::string());
  const int segments =
      size_t(day) < shown_->daySegments.size() ? shown_->daySegments[size_t(day)] : 0;
  // A day with 2 breaks in it has 3 stretches, so there is one call more than the count.
  for (int i = 0; i < segments + 1; ++i) CallScriptLater("drawPolyline", 0, std::string());
  std::vector<std::string> lines;
  platform::ReadLines8(analysis::TempFiles::RouteFileIn(shown_->TempFolder(), day), lines);
  // One addPolyLatLng call per point, as CallScript would make them (the
  // first two commas separate, the rest is the third argument), sent to the
  // page in one round trip: a day of 1 Hz logs has thousands of points.
  std::vector<std::vector<std::string>> points;
  const std::string* before = nullptr;
  for (const std::string& line : lines) {
    // A car standing still logs the same line again and again; one of a run is enough. The pointer
    // refers into lines, which does not change during the loop. An empty line also ends a run, so
    // the same point after it is sent again.
    if (before && *before == line) continue;
    before = &line;
    if (line.empty()) continue;
    const size_t a = line.find(',');
    const size_t b = a == std::string::npos ? a : line.find(',', a + 1);
    if (b == std::string::npos) {
      points.push_back({line.substr(0, a), a == std::string::npos ? "" : line.substr(a + 1), ""});
      continue;
    }
    points.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
  }
  if (!points.empty()) Map()->InvokeBatchAsync("addPolyLatLng", points, {});
}

void CTabTourReportDlg::RowClicked(int row) {
  if (!shown_ || row < 0 || row >= RowCount() - 2) return;  // the total rows
  // The row number serves as trip number here and as day number for DrawRoute below. A row with no
  // trip of that number leaves the map where it is, but its route is still drawn.
  if (size_t(row) < shown_->trips.size()) {
    const analysis::Trip& t = shown_->trips[size_t(row)];
    CallScriptLater("updateMap", 2, t.startLatitude + ',' + t.startLongitude);
  }
  DrawRoute(row);
}

}  // namespace analysisui
