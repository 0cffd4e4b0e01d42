#include "platform/ProgramFolder.h"

#include <QFileInfo>

namespace platform {

QString ProgramFolder() {
  // /proc/self/exe names the program file itself, also before QCoreApplication
  // exists and whatever the current folder is.
  const QFileInfo exe(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
  return exe.absolutePath();
}

QString ProgramName() {
  const QFileInfo exe(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
  return exe.completeBaseName();
}

}  // namespace platform
