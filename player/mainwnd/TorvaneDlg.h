#pragma once
// The player's main window (template 104): the skinned dialog that binds the
// "MAIN" skin's keys to its controls, owns the playback engine, the playlist,
// the layout object and the open recording's telemetry, and turns the user's
// clicks, keys, slider drags and the update timer into playback commands.
//
// The window is a thin shell: what is shown where is `MainLayout`'s, what a
// command does is `PlaybackCommands`'s and the selection rules are the
// playlist's; this class realises IMainWindow over the skinned controls, and
// its EngineAdapter realises IEngine over the engine. Split over
// TorvaneDlg.cpp (set-up, controls, window commands, painting),
// TorvaneDlgPlayback.cpp (engine adapter, timer, read-outs, keyboard, drops)
// and TorvaneDlgReview.cpp (the export range's keys and the seek bar's
// preview).
//
// User-interface thread only. The engine never calls into the window; the
// window polls it on its update timer (id 100, every 100 ms).

#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "player/controls/VxDialog.h"
#include "player/mainwnd/KeyBindings.h"
#include "player/mainwnd/LockPane.h"
#include "player/mainwnd/MainGeometry.h"
#include "player/mainwnd/MainKeys.h"
#include "player/mainwnd/MainLayout.h"
#include "player/mainwnd/PlaybackCommands.h"
#include "player/mainwnd/ReadOutPictures.h"
#include "player/playback/PlaybackEngine.h"
#include "player/recordings/Playlist.h"
#include "player/recordings/RecordingFacts.h"
#include "player/recordings/TripList.h"
#include "player/review/EventMarkers.h"
#include "player/review/SeekPreview.h"
#include "player/review/Thumbnails.h"
#include "player/telemetry/TextData.h"

namespace platform {
class InternetConnection;
class SettingsStore;
class VolumeSource;
class VolumeWatcher;
}  // namespace platform

namespace skin {
class ApplicationDescription;
}

namespace controls {
class VxButton;
class VxListCtrl;
class VxSlider;
class VxWebBrowser;
}  // namespace controls

namespace telemetry {
class GSensorWindow;
}

namespace device {
class PasswordCommands;
}

namespace capture {
class CaptureCommands;
class Companions;
}  // namespace capture

namespace mainwnd {

class ReadOutView;
class EngineAdapter;
class PreviewPane;
class TripEngine;

class CTorvaneDlg : public controls::VxDialog, public IMainWindow {
  Q_OBJECT
 public:
  // `description` and `settings` outlive the window. `volumes` is where card
  // arrival and removal are watched (the platform's volume list).
  CTorvaneDlg(const skin::ApplicationDescription& description, platform::SettingsStore* settings,
              std::shared_ptr<platform::VolumeSource> volumes, QWidget* parent = nullptr);
  ~CTorvaneDlg() override;

  // The password, capture and companion commands the window hands the
  // login, each opened recording's lock, the rear unlock and its buttons to.
  // None is owned; each outlives the window or is null: without passwords
  // the login and the unlock accept and no recording is locked, without the
  // others their buttons do nothing and exit ends the window at once.
  void SetCommands(device::PasswordCommands* passwords, capture::CaptureCommands* capture,
                   capture::Companions* companions);

  // The engine that shows the pictures now: the window's own, or in trip
  // mode the one playing the trip's current recording.
  playback::PlaybackEngine& Engine() { return ShownEngine(); }
  recordings::Playlist& Playlist() { return *playlist_; }
  MainLayout& Layout() { return *layout_; }
  PlaybackCommands& Commands() { return *commands_; }
  const telemetry::CTextData& TextData() const { return textData_; }
  const MonitorSetup& Monitors() const { return monitors_; }

  // The source commands: a card's root (normal category listed, tabs shown)
  // or a folder chosen by browsing (listed itself, no tabs).
  bool ShowCard(const QString& root);
  void ShowFolder(const QString& folder);
  // Opens a recording file dropped onto the window (or given to the program):
  // its folder becomes the browsed source and the file is played.
  bool OpenDroppedFile(const QString& path);
  // What a drop onto the window does with its first local file or folder.
  bool OpenDropped(const QList<QUrl>& urls);

  // The Open command: the drive selection, then the card's normal list or a
  // folder chosen in the folder browser.
  void OpenSource();
  // The map control (null when the skin has none).
  controls::VxWebBrowser* Map() const { return map_; }

  // The open recording's export range, as I and O marked it.
  RangeMarks MarkedRange() const override { return range_; }

  // The window commands, also used by the keyboard.
  void Maximise(bool full);
  void Restore();

