// The main window's playback side: the engine adapter, the playlist's view, the update
// timer, the read-outs, the keyboard and dropped files.
#include <QApplication>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "platform/NetworkState.h"
#include "player/capture/CaptureCommands.h"
#include "player/capture/TelemetryOverlay.h"
#include "player/controls/VxButton.h"
#include "player/controls/VxListCtrl.h"
#include "player/controls/VxSlider.h"
#include "player/controls/VxVideoView.h"
#include "player/controls/web/VxWebBrowser.h"
#include "player/device/NotifyDlg.h"
#include "player/device/PasswordCommands.h"
#include "player/device/ShowMessage.h"
#include "player/mainwnd/ReadOut.h"
#include "player/mainwnd/TorvaneDlg.h"
#include "player/mainwnd/TorvaneDlgParts.h"
#include "player/review/EventMarkers.h"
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
QString EngineAdapter::LastOpenError() const {
  return QString::fromStdString(engine_->LastOpenError());
}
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
void EngineAdapter::StepFrame(int direction) { engine_->StepFrame(direction); }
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
  // Not opaque: the pictures leave gaps (between the digits, beside the
  // unit) where the window below shows, so what covered the read-out for a
  // while (a passing notice) leaves nothing there when it goes.
}

void ReadOutView::SetOrigin(QPoint origin, QSize extent, QPoint offset) {
  origin_ = origin;
  offset_ = offset;
  // The view starts above and left of the origin by the offset, so pictures that reach past the
  // origin are not cut off. With origin (100, 50) and offset (0, 1) the view's corner lies at
  // (100, 49).
  setGeometry(QRect(origin - offset, extent));
}

void ReadOutView::Show(std::vector<Blit> blits) {
  // An unchanged reading costs no repaint, which matters for a call repeated by the timer. The
  // visibility test is needed because a hidden view must still be shown when its pictures are the
  // same as before.
  if (blits == blits_ && isVisible()) return;
  blits_ = std::move(blits);
  if (!isVisible()) show();
  update();
}

void ReadOutView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  for (const Blit& b : blits_) {
    // Blit positions are in window coordinates and are turned into view coordinates when drawn.
    // With origin (100, 50) and offset (0, 1), a picture at (100, 49) lands at (0, 0) in the view.
    // A picture that comes back null is skipped and the rest are still drawn.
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
  if (tripMode_)
    TripTick(leftDown);
  else
    commands_->Tick(leftDown);
  emit Ticked();
}

void CTorvaneDlg::Notify(const char* key) {
  device::ShowMessageByKey(description_, skin::SkinKey(key), device::CNotifyDlg::kNotice, this, 1);
}

void CTorvaneDlg::NotifyReason(const char* key, const QString& reason) {
  device::ShowMessageByKey(description_, skin::SkinKey(key), device::CNotifyDlg::kNotice, this, 1,
                           reason);
}

