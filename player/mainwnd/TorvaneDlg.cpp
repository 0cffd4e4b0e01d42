#include "player/mainwnd/TorvaneDlg.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

#include "platform/NetworkState.h"
#include "platform/SettingsStore.h"
#include "platform/Volumes.h"
#include "player/capture/CaptureCommands.h"
#include "player/capture/Companions.h"
#include "player/controls/VxButton.h"
#include "player/controls/VxListCtrl.h"
#include "player/controls/VxSlider.h"
#include "player/controls/VxVideoView.h"
#include "player/controls/web/VxWebBrowser.h"
#include "player/device/AboutDlg.h"
#include "player/device/PasswordCommands.h"
#include "player/device/SelVavudDlg.h"
#include "player/device/ShowMessage.h"
#include "player/mainwnd/PlaybackTick.h"
#include "player/mainwnd/TorvaneDlgParts.h"
#include "player/mainwnd/TripEngine.h"
#include "player/recordings/RecordingFacts.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/TextItem.h"
#include "player/telemetry/ui/GSensorDlg.h"

namespace mainwnd {

namespace {

// The main window's own values in the player's settings section.
const QString kDataSection = QStringLiteral("K7_QX_DATA");
const QString kFolderPathValue = QStringLiteral("Folder_Path");
const QString kSpeedUnitValue = QStringLiteral("SpeedUnitMph");
// "0": the list rows show no thumbnails (none are made).
const QString kThumbnailsValue = QStringLiteral("ListThumbnails");

// The tooltips of the main window's controls (black boxes with white text,
// the platform's own tooltip look restyled below). Keys the window answers
// are named after the text.
struct Tip {
  int number;
  const char* text;
};
constexpr Tip kToolTips[] = {
    {kCtlMin, "最小化"},
    {kCtlMax, "大画面表示"},
    {kCtlRealSize, "実際のサイズ"},
    {kCtlRestore, "元に戻す（縮小）"},
    {kCtlExit, "終了"},
    {kCtlSetting, "設定"},
    {kCtlGSensor, "Gセンサーグラフ"},
    {kCtlAbout, "バージョン情報"},
    {kCtlOpen, "ファイルオープン"},
    {kCtlStop, "停止"},
    {kCtlPrev, "前ファイル"},
    {kCtlRew, "コマ戻"},
    {kCtlFf, "コマ送"},
    {kCtlNext, "次ファイル"},
    {kCtlCapture, "静止画保存"},
    {kCtlSave, "動画保存"},
    {kCtlPwrUsr, "パスワード"},
    {kCtlFrontFront, "タブ"},
    {kCtlFrontRear, "タブ"},
    {kCtlFrontMap, "タブ"},
    {kCtlRearFront, "タブ"},
    {kCtlRearRear, "タブ"},
    {kCtlRearMap, "タブ"},
    {kCtlFrontVideo, "映像表示画面 (大)"},
    {kCtlRearVideo, "映像表示画面 (小)"},
    {kCtlFileList, "プレイリスト"},
    // Its first line names it as its caption does.
    {kCtlTabTrip, "トリップ\n一続きの録画をまとめて再生"},
};

// Names for the controls the tooltip table leaves without one, so a screen
// reader can tell them apart.
constexpr Tip kExtraNames[] = {
    {kCtlVerdo, "運転分析 (Verdo_Vavud)"},
    {kCtlFps, "コマ送り"},
    {kCtlTimeSlider, "再生位置"},
    {1027, "再生速度"},
    {1030, "明るさ"},
    {kCtlVolumeSlider, "音量"},
    {kCtlVolume, "消音"},
    {kCtlSpeedUnit, "速度の単位 (km/h・mph)"},
    {kCtlSwap, "前後切替"},
    {kCtlPassword, "パスワード変更"},
};

// The keys that do the same as a control, shown on a second line of its
// tooltip.
constexpr Tip kShortcuts[] = {
    {kCtlMax, "F11"},    {kCtlRestore, "F11"}, {kCtlPrev, "PageUp"}, {kCtlNext, "PageDown"},
    {kCtlRew, "←"},      {kCtlFf, "→"},        {kCtlFps, ", ."},     {kCtlVolumeSlider, "↑ ↓"},
    {kCtlPlay, "Space"},
};

// An empty text yields the keys alone, without a leading line break; SetUpToolTips uses this for
// controls that have keys but no tooltip text. For kCtlNext the result is its text, a line break
// and "PageDown".
QString WithShortcut(int number, QString text) {
  for (const Tip& s : kShortcuts)
    if (s.number == number)
      return text.isEmpty() ? QString::fromUtf8(s.text)
                            : text + QLatin1Char('\n') + QString::fromUtf8(s.text);
  return text;
}

// The areas tooltip: window rectangles that name what lies there.
struct AreaTip {
  QRect rect;
  const char* text;
};
// Both corner points belong to the rectangle, so the first area is 653 − 14 + 1 = 640 wide and 450
// − 91 + 1 = 360 high. The coordinates are those of layout mode 0, the only mode in which event()
// consults them.
const AreaTip kAreaTips[] = {
    {QRect(QPoint(14, 91), QPoint(653, 450)), "映像表示画面 (大)"},
    {QRect(QPoint(667, 258), QPoint(986, 497)), "映像表示画面 (小)"},
    {QRect(QPoint(668, 109), QPoint(986, 220)), "プレイリスト"},
};

}  // namespace

CTorvaneDlg::CTorvaneDlg(const skin::ApplicationDescription& description,
                         platform::SettingsStore* settings,
                         std::shared_ptr<platform::VolumeSource> volumes, QWidget* parent)
    : controls::VxDialog(104, parent), description_(description), settings_(settings) {
  engineAdapter_ = std::make_unique<EngineAdapter>(&engine_);
  playlist_ = std::make_unique<recordings::Playlist>(description_, *this);
  volumes_ = volumes;
  if (volumes) watcher_ = std::make_unique<platform::VolumeWatcher>(std::move(volumes), 500, this);
  net_ = std::make_unique<platform::SystemInternetConnection>();
  timer_.setInterval(kUpdateTimerPeriodMs);
  connect(&timer_, &QTimer::timeout, this, &CTorvaneDlg::RunTick);
  trips_ = std::make_unique<recordings::TripList>();
  handoverTimer_.setInterval(kHandoverPollMs);
  connect(&handoverTimer_, &QTimer::timeout, this, &CTorvaneDlg::FollowTrip);
  tripListTimer_.setInterval(100);
  connect(&tripListTimer_, &QTimer::timeout, this, [this] {
    if (!trips_->Poll()) tripListTimer_.stop();
  });
  setAcceptDrops(true);
  setWindowTitle(QStringLiteral("Torvane"));
}

void CTorvaneDlg::SetCommands(device::PasswordCommands* passwords,
                              capture::CaptureCommands* capture, capture::Companions* companions) {
  passwords_ = passwords;
  capture_ = capture;
  companions_ = companions;
}

CTorvaneDlg::~CTorvaneDlg() {
  // The engine's graph holds the video views; it goes before the views do.
  timer_.stop();
  thumbnailTimer_.stop();
  handoverTimer_.stop();
  tripListTimer_.stop();
  trips_->Clear();
  thumbnailMaker_.reset();
  previewTimer_.stop();
  previews_.reset();
  tripEngine_.reset();
  engine_.Close();
}

void CTorvaneDlg::RegisterSkinControls() {
  if (!layout_) {
    layout_ = std::make_unique<MainLayout>(Skin(), this);
    commands_ = std::make_unique<PlaybackCommands>(engineAdapter_.get(), this, playlist_.get(),
                                                   layout_.get());
  }
  RegisterBindings(MainWindowKeys());
  RegisterBindings(TripModeKeys());
}

bool CTorvaneDlg::OnInitDialog() {
  if (!controls::VxDialog::OnInitDialog()) return false;
  if (!Skin() || !layout_) return false;
  // The window's keys, whatever has the focus in it (eventFilter).
  qApp->installEventFilter(this);

  // Monitors: a count of 2 only when exactly two are attached.
  std::vector<QRect> screens;
  for (QScreen* s : QGuiApplication::screens()) screens.push_back(s->geometry());
  monitors_ = RecordMonitors(screens);

  // Card arrival and removal reach the window through the volume watcher.
  if (watcher_) {
    connect(watcher_.get(), &platform::VolumeWatcher::VolumeRemoved, this,
            [this](const QString& root) {
              // The trips of a removed card go with it.
              if (!root.isEmpty() && root == playlist_->SourceRoot()) LeaveTripMode();
              commands_->DriveRemoved(root);
            });
    watcher_->Start();
  }

  engine_.Initialise(dynamic_cast<playback::VideoSurface*>(Find(key::kVideoFront)),
                     dynamic_cast<playback::VideoSurface*>(Find(key::kVideoRear)));

  // The map control: a browser filling the skin's map control, which the
  // layout moves, shrinks and shows like any other control.
  if (controls::VxControl* place = Find(key::kMap)) {
    map_ = new controls::VxWebBrowser(place);
    auto* fill = new QVBoxLayout(place);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(map_);
    map_->SetData(&textData_);
    // The skin's not-connected message, shown in the map's place when its
    // tiles do not come (or no page could be loaded).
    if (const skin::MessageText* offline =
            description_.FindMessage(skin::SkinKey("error-no-internet"))) {
      const QString comment = skin::TextItem::ProcessEscapes(offline->comment, true);
      map_->SetOfflineText(comment.isEmpty() ? offline->title
                                             : offline->title + QLatin1Char('\n') + comment);
    }
    // The map page takes the focus only by a click: Tab never walks into it.
    place->setFocusPolicy(Qt::NoFocus);
    map_->setFocusPolicy(Qt::ClickFocus);
    // A link followed in the map page (the map's attribution) opens in the
    // desktop's browser; the map stays on its page.
    connect(map_, &controls::VxWebBrowser::ExternalLinkRequested, this,
            [](const QUrl& url) { QDesktopServices::openUrl(url); });
    // The map is never hidden, or it would drop its page: the layout shrinks
    // it to nothing where it is not shown.
    place->Move(QRect(0, 0, 0, 0), false);
    place->Show();
  }
  gsensor_ = std::make_unique<telemetry::GSensorWindow>(this, &description_);
  {
    // The pack's lock picture and text for a locked rear camera.
    const skin::MessageText* locked =
        description_.FindMessage(skin::SkinKey("state-locked-camera"));
    const QString text =
        locked && !locked->title.isEmpty()
            ? locked->title
            : QCoreApplication::translate("Torvane", "パスワードで保護されています");
    lockPane_ = new LockPane(this, skin::ImageCache::Instance().Acquire(skin::SkinKey("lock.png")),
                             text, locked ? locked->comment : QString());
    lockPane_->hide();
    connect(lockPane_, &QAbstractButton::clicked, this, [this] { UnlockFromLockPane(); });
  }

  layout_->ReadAreas(size());
  if (LayoutMode() != 0) {
    SetLayoutMode(0);
    MarkBackgroundStale();
  }
  if (controls::VxListCtrl* list = List()) {
    // The list draws the playlist's own rows.
    list->SetModel(playlist_->Model());
    list->SetupFromSkin();
    list->setToolTip(QCoreApplication::translate("Torvane", "プレイリスト"));
    // Each row says when its recording started, how long it runs and
    // whether a password guards it, read from the file when asked.
    list->SetRowToolTip([this, list](int row) {
      if (tripMode_) {
        const recordings::Trip* trip = trips_->TripAt(row);
        return trip ? recordings::TripToolTip(*trip) : QString();
      }
      const QString path = playlist_->PathAt(row);
      if (path.isEmpty()) return QString();
      return recordings::RowToolTip(list->ItemText(row, 0), rowFacts_.Get(path));
    });
    list->SetRowDescription([this](int row) {
      if (tripMode_) {
        const recordings::Trip* trip = trips_->TripAt(row);
        return trip ? recordings::TripDescription(*trip) : QString();
      }
      const QString path = playlist_->PathAt(row);
      return path.isEmpty() ? QString() : recordings::RowDescription(rowFacts_.Get(path));
    });
  }
  const bool thumbnails =
      !settings_ || settings_->GetString(kDataSection, kThumbnailsValue) != QLatin1String("0");
  if (controls::VxListCtrl* list = List(); list && thumbnails) {
    // Each row shows its recording's thumbnail once the maker has it; the
    // listing never waits for one.
    // A trip row shows its first recording's.
    list->SetRowPicture([this](int row) { return thumbnails_.value(RowPath(row)); });
    thumbnailMaker_ = std::make_unique<review::ThumbnailMaker>(thumbnailCache_);
    thumbnailTimer_.setInterval(100);
    connect(&thumbnailTimer_, &QTimer::timeout, this, [this] { TakeThumbnails(); });
    QAbstractItemModel* rows = playlist_->Model();
    connect(rows, &QAbstractItemModel::modelReset, this, [this, rows] {
      // A rebuilt list asks afresh, its first rows first; what was asked for
      // the old list and not begun is dropped. The asking waits until the
      // list is drawn: the rows come first, their pictures after.
      thumbnailMaker_->Clear();
      QTimer::singleShot(0, this, [this, rows] { RequestThumbnails(0, rows->rowCount() - 1); });
    });
    connect(rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
              if (!parent.isValid()) RequestThumbnails(first, last);
            });
    RequestThumbnails(0, rows->rowCount() - 1);
    QAbstractItemModel* tripRows = trips_->Model();
    connect(tripRows, &QAbstractItemModel::modelReset, this, [this, tripRows] {
      if (tripMode_) RequestThumbnails(0, tripRows->rowCount() - 1);
    });
  }

