#pragma once
// The main window's layout object: which controls are shown and enabled in
// each phase of use, how the front and rear video surfaces and the map page
// share the two display areas, and the looks of reset, open and closed. Every
// visible change of the main window goes through `Apply` with a numbered
// layout command.
//
// Display-free: controls are reached through the skin description (show,
// hide, move, enable of `skin::ISkinControl`) and, for what a bare control
// cannot do (a button's checked flag, a slider's position, a text, the list,
// the map page), through the window's `IMainWindow`.
// Everything runs on the UI thread; nothing here blocks.

#include <QRect>
#include <QString>
#include <chrono>
#include <cstdint>

#include "player/mainwnd/MainWindowInterfaces.h"
#include "player/playback/PlaybackEngine.h"
#include "player/skin/SkinKey.h"

namespace skin {
class SkinDescription;
class ISkinControl;
}  // namespace skin

namespace mainwnd {

// The picture a display area shows.
enum AreaPicture : int32_t { kPictureFront = 0, kPictureRear = 1, kPictureMap = 2 };

// UI phases; kPhaseNone until the first phase is applied.
enum Phase : int32_t {
  kPhaseNoSource = 0,
  kPhaseCard = 1,
  kPhaseBrowsed = 2,
  kPhaseRecording = 3,
  kPhaseNone = 4,
};

// Tab states: the normal and event tabs, the two tabs the skin never
// registers, and no tab at all.
enum TabState : int32_t {
  kTabNormal = 17,
  kTabEvent = 18,
  kTabManual = 19,
  kTabMotion = 20,
  kTabNone = 21,
};

// Open states: a recording is open, or none is.
enum OpenState : int32_t { kOpenStateOpen = 5, kOpenStateClosed = 8 };

// Skin layout modes the controls use.
enum SkinMode : int32_t { kSkinNormal = 0, kSkinMaximised = 1 };

class MainLayout {
 public:
  // Layout commands.
  enum Command : int32_t {
    kCmdInitial = 0,
    kCmdToggleSkinMode = 1,
    kCmdCardChosen = 2,
    kCmdReset = 3,
    kCmdFolderBrowsed = 4,
    kCmdAfterOpen = 5,
    kCmdRunningLook = 6,
    kCmdPausedLook = 7,
    kCmdClosedLook = 8,
    // 9, the time slider, is ShowPosition: it takes the tick's position.
    kCmdFrontShowsFront = 10,
    kCmdFrontShowsRear = 11,
    kCmdFrontShowsMap = 12,
    kCmdRearShowsFront = 13,
    kCmdRearShowsRear = 14,
    kCmdRearShowsMap = 15,
    kCmdSwap = 16,
    kCmdTab0 = 17,
    kCmdTab3 = 20,
    kCmdNoTab = 21,
    kCmdNothing = 22,
  };

  // Neither is owned; both outlive the layout.
  MainLayout(skin::SkinDescription* skin, IMainWindow* host);

  // Runs one layout command; unknown numbers do nothing.
  void Apply(int32_t command);
  // The time slider follows `position` (0 without a graph, nothing while
  // the graph is only created); an unchanged position is not set again.
  // The caller hands over the position it has already read this tick.
  void ShowPosition(playback::PlayState state, std::chrono::milliseconds position);
  // Sets the phase and applies its table for the current skin mode.
  void ApplyPhase(int32_t phase);
  // Moves, shows and presses what the two areas' pictures ask for.
  void PlacePictures();
  // Reads the front area, the rear area and the rear area's two button slots
  // from the layout-mode-0 geometry of their controls, resolved in a parent of
  // `client` size. A control the skin lacks leaves its rectangle empty.
  void ReadAreas(const QSize& client);

  // Facts of the open recording, handed over after every open.
  void SetLock(int32_t lock) { lock_ = lock; }
  void SetStreamCount(int32_t count) { streamCount_ = count; }
  void SetHasGps(bool has) { hasGps_ = has; }
  void SetHasGSensor(bool has) { hasGSensor_ = has; }

  int32_t Lock() const { return lock_; }
  int32_t StreamCount() const { return streamCount_; }
  bool HasGps() const { return hasGps_; }
  bool HasGSensor() const { return hasGSensor_; }
  int32_t SkinModeNow() const { return skinMode_; }
  int32_t PhaseNow() const { return phase_; }
  int32_t FrontPicture() const { return frontPicture_; }
  int32_t RearPicture() const { return rearPicture_; }
  int32_t Tab() const { return tabState_; }
  int32_t Open() const { return openState_; }
  bool Browsed() const { return browsed_; }
  int64_t LastPosition() const { return lastPosition_; }
  const QRect& FrontArea() const { return frontArea_; }
  const QRect& RearArea() const { return rearArea_; }
  const QRect& FirstSlot() const { return firstSlot_; }
  const QRect& SecondSlot() const { return secondSlot_; }

  // Whether the last placing put the rear camera somewhere while it is
  // locked (the view itself stays hidden there; the window shows the lock).
  bool LockedRearPlaced() const { return lockedRearPlaced_; }

  // The map is "available" when the control exists, its page has loaded and
  // the open recording has GPS fixes.
  bool MapAvailable() const;

 private:
  skin::ISkinControl* Control(const char* key) const;
  void Show(const char* key) const;
  void Hide(const char* key) const;
  void Enable(const char* key, bool enabled) const;
  void MoveTo(const char* key, const QRect& r) const;
  void Press(const char* key, bool pressed) const;

  void Reset();
  void ClosedLook();
  void AfterOpen();
  void HighlightTab(int32_t index);
  void PictureCommand(int32_t command);
  void PlaceNormal();
  void PlaceMaximised();
  QString ZeroTime() const;

  skin::SkinDescription* skin_;
  IMainWindow* host_;
  int32_t lock_ = 0;
  bool lockedRearPlaced_ = false;
  int32_t streamCount_ = -1;
  bool hasGps_ = false;
  bool hasGSensor_ = false;
  int32_t skinMode_ = kSkinNormal;
  int32_t phase_ = kPhaseNone;
  int32_t frontPicture_ = kPictureFront;
  int32_t rearPicture_ = kPictureRear;
  int32_t tabState_ = kTabNormal;
  int32_t openState_ = kOpenStateClosed;
  QRect frontArea_, rearArea_, firstSlot_, secondSlot_;
  bool browsed_ = false;
  int64_t lastPosition_ = 0;
};

// Which of the phase table's five columns a control is in and how.
enum PhaseCell : int32_t { kCellHidden = 0, kCellOn = 1, kCellOff = 2, kCellTabs = 3 };
// The cell of `key` for phase `phase` (0…3; phase 3 split by `open`):
// kCellHidden for keys the table does not list. Exposed for tests.
PhaseCell PhaseCellOf(const char* key, int32_t phase, bool open);

}  // namespace mainwnd
