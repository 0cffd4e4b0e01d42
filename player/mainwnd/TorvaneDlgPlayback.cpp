// The main window's playback side: the engine adapter, the playlist's view, the update
// timer, the read-outs, the keyboard and dropped files.
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>

#include "platform/NetworkState.h"
#include "player/controls/VxButton.h"
#include "player/controls/VxListCtrl.h"
#include "player/controls/VxSlider.h"
#include "player/controls/web/VxWebBrowser.h"
#include "player/device/NotifyDlg.h"
#include "player/device/PasswordCommands.h"
#include "player/device/ShowMessage.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/mainwnd/TorvaneDlgParts.h"
#include "player/skin/ApplicationDescription.h"
#include "player/telemetry/StreamSource.h"
#include "player/telemetry/ui/GSensorDlg.h"

namespace mainwnd {

namespace {

// The telemetry's clock: whole milliseconds from the recording's start, never
// negative.
uint32_t TelemetryTime(milliseconds at) {
  return uint32_t(std::clamp<int64_t>(at.count(), 0, UINT32_MAX));
}

}  // namespace

// --- EngineAdapter -------------------------------------------------------------

bool EngineAdapter::Open(const QString& path) { return engine_->Open(path); }
void EngineAdapter::Close() { engine_->Close(); }
playback::PlayState EngineAdapter::State() const { return engine_->State(); }
void EngineAdapter::Play() { engine_->Play(); }
void EngineAdapter::Pause() { engine_->Pause(); }
void EngineAdapter::Stop() { engine_->Stop(); }
void EngineAdapter::SeekTo(milliseconds position) { engine_->SeekTo(position); }

// The engine counts 100-ns units; the window works in whole milliseconds,
// truncated.
milliseconds EngineAdapter::Position() {
  return std::chrono::duration_cast<milliseconds>(engine_->GetPosition());
}

milliseconds EngineAdapter::Duration() {
  return std::chrono::duration_cast<milliseconds>(engine_->GetDuration());
}

void EngineAdapter::SkipBack(milliseconds by) { engine_->SkipBack(by); }
void EngineAdapter::SkipForward(milliseconds by) { engine_->SkipForward(by); }
void EngineAdapter::StepFrames() { engine_->StepFrames(); }
void EngineAdapter::SetRate(float rate) {
  // Changing the rate pauses and restarts the graph; the same rate again
  // (every open applies the speed slider's rate) would only make it stutter.
  if (playback::HasGraph(engine_->State()) && engine_->Stats().rate == rate) return;
  engine_->SetRate(rate);
}
void EngineAdapter::SetBrightness(int32_t value) { engine_->SetBrightness(value); }
int32_t EngineAdapter::StreamCount() const { return engine_->GetStreamCount(); }
bool EngineAdapter::GrabFrame(int channel, QImage* picture) {
  return engine_->GrabFrame(channel, picture);
}
void EngineAdapter::SetOutputLevel(uint32_t packed) { engine_->SetOutputLevel(packed); }
int32_t EngineAdapter::AudioDeviceCount() { return engine_->AudioDeviceCount(); }
float EngineAdapter::RateForPosition(int32_t position) const {
  return playback::RateForPosition(position);
}
uint32_t EngineAdapter::PackedVolume(int32_t position) const {
  return playback::PackedVolume(position);
}

// --- The playlist's view: the skinned file list ------------------------------
// A skin without the list makes every call do nothing.

void CTorvaneDlg::SetRedraw(bool on) {
  if (controls::VxListCtrl* l = List()) l->SetRedraw(on);
}

void CTorvaneDlg::SelectOnly(int row) {
  if (controls::VxListCtrl* l = List()) l->SetSelectedItem(row);
}

int CTorvaneDlg::FirstSelectedRow() const {
  controls::VxListCtrl* l = List();
  return l ? l->SelectedItem() : -1;
}

void CTorvaneDlg::SetHotItem(int) {
  // The skinned list shows the row under the pointer as its hot row; the
  // opened row is marked by the selection.
}

void CTorvaneDlg::SetSelectionMark(int row) {
  if (controls::VxListCtrl* l = List()) l->SetSelectionMark(row);
}

void CTorvaneDlg::EnsureVisible(int row) {
  if (controls::VxListCtrl* l = List()) l->EnsureVisible(row);
}

// --- ReadOutView --------------------------------------------------------------

ReadOutView::ReadOutView(const ReadOutPictures* pictures, QWidget* parent)
    : QWidget(parent), pictures_(pictures) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ReadOutView::SetOrigin(QPoint origin, QSize extent, QPoint offset) {
  origin_ = origin;
  offset_ = offset;
  setGeometry(QRect(origin - offset, extent));
}

void ReadOutView::Show(std::vector<Blit> blits) {
  if (blits == blits_ && isVisible()) return;
  blits_ = std::move(blits);
  if (!isVisible()) show();
  update();
}

void ReadOutView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (const Blit& b : blits_) {
    const QImage& img = pictures_->At(b.picture);
    if (!img.isNull()) p.drawImage(b.at - origin_ + offset_, img);
  }
}

