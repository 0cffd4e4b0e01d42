#include "settingstool/QuillonApp.h"

#include <QFont>

#include "settingstool/QuillonDlg.h"

namespace quillon {

CQuillonApp::CQuillonApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Quillon"));
  setApplicationVersion(QStringLiteral("1.0"));
  // The window's own texts (menu, messages, the number field) are Japanese.
  QFont font(QStringLiteral("Noto Sans CJK JP"));
  font.setPixelSize(12);
  setFont(font);
}

int CQuillonApp::Run() {
  // Command-line arguments are not read: the player starts the tool without any.
  CQuillonDlg dlg;
  dlg.exec();
  return 0;
}

}  // namespace quillon
