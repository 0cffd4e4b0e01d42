#pragma once
// The entry of the analyser's window module (Verdo_Vavud_window.so, beside
// the program): runs the main window, or with "--analyse ... --pdf" the
// report drawn off screen, and returns the program's exit code.

// The module's file name, as the program finds it in its own folder.
inline constexpr const char* kVerdoWindowModule = "Verdo_Vavud_window.so";
inline constexpr const char* kVerdoWindowEntry = "VerdoVavudWindowMain";

extern "C" int VerdoVavudWindowMain(int argc, char** argv);