  layout_->Apply(MainLayout::kCmdInitial);

  switch (engine_.CheckInstalledFilters()) {
    case -1:
      Notify("error-no-srcfilter");
      break;
    case -2:
      Notify("error-no-vidfilter");
      break;
    default:
      break;
  }

  ApplyMaximisedGeometry(false);
  // Tooltips are black boxes with white text.
  QPalette tips = QToolTip::palette();
  tips.setColor(QPalette::ToolTipBase, Qt::black);
  tips.setColor(QPalette::ToolTipText, Qt::white);
  QToolTip::setPalette(tips);
  pictures_.Load();
  CreateReadOuts();
  SetUpPreview();
  SetUpToolTips();
  SetUpTabOrder();

  // The sliders start where a reset puts them.
  layout_->Apply(MainLayout::kCmdReset);
  // The speed unit the user chose last time.
  const bool mph = settings_ && settings_->GetString(kDataSection, kSpeedUnitValue) == "1";
  commands_->SetSpeedUnitMph(mph);
  if (auto* unit = FindButton(key::kButtonSpeedunit)) unit->SetChecked(mph);

  // A refused login ends the player with its own code.
  if (passwords_ && !passwords_->LoginAtStartup(this)) EndWindow(device::kLoginRefusedExitCode);
  return true;
}

