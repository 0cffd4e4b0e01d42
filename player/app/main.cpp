// Torvane, the dashcam recording player.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "platform/StandardOptions.h"

int main(int argc, char** argv) {
  if (auto code = platform::HandleStandardOptions(
          argc, argv, "Torvane", VX_VERSION,
          "Plays the front and rear recordings of the dashcam's SD card with their map,\n"
          "speed and G-sensor read-outs."))
    return *code;
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Torvane"));
  window.setCentralWidget(new QLabel(QStringLiteral("Torvane"), &window));
  window.resize(1024, 640);
  window.show();
  return app.exec();
}
