// drive-log-sim: writes days of simulated dashcam drive logs with planned
// events, and what an analysis must find in them.
#include <QCoreApplication>
#include <QDate>
#include <QStringList>
#include <cstdio>

#include "platform/StandardOptions.h"
#include "tools/drive-log-sim/DriveLogSim.h"
#include "tools/drive-log-sim/RouteDrive.h"

// Turns the command line into one run of the log generator and an exit code: 0 when the logs are
// written, 1 when writing them fails, 2 for a bad command line. Options are collected first, and
// nothing is written until the whole line has been read and a folder is known. Then control takes
// one of two ways: WriteRouteMonth for --routes, otherwise Generate, which gets the full option
// set and fills the summary printed at the end.
int main(int argc, char** argv) {
  const char* help =
      "  --out DIR           folder for the logs (YYYYMMDD.gps, YYYYMMDD.csv) and expected/\n"
      "  --from YYYY-MM-DD   first day (default 2014-03-01)\n"
      "  --days N            number of days (default 31)\n"
      "  --seed N            seed of the speed wobble and the noise lines (default 1)\n"
      "  --kind gps|csv|both log kinds to write (default both)\n"
      "  --full-days         86 400 samples a day, one line per second, nothing else (benchmarks)\n"
      "  --routes            trips along real roads instead (the demo card's month), no "
      "expectations";
  if (auto code = platform::HandleStandardOptions(argc, argv, "drive-log-sim", VX_VERSION, help))
    return *code;
  QCoreApplication app(argc, argv);
  drivelogsim::Options o;
  o.from = QDate(2014, 3, 1);
  QString out;
  bool routes = false;
  const QStringList a = QCoreApplication::arguments();
  for (int i = 1; i < a.size(); ++i) {
    // Takes the word after the option and moves i onto it, so the loop's ++i then skips it. At the
    // end of the line it gives an empty string, which makes a trailing --out or --kind fail its
    // check below.
    auto value = [&]() { return i + 1 < a.size() ? a[++i] : QString(); };
    if (a[i] == "--out")
      out = value();
    else if (a[i] == "--from")
      o.from = QDate::fromString(value(), "yyyy-MM-dd");
    else if (a[i] == "--days")
      o.days = value().toInt();
    else if (a[i] == "--seed")
      o.seed = value().toUInt();
    else if (a[i] == "--full-days")
      o.fullDays = true;
    else if (a[i] == "--routes")
      routes = true;
    else if (a[i] == "--kind") {
      const QString k = value();
      o.writeGps = k == "gps" || k == "both";
      o.writeCsv = k == "csv" || k == "both";
      if (!o.writeGps && !o.writeCsv) {
        std::fprintf(stderr, "drive-log-sim: --kind must be gps, csv or both\n");
        return 2;
      }
    } else {
      std::fprintf(stderr, "drive-log-sim: unknown argument %s (see --help)\n", qPrintable(a[i]));
      return 2;
    }
  }
  if (out.isEmpty()) {
    std::fprintf(stderr, "drive-log-sim: --out DIR is needed\n");
    return 2;
  }
  QString error;
  if (routes) {
    int files = 0;
    // Only the first day, the day count and the seed reach this mode; --kind and --full-days
    // change nothing here.
    if (!drivelogsim::WriteRouteMonth(out, o.from, o.days, o.seed, &files, &error)) {
      std::fprintf(stderr, "drive-log-sim: %s\n", qPrintable(error));
      return 1;
    }
    std::printf("%d daily drive logs along real roads\n", files);
    return 0;
  }
  drivelogsim::Summary s;
  if (!drivelogsim::Generate(o, out, &s, &error)) {
    std::fprintf(stderr, "drive-log-sim: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("%d days, %lld samples a kind, %d planted events\n", s.days, (long long)s.samples,
              s.planted);
  return 0;
}
