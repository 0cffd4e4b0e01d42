/*
 * Locates the program through the /proc/self/exe link and derives the suite's folders from its
 * place, keeping the result in Folders after the first call.
 */
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

#ifndef VX_REL_DATA_DIR
#error \
    "VX_REL_DATA_DIR (the data folder relative to the installed program folder) is set by the build"
#endif

namespace platform {

QString ProgramFolder() {
  // /proc/self/exe names the program file itself, also before QCoreApplication
  // exists and whatever the current folder is.
  const QFileInfo exe(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
  return exe.absolutePath();
}

QString ProgramName() {
  const QFileInfo exe(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
  // Drops only the last suffix: "a.b.c" gives "a.b".
  return exe.completeBaseName();
}

SuiteFolders SuiteFoldersFor(const QString& programFolder) {
  const QDir bin(programFolder);
  const QString data = QDir::cleanPath(bin.absoluteFilePath(QStringLiteral(VX_REL_DATA_DIR)));
  // Only the data folder is tested; when it exists, the module and document paths are returned
  // unchecked.
  if (!QFileInfo(data).isDir()) return {programFolder, programFolder, programFolder};
  return {data, QDir::cleanPath(bin.absoluteFilePath(QStringLiteral(VX_REL_MODULE_DIR))),
          QDir::cleanPath(bin.absoluteFilePath(QStringLiteral(VX_REL_DOC_DIR)))};
}

const SuiteFolders& Folders() {
  // C++ runs this initialiser once, even when several threads arrive together.
  static const SuiteFolders folders = SuiteFoldersFor(ProgramFolder());
  return folders;
}

}  // namespace platform
