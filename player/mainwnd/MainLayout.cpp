#include "player/mainwnd/MainLayout.h"

#include <cstring>

#include "player/skin/SkinDescription.h"

namespace mainwnd {

namespace {

constexpr PhaseCell H = kCellHidden, O = kCellOn, X = kCellOff, T = kCellTabs;

struct PhaseRow {
  const char* key;
  // Phases 0, 1, 2, 3 with no recording open, 3 with one open.
  PhaseCell cells[5];
};

// Which controls each phase shows and enables. A control not listed for a
// phase is hidden (the map page is never listed: only the picture placement
// moves it).
constexpr PhaseRow kPhaseTable[] = {
    {"main.image.title", {O, O, O, O, O}},
    {"main.image.subtitle", {O, O, O, O, O}},
    {"main.button.setting", {X, O, O, O, O}},
    {"main.button.password", {X, X, X, X, O}},
    {"main.button.capture", {X, X, X, X, O}},
    {"main.button.about", {X, O, O, O, O}},
    {"main.button.verdo", {X, O, O, O, O}},
    {"main.button.min", {O, O, O, O, O}},
    {"main.button.exit", {O, O, O, O, O}},
    {"main.button.max", {O, O, O, O, O}},
    {"main.button.real", {O, O, O, O, O}},
    {"main.button.nor", {O, O, O, O, O}},
    {"main.button.prev", {X, X, X, X, O}},
    {"main.button.play", {X, O, O, O, O}},
    {"main.button.stop", {X, X, X, X, O}},
    {"main.button.next", {X, X, X, X, O}},
    {"main.button.rew", {X, X, X, X, X}},
    {"main.button.ff", {X, X, X, X, X}},
    {"main.button.fps", {X, X, X, X, O}},
    {"main.button.open", {O, O, O, O, X}},
    {"main.button.save", {X, X, X, X, O}},
    {"main.button.finf", {X, X, X, X, O}},
    {"main.button.finr", {X, X, X, X, O}},
    {"main.button.finm", {X, X, X, X, O}},
    {"main.button.rinf", {H, H, H, X, O}},
    {"main.button.rinr", {X, X, X, X, O}},
    {"main.button.rinm", {X, X, X, X, O}},
    {"main.button.tabnormal", {H, O, H, T, T}},
    {"main.button.tabevent", {H, O, H, T, T}},
    {"main.button.tabmanual", {H, O, H, T, T}},
    {"main.button.tabmotion", {H, O, H, T, T}},
    {"main.button.pwrusr", {H, H, H, H, H}},
    {"main.button.gsensor", {X, X, X, X, O}},
    {"main.button.speedunit", {H, H, H, O, O}},
    {"main.slider.time", {H, X, X, O, O}},
    {"main.image.speed0", {H, O, O, O, O}},
    {"main.image.speed1", {H, O, O, O, O}},
    {"main.slider.speed", {H, X, X, O, O}},
    {"main.image.bright", {H, O, O, O, O}},
    {"main.slider.bright", {H, X, X, O, O}},
    {"main.button.volume", {H, O, O, O, O}},
    {"main.slider.volume", {H, O, O, O, O}},
    {"main.image.file", {H, O, O, O, O}},
    {"main.text.file", {H, O, O, O, O}},
    {"main.text.curtime", {H, O, O, O, O}},
    {"main.text.duration", {H, O, O, O, O}},
    {"main.listbox.filelist", {H, O, O, O, O}},
    {"main.video.front", {H, H, H, H, O}},
    {"main.video.rear", {H, H, H, H, O}},
    {"main.button.frchange", {H, H, H, X, X}},
    // Our own: the rate beside the speed slider shows with the slider.
    {"main.text.rate", {H, O, O, O, O}},
};

// The tab buttons in the order of their tab index; the last two are looked
// up but no skin registers them.
constexpr const char* kTabKeys[] = {"main.button.tabnormal", "main.button.tabevent",
                                    "main.button.tabmanual", "main.button.tabmotion"};

constexpr const char* kFront = "main.video.front";
constexpr const char* kRear = "main.video.rear";
constexpr const char* kMap = "main.web.map";
constexpr const char* kFf = "main.button.finf";
constexpr const char* kFr = "main.button.finr";
constexpr const char* kFm = "main.button.finm";
constexpr const char* kRf = "main.button.rinf";
constexpr const char* kRr = "main.button.rinr";
constexpr const char* kRm = "main.button.rinm";
constexpr const char* kSwap = "main.button.frchange";
constexpr const char* kPlay = "main.button.play";

const QRect kShrunk(0, 0, 0, 0);

}  // namespace

PhaseCell PhaseCellOf(const char* key, int32_t phase, bool open) {
  if (phase < 0 || phase > 3) return kCellHidden;
  const int column = phase == 3 ? (open ? 4 : 3) : phase;
  for (const PhaseRow& row : kPhaseTable)
    if (std::strcmp(row.key, key) == 0) return row.cells[column];
  return kCellHidden;
}

MainLayout::MainLayout(skin::SkinDescription* skin, IMainWindow* host) : skin_(skin), host_(host) {}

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

void MainLayout::Press(const char* key, bool pressed) const {
  if (Control(key)) host_->SetChecked(skin::SkinKey(key), pressed);
}

bool MainLayout::MapAvailable() const { return Control(kMap) && host_->MapPageLoaded() && hasGps_; }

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
  frontArea_ = rect(kFront);
  rearArea_ = rect(kRear);
  firstSlot_ = rect(kRr);
  secondSlot_ = rect(kRm);
}

