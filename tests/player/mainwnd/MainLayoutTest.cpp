// The main window's layout object over the shipped "MAIN" skin, with controls
// and a window that record what the layout did to them.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "player/mainwnd/MainKeys.h"
#include "player/mainwnd/MainLayout.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinDescription.h"
#include "player/skin/SkinPack.h"
#include "tests/player/mainwnd/MainWindowFakes.h"

namespace mainwnd {

namespace {

using skin::SkinKey;

// Stands in for a real control: each call from the layout is kept in a plain field that the tests
// read back. Nothing is drawn, and the repaint flag of Move is ignored.
class FakeControl : public skin::ISkinControl {
 public:
  QRect Geometry() const override { return geometry; }
  // The same client size that SetUp hands to ReadAreas, so both describe one window.
  QSize ParentClientSize() const override { return {1024, 640}; }
  void Move(const QRect& g, bool) override { geometry = g; }
  void Show() override { visible = true; }
  void Hide() override { visible = false; }
  void Enable(bool on) override { enabled = on; }
  void Repaint() override { ++repaints; }
  bool IsVisible() const override { return visible; }
  bool IsEnabled() const override { return enabled; }
  QRect geometry;
  // Controls start shown and enabled, so a hidden or disabled result must come from a call the
  // layout made.
  bool visible = true;
  bool enabled = true;
  int repaints = 0;
};

// Runs a real MainLayout over the shipped skin, with fake controls and a fake window on its two
// sides. The pack and the application description are loaded once for the suite, while the skin,
// controls, window and layout are rebuilt for each test. Tests drive the layout with Apply and
// then read the fakes.
class MainLayoutTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    pack_ = new skin::SkinPack;
    ASSERT_TRUE(pack_->LoadFile(QStringLiteral(VX_BIN_DIR) + QStringLiteral("/VXUDE.PACK")));
    app_ = new skin::ApplicationDescription;
    ASSERT_TRUE(app_->Load(pack_, QStringLiteral("/opt/torvane/bin")));
    skin::ImageCache::Instance().AddPackImages(pack_);
  }
  static void TearDownTestSuite() {
    delete app_;
    delete pack_;
    skin::ImageCache::Destroy();
  }

  // Also called again inside table tests for a fresh window per case.
  void SetUp() override {
    // The old layout goes first, since it was given pointers to the skin and the window that are
    // replaced below.
    layout_.reset();
    controls_.clear();
    // The window is assigned in place, so its address stays the same while its recorded calls,
    // texts and settings return to their defaults.
    window_ = vxtest::FakeMainWindow();
    skin_ = std::make_unique<skin::SkinDescription>();
    // Every key is registered before the skin text is loaded; the loop after the load then
    // requires each key to have received a record from that text.
    for (const skin::ControlBinding& r : MainWindowKeys())
      ASSERT_TRUE(skin_->RegisterControl(SkinKey(r.key), r.kind, r.number));
    ASSERT_TRUE(skin_->Load(app_->FindSkinText(SkinKey("MAIN"))));
    for (const skin::ControlBinding& r : MainWindowKeys()) {
      skin::SkinControlEntry* e = skin_->FindControl(SkinKey(r.key));
      ASSERT_TRUE(e && e->record) << r.key;
      auto c = std::make_unique<FakeControl>();
      // The record gets a bare pointer. The map below owns the control, and moving the unique_ptr
      // into it does not change the control's address.
      e->record->AttachControl(c.get());
      controls_[r.key] = std::move(c);
    }
    layout_ = std::make_unique<MainLayout>(skin_.get(), &window_);
    // Reads the picture areas and button slots that the placement tests compare against.
    layout_->ReadAreas({1024, 640});
  }

  // An unregistered key throws here instead of creating an empty control.
  FakeControl& C(const char* key) { return *controls_.at(key); }
  // The pressed state is kept by the window, not by the control, so it is read there.
  bool Pressed(const char* key) const { return window_.IsChecked(SkinKey(key)); }

  // Opens a recording: the facts, then the after-open look.
  void Open(int streams, bool gps, int lock = 0) {
    // The facts come before the command because the after-open look places the pictures from them:
    // the stream count and GPS decide which pictures can be offered, and the lock whether the rear
    // camera may show.
    layout_->SetStreamCount(streams);
    layout_->SetHasGps(gps);
    layout_->SetLock(lock);
    layout_->Apply(MainLayout::kCmdAfterOpen);
  }

