// The main window's key table and its reading order, without a window.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "player/mainwnd/KeyBindings.h"

namespace mainwnd {

namespace {

TEST(KeyBindings, EachKeyRunsItsCommandWithoutCtrlAltOrMeta) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    KeyCommand want;  // kNone: not the window's key
  } cases[] = {
      {Qt::Key_Space, Qt::NoModifier, KeyCommand::kPlayPause},
      {Qt::Key_Comma, Qt::NoModifier, KeyCommand::kFrameBack},
      {Qt::Key_Period, Qt::NoModifier, KeyCommand::kFrameForward},
      {Qt::Key_Up, Qt::KeypadModifier, KeyCommand::kVolumeUp},
      {Qt::Key_BracketRight, Qt::ShiftModifier, KeyCommand::kFaster},
      {Qt::Key_Home, Qt::NoModifier, KeyCommand::kStart},
      {Qt::Key_F1, Qt::NoModifier, KeyCommand::kKeyTable},
      {Qt::Key_M, Qt::NoModifier, KeyCommand::kMute},
      {Qt::Key_N, Qt::NoModifier, KeyCommand::kNextEvent},
      {Qt::Key_N, Qt::ShiftModifier, KeyCommand::kPreviousEvent},
      {Qt::Key_M, Qt::ControlModifier, KeyCommand::kNone},
      {Qt::Key_F11, Qt::AltModifier, KeyCommand::kNone},
      {Qt::Key_Space, Qt::MetaModifier, KeyCommand::kNone},
      {Qt::Key_Tab, Qt::NoModifier, KeyCommand::kNone},
      {Qt::Key_Return, Qt::NoModifier, KeyCommand::kNone},
      {Qt::Key_A, Qt::NoModifier, KeyCommand::kNone},
  };
  for (const Case& c : cases) {
    const KeyBinding* b = MainKeyFor(c.key, c.modifiers);
    EXPECT_EQ(b ? b->command : KeyCommand::kNone, c.want) << c.key << " " << int(c.modifiers);
  }
}

TEST(KeyBindings, EveryCommandHasOneKeyANameAndAControlOrNone) {
  std::set<std::string> keys;
  std::set<KeyCommand> commands;
  for (const KeyBinding& b : MainKeyBindings()) {
    EXPECT_TRUE(keys.insert(b.keyName).second) << b.keyName << " bound twice";
    EXPECT_TRUE(commands.insert(b.command).second) << b.keyName;
    EXPECT_TRUE(b.keyName && *b.keyName && b.what && *b.what);
    // Only the window commands (maximise, the key table) are always there.
    const bool always = b.command == KeyCommand::kMaximise || b.command == KeyCommand::kKeyTable;
    EXPECT_EQ(b.control == nullptr, always) << b.keyName;
  }
  // Toggles do not repeat while held; steps and sliders do.
  EXPECT_FALSE(MainKeyFor(Qt::Key_Space, {})->repeats);
  EXPECT_FALSE(MainKeyFor(Qt::Key_PageDown, {})->repeats);
  EXPECT_TRUE(MainKeyFor(Qt::Key_Comma, {})->repeats);
  EXPECT_TRUE(MainKeyFor(Qt::Key_Down, {})->repeats);
}

TEST(KeyBindings, ReadingOrderGoesTitleBarLeftColumnRightColumnRowByRow) {
  // Split at x 660, title bar above y 44.
  const std::vector<QRect> places = {
      QRect(988, 10, 24, 24),    // 0 title bar, right (exit)
      QRect(20, 470, 30, 30),    // 1 left, transport row
      QRect(668, 80, 104, 26),   // 2 right, tabs
      QRect(14, 58, 30, 30),     // 3 left, toolbar row
      QRect(60, 60, 30, 26),     // 4 left, toolbar row (top 2 px lower)
      QRect(),                   // 5 no place
      QRect(904, 10, 24, 24),    // 6 title bar, left of exit
      QRect(668, 109, 319, 132)  // 7 right, list
  };
  EXPECT_EQ(ReadingOrder(places, 660, 44), (std::vector<size_t>{6, 0, 3, 4, 1, 2, 7, 5}));
  EXPECT_TRUE(ReadingOrder({}, 660, 44).empty());
}

}  // namespace

}  // namespace mainwnd
