#pragma once
// What the real-window tests of the main window share: the window over the
// shipped pack, shown on the test's display with its settings in the test's
// folder, and a comparison of two pictures. Tests of one behaviour each
// make their own recordings and drive the window themselves.
#include <unistd.h>

#include <QImage>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "platform/SettingsStore.h"
#include "player/app/PlayerStartup.h"
#include "player/controls/VxSlider.h"
#include "player/device/NotifyDlg.h"
#include "player/device/ShowMessage.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/skin/ApplicationDescription.h"
#include "tests/support/TestSupport.h"

namespace mainwnd::windowtest {

// The window, its pack's description and its settings, which the window
// holds on to and which therefore live beside it.
struct ShownWindow {
  skin::ApplicationDescription description;
  std::unique_ptr<platform::SettingsStore> settings;
  std::unique_ptr<CTorvaneDlg> dlg;

  // Loads the shipped pack and shows the window, its settings in `dir`, its
  // thumbnails cached there too and every notice answered at once; false
  // (no window) when the pack does not load or the window is not exposed.
  bool Open(const vxtest::TempDir& dir) {
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("XDG_CACHE_HOME", dir.file("cache").toLocal8Bit());
    const char* main = nullptr;
    if (app::LoadPlayerResources(vxtest::BinDir(), &description, &main) != app::ResourceResult::kOk)
      return false;
    settings = std::make_unique<platform::SettingsStore>(dir.file("Torvane.ini"));
    dlg = std::make_unique<CTorvaneDlg>(description, settings.get(), nullptr);
    if (!dlg->LoadSkin(main, {description.DefaultFontFace(), description.DefaultFontSize()}))
      return false;
    dlg->show();
    if (!QTest::qWaitForWindowExposed(dlg.get())) return false;
    device::SetNotifyRunnerForTesting([this](device::CNotifyDlg&) {
      ++notices;
      return 1;
    });
    return true;
  }
  // Lists the folder, which must hold one recording, opens it and pauses
  // it; false when the folder lists otherwise or the recording does not open.
  bool OpenPaused(const QString& folder) {
    dlg->ShowFolder(folder);
    if (dlg->Playlist().RowCount() != 1) return false;
    dlg->Commands().DoubleClick(0);
    if (dlg->Engine().State() == playback::PlayState::kNone) return false;
    dlg->Engine().Pause();
    return true;
  }
  ~ShownWindow() {
    dlg.reset();
    device::SetNotifyRunnerForTesting({});
  }

  int notices = 0;  // the notices shown (and answered)
};

// The first point along the slider's middle row that stands for `ms` or
// later (its last point when none does).
inline QPoint PointFor(const controls::VxSlider& slider, int ms) {
  const int y = slider.height() / 2;
  for (int x = 0; x < slider.width(); ++x)
    if (slider.PositionAtPoint(QPoint(x, y)) >= ms) return QPoint(x, y);
  return QPoint(slider.width() - 1, y);
}

// The mean difference of two pictures of one size, per colour channel
// (0 … 255); huge when their sizes differ.
inline double MeanDiff(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 1e9;
  const QImage x = a.convertToFormat(QImage::Format_RGB32),
               y = b.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int r = 0; r < x.height(); ++r)
    for (int c = 0; c < x.width(); ++c) {
      const QRgb p = x.pixel(c, r), q = y.pixel(c, r);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * x.width() * x.height());
}

}  // namespace mainwnd::windowtest
