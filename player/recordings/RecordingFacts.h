#pragma once
// What the playlist tells about each recording beyond its columns: when it
// started, how long it runs and whether a recording password guards its rear
// camera, as a row's tooltip and accessible description say it.
//
// The start comes from the name key the list's order already uses (positions
// 4-9 yymmdd and 11-16 hhmmss of the file name, the camera's clock), else from
// the recording's first GPS fix with a date (its UTC moment shown at UTC+9, as
// the camera's clock and the overlay show it). The file's creation date is not
// used: on a card copied to a PC it is the day of the copy.
//
// Threads: any; ReadRecordingFacts reads the file (its index and its telemetry
// track, no video), a few milliseconds for a card's recording, so callers read
// it when a row is asked about rather than for the whole list.

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <map>
#include <optional>

namespace telemetry {
class CGPSData;
}

namespace recordings {

// The camera's clock runs at UTC+9.
inline constexpr int kCameraUtcOffsetSeconds = 9 * 3600;

// The start moment a name carries (at UTC+9), or none when positions 4-9 and
// 11-16 hold no valid date and time (years 2000-2099).
std::optional<QDateTime> StartFromName(const QString& fileName);

// A GPS fix's moment in UTC, or an invalid QDateTime when its date and time
// fields form none (a receiver without a fix sends empty fields). The fix
// holds the two-digit year and the hour plus nine with the day not advanced.
QDateTime FixMomentUtc(const telemetry::CGPSData& fix);

enum class StartSource { kNone, kName, kFirstFix };

struct RecordingFacts {
  QDateTime start;  // at UTC+9; invalid when neither the name nor a fix gives one
  StartSource startSource = StartSource::kNone;
  int64_t durationMs = -1;  // -1 when the file cannot be read
  bool readable = false;
  bool passwordProtected = false;  // the recording carries a recording password
};

// Reads the facts of the recording at `path` (file name from its last part).
RecordingFacts ReadRecordingFacts(const QString& path);

// "0:30", "12:05", "1:02:03" (hours only when there are any).
QString FormatLength(int64_t ms);

// The row's tooltip: the whole name, then one line each for the start, the
// length and the password, for example
//   NORM140503_083015.mp4
//   開始: 2014/05/03 08:30:15
//   長さ: 0:30
//   パスワード保護: あり
// A start from the first fix says "(GPS)" after it; unknown parts say 不明.
QString RowToolTip(const QString& fileName, const RecordingFacts& facts);
// The row's accessible description: the same facts without the name, on one
// line, for example "開始 2014/05/03 08:30:15、長さ 0:30、パスワード保護あり".
QString RowDescription(const RecordingFacts& facts);

// The facts of the rows asked about, each file read once (and again after its
// size or modification time changed). User-interface thread only.
class RecordingFactsCache {
 public:
  const RecordingFacts& Get(const QString& path);
  void Clear() { facts_.clear(); }
  size_t Size() const { return facts_.size(); }

 private:
  struct Entry {
    int64_t size = -1;
    QDateTime modified;
    RecordingFacts facts;
  };
  std::map<QString, Entry> facts_;
};

}  // namespace recordings
