/*
 * Formats the texts shown above the result tabs from the run's settings and its two dates. One
 * stack buffer serves the formatted headings in turn, so each is copied into its string before the
 * next overwrites it.
 */
#include "analyser/analysis/Headings.h"

#include <cstdio>

namespace analysis {

HeadingTexts MakeHeadingTexts(const AnalysisSettings& s, const QDate& from, const QDate& to) {
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  char buf[256];
  HeadingTexts h;
  std::snprintf(buf, sizeof buf,
                "Criteria : Where ignition has been turned off for %d minutes %d seconds or more",
                s.ParkingMinute, s.ParkingSecond);
  h.travelLog = buf;
  std::snprintf(buf, sizeof buf, "Criteria : Stopped for %d minutes %d seconds or more",
                s.ParkingMinute, s.ParkingSecond);
  h.parking = buf;
  std::snprintf(buf, sizeof buf, "Criteria : Difference in speed due to sudden acceleration %dKm",
                s.UpSpeed);
  h.acceleration = buf;
  std::snprintf(buf, sizeof buf, "Criteria : Difference in speed due to sudden braking %dKm",
                s.DownSpeed);
  h.braking = buf;
  h.report = "Criteria : A daily basis";
  const std::string f = from.toString(QStringLiteral("yyyyMMdd")).toStdString();
  const std::string t = to.toString(QStringLiteral("yyyyMMdd")).toStdString();
  // An invalid QDate formats as an empty text, so period then stays empty and the eight character
  // reads below never run past the end.
  if (f.size() == 8 && t.size() == 8) {
    // dayOfWeek() counts Monday as 1 to Sunday as 7; the remainder by 7 turns Sunday into 0, the
    // first entry of kDays.
    std::snprintf(buf, sizeof buf,
                  "Date and time : %c%c%c%c-%c%c-%c%c(%s) ~ %c%c%c%c-%c%c-%c%c(%s)", f[0], f[1],
                  f[2], f[3], f[4], f[5], f[6], f[7], kDays[from.dayOfWeek() % 7], t[0], t[1], t[2],
                  t[3], t[4], t[5], t[6], t[7], kDays[to.dayOfWeek() % 7]);
    h.period = buf;
  }
  return h;
}

}  // namespace analysis
