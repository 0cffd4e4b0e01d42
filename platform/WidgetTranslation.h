#pragma once
// Translation of the texts a program's widgets are built with, for the
// programs whose window code gives its texts as plain strings (the analyser
// is written in English): once installed, every widget that is shown has
// its texts looked up in the loaded translations under `context` and
// replaced where a translation exists: window titles, labels, buttons, group
// box titles, tab texts, combo box items, table and tree headers, menu
// entries, tooltips, accessible names and descriptions and message box texts. A text with no
// translation (a date, a file name, a number) stays as it is.
//
// A text set while its widget is already shown keeps the form it was given
// until the widget is shown again; a text with parts filled in at run time
// ("Reading %1 (%2 / %3)") is translated only when it is looked up whole.
// Call after the QApplication exists and the translations are installed;
// UI thread only.

namespace platform {

void TranslateWidgetsOnShow(const char* context);

}  // namespace platform