  // The hover preview as shown now: its key frame's time (-1 when hidden)
  // and picture (tests).
  int64_t PreviewShownMs() const;
  QImage PreviewPicture() const;
  // The list rows' thumbnails: how many rows' pictures the window holds,
  // and how many the cache had to decode (not read back) so far. With the
  // player's setting ListThumbnails=0 no row has one and none is made.
  int ThumbnailsHeld() const { return int(thumbnails_.size()); }
  int ThumbnailDecodes() const { return thumbnailCache_.Decodes(); }
  bool ThumbnailsIdle() const { return !thumbnailMaker_ || thumbnailMaker_->Idle(); }

  // The previews' maker (tests count its decodes).
  const review::SeekPreviews* Previews() const { return previews_.get(); }
  // Trip mode of the list (TorvaneDlgTrip.cpp): one row per trip of the
  // card's continuous recordings; a trip plays on one clock over the time
  // slider. Entered with the trip tab, left with the other tabs or a new
  // source.
  bool InTripMode() const { return tripMode_; }
  const recordings::TripList& Trips() const { return *trips_; }
  // The trip playing (null when none).
  TripEngine* PlayingTrip() const;

  // Whether the update timer is armed (tests).
  bool TimerArmed() const { return timer_.isActive(); }
  // Runs one tick now (tests; the timer calls it every 100 ms).
  void RunTick();

 signals:
  // A tick ran (tests and benchmarks measure its cost).
  void Ticked();

 protected:
  void RegisterSkinControls() override;
  bool OnInitDialog() override;
  void OnCommand(int number) override;
  void OnSliderNotify(controls::VxSlider* slider, int position) override;
  void OnListDoubleClick(controls::VxListCtrl* list, int row) override;

