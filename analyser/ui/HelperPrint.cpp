/*
 * Captures a widget as an image and prints images on landscape pages, one image to a page, each
 * stretched to the printable area. The window call takes the picture, asks for the print settings
 * and hands both to the same page drawing that the image calls use.
 */
#include "analyser/ui/HelperPrint.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QWidget>

namespace analysisui {

QImage CHelperPrint::Snapshot(QWidget* window) {
  return window ? window->grab().toImage() : QImage();
}

bool CHelperPrint::PrintSnapshot(const QImage& snapshot, QPrinter& printer) {
  return PrintSnapshots({snapshot}, printer);
}

// An empty list or a single null image refuses the whole job before the printer is touched. A
// failed page change or finish also gives false, though earlier pages may already have been drawn.
bool CHelperPrint::PrintSnapshots(const std::vector<QImage>& snapshots, QPrinter& printer) {
  if (snapshots.empty()) return false;
  for (const QImage& s : snapshots)
    if (s.isNull()) return false;
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(QString::fromLatin1(kDocumentName));
  QPainter painter;
  // Orientation and document name are set above because they must be in place before painting
  // begins.
  if (!painter.begin(&printer)) return false;
  // Width and height are scaled each on their own: the page is filled.
  const QRect area(QPoint(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  for (size_t i = 0; i < snapshots.size(); ++i) {
    // The first page is open once painting begins, so a new page is asked for only between images:
    // three images take two page changes.
    if (i > 0 && !printer.newPage()) return false;
    painter.drawImage(area, snapshots[i]);
  }
  return painter.end();
}

void CHelperPrint::PrintWindowSnapshot(QWidget* window) {
  // Taken before the dialog runs its own event loop, so the print shows the window as it was when
  // printing was asked for.
  const QImage snapshot = Snapshot(window);
  QPrinter printer(QPrinter::HighResolution);
  // Makes the dialog open with landscape chosen; PrintSnapshots sets it again, so a change made in
  // the dialog does not last.
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintDialog dialog(&printer, window);
  dialog.setObjectName(QStringLiteral("printDialog"));
  dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
  dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, true);
  if (dialog.exec() != QDialog::Accepted) return;
  PrintSnapshot(snapshot, printer);
}

}  // namespace analysisui
