// Skinned buttons, texts and pictures: which state picture a button shows
// under focus, hover, press and disable, the checked flag, and that pictures
// keep the backdrop they were prepared over.
#include <QKeyEvent>
#include <QTest>

#include "player/controls/VxButton.h"
#include "player/controls/VxImage.h"
#include "player/controls/VxText.h"
#include "tests/player/controls/ControlsTestUtil.h"

using namespace controls;
using ctltest::Px;
using ctltest::Rgb;
using ctltest::TestDialog;

namespace {

// One colour per state picture: 0 normal … 6 hover2.
const QColor kState[7] = {QColor(10, 10, 10), QColor(0, 200, 0),   QColor(200, 0, 0),
                          QColor(60, 60, 60), QColor(200, 200, 0), QColor(200, 0, 200),
                          QColor(0, 200, 200)};
// The index is the state number PaintState returns and also the digit in the picture's file name,
// so this order must stay in step with kState.
const char* const kStateNames[7] = {"normal", "checked", "pushed", "disabled",
                                    "hover",  "pushed2", "hover2"};

std::string ButtonSkin() {
  std::string skins;
  for (int i = 0; i < 7; ++i)
    skins += std::string("<skin type=\"") + kStateNames[i] + "\">state" + std::to_string(i) +
             ".png</skin>";
  return R"(<skin><property><geometry x="0" y="0" w="300" h="200"/><focus color="255,128,0"/>
    <bgimgs><bgimg mode="0"><image>bgA.png</image></bgimg>
            <bgimg mode="1"><image>bgB.png</image></bgimg></bgimgs></property><controls>
    <control type="button" id="b.button.push"><mode x="10" y="10" w="60" h="30">0</mode>
       <mode x="10" y="10" w="60" h="30">1</mode><skins>)" +
         skins + R"(</skins></control>
    <control type="button" id="b.button.check" mode="check"><mode x="100" y="10" w="60" h="30">0</mode>
       <skins>)" +
         skins + R"(</skins></control>
    <control type="button" id="b.button.sparse"><mode x="10" y="60" w="60" h="30">0</mode>
       <skins><skin type="normal">state0.png</skin></skins></control>
    <control type="image" id="b.image.logo"><mode x="200" y="100" w="40" h="40">0</mode>
       <mode x="200" y="100" w="40" h="40">1</mode>
       <image color="128,255,255,255">white.png</image></control>
    <control type="text" id="b.text.label"><mode x="10" y="150" w="200" h="30">0</mode>
       <text color="255,255,255" size="12">Hello</text></control>
  </controls></skin>)";
}

class ButtonTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<std::pair<std::string, std::pair<QSize, QColor>>> solids;
    for (int i = 0; i < 7; ++i)
      solids.push_back({"state" + std::to_string(i) + ".png", {QSize(6, 6), kState[i]}});
    solids.push_back({"bgA.png", {QSize(300, 200), QColor(0, 0, 160)}});
    solids.push_back({"bgB.png", {QSize(300, 200), QColor(160, 0, 0)}});
    solids.push_back({"white.png", {QSize(4, 4), QColor(255, 255, 255)}});
    ctltest::AddSolids(solids);
  }
  void SetUp() override {
    text_ = ButtonSkin();
    dlg_ = std::make_unique<TestDialog>(
        std::vector<TestDialog::Reg>{{"b.button.push", skin::kKindButton, 1001},
                                     {"b.button.check", skin::kKindButton, 1002},
                                     {"b.button.sparse", skin::kKindButton, 1003},
                                     {"b.image.logo", skin::kKindImage, 1004},
                                     {"b.text.label", skin::kKindText, 1005}});
    dlg_->LoadSkin(text_.c_str());
    dlg_->Create();
    for (const char* k :
         {"b.button.push", "b.button.check", "b.button.sparse", "b.image.logo", "b.text.label"})
      dlg_->ShowSkinControl(skin::SkinKey(k), true);
    dlg_->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg_.get()));
    ctltest::Shot(dlg_.get());
    push_ = dlg_->SkinControlAs<VxButton>(skin::SkinKey("b.button.push"));
    check_ = dlg_->SkinControlAs<VxButton>(skin::SkinKey("b.button.check"));
    ASSERT_TRUE(push_ && check_);
  }
  // The colour a button shows now, and the state its paint chose.
  QRgb Shows(VxButton* b) { return Px(ctltest::Shot(b), 30, 15); }
  void Hover(VxButton* b) {
    ctltest::Move(b, QPoint(30, 15), false);
    // The hover report comes 1 ms later from the button's timer; a loaded
    // machine may run the loop later than that.
    EXPECT_TRUE(QTest::qWaitFor([b] { return b->IsHover(); }, 2000));
    ctltest::Shot(b);  // the paint the report asked for
  }

  // Declared before dlg_ and so destroyed after it: the characters passed to LoadSkin outlive the
  // dialog.
  std::string text_;
  std::unique_ptr<TestDialog> dlg_;
  VxButton* push_ = nullptr;
  VxButton* check_ = nullptr;
};

