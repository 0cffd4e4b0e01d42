#include "platform/BugReportLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QMutexLocker>

namespace platform {

namespace {

struct LogState {
  QMutex mutex;
  QString path;
  qint64 limit = 0;
  QFile file;
  QtMessageHandler previous = nullptr;
  bool forwardSuiteWarnings = false;
};

LogState& State() {
  static LogState* state = new LogState;  // lives to the very end: messages come late too
  return *state;
}

bool IsSuiteCategory(const char* category) {
  return category && category[0] == 'v' && category[1] == 'x' && category[2] == '.';
}

const char* LevelName(QtMsgType type) {
  switch (type) {
    case QtDebugMsg:
      return "debug";
    case QtInfoMsg:
      return "info";
    case QtWarningMsg:
      return "warning";
    case QtCriticalMsg:
      return "critical";
    case QtFatalMsg:
      return "fatal";
  }
  return "?";
}

// Opens the file for appending, rotating it first when it is at its limit.
// Called with the mutex held.
bool OpenForLine(LogState& s) {
  if (s.file.isOpen() && s.file.size() < s.limit) return true;
  s.file.close();
  if (QFileInfo(s.path).size() >= s.limit) {
    const QString old = s.path + QStringLiteral(".1");
    QFile::remove(old);
    QFile::rename(s.path, old);
  }
  s.file.setFileName(s.path);
  return s.file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  LogState& s = State();
  const bool suite = IsSuiteCategory(context.category);
  if (suite && type != QtDebugMsg && type != QtInfoMsg) {
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() +
                            ' ' + LevelName(type) + ' ' + context.category + ": " +
                            message.toUtf8() + '\n';
    QMutexLocker lock(&s.mutex);
    if (OpenForLine(s)) {
      s.file.write(line);
      s.file.flush();
    }
  }
  if (!suite || s.forwardSuiteWarnings || type == QtCriticalMsg || type == QtFatalMsg) {
    if (s.previous) s.previous(type, context, message);
  }
}

QLoggingCategory::CategoryFilter previousFilter = nullptr;

// Turns on the warnings of the suite's categories after the rules had their say.
void EnableSuiteWarnings(QLoggingCategory* category) {
  if (previousFilter) previousFilter(category);
  if (IsSuiteCategory(category->categoryName())) {
    category->setEnabled(QtWarningMsg, true);
    category->setEnabled(QtCriticalMsg, true);
  }
}

}  // namespace

QString BugReportLogFolder() {
  const QByteArray xdg = qgetenv("XDG_STATE_HOME");
  if (!xdg.isEmpty() && QDir::isAbsolutePath(QString::fromLocal8Bit(xdg)))
    return QDir::cleanPath(QString::fromLocal8Bit(xdg)) + QStringLiteral("/torvane");
  return QDir::homePath() + QStringLiteral("/.local/state/torvane");
}

QString StartBugReportLog(const QString& program, qint64 limitBytes) {
  LogState& s = State();
  {
    QMutexLocker lock(&s.mutex);
    if (!s.path.isEmpty()) return s.path;
    const QString folder = BugReportLogFolder();
    if (!QDir().mkpath(folder)) return QString();
    // The folder may hold what went wrong on the user's machine: theirs alone.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    s.path = folder + u'/' + program + QStringLiteral(".log");
    s.limit = qMax<qint64>(limitBytes, 256);
    // The user asked for the suite's messages on the terminal: they keep them.
    s.forwardSuiteWarnings =
        qEnvironmentVariable("QT_LOGGING_RULES").contains(QLatin1String("vx."));
  }
  s.previous = qInstallMessageHandler(&Handle);
  // A category filter rather than filter rules: rules set by the program
  // (the player quiets the browser engine that way) stay as they are. The
  // user's own QT_LOGGING_RULES for the suite's categories win.
  if (!s.forwardSuiteWarnings)
    previousFilter = QLoggingCategory::installFilter(&EnableSuiteWarnings);
  return s.path;
}

QString BugReportLogPath() {
  LogState& s = State();
  QMutexLocker lock(&s.mutex);
  return s.path;
}

}  // namespace platform
