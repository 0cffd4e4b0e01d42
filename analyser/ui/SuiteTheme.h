#pragma once
// The suite's look for the analyser's windows and dialogs: the player's dark
// colours (its skin's panels, text and blue accent) and its font, as a
// palette over the Fusion style plus a few rules the palette cannot say
// (list headings, tabs). Set once on the application before any window is
// made; every window, dialog and message box of the program then has it.
// The printed report keeps its own black on white. UI thread.

#include <QColor>

class QApplication;

namespace analysisui {

// The colours, for tests and for the few self-drawn parts.
struct SuiteColours {
  static constexpr QRgb kWindow = 0x1b1f25;     // the player's window face
  static constexpr QRgb kPanel = 0x20242b;      // its panels
  static constexpr QRgb kBase = 0x14171b;       // lists and entry fields
  static constexpr QRgb kAlternate = 0x1a1e24;  // every second list row
  static constexpr QRgb kButton = 0x2a313b;
  static constexpr QRgb kText = 0xd5dbe3;
  static constexpr QRgb kDimText = 0x7d8794;
  static constexpr QRgb kAccent = 0x3d9be9;
  static constexpr QRgb kBorder = 0x3a424d;
};

void ApplySuiteTheme(QApplication& app);

}  // namespace analysisui
