// The main window's key table and its reading order, without a window.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "player/mainwnd/KeyBindings.h"
#include "player/mainwnd/RangeMarks.h"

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
      {Qt::Key_I, Qt::NoModifier, KeyCommand::kMarkIn},
      {Qt::Key_I, Qt::ShiftModifier, KeyCommand::kMarkIn},
      {Qt::Key_O, Qt::NoModifier, KeyCommand::kMarkOut},
      {Qt::Key_Escape, Qt::NoModifier, KeyCommand::kClearRange},
      {Qt::Key_I, Qt::AltModifier, KeyCommand::kNone},  // the export dialog's button
      {Qt::Key_O, Qt::ControlModifier, KeyCommand::kNone},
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

// I and O in any order: the range never ends before it starts, an end
// marked on the wrong side of the other drops it, and its seconds are the
// export's (from 0 and "to the end" for unmarked ends).
TEST(RangeMarks, MarkingEitherEndKeepsTheRangeInOrder) {
  struct Step {
    char key;  // 'I', 'O' or 'C' (clear)
    int64_t at;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    int64_t in, out;
    double from, to;
  } cases[] = {
      {"none", {}, -1, -1, 0.0, -1.0},
      {"start alone", {{'I', 2500}}, 2500, -1, 2.5, -1.0},
      {"end alone", {{'O', 9000}}, -1, 9000, 0.0, 9.0},
      {"both", {{'I', 2500}, {'O', 9000}}, 2500, 9000, 2.5, 9.0},
      {"end first", {{'O', 9000}, {'I', 2500}}, 2500, 9000, 2.5, 9.0},
      {"start moved", {{'I', 2500}, {'O', 9000}, {'I', 4000}}, 4000, 9000, 4.0, 9.0},
      {"start past the end drops it", {{'O', 9000}, {'I', 9000}}, 9000, -1, 9.0, -1.0},
      {"end before the start drops it", {{'I', 5000}, {'O', 3000}}, -1, 3000, 0.0, 3.0},
      {"end at the start drops it", {{'I', 5000}, {'O', 5000}}, -1, 5000, 0.0, 5.0},
      {"end at 0 holds nothing", {{'O', 0}}, -1, -1, 0.0, -1.0},
      {"start before 0", {{'I', -40}}, 0, -1, 0.0, -1.0},
      {"cleared", {{'I', 2500}, {'O', 9000}, {'C', 0}}, -1, -1, 0.0, -1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RangeMarks r;
    for (const Step& s : c.steps) {
      if (s.key == 'I') r.MarkIn(s.at);
      if (s.key == 'O') r.MarkOut(s.at);
      if (s.key == 'C') r.Clear();
    }
    EXPECT_EQ(r.InMs(), c.in);
    EXPECT_EQ(r.OutMs(), c.out);
    EXPECT_EQ(r.IsSet(), c.in >= 0 || c.out >= 0);
    EXPECT_DOUBLE_EQ(r.FromSeconds(), c.from);
    EXPECT_DOUBLE_EQ(r.ToSeconds(), c.to);
  }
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