void CTorvaneDlg::RequestThumbnails(int first, int last) {
  if (!thumbnailMaker_ || last < first) return;
  std::vector<QString> paths;
  paths.reserve(size_t(last - first + 1));
  for (int row = first; row <= last; ++row) {
    const QString path = RowPath(row);
    if (!path.isEmpty() && !thumbnails_.contains(path)) paths.push_back(path);
  }
  if (paths.empty()) return;
  thumbnailMaker_->Request(paths);
  if (!thumbnailTimer_.isActive()) thumbnailTimer_.start();
}

QImage CTorvaneDlg::RowSized(const QImage& picture) const {
  // Kept at twice the row's height (sharp on a display of twice the pixel
  // density), not the cached size: a card of 1 000 recordings holds a few
  // megabytes of pictures rather than tens.
  const controls::VxListCtrl* list = List();
  const int h = list ? 2 * std::max(1, list->RowHeight() - 2) : 0;
  if (picture.isNull() || h <= 0 || picture.height() <= h) return picture;
  return picture.scaledToHeight(h, Qt::SmoothTransformation);
}

void CTorvaneDlg::TakeThumbnails() {
  if (!thumbnailMaker_) return;
  auto ready = thumbnailMaker_->TakeReady();
  controls::VxListCtrl* list = List();
  if (!ready.empty()) {
    QHash<QString, int> rowOf;
    if (list) {
      // Only the rows in view are repainted; the rest draw theirs when shown.
      const int top = list->TopIndex(),
                end = std::min(list->ItemCount(), top + list->CountPerPage() + 1);
      for (int row = top; row < end; ++row) rowOf.insert(RowPath(row), row);
    }
    for (auto& [path, picture] : ready) {
      thumbnails_.insert(path, RowSized(picture));
      if (auto it = rowOf.constFind(path); it != rowOf.constEnd()) list->RowPictureChanged(*it);
    }
  }
  if (thumbnailMaker_->Idle()) {
    // Pictures finished between the take above and the idle check.
    for (auto& [path, picture] : thumbnailMaker_->TakeReady())
      thumbnails_.insert(path, RowSized(picture));
    thumbnailTimer_.stop();
    if (list) list->update();
  }
}

