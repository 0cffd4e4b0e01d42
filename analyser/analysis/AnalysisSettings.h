#pragma once
// The analyser's criteria, log kind and log folder, kept in "VerdoVavud.ini"
// in the working folder. The file is 8-bit text (one character per byte) with
// CR LF line ends; its exact bytes are part of what users and older copies of
// the program read, so the writers below produce them byte for byte.

#include <QString>
#include <cstdint>

namespace analysis {

struct AnalysisSettings {
  static constexpr int kDataPathMax = 259;
  static constexpr const char* kFileName = "VerdoVavud.ini";
  static constexpr const char* kTempFileName = "VerdoVavud.tmp";

  int32_t ParkingSpeed = 10;
  int32_t ParkingMinute = 5;
  int32_t ParkingSecond = 0;
  int32_t UpSpeed = 5;
  int32_t DownSpeed = 10;
  int32_t UnitOfDistance = 100;
  int32_t StopingFlag = 1;
  int32_t UnitOfSpeed = 0;
  int32_t CSV_File = 1;  // the log kind: 0 GPS sentence logs, 1 CSV logs
  QString DataPath;

  // T: the stop duration, the ignition-off gap and the charged parking unit.
  int64_t StopSeconds() const { return int64_t(ParkingMinute) * 60 + ParkingSecond; }

  // Reads <folder>/VerdoVavud.ini. Any failure (no file, a line without a key)
  // leaves every value at its default; never reports anything.
  void Load(const QString& folder);
  // Reads the given file (the command line's --settings FILE).
  void LoadFile(const QString& path);
  // Writes the whole file. False when it could not be written, or when
  // DataPath holds a character the 8-bit file cannot hold (nothing is written
  // then: a folder that would read back as another folder is refused).
  bool Save(const QString& folder) const;
  // Rewrites only the DataPath line (every line then ends with CR LF). A file
  // without a DataPath line keeps none. False when nothing was rewritten.
  bool RewriteDataPath(const QString& folder) const;

  // True when every character of the path fits the one-byte file.
  static bool PathFitsFile(const QString& path);
  // The exact bytes Save writes.
  std::string FileBytes() const;

  bool operator==(const AnalysisSettings&) const = default;
};

}  // namespace analysis
