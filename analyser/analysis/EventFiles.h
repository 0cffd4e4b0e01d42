#pragma once
// The one reader of a run's event files ("Park.txt", "Overspeed.txt",
// "Accel.txt", "Decel.txt"), shared by the result tabs, their row clicks and
// the CSV export, so all three see the same rows in the same order.
//
// Lines are split at commas with runs of commas counting as one (the run
// writes no empty field); a line with too few fields is skipped, so row i of
// a list is always line i of the returned vector. Any thread; no state.

#include <QString>
#include <string>
#include <vector>

namespace analysis {

struct ParkEvent {
  std::string startDate, endDate, startTime, endTime;  // YYYYMMDD, HHMMSS…
  std::string duration;                                // "HH:MM:SS", "00:00:00" for a stop
  std::string latitude, longitude;                     // "%.4f" texts
};

struct PointEvent {
  char marker = 0;         // over speed: 'S' (run starts) or 'E' (ends); else 0
  std::string date, time;  // YYYYMMDD, HHMMSS…
  std::string value;       // speed (over speed) or speed difference, km/h
  std::string latitude, longitude;
};

// The fields of one event line.
std::vector<std::string> EventFields(const std::string& line);

// False when the file cannot be opened (out is then empty).
bool ReadParkEvents(const QString& folder, std::vector<ParkEvent>& out);
// fileName: "Overspeed.txt" (markers read) or "Accel.txt" / "Decel.txt".
bool ReadPointEvents(const QString& folder, const char* fileName, std::vector<PointEvent>& out);

// The same from bytes of such a file (whole lines, as a run hands them over),
// appended to out: the files and their bytes give the same events.
void ParseParkEvents(const std::string& bytes, std::vector<ParkEvent>& out);
// marked: over speed lines (a marker letter before the date).
void ParsePointEvents(const std::string& bytes, bool marked, std::vector<PointEvent>& out);

}  // namespace analysis
