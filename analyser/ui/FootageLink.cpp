/*
 * Turns an event's date and time texts into a moment on the camera's clock, finds the recording
 * that contains it and starts the player at that place. A moment from CameraMoment can go to
 * FindCoveringRecording, whose result serves AskPlayerToShow and, found or not, FootageStatusText.
 * The search rules files out by name first and asks for a length only for those left.
 */
#include "analyser/ui/FootageLink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/ProcessLauncher.h"
#include "platform/ProgramFolder.h"
#include "player/recordings/RecordingFacts.h"

namespace analysisui {

namespace {
// A recording is a minute long; one that started more than an hour before
// cannot cover the moment, so its file is not read.
constexpr int64_t kLongestRecordingSeconds = 3600;

// Gives -1 when the text is too short or holds a non-digit in the range; what follows the range is
// ignored. From 20240501, position 4 and count 2 give 5.
int Digits(const std::string& s, size_t at, size_t n) {
  if (s.size() < at + n) return -1;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return -1;
    v = v * 10 + (s[i] - '0');
  }
  return v;
}
}  // namespace

std::optional<QDateTime> CameraMoment(analysis::LogKind kind, const std::string& date,
                                      const std::string& time) {
  const QDate d(Digits(date, 0, 4), Digits(date, 4, 2), Digits(date, 6, 2));
  const QTime t(Digits(time, 0, 2), Digits(time, 2, 2), Digits(time, 4, 2));
  if (!d.isValid() || !t.isValid()) return std::nullopt;
  // A GPS date 20240501 with time 160000 becomes 01:00:00 on 2 May at UTC+9; a CSV time already
  // has that offset and stays the same.
  const int utcOffset = kind == analysis::LogKind::Gps ? 0 : recordings::kCameraUtcOffsetSeconds;
  return QDateTime(d, t, Qt::OffsetFromUTC, utcOffset)
      .toOffsetFromUtc(recordings::kCameraUtcOffsetSeconds);
}

int64_t RecordingLengthMs(const QString& path) {
  return recordings::ReadRecordingFacts(path).durationMs;
}

std::optional<CoveringRecording> FindCoveringRecording(const QString& cardRoot,
                                                       const QDateTime& moment,
                                                       const LengthReader& lengthOf) {
  if (cardRoot.isEmpty() || !moment.isValid()) return std::nullopt;
  std::optional<CoveringRecording> best;
  QDateTime bestStart;
  const QDir card(cardRoot);
  const QStringList folders =
      card.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::Name);
  for (const QString& folder : folders) {
    const QDir dir(card.filePath(folder));
    const QStringList files = dir.entryList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : files) {
      const std::optional<QDateTime> start = recordings::StartFromName(name);
      if (!start) continue;
      // Negative means that the recording started after the moment.
      const int64_t before = start->secsTo(moment);
      if (before < 0 || before > kLongestRecordingSeconds) continue;
      if (best && *start <= bestStart) continue;  // a later start wins; ties keep the first
      const QString path = dir.filePath(name);
      // For a start at 10:00:00 and a length of 60000 ms, the moment 10:00:30 gives offset 30000
      // and matches, while 10:01:00 gives 60000 and does not. A file that fails here leaves an
      // earlier match in place.
      const int64_t length = lengthOf(path);
      const int64_t offset = start->msecsTo(moment);
      if (length <= 0 || offset >= length) continue;
      best = CoveringRecording{path, offset};
      bestStart = *start;
    }
  }
  return best;
}

QString CardOfLogFolder(const QString& logFolder) {
  if (logFolder.isEmpty()) return {};
  // A trailing slash has to go first, or /card/logs/ would yield /card/logs instead of /card.
  QString f = QDir::cleanPath(QFileInfo(logFolder).absoluteFilePath());
  return QFileInfo(f).absolutePath();
}

QString PlayerProgram() { return platform::ProgramFolder() + QStringLiteral("/Torvane"); }

bool AskPlayerToShow(const QString& program, const CoveringRecording& recording) {
  // Three decimals keep the milliseconds: 30500 becomes 30.500, with a point in every locale.
  return platform::StartDetached(
      program, {QStringLiteral("--open-at"),
                QString::number(double(recording.offsetMs) / 1000.0, 'f', 3), recording.path});
}

QString FootageStatusText(const std::optional<CoveringRecording>& found, const QDateTime& moment,
                          bool started) {
  const QString when = moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  if (!found) return QCoreApplication::translate("Verdo_Vavud", "No recording covers %1").arg(when);
  // 95000 ms reads 1:35. Minutes are not carried into hours, so 3600 seconds would read 60:00.
  const int64_t s = found->offsetMs / 1000;
  const QString at = QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
  if (!started)
    return QCoreApplication::translate("Verdo_Vavud", "The player could not be started for %1")
        .arg(QFileInfo(found->path).fileName());
  // Both values go in with one arg call, so a %2 inside a file name is not taken for a
  // placeholder.
  return QCoreApplication::translate("Verdo_Vavud", "%1 at %2 in the player")
      .arg(QFileInfo(found->path).fileName(), at);
}

}  // namespace analysisui