controls::VxControl* CTorvaneDlg::Find(const char* key) const {
  return SkinControl(skin::SkinKey(key));
}

controls::VxButton* CTorvaneDlg::FindButton(const char* key) const {
  return SkinControlAs<controls::VxButton>(skin::SkinKey(key));
}

controls::VxListCtrl* CTorvaneDlg::List() const {
  return SkinControlAs<controls::VxListCtrl>(skin::SkinKey(key::kFileList));
}

controls::VxSlider* CTorvaneDlg::FindSlider(const char* key) const {
  return SkinControlAs<controls::VxSlider>(skin::SkinKey(key));
}

// --- IMainWindow: controls, map, the open recording --------------------------

IEngine& CTorvaneDlg::Playback() {
  // In trip mode the commands on the open recording act on the trip's
  // current one, on its own clock.
  if (TripEngine* trip = tripMode_ ? PlayingTrip() : nullptr) return trip->CurrentRecording();
  return *engineAdapter_;
}

bool CTorvaneDlg::IsOnline() const { return net_->IsOnline(); }

// The page is marked as loaded only when Navigate returns true, so a refused navigation leaves the
// mark as it was. A skin without a map control has no browser, and MapPageLoaded then answers
// false.
void CTorvaneDlg::NavigateMap() {
  if (!map_) return;
  if (map_->Navigate(controls::VxWebBrowser::PageUrl(description_.MapPagePath())))
    map_->SetPageLoaded(true);
}

