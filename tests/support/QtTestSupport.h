#pragma once
// Helpers for widget tests (offscreen platform) and real-window tests (Xvfb).

#include <QString>

class QWidget;

namespace vxtest {

// Saves what the widget shows as a PNG. Under Xvfb it grabs the real window
// contents from the X server; on the offscreen platform it renders the widget.
bool SaveScreenshot(QWidget* widget, const QString& pngPath);
// Spins the event loop until the predicate holds or the time runs out.
template <class Pred>
bool WaitFor(Pred pred, int timeoutMs = 5000);
bool WaitForImpl(const std::function<bool()>& pred, int timeoutMs);
// Where tests leave screenshots worth a look: <build>/tests/screenshots.
QString ScreenshotDir();

}  // namespace vxtest

#include <functional>
template <class Pred>
bool vxtest::WaitFor(Pred pred, int timeoutMs) {
  return WaitForImpl(std::function<bool()>(pred), timeoutMs);
}
