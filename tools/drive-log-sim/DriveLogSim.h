#pragma once
// The drive-log simulator: days of 1 Hz driving written as the dashcam writes
// them, in both log kinds ("YYYYMMDD.gps" with $GPRMC sentences, "YYYYMMDD.csv"
// with on-board recorder rows), with planned events: stops shorter and longer
// than the stop time, sudden accelerations and brakings in every band and
// beyond 30 km/h, over-speed code runs, ignition-off gaps, a stop across
// midnight, header rows, other sentences, invalid fixes and malformed lines.
//
// Beside the logs it writes what an analysis with the default criteria
// (10 km/h, 5 minutes, 5 and 10 km/h per second) must find: the exact lines
// of the four event files for each kind (expected/gps/*.txt,
// expected/csv/*.txt) and a readable list of every planted event, including
// those the rules cannot see and why (planted-events.txt). The simulator knows
// the rules the analysis reads samples by: the seconds' units-digit pairing,
// knots × 1.852 truncated, the ignition-off gap, the day change of a stop.

#include <QDate>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace drivelogsim {

struct Options {
  QDate from;
  int days = 31;
  uint32_t seed = 1;
  bool writeGps = true;
  bool writeCsv = true;
  // Benchmark form: every day is 86 400 samples from 00:00:00 to 23:59:59,
  // one line per second and nothing else (no gaps, no noise lines).
  bool fullDays = false;
};

struct Summary {
  int days = 0;
  int64_t samples = 0;
  int64_t lines = 0;  // per kind, noise lines included
  int planted = 0;    // events planted, seen by the rules or not (planted-events.txt says which)
};

// Writes the logs and the expected results into folder (created). False when
// a file cannot be written; error says which.
bool Generate(const Options& options, const QString& folder, Summary* summary, QString* error);

}  // namespace drivelogsim
