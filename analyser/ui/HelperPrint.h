#pragma once
// CHelperPrint: pictures of what the analyser's window shows, for the
// printed report's maps. The picture is the widget rendered into an image
// (QWidget::grab), as displayed. UI thread only.

#include <QImage>

class QWidget;

namespace analysisui {

class CHelperPrint {
 public:
  static constexpr const char* kDocumentName = "DUD";
  // The widget as displayed (null for no widget).
  static QImage Snapshot(QWidget* window);
};

}  // namespace analysisui