// --- The update timer and the instruments --------------------------------------

void CTorvaneDlg::ArmTimer() { timer_.start(); }
void CTorvaneDlg::KillTimer() { timer_.stop(); }

void CTorvaneDlg::RunTick() {
  // While the left button is held anywhere (a slider drag), the tick does
  // nothing: read-outs, slider, map and graph stand still until release.
  const bool leftDown = QGuiApplication::mouseButtons() & Qt::LeftButton;
  commands_->Tick(leftDown);
  emit Ticked();
}

void CTorvaneDlg::Notify(const char* key) {
  device::ShowMessageByKey(description_, skin::SkinKey(key), device::CNotifyDlg::kNotice, this, 1);
}

RecordingFacts CTorvaneDlg::LoadTelemetry() {
  RecordingFacts facts;
  bool textTaken = false;
  if (telemetry::ITextReaderProvider* source = engine_.TextSource()) {
    textTaken = textData_.Load(*source);
  } else {
    textData_.Clear();
  }
  facts.hasGps = textData_.GpsCount() > 0;
  facts.hasGSensor = textData_.GSensorCount() > 0;
  if (passwords_)
    facts.lock = passwords_->UpdateLock(textTaken, QString::fromStdU16String(textData_.GetText()));
  return facts;
}

bool CTorvaneDlg::GSensorExists() const { return gsensor_ && gsensor_->Dialog(); }

void CTorvaneDlg::GSensorTakeTelemetry() {
  if (GSensorExists()) gsensor_->Dialog()->SetData(&textData_);
}

void CTorvaneDlg::GSensorHide() {
  if (GSensorExists()) gsensor_->Dialog()->hide();
}

void CTorvaneDlg::GSensorSetTime(milliseconds at) {
  if (gsensor_) gsensor_->Tick(TelemetryTime(at));
}

void CTorvaneDlg::MapUpdate(milliseconds at, playback::PlayState state) {
  if (!map_) return;
  // The map follows while one of the two map picture buttons is pressed.
  const bool visible =
      IsChecked(skin::SkinKey(key::kButtonFinm)) || IsChecked(skin::SkinKey(key::kButtonRinm));
  map_->UpdateMap(*net_, visible, state == playback::PlayState::kRunning, TelemetryTime(at),
                  controls::VxWebBrowser::PageUrl(description_.MapPagePath()));
}

double CTorvaneDlg::SpeedAt(milliseconds at) const {
  // The speed comes with the map's telemetry: a skin without a map control
  // shows no speed.
  return map_ ? map_->SpeedAt(TelemetryTime(at)) : -1.0;
}

void CTorvaneDlg::CreateReadOuts() {
  timeReadOut_ = new ReadOutView(&pictures_, this);
  speedReadOut_ = new ReadOutView(&pictures_, this);
  PlaceReadOuts();
  timeReadOut_->hide();
  speedReadOut_->hide();
}

