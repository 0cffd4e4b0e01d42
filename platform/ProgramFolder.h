#pragma once
// Where the running program and the suite's other folders are. Everything
// here may be called from any thread and before a QCoreApplication exists;
// nothing is written. Paths are absolute; a folder name that is not UTF-8
// comes back as Qt decodes local file names.
#include <QString>

namespace platform {
// The folder of the running program file itself (a link to the program is
// followed), without a trailing "/". The programs
// find the companion programs here (the player starts the analyser and the
// settings tool from its own folder). Works before a QCoreApplication exists
// (reads /proc/self/exe).
QString ProgramFolder();
// The running program file's base name without extension ("Torvane").
QString ProgramName();

// The suite's folders other than the programs' own, worked out from the
// program's folder so that a build tree and an installed tree both work and an
// installed prefix moved as a whole still finds its files:
//   - in the build tree the data, modules and documents are copied beside the
//     programs, so each folder is the program folder itself;
//   - installed, the programs sit in <prefix>/bin and the others in
//     <prefix>/share/torvane, <prefix>/lib/torvane and
//     <prefix>/share/doc/torvane (the relative paths are the build's install
//     layout). The installed form is chosen when the data folder exists at
//     its place relative to the program folder.
// Every folder is absolute, without a trailing "/".
struct SuiteFolders {
  QString data;     // the skin packs, the map pages (web/), translations
  QString modules;  // the analyser's window module and helper programs
  QString docs;     // README.md
};
SuiteFolders SuiteFoldersFor(const QString& programFolder);
// SuiteFoldersFor(ProgramFolder()), worked out once per process (the first
// call, from whichever thread, decides; a folder made later is not seen).
const SuiteFolders& Folders();
inline QString DataFolder() { return Folders().data; }
inline QString ModuleFolder() { return Folders().modules; }
inline QString DocFolder() { return Folders().docs; }
}  // namespace platform
