#pragma once
// The dialog templates of the player's windows: which numbered child controls
// each window starts with, before its skin restyles them. A template control
// keeps its number as its id (objectName "ctl<number>", property
// "controlNumber"); the skin replaces the ones it styles with skinned controls
// of the same number and hides the registered ones it gives no look.
//
// Templates: 104 main window, 131 drive selection, 132 G-sensor window,
// 133 notice, 136 about box, 155 password entry and change.

#include <QRect>
#include <QSize>
#include <QString>
#include <vector>

class QWidget;

namespace controls {

enum class TemplateKind {
  kStatic,   // a picture or text the skin draws
  kButton,   // push or check button
  kList,     // report list
  kBrowser,  // the embedded web view's place
  kEdit,     // plain masked entry field (not skinned)
  kCombo,    // plain drop-down list (not skinned)
};

struct TemplateControl {
  int number;
  TemplateKind kind;
  QString text;  // template caption (tooltips and names before the skin sets any)
  QRect rect;    // template place, for controls the skin does not position
};

struct DialogTemplate {
  int number;
  QSize size;  // the window's size before a skin gives one
  std::vector<TemplateControl> controls;
};

// The template of that number, or none.
const DialogTemplate* FindDialogTemplate(int number);

// Creates the template's child controls in `dialog` (plain Qt widgets, each
// with its control number). False for an unknown template number.
bool BuildDialogTemplate(int number, QWidget* dialog);

// The child of `dialog` with that control number, or none.
QWidget* FindTemplateControl(const QWidget* dialog, int number);

}  // namespace controls
