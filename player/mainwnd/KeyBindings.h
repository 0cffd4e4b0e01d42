#pragma once
// The main window's keys: which key runs which command, which control's
// state says whether the command is available now, and the key table F1
// shows and --help prints. Display-free (Qt's key codes only), tested
// without a window.
//
// The keys act at window level, whatever has the focus in the window, except
// the keys a skinned control answers itself while its focus ring shows
// (VxControl::WantsKey). A key whose control is missing, hidden or disabled
// does nothing (and goes nowhere else). Keys with Ctrl, Alt or Meta held are
// not the window's; Shift tells N (next event) from Shift+N (the event before).

#include <QRect>
#include <Qt>
#include <cstddef>
#include <vector>

namespace mainwnd {

enum class KeyCommand {
  kNone,
  kPlayPause,
  kSkipBack,
  kSkipForward,
  kFrameBack,
  kFrameForward,
  kVolumeUp,
  kVolumeDown,
  kPrevious,
  kNext,
  kMute,
  kMaximise,
  kStart,
  kEnd,
  kSlower,
  kFaster,
  kNextEvent,
  kPreviousEvent,
  kMarkIn,
  kMarkOut,
  kClearRange,
  kKeyTable,
};

struct KeyBinding {
  KeyCommand command;
  int key;              // Qt::Key
  const char* control;  // the skin control whose state decides; null: always available
  bool repeats;         // a held key acts again (sliders, skips, steps)
  const char* keyName;  // as the key table names it
  const char* what;     // what it does, in the window's words (Japanese, the
                        // source text of the player's catalog, context "Torvane")
};

// The key table window's own texts, Japanese like `what`: shown through the
// player's catalog so that an English window gets an English table.
inline constexpr const char* kKeyTableTitle = "キー操作";
inline constexpr const char* kKeyTableNote =
    "メイン画面のどこにフォーカスがあっても使えます。使えない操作のキーは何もしません。";
inline constexpr const char* kKeyTableName = "キー一覧";
inline constexpr const char* kKeyTableKeyHeading = "キー";
inline constexpr const char* kKeyTableWhatHeading = "操作";
inline constexpr const char* kKeyTableClose = "閉じる";

// Every binding, in the key table's order.
const std::vector<KeyBinding>& MainKeyBindings();

// A line of the key table: the key as the table names it and what it does
// (Japanese, like `what`).
struct KeyTableRow {
  const char* keyName;
  const char* what;
};
// What F1 shows: every binding, then the keys the window answers besides
// them (the Ctrl key of the evidence pack, which the bindings leave to the
// window as they take no Ctrl keys, and Tab's focus ring), so that the table
// names every key the window has.
std::vector<KeyTableRow> KeyTableRows();
// The binding of a key press, or null when the key is not the window's.
const KeyBinding* MainKeyFor(int key, Qt::KeyboardModifiers modifiers);

// The Tab order of the window's controls, as a reader goes through the
// window: the title bar (above `titleBarBottom`) left to right, then the left
// column (left of `columnSplitX`) and then the right one, each top to bottom
// and a row (tops within 12 pixels) left to right. Returns indices into
// `places`; empty rectangles go last, in their given order.
std::vector<size_t> ReadingOrder(const std::vector<QRect>& places, int columnSplitX,
                                 int titleBarBottom);

}  // namespace mainwnd