bool CTorvaneDlg::MapPageLoaded() const { return map_ && map_->PageLoaded(); }

void CTorvaneDlg::SetChecked(const skin::SkinKey& key, bool checked) {
  if (auto* b = SkinControlAs<controls::VxButton>(key)) b->SetChecked(checked);
  if (key == skin::SkinKey(key::kButtonPlay)) UpdatePlayToolTip();
}

// A button the skin does not have counts as unchecked.
bool CTorvaneDlg::IsChecked(const skin::SkinKey& key) const {
  auto* b = SkinControlAs<controls::VxButton>(key);
  return b && b->IsChecked();
}

void CTorvaneDlg::SetSliderPos(const skin::SkinKey& key, int64_t position) {
  if (auto* s = SkinControlAs<controls::VxSlider>(key)) s->SetPos(int(position));
  if (key == skin::SkinKey("main.slider.speed")) UpdateRateText();
}

QString RateText(float rate) {
  // "1.0×", "0.5×", "2.25×": one decimal at least, two when the rate has them.
  const double r = std::round(double(rate) * 100.0) / 100.0;
  const bool two = std::fabs(r * 10.0 - std::round(r * 10.0)) > 1e-6;
  return QString::number(r, 'f', two ? 2 : 1) + QChar(0x00D7);
}

void CTorvaneDlg::UpdateRateText() {
  controls::VxSlider* speed = FindSlider(key::kSliderSpeed);
  controls::VxControl* text = Find(key::kTextRate);
  if (!speed || !text) return;
  const QString rate = RateText(playback::RateForPosition(speed->Pos()));
  if (text->WindowText() != rate) text->SetText(rate);
  text->setToolTip(QCoreApplication::translate("Torvane", "再生速度") + u' ' + rate);
}

void CTorvaneDlg::SetText(const skin::SkinKey& key, const QString& text) {
  if (controls::VxControl* c = SkinControl(key)) c->SetText(text);
  // Only the reset and the closed look write the time text: the read-outs
  // drawn over the window go with the recording they showed.
  if (key == skin::SkinKey(key::kTextCurtime)) {
    if (timeReadOut_) timeReadOut_->hide();
    if (speedReadOut_) speedReadOut_->hide();
  }
}

void CTorvaneDlg::ClearList() {
  playlist_->DeleteAllRows();
  playlist_->ForgetShownCategory();
}

QWidget* CTorvaneDlg::DialogParent() { return this; }

QString CTorvaneDlg::RecordingPath() const {
  if (tripMode_) {
    const TripEngine* trip = PlayingTrip();
    const int i = trip ? trip->CurrentIndex() : -1;
    return i >= 0 ? trip->Trip().recordings[size_t(i)].path : QString();
  }
  return playlist_->CurrentPath();
}

// In trip mode the trip's row is the current one, and its recording that
// plays now the one a clip is saved from.
int CTorvaneDlg::CurrentIndex() const {
  if (tripMode_) return PlayingTrip() ? tripRow_ : -1;
  return playlist_->CurrentIndex();
}

QString CTorvaneDlg::CurrentRowPath() const {
  if (tripMode_) return RecordingPath();
  return playlist_->PathAt(playlist_->CurrentIndex());
}

void CTorvaneDlg::SetLock(int lock) {
  layout_->SetLock(lock);
  SyncLockPane();
}

void CTorvaneDlg::PicturesPlaced() { SyncLockPane(); }

