// Quillon, the settings tool for the dashcam's settings file.
#include <QApplication>
#include <QDialog>
#include <QLabel>

#include "platform/StandardOptions.h"

int main(int argc, char** argv) {
  if (auto code = platform::HandleStandardOptions(
          argc, argv, "Setting_2CH_k7qx", VX_VERSION,
          "Quillon: edits the dashcam's settings file HX_Setting.cfg on the SD card."))
    return *code;
  QApplication app(argc, argv);
  QDialog window;
  window.setWindowTitle(QString::fromUtf8("設定"));
  auto* label = new QLabel(QStringLiteral("Quillon"), &window);
  label->move(20, 20);
  window.resize(498, 758);
  window.show();
  return app.exec();
}
