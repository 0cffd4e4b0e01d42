/*
 * Copies what the window shows into a ReportContent and draws that on a paged device.
 * CollectReport() reads the six list tabs and the score sheet; DrawReport() lays the content out
 * through PageWriter, which keeps one vertical position and starts pages as room runs out;
 * WriteReportPdf() wraps the drawing in a PDF file that replaces its target when complete.
 * Collecting and drawing are separate, so the same content can go to a file or to another paged
 * device.
 */
#include "analyser/ui/ReportPdf.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QSaveFile>
#include <QTabWidget>
#include <algorithm>

#include "analyser/ui/HelperPrint.h"
#include "analyser/ui/LineChart.h"
#include "analyser/ui/TabPages.h"
#include "analyser/ui/TabVerdoVavudIndexDlg.h"
#include "analyser/ui/VerdoVavudDlg.h"
#include "platform/NetworkState.h"

namespace analysisui {

QString MapAttribution() { return QStringLiteral("Map data \u00A9 OpenStreetMap contributors"); }

ReportContent CollectReport(CVerdo_VavudDlg& dlg, bool mapPictures) {
  ReportContent c;
  c.title = QString::fromLatin1(CVerdo_VavudDlg::kCaption);
  c.attribution = MapAttribution();
  // Offline the pictures are the routes on a blank map: the paper says why.
  if (!platform::SystemInternetConnection().IsOnline())
    c.attribution += QStringLiteral(" (offline when printed: no map tiles)");
  QTabWidget* tabs = dlg.Tabs();
  // Remembered because the loop switches tabs when pictures are wanted; it is put back afterwards.
  const int current = tabs->currentIndex();
  for (int i = 0; i < 6; ++i) {
    CTabListPage* page = dlg.ListPage(i);
    ReportList list;
    list.title = tabs->tabText(i);
    // isVisibleTo(page) tells whether the label would show if its page did. Plain isVisible()
    // would be false on the tabs that are not in front, and their criteria would be lost.
    if (page->Criteria()->isVisibleTo(page) && !page->Criteria()->text().isEmpty())
      list.notes << page->Criteria()->text();
    list.notes << page->Period()->text();
    if (page->Criteria()->isVisibleTo(page) && !page->Criteria()->text().isEmpty())
      c.criteria << list.title + QStringLiteral(": ") + page->Criteria()->text();
    ListModel* m = page->Model();
    for (int col = 0; col < m->columnCount(); ++col)
      list.headings << m->headerData(col, Qt::Horizontal, Qt::DisplayRole).toString();
    for (int r = 0; r < m->rowCount(); ++r) {
      QStringList cells;
      for (int col = 0; col < m->columnCount(); ++col) cells << m->Text(r, col);
      list.rows.push_back(cells);
    }
    if (mapPictures) {
      // The tab is brought to the front so that its map is shown and can draw before the snapshot.
      tabs->setCurrentIndex(i);
      // Let the page draw what the fill moved before its picture is taken.
      for (int k = 0; k < 5; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 40);
      list.map = CHelperPrint::Snapshot(page->Map());
    }
    c.lists.push_back(std::move(list));
  }
  if (mapPictures) tabs->setCurrentIndex(current);
  c.period = dlg.ListPage(0)->Period()->text();
  CTabVerdoVavudIndexDlg* sheet = dlg.ScoreSheet();
  c.sheet = sheet->SheetTexts();
  c.explanation = sheet->Explanation();
  c.score = sheet->Progress()->value();
  c.grade = sheet->ShownGrade();
  // A borrowed pointer, while texts, rows and pictures are held by value: the content must be
  // drawn before the dialog is destroyed.
  c.chart = sheet->Chart();
  return c;
}

namespace {

// Draws on one device, page by page, top to bottom.
class PageWriter {
 public:
  // The painter must already be active on the device. Both are held by reference and have to
  // outlive the writer.
  PageWriter(QPainter& p, QPagedPaintDevice& d) : p_(p), d_(d) {
    const QRectF full(0, 0, d.width(), d.height());
    // A margin of about 12 mm on each side, in device pixels.
    const double mm = d.logicalDpiX() / 25.4;
    // At 300 dpi a millimetre is about 11.8 pixels, so the margin comes to about 142.
    area_ = full.adjusted(12 * mm, 12 * mm, -12 * mm, -12 * mm);
    y_ = area_.top();
  }
  QRectF Area() const { return area_; }
  double Y() const { return y_; }
  double Left() const { return area_.bottom() - y_; }
  // Turns false at the first page that cannot be started and stays so. Drawing goes on regardless,
  // and DrawReport() looks at it once at the end.
  bool ok = true;

