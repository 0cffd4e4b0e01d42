/*
 * Turns the window's commands into the look of its controls, from a few pieces of state: the
 * phase, the skin mode, whether a recording is open and which picture each of the two areas shows.
 * Apply takes a command and updates that state; ApplyPhase then writes one column of the phase
 * table to the skin, and PlacePictures lays the cameras and the map over it. Placement has to
 * follow the phase because it overrides some of the table's cells. ReadAreas must have filled the
 * areas and button slots before pictures are placed in normal mode.
 */
#include "player/mainwnd/MainLayout.h"

#include <cstring>

#include "player/mainwnd/MainKeys.h"
#include "player/skin/SkinDescription.h"

namespace mainwnd {

namespace {

// O is shown and enabled, X shown but disabled, H hidden. T is settled only in ApplyPhase: hidden
// after a folder was browsed, otherwise the same as O.
constexpr PhaseCell H = kCellHidden, O = kCellOn, X = kCellOff, T = kCellTabs;

// One control's look across the phases. Phase 3 takes two columns, so a cell's index equals the
// phase only up to 3; index 4 is phase 3 with a recording open.
struct PhaseRow {
  const char* key;
  // Phases 0, 1, 2, 3 with no recording open, 3 with one open.
  PhaseCell cells[5];
};

// Which controls each phase shows and enables. A control not listed for a
// phase is hidden (the map page is never listed: only the picture placement
// moves it).
constexpr PhaseRow kPhaseTable[] = {
    {key::kImageTitle, {O, O, O, O, O}},
    {key::kImageSubtitle, {O, O, O, O, O}},
    {key::kButtonSetting, {X, O, O, O, O}},
    {key::kButtonPassword, {X, X, X, X, O}},
    {key::kButtonCapture, {X, X, X, X, O}},
    {key::kButtonAbout, {X, O, O, O, O}},
    {key::kButtonVerdo, {X, O, O, O, O}},
    {key::kButtonMin, {O, O, O, O, O}},
    {key::kButtonExit, {O, O, O, O, O}},
    {key::kButtonMax, {O, O, O, O, O}},
    {key::kButtonReal, {O, O, O, O, O}},
    {key::kButtonNor, {O, O, O, O, O}},
    {key::kButtonPrev, {X, X, X, X, O}},
    {key::kButtonPlay, {X, O, O, O, O}},
    {key::kButtonStop, {X, X, X, X, O}},
    {key::kButtonNext, {X, X, X, X, O}},
    {key::kButtonRew, {X, X, X, X, X}},
    {key::kButtonFf, {X, X, X, X, X}},
    {key::kButtonFps, {X, X, X, X, O}},
    {key::kButtonOpen, {O, O, O, O, X}},
    {key::kButtonSave, {X, X, X, X, O}},
    {key::kButtonFinf, {X, X, X, X, O}},
    {key::kButtonFinr, {X, X, X, X, O}},
    {key::kButtonFinm, {X, X, X, X, O}},
    {key::kButtonRinf, {H, H, H, X, O}},
    {key::kButtonRinr, {X, X, X, X, O}},
    {key::kButtonRinm, {X, X, X, X, O}},
    {key::kButtonTabnormal, {H, O, H, T, T}},
    {key::kButtonTabevent, {H, O, H, T, T}},
    // Our own: the trip mode shows with the tabs.
    {key::kButtonTabtrip, {H, O, H, T, T}},
    {key::kButtonTabmanual, {H, O, H, T, T}},
    {key::kButtonTabmotion, {H, O, H, T, T}},
    {key::kButtonPwrusr, {H, H, H, H, H}},
    {key::kButtonGsensor, {X, X, X, X, O}},
    {key::kButtonSpeedunit, {H, H, H, O, O}},
    {key::kSliderTime, {H, X, X, O, O}},
    {key::kImageSpeed0, {H, O, O, O, O}},
    {key::kImageSpeed1, {H, O, O, O, O}},
    {key::kSliderSpeed, {H, X, X, O, O}},
    {key::kImageBright, {H, O, O, O, O}},
    {key::kSliderBright, {H, X, X, O, O}},
    {key::kButtonVolume, {H, O, O, O, O}},
    {key::kSliderVolume, {H, O, O, O, O}},
    {key::kImageFile, {H, O, O, O, O}},
    {key::kTextFile, {H, O, O, O, O}},
    {key::kTextCurtime, {H, O, O, O, O}},
    {key::kTextDuration, {H, O, O, O, O}},
    {key::kFileList, {H, O, O, O, O}},
    {key::kVideoFront, {H, H, H, H, O}},
    {key::kVideoRear, {H, H, H, H, O}},
    {key::kButtonFrchange, {H, H, H, X, X}},
    // Our own: the rate beside the speed slider shows with the slider.
    {key::kTextRate, {H, O, O, O, O}},
};

// The tab buttons in the order of their tab index; the last two are looked
// up but no skin registers them.
constexpr const char* kTabKeys[] = {key::kButtonTabnormal, key::kButtonTabevent,
                                    key::kButtonTabmanual, key::kButtonTabmotion};

// The map is put out of sight by moving it to this empty rectangle, where the two video surfaces
// are hidden instead.
const QRect kShrunk(0, 0, 0, 0);

}  // namespace

// Keys are compared by text, so any pointer to the same characters matches. A kCellTabs result is
// returned as it stands, since whether a folder was browsed is not known here. The time slider,
// for example, gives kCellOff in phase 2 and kCellOn in phase 3.
PhaseCell PhaseCellOf(const char* key, int32_t phase, bool open) {
  if (phase < 0 || phase > 3) return kCellHidden;
  const int column = phase == 3 ? (open ? 4 : 3) : phase;
  for (const PhaseRow& row : kPhaseTable)
    if (std::strcmp(row.key, key) == 0) return row.cells[column];
  return kCellHidden;
}

// The skin may be null: Control then finds nothing, and ReadAreas yields empty areas. The host is
// called without a check, so it must be there for as long as the layout is used.
MainLayout::MainLayout(skin::SkinDescription* skin, IMainWindow* host) : skin_(skin), host_(host) {}

// An unknown key and an entry without a record both give null. Show, Hide, Enable, MoveTo and
// Press rely on this to do nothing for a control the skin lacks.
skin::ISkinControl* MainLayout::Control(const char* key) const {
  if (!skin_) return nullptr;
  skin::SkinControlEntry* e = skin_->FindControl(skin::SkinKey(key));
  if (!e || !e->record) return nullptr;
  return e->record->Control();
}

void MainLayout::Show(const char* key) const {
  if (skin::ISkinControl* c = Control(key)) c->Show();
}

void MainLayout::Hide(const char* key) const {
  if (skin::ISkinControl* c = Control(key)) c->Hide();
}

void MainLayout::Enable(const char* key, bool enabled) const {
  if (skin::ISkinControl* c = Control(key)) c->Enable(enabled);
}

void MainLayout::MoveTo(const char* key, const QRect& r) const {
  if (skin::ISkinControl* c = Control(key)) c->Move(r, true);
}

// The check state is set through the host by key; the control is looked up only to make sure it
// exists.
void MainLayout::Press(const char* key, bool pressed) const {
  if (Control(key)) host_->SetChecked(skin::SkinKey(key), pressed);
}

// All three are needed: a map control in the skin, a loaded page and a recording with GPS data.
bool MainLayout::MapAvailable() const {
  return Control(key::kMap) && host_->MapPageLoaded() && hasGps_;
}

// Takes the geometry from the skin's normal mode whatever mode is current, resolved for the given
// client size, so it has to run again when that size changes. The slots come from the skin's
// records and not from the buttons' present places, because PlaceNormal moves those buttons about.
// A missing control gives an empty rectangle.
void MainLayout::ReadAreas(const QSize& client) {
  auto rect = [&](const char* key) {
    if (!skin_) return QRect();
    const skin::SkinControlEntry* e = skin_->FindControl(skin::SkinKey(key));
    if (!e || !e->record) return QRect();
    const skin::ModeGeometry* g = e->record->Mode(kSkinNormal);
    if (!g) return QRect();
    return skin::ToQRect(
        skin::ResolveGeometry(g->x, g->y, g->w, g->h, client.width(), client.height(), g->flags));
  };
  frontArea_ = rect(key::kVideoFront);
  rearArea_ = rect(key::kVideoRear);
  firstSlot_ = rect(key::kButtonRinr);
  secondSlot_ = rect(key::kButtonRinm);
}

void MainLayout::ApplyPhase(int32_t phase) {
  // Stored before the range check, so an unknown phase is remembered although it changes no
  // control.
  phase_ = phase;
  if (phase < 0 || phase > 3 || !skin_) return;
  // Only these two phases change browsed_. Later phases keep it, so the tabs stay hidden when a
  // recording is opened from a browsed folder.
  if (phase == kPhaseCard) browsed_ = false;
  if (phase == kPhaseBrowsed) browsed_ = true;
  const bool open = openState_ == kOpenStateOpen;
  const int column = phase == 3 ? (open ? 4 : 3) : phase;
  for (const PhaseRow& row : kPhaseTable) {
    PhaseCell cell = row.cells[column];
    if (cell == kCellTabs) cell = browsed_ ? kCellHidden : kCellOn;
    if (cell == kCellHidden) continue;
    // The state is written for the current skin mode only, which is why switching the mode applies
    // the phase again. ApplyMode comes after the loop so that it works on the states just set.
    skin_->SetModeState(skin::SkinKey(row.key), skinMode_, true, cell == kCellOn);
  }
  skin_->ApplyMode(skinMode_);
}

// In normal mode the slash separates the position from the duration, whose own text carries none:
// together "00:00:00/00:00:00".
QString MainLayout::ZeroTime() const {
  return skinMode_ == kSkinNormal ? QStringLiteral("00:00:00/") : QStringLiteral("00:00:00");
}

// Goes back to having no source: forgets the stream count, GPS and G-sensor facts, empties the
// list and returns all four sliders to their starting values. ClosedLook is the milder form, which
// keeps the list, volume and speed.
void MainLayout::Reset() {
  streamCount_ = -1;
  hasGps_ = false;
  hasGSensor_ = false;
  tabState_ = kTabNormal;
  openState_ = kOpenStateClosed;
  ApplyPhase(kPhaseNoSource);
  host_->ClearList();
  host_->SetText(skin::SkinKey(key::kTextFile), QString());
  host_->SetText(skin::SkinKey(key::kTextCurtime), ZeroTime());
  host_->SetText(skin::SkinKey(key::kTextDuration), QStringLiteral("00:00:00"));
  host_->SetSliderPos(skin::SkinKey(key::kSliderTime), 0);
  host_->SetSliderPos(skin::SkinKey(key::kSliderVolume), 50);
  host_->SetSliderPos(skin::SkinKey(key::kSliderSpeed), 5);
  host_->SetSliderPos(skin::SkinKey(key::kSliderBright), 0);
  Press(key::kButtonPlay, false);
}

void MainLayout::ClosedLook() {
  // Must come before ApplyPhase, which reads openState_ to choose between the two columns of phase
  // 3. AfterOpen depends on the same order.
  openState_ = kOpenStateClosed;
  ApplyPhase(kPhaseRecording);
  host_->SetSliderPos(skin::SkinKey(key::kSliderTime), 0);
  host_->SetText(skin::SkinKey(key::kTextCurtime), ZeroTime());
  host_->SetText(skin::SkinKey(key::kTextDuration), QStringLiteral("00:00:00"));
  host_->SetText(skin::SkinKey(key::kTextFile), QString());
  Press(key::kButtonPlay, false);
  Enable(key::kButtonFrchange, false);
  host_->SetSliderPos(skin::SkinKey(key::kSliderBright), 0);
}

// Needs the recording's stream count to be set already: with one stream there is no rear picture,
// so the rear area starts with the map.
void MainLayout::AfterOpen() {
  openState_ = kOpenStateOpen;
  ApplyPhase(kPhaseRecording);
  frontPicture_ = kPictureFront;
  rearPicture_ = streamCount_ == 1 ? kPictureMap : kPictureRear;
  PlacePictures();
}

// Checks the tab at `index` and unchecks the others; an index outside 0 to 3 unchecks them all.
// Tabs without a control are passed over.
void MainLayout::HighlightTab(int32_t index) {
  for (int32_t i = 0; i < 4; ++i) {
    if (skin::ISkinControl* c = Control(kTabKeys[i])) {
      host_->SetChecked(skin::SkinKey(kTabKeys[i]), i == index);
      c->Repaint();
    }
  }
}

// The single entry for layout commands. An unknown command changes no picture, but the host is
// still told at the end.
void MainLayout::Apply(int32_t command) {
  switch (command) {
    case kCmdInitial:
      skinMode_ = kSkinNormal;
      if (Control(key::kMap) && host_->IsOnline()) host_->NavigateMap();
      ApplyPhase(kPhaseNoSource);
      break;
    case kCmdToggleSkinMode:
      skinMode_ = skinMode_ == kSkinNormal ? kSkinMaximised : kSkinNormal;
      // The table is applied before the pictures because the placing refines it. The open column
      // shows kButtonRinf, for instance, and PlaceNormal hides it again while the front area shows
      // the front camera.
      ApplyPhase(phase_);
      PlacePictures();
      break;
    case kCmdCardChosen:
      HighlightTab(0);
      tabState_ = kTabNormal;
      ApplyPhase(kPhaseCard);
      break;
    case kCmdReset:
      Reset();
      break;
    case kCmdFolderBrowsed:
      ApplyPhase(kPhaseBrowsed);
      tabState_ = kTabNone;
      break;
    case kCmdAfterOpen:
      AfterOpen();
      break;
    case kCmdRunningLook:
      Press(key::kButtonPlay, true);
      Enable(key::kButtonRew, false);
      Enable(key::kButtonFf, false);
      break;
    case kCmdPausedLook:
      Press(key::kButtonPlay, false);
      // The phase table has both buttons off in every phase, so this look is what enables them,
      // until the phase is applied again or playback runs.
      Enable(key::kButtonRew, true);
      Enable(key::kButtonFf, true);
      break;
    case kCmdClosedLook:
      ClosedLook();
      break;
    case kCmdFrontShowsFront:
    case kCmdFrontShowsRear:
    case kCmdFrontShowsMap:
    case kCmdRearShowsFront:
    case kCmdRearShowsRear:
    case kCmdRearShowsMap:
    case kCmdSwap:
      PictureCommand(command);
      break;
    case kCmdTab0:
    case kCmdTab0 + 1:
    case kCmdTab0 + 2:
    case kCmdTab3:
      HighlightTab(command - kCmdTab0);
      // Holds the command number itself, while HighlightTab takes an index counted from kCmdTab0.
      tabState_ = command;
      break;
    case kCmdNoTab:
      tabState_ = kTabNone;
      break;
    default:
      break;
  }
  // A closed or reset look has no locked rear camera placed anywhere.
  if (openState_ != kOpenStateOpen) lockedRearPlaced_ = false;
  // Sent for every command, after lockedRearPlaced_ is settled. Commands that went through
  // PlacePictures have already told the host once, so its handler must bear being called twice.
  host_->PicturesPlaced();
}

// Moves the time slider during playback. A state without a graph counts as position 0, and a
// repeated position is dropped so that the slider is not set again for nothing.
void MainLayout::ShowPosition(playback::PlayState state, std::chrono::milliseconds position) {
  if (state == playback::PlayState::kCreated) return;
  const int64_t p = playback::HasGraph(state) ? position.count() : 0;
  if (p == lastPosition_) return;
  lastPosition_ = p;
  host_->SetSliderPos(skin::SkinKey(key::kSliderTime), p);
}

// Works out the pictures a button asks for and places them if the area concerned changes. Front
// area commands choose both pictures, so that the other area gets a sensible partner; rear area
// commands leave the front one alone.
void MainLayout::PictureCommand(int32_t command) {
  // The button that was clicked, the area it concerns and the pictures asked
  // for; an area left unchanged keeps its picture.
  const char* button = nullptr;
  bool frontAreaCommand = true;
  int32_t front = frontPicture_;
  int32_t rear = rearPicture_;
  switch (command) {
    case kCmdFrontShowsFront:
      button = key::kButtonFinf;
      front = kPictureFront;
      rear = streamCount_ == 1 ? kPictureMap : kPictureRear;
      break;
    case kCmdFrontShowsRear:
      button = key::kButtonFinr;
      front = kPictureRear;
      rear = kPictureFront;
      break;
    case kCmdFrontShowsMap:
      button = key::kButtonFinm;
      front = kPictureMap;
      rear = kPictureFront;
      break;
    case kCmdRearShowsFront:
      button = key::kButtonRinf;
      frontAreaCommand = false;
      rear = kPictureFront;
      break;
    case kCmdRearShowsRear:
      button = key::kButtonRinr;
      frontAreaCommand = false;
      rear = kPictureRear;
      break;
    case kCmdRearShowsMap:
      button = key::kButtonRinm;
      frontAreaCommand = false;
      rear = kPictureMap;
      break;
    case kCmdSwap: {
      button = key::kButtonFrchange;
      // Read after the click has toggled the button: pressed means the rear camera goes to the
      // front area.
      const bool pressed =
          Control(key::kButtonFrchange) && host_->IsChecked(skin::SkinKey(key::kButtonFrchange));
      if (pressed) {
        front = kPictureRear;
        rear = kPictureFront;
      } else {
        front = kPictureFront;
        rear = streamCount_ == 1 ? kPictureMap : kPictureRear;
      }
      break;
    }
    default:
      return;
  }
  // Only the area concerned is compared. With the front camera in front and the map in the rear
  // area, a click on kButtonFinf changes nothing, even with two streams, so the map stays.
  const bool alreadyShown = frontAreaCommand ? frontPicture_ == front : rearPicture_ == rear;
  if (alreadyShown) {
    // The click toggled the button; the picture stays, so the toggle is undone.
    if (skin::ISkinControl* c = Control(button)) {
      const skin::SkinKey key(button);
      // A swap button goes back to its former state by inversion; a picture button is simply
      // checked, since its picture is still the one shown.
      host_->SetChecked(key, command == kCmdSwap ? !host_->IsChecked(key) : true);
      c->Repaint();
    }
    return;
  }
  frontPicture_ = front;
  rearPicture_ = rear;
  PlacePictures();
}

void MainLayout::PlacePictures() {
  // Cleared first, because the placing sets it only when a locked rear camera takes a place. The
  // host is told afterwards and so sees the final value.
  lockedRearPlaced_ = false;
  if (skinMode_ == kSkinNormal)
    PlaceNormal();
  else
    PlaceMaximised();
  host_->PicturesPlaced();
}

// Lays out both areas in normal mode: button states first, then the front area, the rear area and
// last the pictures that neither area shows. Without an open recording it only disables the six
// picture buttons.
void MainLayout::PlaceNormal() {
  const char* buttons[] = {key::kButtonFinf, key::kButtonFinr, key::kButtonFinm,
                           key::kButtonRinf, key::kButtonRinr, key::kButtonRinm};
  if (openState_ != kOpenStateOpen) {
    for (const char* b : buttons) Enable(b, false);
    return;
  }
  const bool two = streamCount_ == 2;
  const bool map = MapAvailable();
  const bool locked = lock_ == 1;
  Enable(key::kButtonFinf, true);
  Enable(key::kButtonRinf, true);
  Enable(key::kButtonFinr, two);
  Enable(key::kButtonRinr, two);
  Enable(key::kButtonFinm, map);
  Enable(key::kButtonRinm, map);

  switch (frontPicture_) {
    case kPictureFront:
      Show(key::kVideoFront);
      MoveTo(key::kVideoFront, frontArea_);
      Press(key::kButtonFinf, true);
      Press(key::kButtonFinr, false);
      Press(key::kButtonFinm, false);
      // The rear area offers the two pictures the front area does not show, in the two slots read
      // by ReadAreas. Here these are the rear camera and the map, and the front camera's button is
      // hidden.
      MoveTo(key::kButtonRinr, firstSlot_);
      Show(key::kButtonRinr);
      MoveTo(key::kButtonRinm, secondSlot_);
      Show(key::kButtonRinm);
      Hide(key::kButtonRinf);
      break;
    case kPictureRear:
      // The surface is moved even when locked, so it already has its place when it is shown again;
      // lockedRearPlaced_ records that the place is taken by a hidden camera.
      MoveTo(key::kVideoRear, frontArea_);
      if (locked) {
        Hide(key::kVideoRear);
        lockedRearPlaced_ = true;
      } else
        Show(key::kVideoRear);
      Press(key::kButtonFinr, true);
      Press(key::kButtonFinf, false);
      Press(key::kButtonFinm, false);
      MoveTo(key::kButtonRinf, firstSlot_);
      Show(key::kButtonRinf);
      MoveTo(key::kButtonRinm, secondSlot_);
      Show(key::kButtonRinm);
      Hide(key::kButtonRinr);
      break;
    case kPictureMap:
      MoveTo(key::kMap, frontArea_);
      Press(key::kButtonFinm, true);
      Press(key::kButtonFinf, false);
      Press(key::kButtonFinr, false);
      MoveTo(key::kButtonRinf, firstSlot_);
      Show(key::kButtonRinf);
      MoveTo(key::kButtonRinr, secondSlot_);
      Show(key::kButtonRinr);
      Hide(key::kButtonRinm);
      break;
    default:
      break;
  }

  switch (rearPicture_) {
    case kPictureFront:
      Show(key::kVideoFront);
      MoveTo(key::kVideoFront, rearArea_);
      Press(key::kButtonRinf, true);
      Press(key::kButtonRinr, false);
      Press(key::kButtonRinm, false);
      break;
    case kPictureRear:
      MoveTo(key::kVideoRear, rearArea_);
      if (locked) {
        Hide(key::kVideoRear);
        lockedRearPlaced_ = true;
      } else
        Show(key::kVideoRear);
      Press(key::kButtonRinf, false);
      Press(key::kButtonRinr, !locked);
      Press(key::kButtonRinm, false);
      break;
    case kPictureMap:
      // A recording with one stream gets the map here by default, with or without GPS data, so the
      // page is shrunk away when there is nothing for it to show.
      MoveTo(key::kMap, host_->MapPageLoaded() && hasGps_ ? rearArea_ : kShrunk);
      Press(key::kButtonRinf, false);
      Press(key::kButtonRinr, false);
      Press(key::kButtonRinm, true);
      break;
    default:
      break;
  }

  // A picture left over from the previous placement would otherwise stay on screen: with the front
  // camera and the map placed, the rear surface is hidden here.
  if (frontPicture_ != kPictureFront && rearPicture_ != kPictureFront) Hide(key::kVideoFront);
  if (frontPicture_ != kPictureRear && rearPicture_ != kPictureRear) Hide(key::kVideoRear);
  if (frontPicture_ != kPictureMap && rearPicture_ != kPictureMap) MoveTo(key::kMap, kShrunk);
}

void MainLayout::PlaceMaximised() {
  // One picture at a time: the surfaces keep their own maximised geometry,
  // and the swap button chooses between them.
  if (openState_ != kOpenStateOpen || streamCount_ == 1) {
    // With a single stream there is nothing to swap, and the surfaces keep the visibility they
    // already have.
    Enable(key::kButtonFrchange, false);
    return;
  }
  Enable(key::kButtonFrchange, true);
  // The front area's picture decides. If that is the map, which has no place here, the rear area's
  // picture does: map in front with the front camera behind it shows the front camera.
  bool rearShown;
  if (frontPicture_ == kPictureFront)
    rearShown = false;
  else if (frontPicture_ == kPictureRear)
    rearShown = true;
  else
    rearShown = rearPicture_ != kPictureFront;
  if (rearShown) {
    Hide(key::kVideoFront);
    // A locked rear camera stays hidden wherever it is placed.
    if (lock_ == 1) {
      Hide(key::kVideoRear);
      lockedRearPlaced_ = true;
    } else
      Show(key::kVideoRear);
    // The button has to match what is shown, because the next kCmdSwap reads its toggled state to
    // choose the picture. Checked here, a click unchecks it and brings the front camera back.
    Press(key::kButtonFrchange, true);
  } else {
    Show(key::kVideoFront);
    Hide(key::kVideoRear);
    Press(key::kButtonFrchange, false);
  }
}

}  // namespace mainwnd
