#pragma once
// The G-sensor window (skin "GSENSOR", template 132): the open recording's
// G-sensor samples as a graph that follows playback, a title and an exit
// button that hides the window. A modeless child of the main window, created
// on the first G-sensor command, then only shown and hidden.
//
// GSensorWindow is what the main window keeps: it creates the dialog on first
// use, shows it only for a recording with samples, hides it when a recording
// without samples opens, and passes the playback time on every timer tick.
// User-interface thread only. The telemetry is the main window's and must
// outlive the window's use of it (until the next SetData).

#include <cstdint>
#include <memory>

#include "player/controls/VxDialog.h"

namespace skin {
class ApplicationDescription;
}
namespace controls {
class VxGSensorGraph;
}

namespace telemetry {

class CTextData;

class CGSensorDlg : public controls::VxDialog {
  Q_OBJECT
 public:
  explicit CGSensorDlg(QWidget* parent = nullptr);
  // The graph control (none when the skin lacks it).
  controls::VxGSensorGraph* Graph() const;
  void SetData(const CTextData* data);
  void SetTime(uint32_t ms);

 protected:
  void RegisterSkinControls() override;
  bool OnInitDialog() override;
  void OnCommand(int number) override;
};

class GSensorWindow {
 public:
  // `mainWindow` becomes the dialog's parent; `app` gives the skin and must
  // outlive this object.
  GSensorWindow(QWidget* mainWindow, const skin::ApplicationDescription* app);
  ~GSensorWindow();

  // The G-sensor command (1002). Returns whether the window is shown.
  bool Command(const CTextData& data);
  // After a recording opened: a shown window is hidden when it has no samples.
  void RecordingOpened(const CTextData& data);
  // Every tick of the main window's timer.
  void Tick(uint32_t ms);
  CGSensorDlg* Dialog() const { return dlg_.get(); }

 private:
  QWidget* parent_;
  const skin::ApplicationDescription* app_;
  std::unique_ptr<CGSensorDlg> dlg_;
};

}  // namespace telemetry
