#pragma once
// CProgramInfoDlg: the "Software Version" dialog with the program's version
// line and two credit lines. UI thread only.

#include <QDialog>

namespace analysisui {

class CProgramInfoDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CProgramInfoDlg(QWidget* parent);
};

}  // namespace analysisui
