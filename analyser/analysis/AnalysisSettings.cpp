/*
 * Turns the analysis settings into lines of key=value text and back. Loading parses into a fresh
 * record and then replaces the current one in a single assignment, so a file that fails half way
 * leaves the defaults, not a mixture. Writing either builds the whole file from the fields or
 * takes the existing lines and exchanges the data path alone. Both writers first check that the
 * path fits one byte per character.
 */
#include "analyser/analysis/AnalysisSettings.h"

#include <QDir>
#include <QFile>
#include <array>
#include <string>
#include <vector>

#include "analyser/analysis/TextRules.h"
#include "platform/TextFile8.h"

namespace analysis {

namespace {

QString IniPath(const QString& folder) {
  return folder + u'/' + QLatin1String(AnalysisSettings::kFileName);
}

// The key texts in the order the reader tries them; the first that occurs
// anywhere in a line decides what the line sets.
constexpr std::array<const char*, 10> kKeys = {
    "ParkingSpeed=",   "ParkingMinute=", "ParkingSecond=", "UpSpeed=",  "DownSpeed=",
    "UnitOfDistance=", "StopingFlag=",   "UnitOfSpeed=",   "CSV_File=", "DataPath="};

// Also returns true for a file that ends without DataPath or has no lines; fields without a line
// of their own then keep the value they came in with.
bool ReadInto(const QString& path, AnalysisSettings& s) {
  std::vector<std::string> lines;
  if (!platform::ReadLines8(path, lines)) return false;
  for (const std::string& line : lines) {
    int key = -1;
    size_t at = std::string::npos;
    for (size_t k = 0; k < kKeys.size(); ++k) {
      at = line.find(kKeys[k]);
      if (at != std::string::npos) {
        key = int(k);
        break;
      }
    }
    if (key < 0) return false;  // a line without a key (an empty one too) spoils the file
    std::string_view value(line);
    // For "UpSpeed==7" the key is found at 0 and is 8 long, which leaves "=7"; the loop below
    // strips the extra sign and 7 is parsed.
    value.remove_prefix(at + std::char_traits<char>::length(kKeys[size_t(key)]));
    while (!value.empty() && value.front() == '=') value.remove_prefix(1);
    // Index 9 is DataPath in kKeys. The cases below rely on the same positions, so reordering the
    // table means renumbering them.
    if (key == 9) {
      s.DataPath =
          platform::FromLatin1(std::string(value.substr(0, AnalysisSettings::kDataPathMax)));
      // Later lines are not looked at, so one without a key there does not spoil the file.
      return true;  // DataPath ends the reading
    }
    const int32_t v = ParseDecimalInt(value);
    switch (key) {
      case 0:
        s.ParkingSpeed = v;
        break;
      case 1:
        s.ParkingMinute = v;
        break;
      case 2:
        s.ParkingSecond = v;
        break;
      case 3:
        s.UpSpeed = v;
        break;
      case 4:
        s.DownSpeed = v;
        break;
      case 5:
        s.UnitOfDistance = v;
        break;
      case 6:
        s.StopingFlag = v;
        break;
      case 7:
        s.UnitOfSpeed = v;
        break;
      case 8:
        s.CSV_File = v;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

void AnalysisSettings::Load(const QString& folder) { LoadFile(IniPath(folder)); }

void AnalysisSettings::LoadFile(const QString& path) {
  AnalysisSettings read;
  read.CSV_File = 1;
  if (ReadInto(path, read))
    *this = read;
  else
    *this = AnalysisSettings();
}

// Tests UTF-16 units: U+00E9 passes, U+20AC does not, and the surrogate halves of characters
// beyond U+FFFF fail as well.
bool AnalysisSettings::PathFitsFile(const QString& path) {
  for (QChar c : path)
    if (c.unicode() > 0xFF) return false;
  return true;
}

// DataPath has to come last, because ReadInto stops there and would skip numbers written after it.
std::string AnalysisSettings::FileBytes() const {
  std::string out;
  out += "ParkingSpeed=" + FormatInt(ParkingSpeed);
  out += "\r\nParkingMinute=" + FormatInt(ParkingMinute);
  out += "\r\nParkingSecond=" + FormatInt(ParkingSecond);
  out += "\r\nUpSpeed=" + FormatInt(UpSpeed);
  out += "\r\nDownSpeed=" + FormatInt(DownSpeed);
  out += "\r\nUnitOfDistance=" + FormatInt(UnitOfDistance);
  out += "\r\nStopingFlag=" + FormatInt(StopingFlag);
  out += "\r\nUnitOfSpeed=" + FormatInt(UnitOfSpeed);
  out += "\r\nCSV_File=" + FormatInt(CSV_File);
  out += "\r\nDataPath=" + platform::ToLatin1(DataPath);
  return out;
}

bool AnalysisSettings::Save(const QString& folder) const {
  if (!PathFitsFile(DataPath)) return false;
  return platform::WriteFileAtomic(IniPath(folder), FileBytes());
}

bool AnalysisSettings::RewriteDataPath(const QString& folder) const {
  if (!PathFitsFile(DataPath)) return false;
  const QString ini = IniPath(folder);
  const QString tmp = folder + u'/' + QLatin1String(kTempFileName);
  // The old lines are kept in the temporary twin until the new file is in
  // place, so an interrupted rewrite never loses the settings.
  QFile::remove(tmp);
  // QFile::copy refuses to overwrite, hence the removal just above. It also fails when there is no
  // settings file to rewrite.
  if (!QFile::copy(ini, tmp)) return false;
  std::vector<std::string> lines;
  if (!platform::ReadLines8(tmp, lines)) {
    QFile::remove(tmp);
    return false;
  }
  for (std::string& line : lines)
    if (line.compare(0, 8, "DataPath") == 0) line = "DataPath=" + platform::ToLatin1(DataPath);
  const bool ok = platform::WriteLinesCrLf(ini, lines);
  QFile::remove(tmp);
  return ok;
}

}  // namespace analysis