  static skin::SkinPack* pack_;
  static skin::ApplicationDescription* app_;
  std::unique_ptr<skin::SkinDescription> skin_;
  std::map<std::string, std::unique_ptr<FakeControl>> controls_;
  vxtest::FakeMainWindow window_;
  // Declared last so that it is destroyed first, while the skin and the window it points to still
  // exist.
  std::unique_ptr<MainLayout> layout_;
};

skin::SkinPack* MainLayoutTest::pack_ = nullptr;
skin::ApplicationDescription* MainLayoutTest::app_ = nullptr;

// The placement tests compare with these areas by name, so their actual numbers are pinned here.
// The two slots are 64 px wide with a 2 px gap: 667 + 64 + 2 = 733.
TEST_F(MainLayoutTest, AreasComeFromTheNormalLayout) {
  EXPECT_EQ(layout_->FrontArea(), QRect(14, 91, 640, 360));
  EXPECT_EQ(layout_->RearArea(), QRect(667, 258, 320, 240));
  EXPECT_EQ(layout_->FirstSlot(), QRect(667, 504, 64, 24));
  EXPECT_EQ(layout_->SecondSlot(), QRect(733, 504, 64, 24));
}

// Every registered control's shown and enabled state after each phase, as
// the phase table gives it ("tabs" resolved by the browsed flag).
TEST_F(MainLayoutTest, PhasesShowAndEnableByTheTable) {
  // Each drive function plays a command sequence on a fresh layout; phase and open then pick the
  // column of the phase table to compare with. The closed look and an open recording share phase 3
  // and differ only in the open flag.
  struct Case {
    const char* name;
    void (*drive)(MainLayout&);
    int32_t phase;
    bool open;
    bool browsed;
  };
  const Case cases[] = {
      {"initial", [](MainLayout& l) { l.Apply(MainLayout::kCmdInitial); }, 0, false, false},
      {"card", [](MainLayout& l) { l.Apply(MainLayout::kCmdCardChosen); }, 1, false, false},
      {"browsed", [](MainLayout& l) { l.Apply(MainLayout::kCmdFolderBrowsed); }, 2, false, true},
      {"card, closed",
       [](MainLayout& l) {
         l.Apply(MainLayout::kCmdCardChosen);
         l.Apply(MainLayout::kCmdClosedLook);
       },
       3, false, false},
      {"card, open",
       [](MainLayout& l) {
         l.Apply(MainLayout::kCmdCardChosen);
         l.SetStreamCount(2);
         l.Apply(MainLayout::kCmdAfterOpen);
       },
       3, true, false},
      {"browsed, open",
       [](MainLayout& l) {
         l.Apply(MainLayout::kCmdFolderBrowsed);
         l.SetStreamCount(2);
         l.Apply(MainLayout::kCmdAfterOpen);
       },
       3, true, true},
  };
  // The picture placement moves these after the phase; they are checked by
  // the placement tests.
  const std::set<std::string> placed = {
      "main.video.front", "main.video.rear",     "main.button.finf", "main.button.finr",
      "main.button.finm", "main.button.rinf",    "main.button.rinr", "main.button.rinm",
      "main.web.map",     "main.button.frchange"};
  for (const Case& c : cases) {
    // Starts each case from a new window, so no state carries over from the case before.
    SetUp();
    c.drive(*layout_);
    EXPECT_EQ(layout_->PhaseNow(), c.phase) << c.name;
    EXPECT_EQ(layout_->Browsed(), c.browsed) << c.name;
    for (const skin::ControlBinding& r : MainWindowKeys()) {
      if (c.open && placed.count(r.key)) continue;
      PhaseCell cell = PhaseCellOf(r.key, c.phase, c.open);
      // A tabs cell depends on how the source was chosen: a browsed folder hides the tabs, a card
      // shows them enabled.
      if (cell == kCellTabs) cell = c.browsed ? kCellHidden : kCellOn;
      // A control without a place in the current layout mode is hidden
      // whatever the phase (the skin offers restore only when maximised).
      if (!skin_->FindControl(SkinKey(r.key))->record->Mode(kSkinNormal)) cell = kCellHidden;
      const FakeControl& fc = C(r.key);
      if (r.kind == 6) {
        // The map page is never hidden, only shrunk, so it keeps its page.
        EXPECT_EQ(fc.geometry, QRect(0, 0, 0, 0)) << c.name;
      } else if (cell == kCellHidden) {
        EXPECT_FALSE(fc.visible) << c.name << ": " << r.key;
      } else {
        EXPECT_TRUE(fc.visible) << c.name << ": " << r.key;
        // The enabled state is compared for shown controls only; for a hidden one the table says
        // nothing about it.
        EXPECT_EQ(fc.enabled, cell == kCellOn) << c.name << ": " << r.key;
      }
    }
  }
}