  void NewPage() {
    if (!d_.newPage()) ok = false;
    y_ = area_.top();
  }
  // Room for h more on this page, else a new page.
  void Need(double h) {
    // The second test keeps an item taller than the page from leaving an empty page behind when
    // the position is already at the top.
    if (y_ + h > area_.bottom() && y_ > area_.top()) NewPage();
  }
  void Text(const QString& text, const QFont& font, double gapAfter = 0.3) {
    p_.setFont(font);
    // Measured for the device, not the screen: at 300 dpi screen metrics would give boxes far too
    // small for the text.
    const QFontMetricsF fm(font, &d_);
    // The height of 1e6 stands for no limit, so the box returned is as high as the wrapped text
    // itself. Need() then moves the paragraph as a whole; it is not split between pages.
    const QRectF box =
        fm.boundingRect(QRectF(area_.left(), 0, area_.width(), 1e6), Qt::TextWordWrap, text);
    Need(box.height());
    p_.drawText(QRectF(area_.left(), y_, area_.width(), box.height()), Qt::TextWordWrap, text);
    y_ += box.height() + fm.height() * gapAfter;
  }
  // h is in device pixels, so 10 is under a millimetre at 300 dpi. No page is started here; the
  // next Need() sees to that.
  void Skip(double h) { y_ += h; }
  void Picture(const QImage& image, double maxHeight) {
    if (image.isNull()) return;
    QSizeF size = image.size();
    // The tighter limit wins: an 800 x 600 picture with 2000 of width and a maxHeight of 1200
    // becomes 1600 x 1200. Small pictures are enlarged as well.
    size.scale(area_.width(), maxHeight, Qt::KeepAspectRatio);
    Need(size.height());
    p_.drawImage(QRectF(QPointF(area_.left(), y_), size), image);
    y_ += size.height();
  }
  // The table: column widths from the widest cell and heading in the font,
  // the spare width shared out; headings again on every page.
  void Table(const QStringList& headings, const std::vector<QStringList>& rows, QFont font) {
    const int n = int(headings.size());
    if (n == 0) return;
    std::vector<double> widths;
    QFont bold = font;
    bold.setBold(true);
    // Each pass measures every cell again at the current size. From the report's 10 points, in
    // steps of 0.5 down to 5, that is eleven passes at most. The size must be set in points, as a
    // font sized in pixels reports -1 and ends the loop at once.
    for (;;) {
      bold.setPointSizeF(font.pointSizeF());
      const QFontMetricsF fm(font, &d_), fb(bold, &d_);
      const double pad = fm.averageCharWidth() * 2;
      widths.assign(size_t(n), 0.0);
      // Headings are measured in bold because they are drawn in bold, which is usually wider.
      for (int c = 0; c < n; ++c) widths[size_t(c)] = fb.horizontalAdvance(headings[c]) + pad;
      for (const QStringList& r : rows)
        for (int c = 0; c < n && c < r.size(); ++c)
          widths[size_t(c)] = std::max(widths[size_t(c)], fm.horizontalAdvance(r[c]) + pad);
      double sum = 0;
      for (double w : widths) sum += w;
      if (sum <= area_.width() || font.pointSizeF() <= 5.0) {
        // With 2000 of width, columns adding up to 1700 and n = 6, each column gets 50 more. The
        // max() keeps the share at zero when the columns are still too wide at the smallest size.
        const double spare = std::max(0.0, area_.width() - sum) / n;
        for (double& w : widths) w += spare;
        break;
      }
      font.setPointSizeF(font.pointSizeF() - 0.5);  // too wide: a smaller font
    }
    // The metrics in the loop are gone, and these must match the size it settled on.
    const QFontMetricsF fm(font, &d_);
    const double rowH = fm.height() * 1.35;
    auto heading = [&] {
      p_.setFont(bold);
      p_.fillRect(QRectF(area_.left(), y_, area_.width(), rowH), QColor(225, 228, 232));
      double x = area_.left();
      for (int c = 0; c < n; ++c) {
        p_.drawText(QRectF(x, y_, widths[size_t(c)], rowH), Qt::AlignCenter, headings[c]);
        x += widths[size_t(c)];
      }
      y_ += rowH;
      // Puts the normal font back, so rows after a heading repeated in mid-table are not bold.
      p_.setFont(font);
    };
    // Room for the heading and one row, so that a heading does not stand alone at the foot of a
    // page.
    Need(rowH * 2);
    heading();
    for (size_t r = 0; r < rows.size(); ++r) {
      if (y_ + rowH > area_.bottom()) {
        NewPage();
        heading();
      }
      // The shading follows the row's number in the list, not its place on the page, so the
      // stripes carry on over a page break.
      if (r % 2 == 1)
        p_.fillRect(QRectF(area_.left(), y_, area_.width(), rowH), QColor(245, 246, 248));
      double x = area_.left();
      for (int c = 0; c < n && c < rows[r].size(); ++c) {
        p_.drawText(QRectF(x, y_, widths[size_t(c)], rowH), Qt::AlignCenter, rows[r][c]);
        x += widths[size_t(c)];
      }
      y_ += rowH;
    }
  }
  void Chart(const MLineChartCtrl& chart, double height) {
    Need(height);
    // The chart is laid out in screen pixels; it is drawn at that size and
    // scaled to the page, so its lines and labels keep their proportions.
    const double logicalWidth = 900.0;
    // With an area 1800 wide the scale is 2, and a height of 1080 becomes a chart of 900 x 540 in
    // its own units. Without the save and restore around it, everything drawn later would be
    // scaled and shifted too.
    const double scale = area_.width() / logicalWidth;
    p_.save();
    p_.translate(area_.left(), y_);
    p_.scale(scale, scale);
    chart.Draw(p_, QRect(0, 0, int(logicalWidth), int(height / scale)));
    p_.restore();
    y_ += height;
  }

