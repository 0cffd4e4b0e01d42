/*
 * Takes pictures of widgets for a later look and waits for conditions while keeping the event loop
 * running. A visible window under xcb is read from the screen; if that gives nothing, or on other
 * platforms, the widget paints itself.
 */
#include "tests/support/QtTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace vxtest {

bool SaveScreenshot(QWidget* widget, const QString& pngPath) {
  if (!widget) return false;
  QDir().mkpath(QFileInfo(pngPath).absolutePath());
  QPixmap shot;
  if (QGuiApplication::platformName() == QLatin1String("xcb") && widget->isVisible()) {
    if (QScreen* screen = widget->screen()) shot = screen->grabWindow(widget->winId());
  }
  if (shot.isNull()) shot = widget->grab();
  return !shot.isNull() && shot.save(pngPath, "PNG");
}

bool WaitForImpl(const std::function<bool()>& pred, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (!pred()) {
    // The predicate is tried before the clock, so one that already holds succeeds even with a
    // timeout of 0.
    if (t.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

QString ScreenshotDir() {
#ifdef VX_SCREENSHOT_DIR
  return QStringLiteral(VX_SCREENSHOT_DIR);
#else
  return QDir::tempPath();
#endif
}

}  // namespace vxtest