// Rows of the phase table that tell the phases apart, spelled out here so a
// wrong table entry fails (the table test above checks the realisation).
TEST(PhaseTable, DistinguishingRows) {
  // The first four cells are phases 0 to 3 with nothing open, and the fifth is phase 3 with a
  // recording open. The table answers with the tabs value itself; resolving it is left to the
  // layout.
  struct Case {
    const char* key;
    PhaseCell cells[5];
  };
  // One-letter names keep each row readable as a strip of five. The map page is hidden in every
  // column because its place comes from the picture placement, not from the phase. The swap button
  // is off even with a recording open, and the maximised layout enables it.
  constexpr PhaseCell H = kCellHidden, O = kCellOn, X = kCellOff, T = kCellTabs;
  const Case cases[] = {
      {"main.button.setting", {X, O, O, O, O}},   {"main.button.password", {X, X, X, X, O}},
      {"main.button.play", {X, O, O, O, O}},      {"main.button.open", {O, O, O, O, X}},
      {"main.button.rew", {X, X, X, X, X}},       {"main.button.rinf", {H, H, H, X, O}},
      {"main.button.tabevent", {H, O, H, T, T}},  {"main.button.pwrusr", {H, H, H, H, H}},
      {"main.button.speedunit", {H, H, H, O, O}}, {"main.slider.time", {H, X, X, O, O}},
      {"main.video.rear", {H, H, H, H, O}},       {"main.button.frchange", {H, H, H, X, X}},
      {"main.web.map", {H, H, H, H, H}},          {"main.button.route", {H, H, H, H, H}},
  };
  for (const Case& c : cases)
    for (int col = 0; col < 5; ++col)
      EXPECT_EQ(PhaseCellOf(c.key, col < 4 ? col : 3, col == 4), c.cells[col])
          << c.key << " column " << col;
}

// With two cameras the map is available but not placed, so its page has an empty rectangle. Each
// area has its own set of buttons, and the pressed one names the picture shown there.
TEST_F(MainLayoutTest, TwoStreamsOpenFrontLargeRearSmall) {
  Open(2, true);
  EXPECT_EQ(layout_->Open(), kOpenStateOpen);
  EXPECT_EQ(C("main.video.front").geometry, layout_->FrontArea());
  EXPECT_TRUE(C("main.video.front").visible);
  EXPECT_EQ(C("main.video.rear").geometry, layout_->RearArea());
  EXPECT_TRUE(C("main.video.rear").visible);
  EXPECT_EQ(C("main.web.map").geometry, QRect(0, 0, 0, 0));
  EXPECT_TRUE(Pressed("main.button.finf"));
  EXPECT_FALSE(Pressed("main.button.finr"));
  EXPECT_TRUE(Pressed("main.button.rinr"));
  // The rear area offers the rear camera and the map in its two slots.
  EXPECT_EQ(C("main.button.rinr").geometry, layout_->FirstSlot());
  EXPECT_EQ(C("main.button.rinm").geometry, layout_->SecondSlot());
  // The front camera already fills the large area, so the small one does not offer it. That frees
  // the two slots for the rear camera and the map.
  EXPECT_FALSE(C("main.button.rinf").visible);
  for (const char* b : {"main.button.finf", "main.button.finr", "main.button.finm",
                        "main.button.rinf", "main.button.rinr", "main.button.rinm"})
    EXPECT_TRUE(C(b).enabled) << b;
}

