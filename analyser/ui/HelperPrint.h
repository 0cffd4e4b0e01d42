#pragma once
// CHelperPrint: prints what the user sees of the analyser's window, a
// snapshot of the whole window stretched over one landscape page. The
// snapshot is the window rendered into an image (QWidget::grab), which shows
// the window as displayed, current tab, list, map and chart included.
// UI thread only; the object keeps nothing after a print.

#include <QImage>
#include <vector>

class QPrinter;
class QWidget;

namespace analysisui {

class CHelperPrint {
 public:
  static constexpr const char* kDocumentName = "DUD";

  // Shows the print dialog (no selection, no page range, no print to file);
  // Cancel prints nothing. OK prints the snapshot taken before the dialog.
  void PrintWindowSnapshot(QWidget* window);

  // The steps after the dialog, on a printer set up by the caller (tests
  // print to PDF): landscape, document "DUD", the snapshot stretched over
  // the printable area. False when the printer cannot be drawn on.
  static bool PrintSnapshot(const QImage& snapshot, QPrinter& printer);
  // Several pictures, one landscape page each, in one document.
  static bool PrintSnapshots(const std::vector<QImage>& snapshots, QPrinter& printer);
  // The window as displayed.
  static QImage Snapshot(QWidget* window);
};

}  // namespace analysisui