  bool event(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void changeEvent(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  // IMainWindow.
  IEngine& Playback() override;
  bool IsOnline() const override;
  void NavigateMap() override;
  bool MapPageLoaded() const override;
  void SetChecked(const skin::SkinKey& key, bool checked) override;
  bool IsChecked(const skin::SkinKey& key) const override;
  void SetSliderPos(const skin::SkinKey& key, int64_t position) override;
  void SetText(const skin::SkinKey& key, const QString& text) override;
  void ClearList() override;
  void ArmTimer() override;
  void KillTimer() override;
  void Notify(const char* key) override;
  void NotifyReason(const char* key, const QString& reason) override;
  RecordingFacts LoadTelemetry() override;
  void ShowEventMarks(const QString& path) override;
  QImage ZoomedPicture(int channel) override;
  bool GSensorExists() const override;
  void GSensorTakeTelemetry() override;
  void GSensorHide() override;
  void GSensorSetTime(milliseconds at) override;
  void MapUpdate(milliseconds at, playback::PlayState state) override;
  double SpeedAt(milliseconds at) const override;
  void DrawTime(milliseconds at) override;
  void DrawSpeed(double kmh) override;
  bool HasControl(const char* key) const override;
  int64_t SliderPos(const char* key) const override;
  void SetSliderRange(const char* key, int64_t low, int64_t high) override;
  QWidget* DialogParent() override;
  QString RecordingPath() const override;
  int CurrentIndex() const override;
  QString CurrentRowPath() const override;
  void SetLock(int lock) override;
  void ShowOpened(bool playing) override;
  void StopAndClose() override;
  void EndWindow(int result) override;
  // IMainWindow's playlist part (recordings::PlaylistView).
  void SetRedraw(bool on) override;
  void SelectOnly(int row) override;
  int FirstSelectedRow() const override;
  void SetHotItem(int row) override;
  void SetSelectionMark(int row) override;
  void EnsureVisible(int row) override;

  controls::VxListCtrl* List() const;
  playback::PlaybackEngine& ShownEngine();
  // The path of a list row, whichever mode the list is in.
  QString RowPath(int row) const;

  // Trip mode (TorvaneDlgTrip.cpp).
  void EnterTripMode();
  void LeaveTripMode();
  void PlayTrip(int row);
  // Stops and closes the trip playing (the window's stop in trip mode).
  void StopTrip();
  // The transport commands of the buttons and keys: a trip's in trip mode,
  // else the playback commands'.
  void TransportPlay();
  void TransportNext(int direction);
  void TransportRewind();
  // The trip's update tick: the hand-over, the read-outs on the trip's
  // clock, the instruments on the current recording's.
  void TripTick(bool leftButtonDown);
  void FollowTrip();
  // The current recording's telemetry, facts and name (after the trip's
  // load and each hand-over).
  void ShowTripRecording();
  void SetMarks(const std::vector<review::Marker>& markers);
  // Where a time on the time slider lies: the recording and the time into
  // it, and where that recording starts on the slider (in trip mode the
  // trip's recording at that time; else the open recording, from 0).
  struct SliderPlace {
    QString path;
    int64_t ms = 0;
    int64_t startMs = 0;
  };
  SliderPlace PlaceOnSlider(int64_t position) const;

  void PicturesPlaced() override;

  // The lock over a locked rear camera's place, and its unlock.
  void SyncLockPane();
  void UnlockFromLockPane();

  controls::VxControl* Find(const char* key) const;
  controls::VxButton* FindButton(const char* key) const;
  controls::VxSlider* FindSlider(const char* key) const;
  void PictureCommand(int layoutCommand, bool unlockFirst);
  // The window's keys (MainKeys.h): true when the key was the window's.
  bool HandleWindowKey(QKeyEvent* e);
  bool KeyAvailable(const KeyBinding& binding) const;
  void RunKey(KeyCommand command);
  // I, O and Esc: the export range at the playback position, shown on the
  // time slider (TorvaneDlgReview.cpp).
  void MarkRange(KeyCommand command);
  void ShowRange();
  // The time slider's hover preview: the front camera's key frame nearest to
  // the hovered time, over the slider, made off this thread and taken in on
  // its own timer while one is being made (TorvaneDlgReview.cpp).
  void SetUpPreview();
  void PreviewHovered(int position, QPoint at);
  void HidePreview();
  void TakePreviews();
  void ShowPreview(const review::SeekPreview& preview);
  void ShowKeyTable();
  void UpdateRateText();
  void ApplyMaximisedGeometry(bool full);
  QSize MonitorSize() const;
  void PlaceReadOuts();
  void SetUpToolTips();
  void SetUpTabOrder();
  void UpdatePlayToolTip();
  void CreateReadOuts();
  // The list rows' thumbnails: asked for when the list is filled, taken in
  // on their own timer while any are being made.
  void RequestThumbnails(int first, int last);
  void TakeThumbnails();
  QImage RowSized(const QImage& picture) const;

  const skin::ApplicationDescription& description_;
  platform::SettingsStore* settings_;
  device::PasswordCommands* passwords_ = nullptr;
  capture::CaptureCommands* capture_ = nullptr;
  capture::Companions* companions_ = nullptr;
  playback::PlaybackEngine engine_;
  std::unique_ptr<EngineAdapter> engineAdapter_;
  std::unique_ptr<recordings::Playlist> playlist_;
  std::unique_ptr<MainLayout> layout_;
  std::unique_ptr<PlaybackCommands> commands_;
  telemetry::CTextData textData_;
  recordings::RecordingFactsCache rowFacts_;
  std::unique_ptr<platform::VolumeWatcher> watcher_;
  QTimer timer_;
  ReadOutPictures pictures_;
  QPointer<ReadOutView> timeReadOut_;
  QPointer<ReadOutView> speedReadOut_;
  MonitorSetup monitors_;
  QSize chosenMonitor_;
  QRect normalGeometry_;
  controls::VxWebBrowser* map_ = nullptr;
  QPointer<LockPane> lockPane_;
  std::unique_ptr<platform::InternetConnection> net_;
  std::unique_ptr<telemetry::GSensorWindow> gsensor_;
  std::shared_ptr<platform::VolumeSource> volumes_;
  // The maker goes before its cache (it decodes into it on its thread).
  review::ThumbnailCache thumbnailCache_;
  std::unique_ptr<review::ThumbnailMaker> thumbnailMaker_;
  QHash<QString, QImage> thumbnails_;  // by recording path; null: cannot be made
  QTimer thumbnailTimer_;
  RangeMarks range_;  // the open recording's export range
  std::unique_ptr<review::SeekPreviews> previews_;
  QPointer<PreviewPane> previewPane_;
  QTimer previewTimer_;
  int64_t hoveredMs_ = -1;  // the time under the pointer, -1 when it is off the slider
  QPoint hoverPoint_;       // where, in the slider
  // Trip mode.
  std::unique_ptr<recordings::TripList> trips_;
  std::unique_ptr<TripEngine> tripEngine_;
  bool tripMode_ = false;
  int tripRow_ = -1;
  // The current recording's start on the trip's clock: its telemetry's
  // time is the trip's time less this.
  milliseconds tripShift_{0};
  // Polls the trip for its hand-over more often than the update timer.
  QTimer handoverTimer_;
  // Takes the trips in while the card's recordings are examined.
  QTimer tripListTimer_;
};

}  // namespace mainwnd
