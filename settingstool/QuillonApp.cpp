#include "settingstool/QuillonApp.h"

#include <QFont>
#include <QLocale>

#include "platform/BugReportLog.h"
#include "platform/Language.h"
#include "platform/WidgetTranslation.h"
#include "settingstool/QuillonDlg.h"

namespace quillon {

CQuillonApp::CQuillonApp(int& argc, char** argv) : QApplication(argc, argv) {
  // Named as its program file and desktop entry, so the desktop shell
  // groups the window under its menu entry and icon.
  setApplicationName(QStringLiteral("Setting_2CH_k7qx"));
  setDesktopFileName(QStringLiteral("Setting_2CH_k7qx"));
  platform::StartBugReportLog(QStringLiteral("Setting_2CH_k7qx"));
  // The suite's language. The tool's own texts are Japanese; in English its
  // pictures come from the English resources (chosen by the locale), its
  // window texts from its catalog when shown, and Qt's own dialogs and
  // buttons follow in either language.
  const platform::Language language = platform::ChosenLanguage();
  const bool english = language == platform::Language::kEnglish;
  QLocale::setDefault(QLocale(english ? QLocale::English : QLocale::Japanese));
  platform::InstallTranslations(language, english ? "Setting_2CH_k7qx" : nullptr);
  if (english) platform::TranslateWidgetsOnShow("Setting_2CH_k7qx");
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
