#pragma once
#include <QString>

namespace platform {
// The folder of the running program file, without a trailing "/". The programs
// find their data (the skin pack, the map pages, the companion programs) here.
// Works before a QCoreApplication exists (reads /proc/self/exe).
QString ProgramFolder();
// The running program file's base name without extension ("Torvane").
QString ProgramName();
}  // namespace platform
