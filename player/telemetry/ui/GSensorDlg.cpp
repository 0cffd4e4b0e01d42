/*
 * Builds the G-sensor window from its skin on demand and routes samples and playback time to its
 * graph control. The dialog looks the graph up by key for each call, and its owner ignores ticks
 * until the dialog exists, so a new graph gets its first time from the next tick.
 */
#include "player/telemetry/ui/GSensorDlg.h"

#include "player/controls/VxGSensorGraph.h"
#include "player/skin/ApplicationDescription.h"
#include "player/telemetry/TextData.h"

namespace telemetry {

namespace {
const skin::SkinKey kGraph("gsensor.graph");
}

CGSensorDlg::CGSensorDlg(QWidget* parent) : VxDialog(132, parent) {}

void CGSensorDlg::RegisterSkinControls() {
  Skin()->RegisterControl(skin::SkinKey("gsensor.button.exit"), skin::kKindButton, 1);
  Skin()->RegisterControl(skin::SkinKey("gsensor.text.title"), skin::kKindText, 1300);
  Skin()->RegisterControl(kGraph, skin::kKindGSensor, 1301);
}

bool CGSensorDlg::OnInitDialog() {
  if (!VxDialog::OnInitDialog()) return false;
  for (const char* k : {"gsensor.button.exit", "gsensor.text.title", "gsensor.graph"})
    ShowSkinControl(skin::SkinKey(k), true);
  return true;
}

void CGSensorDlg::OnCommand(int number) {
  // The exit button and Escape hide the window; it lives on.
  if (number == 1 || number == 2) hide();
}

controls::VxGSensorGraph* CGSensorDlg::Graph() const {
  return SkinControlAs<controls::VxGSensorGraph>(kGraph);
}

void CGSensorDlg::SetData(const CTextData* data) {
  if (auto* g = Graph()) g->SetData(data);
}

void CGSensorDlg::SetTime(uint32_t ms) {
  if (auto* g = Graph()) g->SetTime(ms);
}

GSensorWindow::GSensorWindow(QWidget* mainWindow, const skin::ApplicationDescription* app)
    : parent_(mainWindow), app_(app) {}

GSensorWindow::~GSensorWindow() = default;

bool GSensorWindow::Command(const CTextData& data) {
  if (!dlg_) {
    const char* text = app_ ? app_->FindSkinText(skin::SkinKey("GSENSOR")) : nullptr;
    if (!text || !*text) return false;
    // Held locally until both LoadSkin and Create succeed; a failure destroys it and leaves dlg_
    // null, so the next command starts afresh.
    auto dlg = std::make_unique<CGSensorDlg>(parent_);
    if (!dlg->LoadSkin(text,
                       skin::SkinFontDefaults{app_->DefaultFontFace(), app_->DefaultFontSize()}) ||
        !dlg->Create())
      return false;
    dlg_ = std::move(dlg);
  }
  // Tested after creation, so a command with zero samples can still build the dialog, which later
  // commands reuse.
  if (data.GSensorCount() == 0) return false;
  dlg_->SetData(&data);
  dlg_->showNormal();
  return true;
}

void GSensorWindow::RecordingOpened(const CTextData& data) {
  if (dlg_ && data.GSensorCount() == 0) dlg_->hide();
}

void GSensorWindow::Tick(uint32_t ms) {
  // Hidden dialogs get the time too, so the graph is current when shown again.
  if (dlg_) dlg_->SetTime(ms);
}

}  // namespace telemetry
