/*
 * Holds the main window's key table and looks up presses in it, and works out the Tab order of
 * controls from their rectangles. MainKeyFor and KeyTableRows read the same list, so a binding
 * added there both acts and appears in the F1 table. ReadingOrder stands apart from the keys and
 * uses only its arguments.
 */
#include "player/mainwnd/KeyBindings.h"

#include <algorithm>
#include <cstdlib>

#include "player/mainwnd/MainKeys.h"

namespace mainwnd {

const std::vector<KeyBinding>& MainKeyBindings() {
  using K = KeyCommand;
  // Built on the first call and constant afterwards, so the pointers MainKeyFor returns into it
  // stay valid. Row order is the order of the key table. A second row with the same key is found
  // only if MainKeyFor tells the two apart, as it does for N.
  static const std::vector<KeyBinding> bindings = {
      {K::kPlayPause, Qt::Key_Space, key::kButtonPlay, false, "Space", "再生 / 一時停止"},
      {K::kSkipBack, Qt::Key_Left, key::kButtonRew, true, "←", "1秒戻る"},
      {K::kSkipForward, Qt::Key_Right, key::kButtonFf, true, "→", "1秒進む"},
      {K::kFrameBack, Qt::Key_Comma, key::kButtonFps, true, ",", "1コマ戻る (一時停止)"},
      {K::kFrameForward, Qt::Key_Period, key::kButtonFps, true, ".", "1コマ進む (一時停止)"},
      {K::kVolumeUp, Qt::Key_Up, key::kSliderVolume, true, "↑", "音量を上げる"},
      {K::kVolumeDown, Qt::Key_Down, key::kSliderVolume, true, "↓", "音量を下げる"},
      {K::kPrevious, Qt::Key_PageUp, key::kButtonPrev, false, "PageUp", "前のファイル"},
      {K::kNext, Qt::Key_PageDown, key::kButtonNext, false, "PageDown", "次のファイル"},
      {K::kStart, Qt::Key_Home, key::kSliderTime, false, "Home", "録画の最初へ"},
      {K::kEnd, Qt::Key_End, key::kSliderTime, false, "End", "録画の最後へ"},
      {K::kSlower, Qt::Key_BracketLeft, key::kSliderSpeed, true, "[", "再生速度を下げる"},
      {K::kFaster, Qt::Key_BracketRight, key::kSliderSpeed, true, "]", "再生速度を上げる"},
      {K::kNextEvent, Qt::Key_N, key::kSliderTime, true, "N", "次のイベントへ"},
      {K::kPreviousEvent, Qt::Key_N, key::kSliderTime, true, "Shift+N", "前のイベントへ"},
      {K::kMarkIn, Qt::Key_I, key::kSliderTime, false, "I", "書き出す範囲の始めを現在位置に"},
      {K::kMarkOut, Qt::Key_O, key::kSliderTime, false, "O", "書き出す範囲の終わりを現在位置に"},
      {K::kClearRange, Qt::Key_Escape, key::kSliderTime, false, "Esc", "書き出す範囲を消す"},
      {K::kMute, Qt::Key_M, key::kButtonVolume, false, "M", "消音 / 解除"},
      {K::kMaximise, Qt::Key_F11, nullptr, false, "F11", "大画面表示 / 元に戻す"},
      {K::kKeyTable, Qt::Key_F1, nullptr, false, "F1", "このキー一覧"},
  };
  return bindings;
}

std::vector<KeyTableRow> KeyTableRows() {
  std::vector<KeyTableRow> rows;
  for (const KeyBinding& b : MainKeyBindings()) rows.push_back({b.keyName, b.what});
  rows.push_back({"Ctrl+E", "証拠パックを保存"});
  rows.push_back({"Tab / Shift+Tab", "フォーカスを移す"});
  return rows;
}

const KeyBinding* MainKeyFor(int key, Qt::KeyboardModifiers modifiers) {
  // Shift is part of some layouts' brackets and the keypad of its keys.
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return nullptr;
  // Shift matters for N alone: Shift+N passes over the kNextEvent row and matches kPreviousEvent,
  // while Shift+Space still finds kPlayPause.
  const bool shifted = modifiers & Qt::ShiftModifier;
  for (const KeyBinding& b : MainKeyBindings()) {
    if (b.key != key) continue;
    // N and Shift+N are the one pair Shift tells apart.
    if (key == Qt::Key_N && shifted != (b.command == KeyCommand::kPreviousEvent)) continue;
    return &b;
  }
  return nullptr;
}

std::vector<size_t> ReadingOrder(const std::vector<QRect>& places, int columnSplitX,
                                 int titleBarBottom) {
  // Region 0 is the title bar, 1 the left column, 2 the right one and 3 an empty rectangle. The
  // centre decides, so a control that straddles a border belongs to the side holding its middle.
  auto region = [&](const QRect& r) {
    if (r.isEmpty()) return 3;
    if (r.center().y() < titleBarBottom) return 0;
    return r.center().x() < columnSplitX ? 1 : 2;
  };
  std::vector<size_t> order(places.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The 12-pixel tolerance is kept out of this comparison because "nearly equal" is not
  // transitive, which a sort requires. Empty rectangles compare equal here, and the stable sort
  // keeps their given order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    const int ga = region(places[a]), gb = region(places[b]);
    if (ga != gb) return ga < gb;
    return ga != 3 && places[a].top() < places[b].top();
  });
  // Rows: from each row's first (topmost) control, the ones whose tops lie
  // within 12 pixels of it, read left to right.
  for (size_t start = 0; start < order.size();) {
    const QRect& first = places[order[start]];
    size_t end = start + 1;
    // The distance is measured from the row's first control, not from the previous one: tops 0, 8
    // and 14 give a row of 0 and 8, and 14 starts the next.
    while (end < order.size() && region(places[order[end]]) == region(first) &&
           region(first) != 3 && places[order[end]].top() - first.top() < 12)
      ++end;
    std::stable_sort(order.begin() + std::ptrdiff_t(start), order.begin() + std::ptrdiff_t(end),
                     [&](size_t a, size_t b) { return places[a].left() < places[b].left(); });
    start = end;
  }
  return order;
}

}  // namespace mainwnd