// With a single stream there is no rear picture, so the small area falls back to the map and the
// rear camera's button is disabled in both sets.
TEST_F(MainLayoutTest, OneStreamOpensWithTheMapInTheSmallArea) {
  Open(1, true);
  EXPECT_EQ(layout_->RearPicture(), kPictureMap);
  EXPECT_EQ(C("main.web.map").geometry, layout_->RearArea());
  EXPECT_FALSE(C("main.video.rear").visible);
  EXPECT_FALSE(C("main.button.finr").enabled);
  EXPECT_FALSE(C("main.button.rinr").enabled);
  EXPECT_TRUE(C("main.button.rinm").enabled);
  EXPECT_TRUE(Pressed("main.button.rinm"));
}

TEST_F(MainLayoutTest, MapIsOnlyAvailableWithALoadedPageAndGpsFixes) {
  struct Case {
    bool loaded, gps, available;
  };
  for (const Case c :
       {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    SetUp();
    // Set after SetUp, which replaces the window's state, and before Open, which already places
    // the pictures.
    window_.pageLoaded = c.loaded;
    Open(1, c.gps);
    EXPECT_EQ(layout_->MapAvailable(), c.available);
    EXPECT_EQ(C("main.button.finm").enabled, c.available);
    EXPECT_EQ(C("main.button.rinm").enabled, c.available);
    // Without the map the small area stays empty: the page shrinks to nothing.
    EXPECT_EQ(C("main.web.map").geometry, c.available ? layout_->RearArea() : QRect(0, 0, 0, 0));
  }
}

// Two areas cannot hold three pictures: when the map takes the large one, the front camera moves
// to the small one and the rear camera is hidden.
TEST_F(MainLayoutTest, MapInTheLargeAreaMovesTheFrontCameraToTheSmallOne) {
  Open(2, true);
  layout_->Apply(MainLayout::kCmdFrontShowsMap);
  EXPECT_EQ(C("main.web.map").geometry, layout_->FrontArea());
  EXPECT_EQ(C("main.video.front").geometry, layout_->RearArea());
  EXPECT_TRUE(C("main.video.front").visible);
  EXPECT_FALSE(C("main.video.rear").visible);
  // The rear area now offers front and rear camera in its slots.
  EXPECT_EQ(C("main.button.rinf").geometry, layout_->FirstSlot());
  EXPECT_TRUE(C("main.button.rinf").visible);
  EXPECT_EQ(C("main.button.rinr").geometry, layout_->SecondSlot());
  EXPECT_FALSE(C("main.button.rinm").visible);
  EXPECT_TRUE(Pressed("main.button.finm"));
  EXPECT_TRUE(Pressed("main.button.rinf"));
  EXPECT_FALSE(Pressed("main.button.finf"));
}

TEST_F(MainLayoutTest, PressingThePictureAlreadyShownUndoesTheToggle) {
  Open(2, true);
  const QRect front = C("main.video.front").geometry;
  // The click has released the button.
  window_.SetChecked(SkinKey("main.button.finf"), false);
  // Opening may already have repainted the button, so only the increase from here on counts.
  const int repaints = C("main.button.finf").repaints;
  // Choosing the picture already shown must change no placement. It only presses the button again
  // and repaints it, as otherwise the area would be left with no pressed button.
  layout_->Apply(MainLayout::kCmdFrontShowsFront);
  EXPECT_TRUE(Pressed("main.button.finf"));
  EXPECT_GT(C("main.button.finf").repaints, repaints);
  EXPECT_EQ(C("main.video.front").geometry, front);
  EXPECT_EQ(layout_->RearPicture(), kPictureRear);
}

// The lock hides the rear picture but does not refuse the choice: the front camera still moves to
// the small area, and the large one has no camera in it until the lock is lifted.
TEST_F(MainLayoutTest, LockedRearCameraStaysHidden) {
  Open(2, true, /*lock=*/1);
  EXPECT_FALSE(C("main.video.rear").visible);
  EXPECT_FALSE(Pressed("main.button.rinr"));
  layout_->Apply(MainLayout::kCmdFrontShowsRear);
  EXPECT_FALSE(C("main.video.rear").visible);
  EXPECT_EQ(C("main.video.front").geometry, layout_->RearArea());
  // Unlocked, the same choice shows it.
  layout_->SetLock(0);
  // Placing again is enough to show the rear camera, because the layout has kept the choice made
  // while locked.
  layout_->PlacePictures();
  EXPECT_TRUE(C("main.video.rear").visible);
  EXPECT_EQ(C("main.video.rear").geometry, layout_->FrontArea());
}

TEST_F(MainLayoutTest, ResetEmptiesTheWindow) {
  Open(2, true);
  // Pressed beforehand so that the released state checked below is the work of the reset.
  window_.SetChecked(SkinKey("main.button.play"), true);
  layout_->Apply(MainLayout::kCmdReset);
  // No recording is −1, which keeps it apart from a count of 0 streams.
  EXPECT_EQ(layout_->StreamCount(), -1);
  EXPECT_FALSE(layout_->HasGps());
  EXPECT_EQ(layout_->Open(), kOpenStateClosed);
  EXPECT_EQ(layout_->PhaseNow(), kPhaseNoSource);
  EXPECT_EQ(window_.listClears, 1);
  EXPECT_EQ(window_.texts["main.text.curtime"], QStringLiteral("00:00:00/"));
  EXPECT_EQ(window_.texts["main.text.duration"], QStringLiteral("00:00:00"));
  EXPECT_EQ(window_.texts["main.text.file"], QString());
  EXPECT_EQ(window_.sliders["main.slider.time"], 0);
  // Volume returns to the middle and speed to 5, not to 0 like the time and brightness sliders.
  EXPECT_EQ(window_.sliders["main.slider.volume"], 50);
  EXPECT_EQ(window_.sliders["main.slider.speed"], 5);
  EXPECT_EQ(window_.sliders["main.slider.bright"], 0);
  EXPECT_FALSE(Pressed("main.button.play"));
  EXPECT_FALSE(C("main.video.front").visible);
}

// Closing a recording does not fall back to the card phase: phase 3 stays, with its closed column.
// There the open button is enabled again, while stop, next and swap are off.
TEST_F(MainLayoutTest, ClosedLookKeepsTheRecordingPhaseWithOpenEnabled) {
  layout_->Apply(MainLayout::kCmdCardChosen);
  Open(2, true);
  layout_->Apply(MainLayout::kCmdClosedLook);
  EXPECT_EQ(layout_->PhaseNow(), kPhaseRecording);
  EXPECT_EQ(layout_->Open(), kOpenStateClosed);
  EXPECT_TRUE(C("main.button.open").enabled);
  EXPECT_FALSE(C("main.button.stop").enabled);
  EXPECT_FALSE(C("main.button.next").enabled);
  EXPECT_FALSE(C("main.button.frchange").enabled);
  EXPECT_FALSE(C("main.video.front").visible);
  EXPECT_EQ(window_.texts["main.text.curtime"], QStringLiteral("00:00:00/"));
}

// The phase table keeps the rewind button off in every column, so its enabled state here comes
// from the paused look and is taken back by the running one.
TEST_F(MainLayoutTest, RunningAndPausedLooks) {
  Open(2, true);
  layout_->Apply(MainLayout::kCmdPausedLook);
  EXPECT_FALSE(Pressed("main.button.play"));
  EXPECT_TRUE(C("main.button.rew").enabled);
  EXPECT_TRUE(C("main.button.ff").enabled);
  layout_->Apply(MainLayout::kCmdRunningLook);
  EXPECT_TRUE(Pressed("main.button.play"));
  EXPECT_FALSE(C("main.button.rew").enabled);
  EXPECT_FALSE(C("main.button.ff").enabled);
}

// The slider is set when the position differs from the last one shown. The second call changes the
// play state but not the 1500 ms, so the count stays at 1.
TEST_F(MainLayoutTest, TimeSliderFollowsOnlyChangedPositions) {
  using playback::PlayState;
  using std::chrono::milliseconds;
  layout_->ShowPosition(PlayState::kRunning, milliseconds(1500));
  layout_->ShowPosition(PlayState::kPaused, milliseconds(1500));
  EXPECT_EQ(window_.sliderCalls, 1);
  EXPECT_EQ(window_.sliders["main.slider.time"], 1500);
  EXPECT_EQ(layout_->LastPosition(), 1500);
  // A created graph leaves the slider alone; no graph reads as position 0,
  // whatever position it is handed.
  layout_->ShowPosition(PlayState::kCreated, milliseconds(9000));
  EXPECT_EQ(window_.sliderCalls, 1);
  // The 9000 ms passed in are ignored and the slider goes to 0.
  layout_->ShowPosition(PlayState::kNone, milliseconds(9000));
  EXPECT_EQ(window_.sliders["main.slider.time"], 0);
}

TEST_F(MainLayoutTest, TabHighlightPressesExactlyOneTab) {
  layout_->Apply(MainLayout::kCmdCardChosen);
  EXPECT_TRUE(Pressed("main.button.tabnormal"));
  // Tab commands are consecutive, so the first one plus an index selects a tab; index 1 is the
  // event tab.
  layout_->Apply(MainLayout::kCmdTab0 + 1);
  EXPECT_EQ(layout_->Tab(), kTabEvent);
  EXPECT_FALSE(Pressed("main.button.tabnormal"));
  EXPECT_TRUE(Pressed("main.button.tabevent"));
  // The unregistered tabs have no control: nothing is pressed for them.
  layout_->Apply(MainLayout::kCmdTab3);
  EXPECT_EQ(layout_->Tab(), kTabMotion);
  EXPECT_FALSE(Pressed("main.button.tabevent"));
  // Not even a released state was recorded for the missing key, so the layout skipped it entirely,
  // although the current tab did change.
  EXPECT_EQ(window_.checked.count("main.button.tabmotion"), 0u);
}

// The initial command asks the window whether it is online each time it runs. The count adds up
// over both calls, so 1 means that only the second one navigated.
TEST_F(MainLayoutTest, MapPageIsNavigatedOnlyWhenOnline) {
  window_.online = false;
  layout_->Apply(MainLayout::kCmdInitial);
  EXPECT_EQ(window_.navigations, 0);
  window_.online = true;
  layout_->Apply(MainLayout::kCmdInitial);
  EXPECT_EQ(window_.navigations, 1);
}

// Maximised, one picture has the whole window, and the swap button chooses which camera that is.
// The choice belongs to the layout and not to the mode, so it survives the return to the normal
// skin.
TEST_F(MainLayoutTest, MaximisedShowsOnePictureAndTheSwapButton) {
  Open(2, true);
  layout_->Apply(MainLayout::kCmdToggleSkinMode);
  EXPECT_EQ(layout_->SkinModeNow(), kSkinMaximised);
  EXPECT_TRUE(C("main.button.frchange").enabled);
  EXPECT_TRUE(C("main.video.front").visible);
  EXPECT_FALSE(C("main.video.rear").visible);
  EXPECT_FALSE(Pressed("main.button.frchange"));
  // The swap button pressed by the click: the rear camera fills the window.
  window_.SetChecked(SkinKey("main.button.frchange"), true);
  layout_->Apply(MainLayout::kCmdSwap);
  EXPECT_EQ(layout_->FrontPicture(), kPictureRear);
  EXPECT_FALSE(C("main.video.front").visible);
  EXPECT_TRUE(C("main.video.rear").visible);
  EXPECT_TRUE(Pressed("main.button.frchange"));
  // Back to the normal layout: both pictures again, in swapped areas.
  layout_->Apply(MainLayout::kCmdToggleSkinMode);
  EXPECT_EQ(layout_->SkinModeNow(), kSkinNormal);
  // The swap now shows as exchanged areas: the rear camera in the large one, the front camera in
  // the small one.
  EXPECT_EQ(C("main.video.rear").geometry, layout_->FrontArea());
  EXPECT_EQ(C("main.video.front").geometry, layout_->RearArea());
}

// One stream leaves no second camera to swap to, so the button stays off although the layout is
// maximised.
TEST_F(MainLayoutTest, MaximisedOneStreamDisablesSwap) {
  Open(1, true);
  layout_->Apply(MainLayout::kCmdToggleSkinMode);
  EXPECT_FALSE(C("main.button.frchange").enabled);
}

TEST_F(MainLayoutTest, NothingOpenDisablesThePictureButtons) {
  layout_->Apply(MainLayout::kCmdCardChosen);
  // Placing without a recording must still settle the buttons: with no stream and no map to offer,
  // none of these can be chosen.
  layout_->PlacePictures();
  for (const char* b : {"main.button.finf", "main.button.finr", "main.button.finm",
                        "main.button.rinr", "main.button.rinm"})
    EXPECT_FALSE(C(b).enabled) << b;
}

}  // namespace

}  // namespace mainwnd