 private:
  QPainter& p_;
  QPagedPaintDevice& d_;
  QRectF area_;
  double y_ = 0;
};

}  // namespace

bool DrawReport(const ReportContent& c, QPagedPaintDevice& device, std::string& why) {
  // The page is the device's as set up (the paper chosen in the print dialog).
  QPainter painter;
  if (!painter.begin(&device)) {
    why = "the report cannot be drawn on the printer or file";
    return false;
  }
  painter.setPen(Qt::black);
  PageWriter w(painter, device);
  QFont body(QApplication::font());
  body.setPointSizeF(10);
  QFont title = body, heading = body, small = body;
  title.setPointSizeF(20);
  title.setBold(true);
  heading.setPointSizeF(14);
  heading.setBold(true);
  small.setPointSizeF(8);

  // The title page: what, when, by which criteria, and the score.
  w.Text(c.title, title, 0.6);
  w.Text(c.period, body, 0.8);
  w.Text(QStringLiteral("Score %1 / %2").arg(c.score).arg(QChar(c.grade)), heading, 0.6);
  if (!c.criteria.isEmpty()) {
    w.Text(QStringLiteral("Criteria"), heading, 0.2);
    for (const QString& line : c.criteria) w.Text(line, body, 0.1);
    w.Skip(10);
  }
  w.Text(QStringLiteral("Driving Info."), heading, 0.2);
  for (const QString& line : c.sheet) w.Text(line, body, 0.1);
  if (!c.explanation.isEmpty()) {
    w.Skip(10);
    w.Text(QStringLiteral("How the score is made"), heading, 0.2);
    for (const QString& line : c.explanation) w.Text(line, body, 0.1);
  }
  if (c.chart) {
    w.NewPage();
    w.Text(QStringLiteral("Average Speed by Date"), heading, 0.3);
    // Limited to the room under the heading, so Need() does not push the chart onto a page without
    // its title.
    w.Chart(*c.chart, std::min(w.Left(), w.Area().width() * 0.6));
  }
  for (const ReportList& list : c.lists) {
    // The title page is the one begin() opened; each list starts a page of its own.
    w.NewPage();
    w.Text(list.title, heading, 0.2);
    for (const QString& note : list.notes) w.Text(note, body, 0.1);
    w.Skip(6);
    if (!list.map.isNull()) {
      w.Picture(list.map, w.Area().height() * 0.4);
      w.Text(c.attribution, small, 0.6);
    }
    if (list.rows.empty())
      w.Text(QStringLiteral("No entry in the period."), body);
    else
      w.Table(list.headings, list.rows, body);
  }
  // Ended by hand rather than by the destructor, because its result tells whether the device
  // finished the job.
  const bool ended = painter.end();
  if (!w.ok || !ended) {
    why = "the report could not be written whole";
    return false;
  }
  return true;
}

bool WriteReportPdf(const ReportContent& content, const QString& path, std::string& why,
                    const QPageLayout* layout) {
  // Through a link the report would land outside where it was asked for.
  if (QFileInfo(path).isSymLink()) {
    // Built as one QString: GCC 12 at -O3 misreads a char* + std::string&& chain
    // as an overlapping copy.
    why = QStringLiteral("\"%1\" is a link; the report is not written through it")
              .arg(path)
              .toStdString();
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    why = QStringLiteral("cannot write \"%1\": %2").arg(path, file.errorString()).toStdString();
    return false;
  }
  {
    // The inner block destroys the writer before commit(), so it no longer holds the file when
    // that is closed and renamed.
    QPdfWriter writer(&file);
    // Set before DrawReport(), since PageWriter takes its margins and font metrics from the
    // device's resolution.
    writer.setResolution(300);
    if (layout) {
      writer.setPageLayout(*layout);
    } else {
      writer.setPageSize(QPageSize(QPageSize::A4));
      writer.setPageOrientation(QPageLayout::Portrait);
    }
    writer.setTitle(content.title + QStringLiteral(" ") + content.period);
    writer.setCreator(QStringLiteral("Verdo_Vavud"));
    if (!DrawReport(content, writer, why)) {
      // Discards the temporary file; a report already at path stays as it was.
      file.cancelWriting();
      return false;
    }
  }
  // Late write errors, such as a full disk, can show up here, so success is reported after this
  // step.
  if (!file.commit()) {
    why = QStringLiteral("cannot write \"%1\": %2").arg(path, file.errorString()).toStdString();
    return false;
  }
  return true;
}

}  // namespace analysisui
