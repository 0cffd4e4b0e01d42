#pragma once
// What the skinned controls tell assistive technology: each control's role
// (button, check box, slider, list, text, picture, chart), its name (the
// tooltip, else its caption or window text), its checked, pressed and
// disabled states, a slider's value and a list's rows as list items. Buttons
// offer the press action (and the toggle action for check buttons), so a
// screen-reader user or an end-to-end test can drive a dialog by name.
//
// Installed once, the first time a skinned control is created.

namespace controls {

void InstallControlAccessibility();

}  // namespace controls