void CTorvaneDlg::PlaceReadOuts() {
  if (!timeReadOut_ || !speedReadOut_) return;
  const QSize monitor = LayoutMode() == 1 ? MonitorSize() : QSize();
  // The time's slash reaches one pixel above its origin; the speed's unit
  // picture sits 73 pixels right and 13 below.
  timeReadOut_->SetOrigin(TimeReadOutOrigin(LayoutMode(), monitor), QSize(55, 11), QPoint(0, 1));
  speedReadOut_->SetOrigin(SpeedReadOutOrigin(LayoutMode(), monitor), QSize(125, 28), QPoint(0, 0));
  timeReadOut_->raise();
  speedReadOut_->raise();
}

void CTorvaneDlg::DrawTime(milliseconds at) {
  if (!timeReadOut_ || !pictures_.IsLoaded()) return;
  const QSize monitor = LayoutMode() == 1 ? MonitorSize() : QSize();
  timeReadOut_->Show(TimeReadOut(at, TimeReadOutOrigin(LayoutMode(), monitor)));
}

void CTorvaneDlg::DrawSpeed(double kmh) {
  if (!speedReadOut_ || !pictures_.IsLoaded()) return;
  const QSize monitor = LayoutMode() == 1 ? MonitorSize() : QSize();
  speedReadOut_->Show(
      SpeedReadOut(kmh, commands_->SpeedUnitMph(), SpeedReadOutOrigin(LayoutMode(), monitor)));
}

bool CTorvaneDlg::HasControl(const char* key) const { return Find(key) != nullptr; }

int64_t CTorvaneDlg::SliderPos(const char* key) const {
  controls::VxSlider* s = FindSlider(key);
  return s ? s->Pos() : 0;
}

void CTorvaneDlg::SetSliderRange(const char* key, int64_t, int64_t high) {
  if (controls::VxSlider* s = FindSlider(key))
    s->SetRange(int(std::clamp<int64_t>(high, 0, INT32_MAX)));
}

// --- Keyboard and dropped files -------------------------------------------------

void CTorvaneDlg::keyPressEvent(QKeyEvent* e) {
  auto slide = [this](const char* key, int delta) {
    if (controls::VxSlider* s = FindSlider(key)) {
      s->SetPos(s->Pos() + delta);
      commands_->SliderMoved(key, s->Pos());
    }
  };
  switch (e->key()) {
    // Enter and Escape never end the main window.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      e->accept();
      return;
    case Qt::Key_Space:
      if (HasControl(key::kButtonPlay) && Find(key::kButtonPlay)->isEnabled()) commands_->Play();
      break;
    case Qt::Key_Left:
      commands_->Rewind();
      break;
    case Qt::Key_Right:
      commands_->Forward();
      break;
    case Qt::Key_Comma:
    case Qt::Key_Period:
      commands_->FrameStep();
      break;
    case Qt::Key_Up:
      slide(key::kSliderVolume, 1);
      break;
    case Qt::Key_Down:
      slide(key::kSliderVolume, -1);
      break;
    case Qt::Key_PageUp:
      commands_->Previous();
      break;
    case Qt::Key_PageDown:
      commands_->Next();
      break;
    case Qt::Key_F11:
      if (isMaximized())
        Restore();
      else
        Maximise(true);
      break;
    default:
      controls::VxDialog::keyPressEvent(e);
      return;
  }
  e->accept();
}

void CTorvaneDlg::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CTorvaneDlg::dropEvent(QDropEvent* e) {
  if (OpenDropped(e->mimeData()->urls())) e->acceptProposedAction();
}

bool CTorvaneDlg::OpenDropped(const QList<QUrl>& urls) {
  if (urls.isEmpty() || !urls.first().isLocalFile()) return false;
  const QFileInfo info(urls.first().toLocalFile());
  if (info.isDir()) {
    commands_->StopPlayback();
    ShowFolder(info.absoluteFilePath());
    return true;
  }
  return OpenDroppedFile(info.absoluteFilePath());
}

bool CTorvaneDlg::OpenDroppedFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile() || !description_.HasExtension(info.suffix())) return false;
  commands_->StopPlayback();
  ShowFolder(info.absolutePath());
  for (int row = 0; row < playlist_->RowCount(); ++row) {
    if (QFileInfo(playlist_->PathAt(row)) == info) {
      commands_->DoubleClick(row);
      return true;
    }
  }
  return false;
}

}  // namespace mainwnd
