/*
 * Keeps a built-in table of the child controls each numbered window starts with, and turns one
 * entry of it into plain Qt widgets. The table is built on the first lookup and afterwards shared
 * read-only. BuildDialogTemplate finds a template by its number and creates its widgets under the
 * dialog, in table order. MakeWidget stamps each widget with its control number as a dynamic
 * property, and FindTemplateControl later searches the dialog's children for that property, so the
 * two must agree on its name.
 */
#include "player/controls/DialogTemplates.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace controls {

namespace {

using K = TemplateKind;

// A control number identifies a control within one template only: 1102 is a button in 133 but a
// static in 155. The order of the entries matters too, because Qt stacks later siblings above
// earlier ones and chains the tab order by creation.
std::vector<DialogTemplate> MakeTemplates() {
  std::vector<DialogTemplate> t;
  // Captions do not identify a control: six buttons here carry "VID0" and two carry "Normal". Code
  // has to address them by number.
  t.push_back({104,
               QSize(1024, 640),
               {
                   {1000, K::kStatic, {}, {}},
                   {1031, K::kStatic, {}, {}},
                   {1001, K::kButton, QStringLiteral("SET"), {}},
                   {1002, K::kButton, QStringLiteral("GSEN"), {}},
                   {1034, K::kButton, QStringLiteral("PW"), {}},
                   {1003, K::kButton, QStringLiteral("CAP"), {}},
                   {1004, K::kButton, QStringLiteral("ABT"), {}},
                   {1013, K::kButton, {}, {}},
                   {1050, K::kButton, QStringLiteral("ROU"), {}},
                   {1009, K::kButton, QStringLiteral("MIN"), {}},
                   {1010, K::kButton, QStringLiteral("MAX"), {}},
                   {1049, K::kButton, QStringLiteral("REAL"), {}},
                   {1011, K::kButton, QStringLiteral("NOR"), {}},
                   {1012, K::kButton, QStringLiteral("EXIT"), {}},
                   {1037, K::kButton, QStringLiteral("Prev"), {}},
                   {1038, K::kButton, QStringLiteral("Play"), {}},
                   {1039, K::kButton, QStringLiteral("stop"), {}},
                   {1040, K::kButton, QStringLiteral("next"), {}},
                   {1041, K::kButton, QStringLiteral("REW"), {}},
                   {1042, K::kButton, QStringLiteral("FF"), {}},
                   {1043, K::kButton, QStringLiteral("FPS"), {}},
                   {1044, K::kButton, QStringLiteral("Open"), {}},
                   {1045, K::kButton, QStringLiteral("Save"), {}},
                   {1017, K::kButton, QStringLiteral("Normal"), {}},
                   {1018, K::kButton, QStringLiteral("Event"), {}},
                   {1051, K::kButton, QStringLiteral("PwrUsr"), {}},
                   {1006, K::kStatic, {}, {}},
                   {1014, K::kButton, QStringLiteral("VID0"), {}},
                   {1033, K::kButton, QStringLiteral("VID0"), {}},
                   {1035, K::kButton, QStringLiteral("VID0"), {}},
                   {1021, K::kStatic, {}, {}},
                   {1026, K::kStatic, {}, {}},
                   {1028, K::kStatic, {}, {}},
                   {1027, K::kStatic, {}, {}},
                   {1029, K::kStatic, {}, {}},
                   {1030, K::kStatic, {}, {}},
                   {1047, K::kButton, QStringLiteral("Vol"), {}},
                   {1036, K::kStatic, {}, {}},
                   {1022, K::kStatic, {}, {}},
                   {1023, K::kStatic, {}, {}},
                   {1024, K::kStatic, {}, {}},
                   {1025, K::kStatic, {}, {}},
                   {1046, K::kList, {}, {}},
                   {1008, K::kStatic, {}, {}},
                   {1015, K::kButton, QStringLiteral("VID0"), {}},
                   {1048, K::kButton, QStringLiteral("VID0"), {}},
                   {1016, K::kButton, QStringLiteral("VID0"), {}},
                   {1007, K::kBrowser, {}, {}},
                   {1032, K::kButton, QStringLiteral("Normal"), {}},
                   {1052, K::kButton, QStringLiteral("Km"), {}},
               }});
  // The combo box is the one entry here with a place of its own, given as x, y, width and height:
  // it covers 120 by 24 pixels from (20, 80). The others have an empty rect and get no geometry
  // when they are created.
  t.push_back({131,
               QSize(380, 170),
               {
                   {1402, K::kStatic, {}, {}},
                   {1401, K::kStatic, {}, {}},
                   {1, K::kButton, QStringLiteral("OK"), {}},
                   {1090, K::kButton, QStringLiteral("Browse"), {}},
                   {2, K::kButton, QStringLiteral("Cancel"), {}},
                   {1400, K::kCombo, {}, QRect(20, 80, 120, 24)},
               }});
  // Number 1 is captioned "Exit" here, while in 131, 133, 136 and 155 the same number reads "OK".
  t.push_back({132,
               QSize(660, 270),
               {
                   {1, K::kButton, QStringLiteral("Exit"), {}},
                   {1300, K::kStatic, {}, {}},
                   {1301, K::kStatic, {}, {}},
               }});
  // Two buttons read "OK", numbers 1 and 1102, so a lookup has to use the number of the one it
  // means.
  t.push_back({133,
               QSize(420, 200),
               {
                   {1100, K::kStatic, {}, {}},
                   {1101, K::kStatic, {}, {}},
                   {1106, K::kStatic, {}, {}},
                   {1, K::kButton, QStringLiteral("OK"), {}},
                   {1102, K::kButton, QStringLiteral("OK"), {}},
                   {1103, K::kButton, QStringLiteral("Cancel"), {}},
                   {1104, K::kButton, QStringLiteral("Yes"), {}},
                   {1105, K::kButton, QStringLiteral("No"), {}},
               }});
  t.push_back({136,
               QSize(360, 210),
               {
                   {1604, K::kStatic, {}, {}},
                   {1600, K::kStatic, {}, {}},
                   {1, K::kButton, QStringLiteral("OK"), {}},
               }});
  // The six entry fields form two groups of three, with rows 35 pixels apart inside a group (78,
  // 113, 148 and 243, 278, 313). Their right edge is 215 + 160 = 375, which leaves 25 pixels of
  // the 400 pixel width. Moving a label means moving its field here as well.
  t.push_back({155,
               QSize(400, 420),
               {
                   {1091, K::kStatic, {}, {}},
                   {1105, K::kButton, {}, {}},
                   {1106, K::kStatic, {}, {}},
                   {1095, K::kStatic, {}, {}},
                   {1096, K::kStatic, {}, {}},
                   {1097, K::kStatic, {}, {}},
                   {1108, K::kButton, {}, {}},
                   {1107, K::kStatic, {}, {}},
                   {1101, K::kStatic, {}, {}},
                   {1102, K::kStatic, {}, {}},
                   {1103, K::kStatic, {}, {}},
                   {1, K::kButton, QStringLiteral("OK"), {}},
                   {2, K::kButton, QStringLiteral("Cancel"), {}},
                   // The entry fields sit beside their labels of the change form.
                   {1092, K::kEdit, {}, QRect(215, 78, 160, 24)},
                   {1093, K::kEdit, {}, QRect(215, 113, 160, 24)},
                   {1094, K::kEdit, {}, QRect(215, 148, 160, 24)},
                   {1098, K::kEdit, {}, QRect(215, 243, 160, 24)},
                   {1099, K::kEdit, {}, QRect(215, 278, 160, 24)},
                   {1100, K::kEdit, {}, QRect(215, 313, 160, 24)},
               }});
  return t;
}

const std::vector<DialogTemplate>& Templates() {
  // A function-local static is initialised once, even when threads race for it. The vector is
  // never changed afterwards, so pointers into it stay valid while the program runs.
  static const std::vector<DialogTemplate> t = MakeTemplates();
  return t;
}

// The new widget belongs to `parent`, which deletes it. Edit, combo, list and browser entries
// ignore the caption.
QWidget* MakeWidget(const TemplateControl& c, QWidget* parent) {
  // The switch covers every TemplateKind. A new kind needs its own case, because `w` is
  // dereferenced right after the switch.
  QWidget* w = nullptr;
  switch (c.kind) {
    case K::kStatic:
      w = new QLabel(c.text, parent);
      break;
    case K::kButton:
      w = new QPushButton(c.text, parent);
      break;
    case K::kEdit: {
      auto* e = new QLineEdit(parent);
      // Masks the display only; text() still returns what was typed.
      e->setEchoMode(QLineEdit::Password);
      w = e;
      break;
    }
    case K::kCombo:
      w = new QComboBox(parent);
      break;
    // These two get a bare widget that merely carries the number and the parent.
    case K::kList:
    case K::kBrowser:
      w = new QWidget(parent);
      break;
  }
  // The same name and property that VxControl::SetControlNumber sets, so a plain widget and a
  // skinned control are found in the same way. Number 1400 gives "ctl1400".
  w->setObjectName(QStringLiteral("ctl%1").arg(c.number));
  w->setProperty("controlNumber", c.number);
  // An entry written with {} has a null rect and keeps Qt's default geometry.
  if (!c.rect.isNull()) w->setGeometry(c.rect);
  return w;
}

}  // namespace