// Focus comes first. With it, a press gives 2, or 5 for a checked check button; without a press,
// hover gives 4 or 6, and otherwise the result is 0 or 1. Without focus, press and hover have no
// effect in these rows: disabled gives 3, a checked check button 1, the rest 0. So a checked check
// button under the pointer shows 6 with focus but 1 without.
TEST(ButtonPaintStateTest, FocusPressDisableAndCheckRules) {
  struct Case {
    bool focused, pushed, disabled;
    int kind;
    bool checked, hover;
    int state;
  } cases[] = {
      {true, true, false, 0, false, false, 2}, {true, true, false, 1, true, false, 5},
      {true, true, false, 0, true, false, 2},  // a push button never shows checked
      {true, false, false, 1, true, true, 6},  {true, false, false, 1, true, false, 1},
      {true, false, false, 0, false, true, 4}, {true, false, false, 0, false, false, 0},
      {true, false, true, 0, false, false, 0},  // no disabled picture while focused
      {false, false, true, 0, false, true, 3}, {false, false, false, 1, true, true, 1},
      {false, true, false, 0, false, true, 0}, {false, false, false, 3, true, false, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VxButton::PaintState(c.focused, c.pushed, c.disabled, c.kind, c.checked, c.hover),
              c.state)
        << c.focused << c.pushed << c.disabled << c.kind << c.checked << c.hover;
}

TEST_F(ButtonTest, CheckedFocusedCheckButtonShowsHover2ThenCheckedAfterLeave) {
  check_->SetChecked(true);
  check_->setFocus();
  ASSERT_TRUE(check_->hasFocus());
  EXPECT_EQ(Shows(check_), Rgb(kState[1]));
  Hover(check_);
  EXPECT_TRUE(check_->IsHover());
  EXPECT_EQ(Shows(check_), Rgb(kState[6]));
  // The point lies 20 pixels left of the button but is sent to the button itself, which has to
  // notice that the pointer is outside. No wait is needed: IsHover is false at once.
  ctltest::Move(check_, QPoint(-20, 15), false);
  EXPECT_FALSE(check_->IsHover());
  EXPECT_EQ(Shows(check_), Rgb(kState[1]));
}

TEST_F(ButtonTest, PushButtonDraggedOffWhileHeldShowsNormal) {
  Hover(push_);
  EXPECT_EQ(Shows(push_), Rgb(kState[4]));
  ctltest::Press(push_, QPoint(30, 15));
  push_->setFocus();  // the window system gives a pressed button the focus
  ASSERT_TRUE(push_->hasFocus());
  EXPECT_EQ(Shows(push_), Rgb(kState[2]));
  // x = 200 is beyond the 60 pixel width while the mouse button is still held. The result is
  // normal, neither pushed nor hover.
  ctltest::Move(push_, QPoint(200, 15));
  EXPECT_EQ(Shows(push_), Rgb(kState[0]));
  // Released outside: no click, the flag unchanged.
  ctltest::Release(push_, QPoint(200, 15));
  EXPECT_TRUE(dlg_->commands.empty());
  EXPECT_FALSE(push_->IsChecked());
}

// An odd number of clicks leaves the flag set: false, true, false, true.
TEST_F(ButtonTest, EveryClickTogglesCheckedAndReportsTheCommand) {
  for (int i = 0; i < 3; ++i) {
    ctltest::Press(push_, QPoint(5, 5));
    ctltest::Release(push_, QPoint(5, 5));
  }
  EXPECT_TRUE(push_->IsChecked());  // toggled three times
  EXPECT_EQ(dlg_->commands, (std::vector<int>{1001, 1001, 1001}));
  // A checked push button still never shows the checked picture.
  push_->clearFocus();
  EXPECT_EQ(Shows(push_), Rgb(kState[0]));
  ctltest::Press(check_, QPoint(5, 5));
  ctltest::Release(check_, QPoint(5, 5));
  EXPECT_TRUE(check_->IsChecked());
  check_->clearFocus();
  EXPECT_EQ(Shows(check_), Rgb(kState[1]));
}

TEST_F(ButtonTest, DisabledPictureOnlyWithoutFocus) {
  // A focused disabled button would give state 0, so focus has to go first.
  push_->clearFocus();
  push_->setEnabled(false);
  EXPECT_EQ(Shows(push_), Rgb(kState[3]));
  EXPECT_EQ(push_->ShownState(), 3);
}

TEST_F(ButtonTest, StateWithoutPictureKeepsThePreviousPicture) {
  auto* sparse = dlg_->SkinControlAs<VxButton>(skin::SkinKey("b.button.sparse"));
  EXPECT_EQ(Shows(sparse), Rgb(kState[0]));
  Hover(sparse);
  // The chosen state is 4 even though it has no picture; only the drawing falls back to the
  // picture shown before.
  EXPECT_EQ(sparse->ShownState(), 4);
  EXPECT_EQ(Shows(sparse), Rgb(kState[0]));
}

TEST_F(ButtonTest, NewBackgroundResetsButtonPicturesButNotTheImage) {
  auto* logo = dlg_->SkinControl(skin::SkinKey("b.image.logo"));
  // Half-opaque white over blue.
  const QRgb first = Px(ctltest::Shot(logo), 20, 20);
  // Opacity 128 of 255 over (0, 0, 160) gives about 128 red and 80 + 128 = 208 blue. Over the red
  // background the two would swap, and the later comparison with first would fail.
  EXPECT_GT(qBlue(first), 200);
  EXPECT_GT(qRed(first), 100);
  dlg_->SetLayoutMode(1);
  dlg_->ShowSkinControl(skin::SkinKey("b.image.logo"), true);
  dlg_->ShowSkinControl(skin::SkinKey("b.button.push"), true);
  ctltest::Shot(dlg_.get());
  EXPECT_EQ(Px(logo->BackgroundCopy(), 1, 1), Rgb(QColor(160, 0, 0)));
  // The picture keeps the blue backdrop of its first paint.
  EXPECT_EQ(Px(ctltest::Shot(logo), 20, 20), first);
  EXPECT_EQ(push_->BackgroundTransfers(), 2);
}

TEST_F(ButtonTest, TextShowsItsWindowTextAtTheNextPaint) {
  auto* label = dlg_->SkinControlAs<VxText>(skin::SkinKey("b.text.label"));
  ASSERT_TRUE(label);
  const QImage hello = ctltest::Shot(label);
  // No repaint is requested here; the grab in Shot paints the label and has to pick up the new
  // text.
  label->SetWindowText(QStringLiteral("Something much longer than before"));
  const QImage longer = ctltest::Shot(label);
  EXPECT_NE(hello, longer);
  // White text over blue: the glyphs are there.
  int white = 0;
  // The backdrop has no red at all, so a red value above 200 can come only from the white glyphs.
  for (int x = 0; x < longer.width(); ++x)
    for (int y = 0; y < longer.height(); ++y)
      if (qRed(longer.pixel(x, y)) > 200) ++white;
  EXPECT_GT(white, 30);
}

// Focus comes by Tab only: a click presses without taking the focus, so the
// window's keys keep working after it; Space and Enter press a focused button
// only while its ring (the skin's focus colour) shows.
TEST_F(ButtonTest, KeysPressAButtonOnlyWhenItsFocusRingShows) {
  const QRgb ring = Rgb(QColor(255, 128, 0));
  ctltest::Press(push_, QPoint(30, 15));
  ctltest::Release(push_, QPoint(30, 15));
  EXPECT_EQ(dlg_->commands, std::vector<int>({1001}));
  EXPECT_FALSE(push_->hasFocus());
  EXPECT_NE(Px(ctltest::Shot(push_), 1, 15), ring);

  auto key = [](VxButton* b, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_Space ? " " : "\r");
    QCoreApplication::sendEvent(b, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, k == Qt::Key_Space ? " " : "\r");
    QCoreApplication::sendEvent(b, &release);
    return press.isAccepted();
  };
  // Focus given by the program: no ring, and the keys go on to the window.
  push_->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(push_->hasFocus());
  EXPECT_FALSE(push_->FocusRingVisible());
  EXPECT_FALSE(key(push_, Qt::Key_Space));
  key(push_, Qt::Key_Return);
  EXPECT_EQ(dlg_->commands, std::vector<int>({1001}));

  // By Tab: the ring shows in the skin's colour and the keys press.
  check_->setFocus(Qt::OtherFocusReason);
  push_->setFocus(Qt::TabFocusReason);
  EXPECT_TRUE(push_->FocusRingVisible());
  const QImage shot = ctltest::Shot(push_);
  EXPECT_EQ(Px(shot, 1, 15), ring);
  EXPECT_EQ(Px(shot, 30, 1), ring);
  EXPECT_NE(Px(shot, 30, 15), ring);  // inside, the state picture
  EXPECT_TRUE(key(push_, Qt::Key_Space));
  EXPECT_TRUE(key(push_, Qt::Key_Return));
  EXPECT_EQ(dlg_->commands, std::vector<int>({1001, 1001, 1001}));
  // Other keys are the window's, ring or not.
  QKeyEvent other(QEvent::KeyPress, Qt::Key_M, Qt::NoModifier, "m");
  EXPECT_FALSE(push_->WantsKey(other));
  // Leaving takes the ring with it.
  check_->setFocus(Qt::MouseFocusReason);
  EXPECT_FALSE(push_->FocusRingVisible());
  EXPECT_FALSE(check_->FocusRingVisible());
}

}  // namespace