void CTorvaneDlg::SetUpTabOrder() {
  // The controls Tab reaches, in the order a reader goes through the window
  // (from their places in the normal layout).
  std::vector<QWidget*> controls;
  std::vector<QRect> places;
  for (int i = 0; i < Skin()->ControlCount(); ++i) {
    controls::VxControl* c = SkinControl(Skin()->ControlAt(i)->key);
    if (!c || !(c->focusPolicy() & Qt::TabFocus)) continue;
    controls.push_back(c);
    places.push_back(c->geometry());
  }
  const std::vector<size_t> order = ReadingOrder(places, 660, 44);
  for (size_t i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(controls[order[i - 1]], controls[order[i]]);
}

void CTorvaneDlg::SyncLockPane() {
  if (!lockPane_ || !layout_) return;
  controls::VxControl* rear = Find("main.video.rear");
  const bool shown = rear && layout_->LockedRearPlaced() && layout_->Lock() == 1 &&
                     layout_->Open() == kOpenStateOpen;
  if (shown) {
    // Where the rear picture would be: its view keeps its place while hidden.
    lockPane_->setGeometry(rear->geometry());
    lockPane_->raise();
  }
  lockPane_->setVisible(shown);
}

void CTorvaneDlg::UnlockFromLockPane() {
  if (!passwords_ || !layout_) return;
  // The command that shows the rear camera where the lock is.
  const int number = layout_->SkinModeNow() == kSkinMaximised  ? kCtlSwap
                     : layout_->FrontPicture() == kPictureRear ? kCtlFrontRear
                                                               : kCtlRearRear;
  if (passwords_->UnlockOptionCamera(number)) layout_->PlacePictures();
  SyncLockPane();
}

void CTorvaneDlg::ShowOpened(bool playing) { commands_->ShowOpened(playing); }

void CTorvaneDlg::StopAndClose() { commands_->StopPlayback(); }

void CTorvaneDlg::EndWindow(int result) {
  // Ended from the event loop, after the command that asked for it returns.
  QMetaObject::invokeMethod(
      this, [this, result] { done(result); }, Qt::QueuedConnection);
}

// --- Sources ----------------------------------------------------------------

bool CTorvaneDlg::ShowCard(const QString& root) {
  LeaveTripMode();
  layout_->Apply(MainLayout::kCmdNothing);
  layout_->Apply(MainLayout::kCmdTab0);
  if (!playlist_->ShowCard(root)) return false;
  layout_->Apply(MainLayout::kCmdCardChosen);
  return true;
}

void CTorvaneDlg::ShowFolder(const QString& folder) {
  LeaveTripMode();
  playlist_->ShowFolder(folder);
  layout_->Apply(MainLayout::kCmdFolderBrowsed);
}

void CTorvaneDlg::OpenSource() {
  device::CSelVavudDlg choose(this, volumes_);
  const char* text = description_.FindSkinText(skin::SkinKey("SELDRIVE"));
  if (!text || !*text ||
      !choose.LoadSkin(text, {description_.DefaultFontFace(), description_.DefaultFontSize()}))
    return;
  const int result = choose.exec();
  if (result == QDialog::Accepted && !choose.ChosenRoot().isEmpty()) {
    commands_->StopPlayback();
    ShowCard(choose.ChosenRoot());
    return;
  }
  if (result != device::CSelVavudDlg::kBrowse) return;
  // The saved folder when it still exists, else the current one; the text is
  // handed over as a path, never interpreted.
  const QString saved =
      settings_ ? settings_->GetString(kDataSection, kFolderPathValue) : QString();
  const QString start = !saved.isEmpty() && QDir(saved).exists() ? saved : QDir::currentPath();
  const QString folder = QFileDialog::getExistingDirectory(
      nullptr, QCoreApplication::translate("Torvane", "フォルダを選択してください"), start,
      QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return;
  if (settings_) settings_->WriteString(kDataSection, kFolderPathValue, folder);
  commands_->StopPlayback();
  ShowFolder(folder);
}

// --- Window commands --------------------------------------------------------

QSize CTorvaneDlg::MonitorSize() const {
  // The chosen monitor counts only when exactly two are attached and ApplyMaximisedGeometry has
  // set it; otherwise the primary screen's size is used, or 1024 × 768 when there is no screen.
  const QScreen* primary = QGuiApplication::primaryScreen();
  const QSize screen = primary ? primary->size() : QSize(1024, 768);
  if (monitors_.count == 2 && chosenMonitor_.isValid()) return chosenMonitor_;
  return screen;
}

void CTorvaneDlg::ApplyMaximisedGeometry(bool full) {
  const QScreen* primary = QGuiApplication::primaryScreen();
  const QSize screen = primary ? primary->size() : QSize(1024, 768);
  chosenMonitor_ = ChooseMonitorSize(monitors_, screen, mapToGlobal(QPoint(0, 0)).x());
  const QRect front = SurfaceBox(chosenMonitor_, full, kFrontRealWidth);
  const QRect rear = SurfaceBox(chosenMonitor_, full, kRearRealWidth);
  for (const auto& [key, box] :
       {std::pair{key::kVideoFront, front}, std::pair{key::kVideoRear, rear}}) {
    skin::SkinControlEntry* e = Skin()->FindControl(skin::SkinKey(key));
    if (!e || !e->record) continue;
    skin::ModeGeometry g;
    if (const skin::ModeGeometry* old = e->record->Mode(kSkinMaximised)) g = *old;
    g.flags = 1;
    g.x = box.x();
    g.y = box.y();
    g.w = box.width();
    g.h = box.height();
    e->record->SetModeGeometry(kSkinMaximised, g);
  }
}

void CTorvaneDlg::Maximise(bool full) {
  // Real size maximises the window too; only the pictures keep their real
  // width.
  ApplyMaximisedGeometry(full);
  // Remembered only on the way out of the normal window. Going from large to real size calls this
  // method while already maximised, and saving then would make Restore return to the full-screen
  // rectangle.
  if (!isMaximized()) normalGeometry_ = geometry();
  // Without a window manager the maximised state alone would not change the
  // window's size: the window also takes the monitor's rectangle itself.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  showMaximized();
  if (screen) setGeometry(QRect(screen->geometry().topLeft(), chosenMonitor_));
  layout_->Apply(MainLayout::kCmdToggleSkinMode);
  // Switching between large and real size stays in mode 1, so the background is marked stale only
  // on the first change into it.
  if (LayoutMode() != 1) {
    SetLayoutMode(1);
    MarkBackgroundStale();
    update();
  }
  PlaceReadOuts();
}

// The remembered rectangle is set explicitly because Maximise changed the geometry itself, besides
// asking for the maximised state. If the window was never maximised the rectangle is invalid and
// the size is left to showNormal.
void CTorvaneDlg::Restore() {
  showNormal();
  if (normalGeometry_.isValid()) setGeometry(normalGeometry_);
  layout_->Apply(MainLayout::kCmdToggleSkinMode);
  if (LayoutMode() != 0) {
    SetLayoutMode(0);
    MarkBackgroundStale();
    update();
  }
  PlaceReadOuts();
}

void CTorvaneDlg::PictureCommand(int layoutCommand, bool unlockFirst) {
  // The commands that show the rear camera ask for the recording's password
  // first when it is locked; a refusal undoes the click's toggle.
  if (unlockFirst && passwords_) {
    static const std::pair<int, const char*> kButtons[] = {
        {MainLayout::kCmdSwap, key::kButtonFrchange},
        {MainLayout::kCmdFrontShowsRear, key::kButtonFinr},
        {MainLayout::kCmdRearShowsRear, key::kButtonRinr}};
    int number = 0;
    const char* key = nullptr;
    for (const auto& [command, k] : kButtons)
      if (command == layoutCommand) key = k;
    if (controls::VxControl* c = Find(key)) number = c->ControlNumber();
    if (!passwords_->UnlockOptionCamera(number)) {
      if (auto* b = FindButton(key)) b->SetChecked(!b->IsChecked());
      return;
    }
  }
  layout_->Apply(layoutCommand);
}

void CTorvaneDlg::OnCommand(int number) {
  switch (number) {
    case kCtlPlay:
      TransportPlay();
      break;
    case kCtlStop:
      if (tripMode_)
        StopTrip();
      else
        commands_->StopPlayback();
      break;
    case kCtlPrev:
      TransportNext(-1);
      break;
    case kCtlNext:
      TransportNext(1);
      break;
    case kCtlRew:
      TransportRewind();
      break;
    case kCtlFf:
      commands_->Forward();
      break;
    case kCtlFps:
      commands_->FrameStep();
      break;
    case kCtlVolume:
      commands_->Mute();
      break;
    case kCtlSpeedUnit:
      commands_->SpeedUnit();
      if (settings_)
        settings_->WriteString(
            kDataSection, kSpeedUnitValue,
            commands_->SpeedUnitMph() ? QStringLiteral("1") : QStringLiteral("0"));
      break;
    case kCtlTabTrip:
      EnterTripMode();
      break;
    case kCtlTabNormal:
      LeaveTripMode();
      layout_->Apply(MainLayout::kCmdTab0);
      playlist_->ShowCategory(recordings::RecordingCategory::kNormal);
      break;
    case kCtlTabEvent:
      LeaveTripMode();
      layout_->Apply(MainLayout::kCmdTab0 + 1);
      playlist_->ShowCategory(recordings::RecordingCategory::kEvent);
      break;
    case kCtlMin:
      showMinimized();
      break;
    case kCtlMax:
      Maximise(true);
      break;
    case kCtlRealSize:
      Maximise(false);
      break;
    case kCtlRestore:
      Restore();
      break;
    case kCtlFrontFront:
      PictureCommand(MainLayout::kCmdFrontShowsFront, false);
      break;
    case kCtlRearFront:
      PictureCommand(MainLayout::kCmdRearShowsFront, false);
      break;
    case kCtlRearMap:
      PictureCommand(MainLayout::kCmdRearShowsMap, false);
      break;
    case kCtlFrontMap:
      PictureCommand(MainLayout::kCmdFrontShowsMap, false);
      break;
    case kCtlSwap:
      PictureCommand(MainLayout::kCmdSwap, true);
      break;
    case kCtlFrontRear:
      PictureCommand(MainLayout::kCmdFrontShowsRear, true);
      break;
    case kCtlRearRear:
      PictureCommand(MainLayout::kCmdRearShowsRear, true);
      break;
    case kCtlRoute:
    case kCtlPwrUsr:
      break;  // registered, never shown
    case kCtlOpen:
      OpenSource();
      break;
    case kCtlAbout:
      device::ShowAbout(description_);
      break;
    case kCtlGSensor:
      // Shown only when the recording has samples; created on first use.
      gsensor_->Command(textData_);
      break;
    case kCtlSetting:
      if (companions_) companions_->LaunchSettingsTool();
      break;
    case kCtlVerdo:
      if (companions_) companions_->LaunchAnalyser();
      break;
    case kCtlCapture:
      if (capture_) capture_->CaptureStill();
      break;
    case kCtlSave:
      if (capture_) capture_->ExportClip();
      break;
    case kCtlPassword:
      if (passwords_) passwords_->ChangePasswords();
      break;
    case kCtlExit:
      if (companions_) {
        companions_->ExitPlayer();
      } else {
        commands_->StopPlayback();
        accept();
      }
      break;
    default:
      break;
  }
}

void CTorvaneDlg::OnSliderNotify(controls::VxSlider* slider, int position) {
  for (const char* key :
       {key::kSliderTime, key::kSliderSpeed, key::kSliderVolume, key::kSliderBright}) {
    if (slider && slider == FindSlider(key)) {
      commands_->SliderMoved(key, position);
      if (std::string_view(key) == key::kSliderSpeed) UpdateRateText();
      return;
    }
  }
}

void CTorvaneDlg::OnListDoubleClick(controls::VxListCtrl* list, int row) {
  if (!list || list != List()) return;
  if (tripMode_)
    PlayTrip(row);
  else
    commands_->DoubleClick(row);
}

// --- Tooltips and painting ----------------------------------------------------

void CTorvaneDlg::SetUpToolTips() {
  for (const Tip& t : kToolTips)
    if (QWidget* w = Control(t.number))
      w->setToolTip(WithShortcut(t.number, QCoreApplication::translate("Torvane", t.text)));
  for (const Tip& s : kShortcuts)
    if (QWidget* w = Control(s.number); w && w->toolTip().isEmpty())
      w->setToolTip(WithShortcut(s.number, QString()));
  for (const Tip& n : kExtraNames)
    if (QWidget* w = Control(n.number))
      w->setAccessibleName(QCoreApplication::translate("Torvane", n.text));
  UpdatePlayToolTip();
}

void CTorvaneDlg::UpdatePlayToolTip() {
  // The play button tells what a click does now: pause while running.
  if (QWidget* w = Control(kCtlPlay))
    w->setToolTip(WithShortcut(kCtlPlay, ShownEngine().State() == playback::PlayState::kRunning
                                             ? QCoreApplication::translate("Torvane", "一時停止")
                                             : QCoreApplication::translate("Torvane", "再生")));
}

bool CTorvaneDlg::event(QEvent* e) {
  if (e->type() == QEvent::ToolTip && LayoutMode() == 0) {
    auto* help = static_cast<QHelpEvent*>(e);
    for (const AreaTip& a : kAreaTips) {
      if (a.rect.contains(help->pos())) {
        QToolTip::showText(help->globalPos(), QCoreApplication::translate("Torvane", a.text), this);
        return true;
      }
    }
  }
  // While paused in the normal layout, the pointer moving or pressing
  // anywhere has the paused picture drawn again.
  if (commands_ && commands_->Paused() && LayoutMode() == 0 &&
      (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonPress))
    ShownEngine().RefreshStill();
  return controls::VxDialog::event(e);
}

void CTorvaneDlg::resizeEvent(QResizeEvent* e) {
  controls::VxDialog::resizeEvent(e);
  // The still picture is drawn again at the new size.
  playback::PlaybackEngine& shown = ShownEngine();
  const playback::PlayState state = shown.State();
  if (playback::HasGraph(state) && state != playback::PlayState::kRunning) shown.RefreshStill();
  PlaceReadOuts();
}

void CTorvaneDlg::changeEvent(QEvent* e) {
  controls::VxDialog::changeEvent(e);
  // Covers state changes that do not come from Maximise or Restore, such as those made through the
  // window manager.
  if (e->type() == QEvent::WindowStateChange) PlaceReadOuts();
}

bool CTorvaneDlg::eventFilter(QObject* watched, QEvent* e) {
  // The window's keys act whatever has the focus in the window: they are
  // taken before the focused widget (a button, the list, the map page) sees
  // them, unless a skinned control answers them itself (HandleWindowKey).
  if (e->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this &&
      HandleWindowKey(static_cast<QKeyEvent*>(e)))
    return true;
  return controls::VxDialog::eventFilter(watched, e);
}

}  // namespace mainwnd
