#pragma once
// The analyser's printed report, drawn as vector pages on any paged device (a
// PDF file or a printer): a title page with the period, the criteria and the
// score with its explanation; the chart of average speed by date as lines;
// then each list with its map as a picture (and the tiles' attribution) and
// its rows as text over as many pages as they need, the headings repeated on
// every page. The text stays text, so a PDF of it can be searched and read
// by pdftotext.
//
// The content is taken from the window as it shows the run (the lists in
// their current order), so the paper says what the screen says.
// UI thread only.

#include <QImage>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

class QPageLayout;
class QPagedPaintDevice;

namespace analysisui {

class CVerdo_VavudDlg;
class MLineChartCtrl;

struct ReportList {
  QString title;                  // the tab's text
  QStringList notes;              // criteria and period lines
  QStringList headings;           // the columns
  std::vector<QStringList> rows;  // as the list shows them
  QImage map;                     // the map page as shown (may be null)
};

struct ReportContent {
  QString title;            // "Verdo Driving Analysis"
  QString period;           // the period line
  QStringList criteria;     // each list's criteria line
  QStringList sheet;        // the score sheet's lines, top to bottom
  QStringList explanation;  // why the score is what it is
  int score = 0;
  char grade = '-';
  const MLineChartCtrl* chart = nullptr;  // drawn as lines when set
  QString attribution;                    // under each map picture
  std::vector<ReportList> lists;
};

// The map tiles' attribution, as the map pages show it.
QString MapAttribution();

// What the window shows of its run. mapPictures: switch to each tab and take
// its map's picture (the window's pages must be able to draw: shown, on or
// off screen); the current tab is restored.
ReportContent CollectReport(CVerdo_VavudDlg& dlg, bool mapPictures);

// Draws the report on device (which the caller set up: file name or
// printer, its paper and orientation). False with why when the device
// cannot be drawn on.
bool DrawReport(const ReportContent& content, QPagedPaintDevice& device, std::string& why);

// Writes the report to a PDF file on A4 portrait pages (or on layout's),
// whole or not at all (written under a temporary name and renamed when
// complete); a path that is a link is refused.
bool WriteReportPdf(const ReportContent& content, const QString& path, std::string& why,
                    const QPageLayout* layout = nullptr);

}  // namespace analysisui