void MainLayout::ApplyPhase(int32_t phase) {
  phase_ = phase;
  if (phase < 0 || phase > 3 || !skin_) return;
  if (phase == kPhaseCard) browsed_ = false;
  if (phase == kPhaseBrowsed) browsed_ = true;
  const bool open = openState_ == kOpenStateOpen;
  const int column = phase == 3 ? (open ? 4 : 3) : phase;
  for (const PhaseRow& row : kPhaseTable) {
    PhaseCell cell = row.cells[column];
    if (cell == kCellTabs) cell = browsed_ ? kCellHidden : kCellOn;
    if (cell == kCellHidden) continue;
    skin_->SetModeState(skin::SkinKey(row.key), skinMode_, true, cell == kCellOn);
  }
  skin_->ApplyMode(skinMode_);
}

QString MainLayout::ZeroTime() const {
  return skinMode_ == kSkinNormal ? QStringLiteral("00:00:00/") : QStringLiteral("00:00:00");
}

void MainLayout::Reset() {
  streamCount_ = -1;
  hasGps_ = false;
  hasGSensor_ = false;
  tabState_ = kTabNormal;
  openState_ = kOpenStateClosed;
  ApplyPhase(kPhaseNoSource);
  host_->ClearList();
  host_->SetText(skin::SkinKey("main.text.file"), QString());
  host_->SetText(skin::SkinKey("main.text.curtime"), ZeroTime());
  host_->SetText(skin::SkinKey("main.text.duration"), QStringLiteral("00:00:00"));
  host_->SetSliderPos(skin::SkinKey("main.slider.time"), 0);
  host_->SetSliderPos(skin::SkinKey("main.slider.volume"), 50);
  host_->SetSliderPos(skin::SkinKey("main.slider.speed"), 5);
  host_->SetSliderPos(skin::SkinKey("main.slider.bright"), 0);
  Press(kPlay, false);
}

void MainLayout::ClosedLook() {
  openState_ = kOpenStateClosed;
  ApplyPhase(kPhaseRecording);
  host_->SetSliderPos(skin::SkinKey("main.slider.time"), 0);
  host_->SetText(skin::SkinKey("main.text.curtime"), ZeroTime());
  host_->SetText(skin::SkinKey("main.text.duration"), QStringLiteral("00:00:00"));
  host_->SetText(skin::SkinKey("main.text.file"), QString());
  Press(kPlay, false);
  Enable(kSwap, false);
  host_->SetSliderPos(skin::SkinKey("main.slider.bright"), 0);
}

void MainLayout::AfterOpen() {
  openState_ = kOpenStateOpen;
  ApplyPhase(kPhaseRecording);
  frontPicture_ = kPictureFront;
  rearPicture_ = streamCount_ == 1 ? kPictureMap : kPictureRear;
  PlacePictures();
}

void MainLayout::HighlightTab(int32_t index) {
  for (int32_t i = 0; i < 4; ++i) {
    if (skin::ISkinControl* c = Control(kTabKeys[i])) {
      host_->SetChecked(skin::SkinKey(kTabKeys[i]), i == index);
      c->Repaint();
    }
  }
}