RecordingFacts CTorvaneDlg::LoadTelemetry() {
  RecordingFacts facts;
  bool textTaken = false;
  if (telemetry::ITextReaderProvider* source = ShownEngine().TextSource()) {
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

QImage CTorvaneDlg::ZoomedPicture(int channel) {
  // The front view shows the engine's first stream, the rear view its
  // second, wherever the layout puts them.
  auto* view =
      dynamic_cast<controls::VxVideoView*>(Find(channel == 0 ? key::kVideoFront : key::kVideoRear));
  return view ? view->ZoomedPicture() : QImage();
}

void CTorvaneDlg::ShowEventMarks(const QString& path) {
  // A recording opened or closed: the range marked on the one before goes,
  // and so does a preview of it.
  range_.Clear();
  ShowRange();
  HidePreview();
  if (path.isEmpty())
    SetMarks({});
  else
    SetMarks(review::FindMarkers(path, textData_, review::ShockRuleForRecording(path)));
}

void CTorvaneDlg::SetMarks(const std::vector<review::Marker>& markers) {
  controls::VxSlider* slider = FindSlider(key::kSliderTime);
  if (!slider) return;
  std::vector<controls::SliderMark> marks;
  for (const review::Marker& m : markers) {
    controls::SliderMark mark;
    mark.position = int(std::lround(m.seconds * 1000));
    const QString at = FormatDuration(milliseconds(mark.position));
    switch (m.kind) {
      case review::MarkerKind::kShock:
        mark.tip =
            QCoreApplication::translate("Torvane", "衝撃 %1  %2 G").arg(at).arg(m.value, 0, 'f', 2);
        mark.colour = QColor(230, 60, 50);
        break;
      case review::MarkerKind::kEventStart:
        mark.tip = QCoreApplication::translate("Torvane", "イベント録画の開始 %1").arg(at);
        mark.colour = QColor(240, 160, 40);
        break;
      case review::MarkerKind::kHardBraking:
        mark.tip = QCoreApplication::translate("Torvane", "急ブレーキ %1  %2 km/h")
                       .arg(at)
                       .arg(m.value, 0, 'f', 0);
        mark.colour = QColor(240, 220, 60);
        break;
      case review::MarkerKind::kHardAcceleration:
        mark.tip = QCoreApplication::translate("Torvane", "急加速 %1  +%2 km/h")
                       .arg(at)
                       .arg(m.value, 0, 'f', 0);
        mark.colour = QColor(80, 200, 110);
        break;
    }
    marks.push_back(mark);
  }
  slider->SetMarks(std::move(marks));
}

bool CTorvaneDlg::GSensorExists() const { return gsensor_ && gsensor_->Dialog(); }

void CTorvaneDlg::GSensorTakeTelemetry() {
  // The dialog is handed the address of the window's own textData_, so LoadTelemetry has to fill
  // it first. The member is declared before gsensor_ and is therefore destroyed after it.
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
  // Both views must exist before this call, because placing returns early when either is missing.
  // They then stay hidden until the first DrawTime or DrawSpeed shows them.
  PlaceReadOuts();
  timeReadOut_->hide();
  speedReadOut_->hide();
}

void CTorvaneDlg::PlaceReadOuts() {
  if (!timeReadOut_ || !speedReadOut_) return;
  // The monitor size counts only in layout mode 1; other modes pass an empty size. DrawTime and
  // DrawSpeed work out their origins in the same way and must stay in step with this, or the
  // pictures would be drawn shifted inside their views. After a change of mode the views have to
  // be placed again.
  const QSize monitor = LayoutMode() == 1 ? MonitorSize() : QSize();
  // The time's slash reaches one pixel above its origin; the speed's unit
  // picture sits 73 pixels right and 13 below.
  timeReadOut_->SetOrigin(TimeReadOutOrigin(LayoutMode(), monitor), QSize(55, 11), QPoint(0, 1));
  // The extent leaves 52 by 15 pixels for the unit picture: 125 - 73 across and 28 - 13 down.
  speedReadOut_->SetOrigin(SpeedReadOutOrigin(LayoutMode(), monitor), QSize(125, 28), QPoint(0, 0));
  timeReadOut_->raise();
  speedReadOut_->raise();
}

void CTorvaneDlg::DrawTime(milliseconds at) {
  if (!timeReadOut_ || !pictures_.IsLoaded()) return;
  // The read-out shows the time into the recording; its tooltip the
  // picture's own clock time, from the telemetry as the overlay gives it.
  const QString clock =
      textData_.GpsCount() > 0
          ? QCoreApplication::translate("Torvane", "撮影時刻 %1 (UTC+9)")
                .arg(capture::PictureClockText(
                    textData_, uint32_t(std::max<int64_t>(0, (at - tripShift_).count()))))
          : QCoreApplication::translate("Torvane", "撮影時刻 不明 (GPSの記録なし)");
  if (timeReadOut_->toolTip() != clock) timeReadOut_->setToolTip(clock);
  // A screen reader reads the drawn time as the pictures show it.
  const int64_t s = std::min<int64_t>(std::max<int64_t>(0, at.count()) / 1000, 99 * 3600 + 3599);
  const QString shown =
      QString::asprintf("%02d:%02d:%02d/", int(s / 3600), int(s / 60 % 60), int(s % 60));
  if (timeReadOut_->accessibleName() != shown) timeReadOut_->setAccessibleName(shown);
  const QSize monitor = LayoutMode() == 1 ? MonitorSize() : QSize();
  timeReadOut_->Show(TimeReadOut(at, TimeReadOutOrigin(LayoutMode(), monitor)));
}

void CTorvaneDlg::DrawSpeed(double kmh) {
  if (!speedReadOut_ || !pictures_.IsLoaded()) return;
  const QSize monitor = LayoutMode() == 1 ? MonitorSize() : QSize();
  // The unit is asked for on each draw, so a switch between units shows at the next call.
  speedReadOut_->Show(
      SpeedReadOut(kmh, commands_->SpeedUnitMph(), SpeedReadOutOrigin(LayoutMode(), monitor)));
}

bool CTorvaneDlg::HasControl(const char* key) const { return Find(key) != nullptr; }

int64_t CTorvaneDlg::SliderPos(const char* key) const {
  controls::VxSlider* s = FindSlider(key);
  return s ? s->Pos() : 0;
}

// Only the upper end reaches the slider, limited to what an int can hold; the lower bound is not
// used.
void CTorvaneDlg::SetSliderRange(const char* key, int64_t, int64_t high) {
  if (controls::VxSlider* s = FindSlider(key))
    s->SetRange(int(std::clamp<int64_t>(high, 0, INT32_MAX)));
}

// --- Keyboard and dropped files -------------------------------------------------

void CTorvaneDlg::keyPressEvent(QKeyEvent* e) {
  if (HandleWindowKey(e)) return;
  switch (e->key()) {
    // Enter and Escape never end the main window.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      e->accept();
      return;
    case Qt::Key_E:
      // Ctrl+E: the evidence pack of the current recording (the key
      // bindings take no Ctrl keys, which leaves them to here).
      if ((e->modifiers() & Qt::ControlModifier) && capture_) {
        e->accept();
        capture_->SaveEvidencePack();
        return;
      }
      controls::VxDialog::keyPressEvent(e);
      return;
    default:
      controls::VxDialog::keyPressEvent(e);
  }
}

bool CTorvaneDlg::KeyAvailable(const KeyBinding& binding) const {
  if (!binding.control) return true;
  const controls::VxControl* c = Find(binding.control);
  return c && c->IsVisible() && c->isEnabled();
}

bool CTorvaneDlg::HandleWindowKey(QKeyEvent* e) {
  const KeyBinding* binding = MainKeyFor(e->key(), e->modifiers());
  if (!binding) return false;
  // A skinned control reached by Tab answers its own keys (its ring shows).
  auto* focused = qobject_cast<controls::VxControl*>(QApplication::focusWidget());
  if (focused && focused->window() == this && focused->WantsKey(*e)) return false;
  e->accept();
  if (e->isAutoRepeat() && !binding->repeats) return true;
  // An unavailable command's key does nothing, and goes nowhere else.
  if (!KeyAvailable(*binding)) return true;
  RunKey(binding->command);
  return true;
}

void CTorvaneDlg::RunKey(KeyCommand command) {
  // A slider moved by a key goes the way of the user's own move.
  auto slide = [this](const char* key, int64_t to) {
    if (controls::VxSlider* s = FindSlider(key)) {
      s->SetPos(int(std::clamp<int64_t>(to, s->Min(), s->Max())));
      commands_->SliderMoved(key, s->Pos());
      if (std::string_view(key) == key::kSliderSpeed) UpdateRateText();
    }
  };
  auto by = [this, &slide](const char* key, int steps) {
    if (controls::VxSlider* s = FindSlider(key)) slide(key, int64_t(s->Pos()) + steps);
  };
  switch (command) {
    case KeyCommand::kPlayPause:
      TransportPlay();
      break;
    case KeyCommand::kSkipBack:
      TransportRewind();
      break;
    case KeyCommand::kSkipForward:
      commands_->Forward();
      break;
    case KeyCommand::kFrameBack:
      commands_->FrameStep(-1);
      break;
    case KeyCommand::kFrameForward:
      commands_->FrameStep(1);
      break;
    case KeyCommand::kVolumeUp:
    case KeyCommand::kVolumeDown:
      if (controls::VxSlider* s = FindSlider(key::kSliderVolume)) {
        // Twenty key presses from silence to full.
        const int step = std::max(1, (s->Max() - s->Min()) / 20);
        by(key::kSliderVolume, command == KeyCommand::kVolumeUp ? step : -step);
      }
      break;
    case KeyCommand::kNextEvent:
    case KeyCommand::kPreviousEvent:
      // To the next event mark, or the one before (a mark just jumped to,
      // still within half a second behind, is passed over).
      if (controls::VxSlider* s = FindSlider(key::kSliderTime)) {
        const bool back = command == KeyCommand::kPreviousEvent;
        const int i = s->NextMark(s->Pos() + (back ? -500 : 250), !back);
        if (i >= 0) slide(key::kSliderTime, s->Marks()[size_t(i)].position);
      }
      break;
    case KeyCommand::kPrevious:
      TransportNext(-1);
      break;
    case KeyCommand::kNext:
      TransportNext(1);
      break;
    case KeyCommand::kStart:
      slide(key::kSliderTime, 0);
      break;
    case KeyCommand::kEnd:
      // The last second: the end itself would move on to the next recording.
      if (controls::VxSlider* s = FindSlider(key::kSliderTime))
        slide(key::kSliderTime, std::max<int64_t>(0, int64_t(s->Max()) - 1000));
      break;
    case KeyCommand::kSlower:
      by(key::kSliderSpeed, -1);
      break;
    case KeyCommand::kFaster:
      by(key::kSliderSpeed, 1);
      break;
    case KeyCommand::kMute:
      // As a click: the button flips, then the mute command follows it.
      if (controls::VxButton* b = FindButton(key::kButtonVolume)) b->Click();
      break;
    case KeyCommand::kMaximise:
      if (isMaximized())
        Restore();
      else
        Maximise(true);
      break;
    case KeyCommand::kMarkIn:
    case KeyCommand::kMarkOut:
    case KeyCommand::kClearRange:
      MarkRange(command);
      break;
    case KeyCommand::kKeyTable:
      ShowKeyTable();
      break;
    case KeyCommand::kNone:
      break;
  }
}

void CTorvaneDlg::ShowKeyTable() {
  QDialog table(this);
  table.setWindowTitle(QCoreApplication::translate("Torvane", kKeyTableTitle));
  table.setObjectName(QStringLiteral("vxKeyTable"));
  table.setStyleSheet(QStringLiteral(
      "QDialog#vxKeyTable { background: #1a1f26; }"
      "QDialog#vxKeyTable QLabel { color: #d5dbe3; }"
      "QDialog#vxKeyTable QTableWidget { background: #12161b; color: #d5dbe3;"
      " gridline-color: #2a313b; border: 1px solid #2a313b; }"
      "QDialog#vxKeyTable QHeaderView::section { background: #222831; color: #aab3be;"
      " border: none; padding: 3px 6px; }"
      "QDialog#vxKeyTable QPushButton { color: #d5dbe3; background: #2c3440;"
      " border: 1px solid #44505e; border-radius: 3px; padding: 4px 16px; }"
      "QDialog#vxKeyTable QPushButton:focus { border: 2px solid #3d9be9; }"));
  auto* layout = new QVBoxLayout(&table);
  auto* note = new QLabel(QCoreApplication::translate("Torvane", kKeyTableNote), &table);
  note->setWordWrap(true);
  layout->addWidget(note);
  const std::vector<KeyTableRow> keys = KeyTableRows();
  auto* grid = new QTableWidget(int(keys.size()), 2, &table);
  grid->setAccessibleName(QCoreApplication::translate("Torvane", kKeyTableName));
  grid->setHorizontalHeaderLabels({QCoreApplication::translate("Torvane", kKeyTableKeyHeading),
                                   QCoreApplication::translate("Torvane", kKeyTableWhatHeading)});
  grid->verticalHeader()->hide();
  grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid->setSelectionMode(QAbstractItemView::NoSelection);
  // Rows a line high: the whole table fits a laptop's 768 pixels.
  grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
  for (int i = 0; i < int(keys.size()); ++i) {
    grid->setItem(i, 0, new QTableWidgetItem(QString::fromUtf8(keys[size_t(i)].keyName)));
    grid->setItem(
        i, 1, new QTableWidgetItem(QCoreApplication::translate("Torvane", keys[size_t(i)].what)));
  }
  grid->resizeColumnsToContents();
  grid->horizontalHeader()->setStretchLastSection(true);
  // Every row at once: the table never scrolls.
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setMinimumSize(360, grid->verticalHeader()->length() + grid->horizontalHeader()->height() +
                                2 * grid->frameWidth() + 2);
  layout->addWidget(grid);
  auto* close = new QPushButton(QCoreApplication::translate("Torvane", kKeyTableClose), &table);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, &table, &QDialog::accept);
  layout->addWidget(close, 0, Qt::AlignRight);
  close->setFocus();
  table.exec();
}

void CTorvaneDlg::dragEnterEvent(QDragEnterEvent* e) {
  // Any URL is let in at this stage; whether it is local and playable is checked only on the drop.
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void CTorvaneDlg::dropEvent(QDropEvent* e) {
  if (OpenDropped(e->mimeData()->urls())) e->acceptProposedAction();
}

bool CTorvaneDlg::OpenDropped(const QList<QUrl>& urls) {
  // Only the first URL counts; further dropped items are ignored.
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
  // Checked before playback is stopped, so a refused file leaves the current recording and list as
  // they are. Only the text after the last dot is tested: "trip.01.avi" gives "avi".
  if (!info.isFile() || !description_.HasExtension(info.suffix())) return false;
  commands_->StopPlayback();
  ShowFolder(info.absolutePath());
  for (int row = 0; row < playlist_->RowCount(); ++row) {
    // Comparing QFileInfo objects compares file locations, so two spellings of the same path still
    // match where a string comparison would fail.
    if (QFileInfo(playlist_->PathAt(row)) == info) {
      // Playing goes through the double-click command, so a dropped file is opened in the same way
      // as a row picked in the list.
      commands_->DoubleClick(row);
      return true;
    }
  }
  // Reached when the folder's list does not contain the file. The folder stays shown, nothing is
  // played and the drop is not accepted.
  return false;
}

}  // namespace mainwnd
