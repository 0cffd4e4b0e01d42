// Torvane, the dashcam recording player.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "platform/SingleInstance.h"
#include "platform/StandardOptions.h"

int main(int argc, char** argv) {
  if (auto code = platform::HandleStandardOptions(
          argc, argv, "Torvane", VX_VERSION,
          "Plays the front and rear recordings of the dashcam's SD card with their map,\n"
          "speed and G-sensor read-outs."))
    return *code;
  QApplication app(argc, argv);

  // One player per user: a second start brings the running one forward and ends.
  platform::SingleInstance instance(QStringLiteral("TEMBRIX.MOSKEN.TORVANE"));
  switch (instance.Acquire()) {
    case platform::SingleInstance::Result::AnotherRunning:
      return 0;
    case platform::SingleInstance::Result::Failed:
      return 1;
    case platform::SingleInstance::Result::First:
      break;
  }

  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Torvane"));
  window.setCentralWidget(new QLabel(QStringLiteral("Torvane"), &window));
  window.resize(1024, 640);
  QObject::connect(&instance, &platform::SingleInstance::ActivationRequested, &window, [&window] {
    window.showNormal();
    window.raise();
    window.activateWindow();
  });
  window.show();
  return app.exec();
}