void MainLayout::Apply(int32_t command) {
  switch (command) {
    case kCmdInitial:
      skinMode_ = kSkinNormal;
      if (Control(kMap) && host_->IsOnline()) host_->NavigateMap();
      ApplyPhase(kPhaseNoSource);
      break;
    case kCmdToggleSkinMode:
      skinMode_ = skinMode_ == kSkinNormal ? kSkinMaximised : kSkinNormal;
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
      Press(kPlay, true);
      Enable("main.button.rew", false);
      Enable("main.button.ff", false);
      break;
    case kCmdPausedLook:
      Press(kPlay, false);
      Enable("main.button.rew", true);
      Enable("main.button.ff", true);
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
  host_->PicturesPlaced();
}

void MainLayout::ShowPosition(playback::PlayState state, std::chrono::milliseconds position) {
  if (state == playback::PlayState::kCreated) return;
  const int64_t p = playback::HasGraph(state) ? position.count() : 0;
  if (p == lastPosition_) return;
  lastPosition_ = p;
  host_->SetSliderPos(skin::SkinKey("main.slider.time"), p);
}

void MainLayout::PictureCommand(int32_t command) {
  // The button that was clicked, the area it concerns and the pictures asked
  // for; an area left unchanged keeps its picture.
  const char* button = nullptr;
  bool frontAreaCommand = true;
  int32_t front = frontPicture_;
  int32_t rear = rearPicture_;
  switch (command) {
    case kCmdFrontShowsFront:
      button = kFf;
      front = kPictureFront;
      rear = streamCount_ == 1 ? kPictureMap : kPictureRear;
      break;
    case kCmdFrontShowsRear:
      button = kFr;
      front = kPictureRear;
      rear = kPictureFront;
      break;
    case kCmdFrontShowsMap:
      button = kFm;
      front = kPictureMap;
      rear = kPictureFront;
      break;
    case kCmdRearShowsFront:
      button = kRf;
      frontAreaCommand = false;
      rear = kPictureFront;
      break;
    case kCmdRearShowsRear:
      button = kRr;
      frontAreaCommand = false;
      rear = kPictureRear;
      break;
    case kCmdRearShowsMap:
      button = kRm;
      frontAreaCommand = false;
      rear = kPictureMap;
      break;
    case kCmdSwap: {
      button = kSwap;
      const bool pressed = Control(kSwap) && host_->IsChecked(skin::SkinKey(kSwap));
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
  const bool alreadyShown = frontAreaCommand ? frontPicture_ == front : rearPicture_ == rear;
  if (alreadyShown) {
    // The click toggled the button; the picture stays, so the toggle is undone.
    if (skin::ISkinControl* c = Control(button)) {
      const skin::SkinKey key(button);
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
  lockedRearPlaced_ = false;
  if (skinMode_ == kSkinNormal)
    PlaceNormal();
  else
    PlaceMaximised();
  host_->PicturesPlaced();
}

void MainLayout::PlaceNormal() {
  const char* buttons[] = {kFf, kFr, kFm, kRf, kRr, kRm};
  if (openState_ != kOpenStateOpen) {
    for (const char* b : buttons) Enable(b, false);
    return;
  }
  const bool two = streamCount_ == 2;
  const bool map = MapAvailable();
  const bool locked = lock_ == 1;
  Enable(kFf, true);
  Enable(kRf, true);
  Enable(kFr, two);
  Enable(kRr, two);
  Enable(kFm, map);
  Enable(kRm, map);

  switch (frontPicture_) {
    case kPictureFront:
      Show(kFront);
      MoveTo(kFront, frontArea_);
      Press(kFf, true);
      Press(kFr, false);
      Press(kFm, false);
      MoveTo(kRr, firstSlot_);
      Show(kRr);
      MoveTo(kRm, secondSlot_);
      Show(kRm);
      Hide(kRf);
      break;
    case kPictureRear:
      MoveTo(kRear, frontArea_);
      if (locked) {
        Hide(kRear);
        lockedRearPlaced_ = true;
      } else
        Show(kRear);
      Press(kFr, true);
      Press(kFf, false);
      Press(kFm, false);
      MoveTo(kRf, firstSlot_);
      Show(kRf);
      MoveTo(kRm, secondSlot_);
      Show(kRm);
      Hide(kRr);
      break;
    case kPictureMap:
      MoveTo(kMap, frontArea_);
      Press(kFm, true);
      Press(kFf, false);
      Press(kFr, false);
      MoveTo(kRf, firstSlot_);
      Show(kRf);
      MoveTo(kRr, secondSlot_);
      Show(kRr);
      Hide(kRm);
      break;
    default:
      break;
  }

  switch (rearPicture_) {
    case kPictureFront:
      Show(kFront);
      MoveTo(kFront, rearArea_);
      Press(kRf, true);
      Press(kRr, false);
      Press(kRm, false);
      break;
    case kPictureRear:
      MoveTo(kRear, rearArea_);
      if (locked) {
        Hide(kRear);
        lockedRearPlaced_ = true;
      } else
        Show(kRear);
      Press(kRf, false);
      Press(kRr, !locked);
      Press(kRm, false);
      break;
    case kPictureMap:
      MoveTo(kMap, host_->MapPageLoaded() && hasGps_ ? rearArea_ : kShrunk);
      Press(kRf, false);
      Press(kRr, false);
      Press(kRm, true);
      break;
    default:
      break;
  }

  if (frontPicture_ != kPictureFront && rearPicture_ != kPictureFront) Hide(kFront);
  if (frontPicture_ != kPictureRear && rearPicture_ != kPictureRear) Hide(kRear);
  if (frontPicture_ != kPictureMap && rearPicture_ != kPictureMap) MoveTo(kMap, kShrunk);
}

void MainLayout::PlaceMaximised() {
  // One picture at a time: the surfaces keep their own maximised geometry,
  // and the swap button chooses between them.
  if (openState_ != kOpenStateOpen || streamCount_ == 1) {
    Enable(kSwap, false);
    return;
  }
  Enable(kSwap, true);
  bool rearShown;
  if (frontPicture_ == kPictureFront)
    rearShown = false;
  else if (frontPicture_ == kPictureRear)
    rearShown = true;
  else
    rearShown = rearPicture_ != kPictureFront;
  if (rearShown) {
    Hide(kFront);
    // A locked rear camera stays hidden wherever it is placed.
    if (lock_ == 1) {
      Hide(kRear);
      lockedRearPlaced_ = true;
    } else
      Show(kRear);
    Press(kSwap, true);
  } else {
    Show(kFront);
    Hide(kRear);
    Press(kSwap, false);
  }
}

}  // namespace mainwnd
