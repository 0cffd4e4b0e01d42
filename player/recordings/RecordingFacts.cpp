/*
 * Gathers a recording's start, length and password state and puts them into words for a playlist
 * row. ReadRecordingFacts tries the file name first and turns to the GPS fixes only when the name
 * gives no start, so a file that fails to load can still have one. RecordingFactsCache calls it
 * when a path is new or its size or modification time has changed. The tooltip and the accessible
 * description share the text helpers below, so both word an unknown part alike.
 */
#include "player/recordings/RecordingFacts.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>

#include "player/telemetry/StreamSource.h"
#include "player/telemetry/TextData.h"

namespace recordings {

namespace {

// Two decimal digits at `at`, or -1.
int Pair(const QString& s, int at) {
  // The size test comes first, so a name that is too short gives -1 instead of an index past its
  // end.
  if (at + 1 >= s.size() || !s[at].isDigit() || !s[at + 1].isDigit()) return -1;
  // isDigit also accepts the digits of other scripts, such as full-width ones, for which the
  // subtraction below would give a wrong number.
  if (s[at].unicode() > '9' || s[at + 1].unicode() > '9') return -1;
  return (s[at].unicode() - '0') * 10 + (s[at + 1].unicode() - '0');
}

QString StartText(const RecordingFacts& f) {
  if (!f.start.isValid()) return QCoreApplication::translate("Torvane", "不明");
  QString text = f.start.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
  if (f.startSource == StartSource::kFirstFix) text += QStringLiteral(" (GPS)");
  return text;
}

QString LengthText(const RecordingFacts& f) {
  return f.durationMs >= 0 ? FormatLength(f.durationMs)
                           : QCoreApplication::translate("Torvane", "不明");
}

QString PasswordText(const RecordingFacts& f) {
  if (!f.readable) return QCoreApplication::translate("Torvane", "不明");
  return f.passwordProtected ? QCoreApplication::translate("Torvane", "あり")
                             : QCoreApplication::translate("Torvane", "なし");
}

}  // namespace

std::optional<QDateTime> StartFromName(const QString& fileName) {
  const int yy = Pair(fileName, 4), mo = Pair(fileName, 6), dd = Pair(fileName, 8);
  const int hh = Pair(fileName, 11), mi = Pair(fileName, 13), ss = Pair(fileName, 15);
  if (yy < 0 || mo < 0 || dd < 0 || hh < 0 || mi < 0 || ss < 0) return std::nullopt;
  const QDate date(2000 + yy, mo, dd);
  const QTime time(hh, mi, ss);
  // Six digit pairs need not form a date: month 13 or hour 24 passes Pair and is refused here.
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return QDateTime(date, time, Qt::OffsetFromUTC, kCameraUtcOffsetSeconds);
}

QDateTime FixMomentUtc(const telemetry::CGPSData& f) {
  // The telemetry library's one rule for a fix's moment, which the overlay,
  // the trips and the evidence pack use too.
  const auto ms = telemetry::FixUtcMs(f);
  return ms ? QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC) : QDateTime();
}

RecordingFacts ReadRecordingFacts(const QString& path) {
  RecordingFacts facts;
  if (const auto named = StartFromName(QFileInfo(path).fileName())) {
    facts.start = *named;
    facts.startSource = StartSource::kName;
  }
  telemetry::StreamSource source;
  // On failure the start from the name is kept, while the length stays -1 and readable stays
  // false.
  if (!source.Load(QFile::encodeName(path).toStdString())) return facts;
  facts.readable = true;
  facts.durationMs = source.DurationMs();
  telemetry::CTextData data;
  const bool textTaken = data.Load(source);
  facts.passwordProtected = textTaken && !data.GetText().empty();
  if (facts.startSource == StartSource::kNone) {
    for (const telemetry::CGPSData& fix : data.GpsFixes()) {
      const QDateTime utc = FixMomentUtc(fix);
      // Undated fixes are passed over until the first dated one. The cast below stands before the
      // minus so that an unsigned time cannot wrap.
      if (!utc.isValid()) continue;
      // The recording began this long before the fix.
      facts.start = utc.addMSecs(-int64_t(fix.time)).toOffsetFromUtc(kCameraUtcOffsetSeconds);
      facts.startSource = StartSource::kFirstFix;
      break;
    }
  }
  return facts;
}

// The reference points into the map. A later Get may overwrite the entry or empty the map, so copy
// what has to last.
const RecordingFacts& RecordingFactsCache::Get(const QString& path) {
  const QFileInfo info(path);
  // A missing file is held with size -1, so a file that appears there later no longer matches and
  // is read.
  const int64_t size = info.exists() ? info.size() : -1;
  const QDateTime modified = info.lastModified();
  auto it = facts_.find(path);
  if (it == facts_.end() || it->second.size != size || it->second.modified != modified) {
    // A long session over many cards keeps at most this many rows' facts.
    if (facts_.size() >= 20000) facts_.clear();
    // Emptying the map invalidates the iterator, so it is taken anew from the insertion.
    // insert_or_assign also replaces an outdated entry, which a plain insert would leave as it
    // was.
    it = facts_.insert_or_assign(path, Entry{size, modified, ReadRecordingFacts(path)}).first;
  }
  return it->second.facts;
}

QString FormatLength(int64_t ms) {
  // Part seconds are dropped, so 59999 ms gives 0:59; a negative length counts as zero.
  const int64_t total = std::max<int64_t>(0, ms) / 1000;
  const int64_t h = total / 3600, m = total / 60 % 60, s = total % 60;
  if (h > 0)
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QChar(u'0')).arg(s, 2, 10, QChar(u'0'));
  return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QChar(u'0'));
}

QString RowToolTip(const QString& fileName, const RecordingFacts& facts) {
  // Passing the four strings to one arg call fills them in a single pass, so a "%2" inside a file
  // name is not expanded.
  return QCoreApplication::translate("Torvane", "%1\n開始: %2\n長さ: %3\nパスワード保護: %4")
      .arg(fileName, StartText(facts), LengthText(facts), PasswordText(facts));
}

QString RowDescription(const RecordingFacts& facts) {
  return QCoreApplication::translate("Torvane", "開始 %1、長さ %2、パスワード保護%3")
      .arg(StartText(facts), LengthText(facts), PasswordText(facts));
}

}  // namespace recordings
