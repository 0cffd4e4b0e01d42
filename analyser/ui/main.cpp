// Verdo_Vavud, the driving analyser.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "platform/StandardOptions.h"

int main(int argc, char** argv) {
  if (auto code = platform::HandleStandardOptions(
          argc, argv, "Verdo_Vavud", VX_VERSION,
          "Analyses the dashcam's daily drive logs: travel log, stops, over-speed,\n"
          "sudden acceleration and braking, daily report and eco score."))
    return *code;
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Verdo_Vavud"));
  window.setCentralWidget(new QLabel(QStringLiteral("Verdo_Vavud"), &window));
  window.resize(1024, 700);
  window.show();
  return app.exec();
}