// The result points into the shared table, so the caller must not delete it.
const DialogTemplate* FindDialogTemplate(int number) {
  for (const DialogTemplate& t : Templates())
    if (t.number == number) return &t;
  return nullptr;
}

// The template's size is not applied here; a caller that wants it reads it through
// FindDialogTemplate. A second call on the same dialog would add a second set of widgets with the
// same numbers.
bool BuildDialogTemplate(int number, QWidget* dialog) {
  const DialogTemplate* t = FindDialogTemplate(number);
  if (!t || !dialog) return false;
  for (const TemplateControl& c : t->controls) MakeWidget(c, dialog);
  return true;
}

QWidget* FindTemplateControl(const QWidget* dialog, int number) {
  if (!dialog) return nullptr;
  // Looks at direct children only, so a control nested inside another widget is not found.
  for (QObject* o : dialog->children()) {
    auto* w = qobject_cast<QWidget*>(o);
    // children() also holds objects that are no widgets, such as layouts and timers, and child
    // dialogs, which are windows of their own.
    if (!w || w->isWindow()) continue;
    // A widget without the property gives an invalid QVariant, whose toInt() is 0. Without the
    // isValid() test, a search for number 0 would match any unnumbered child.
    const QVariant v = w->property("controlNumber");
    if (v.isValid() && v.toInt() == number) return w;
  }
  return nullptr;
}

}  // namespace controls
