/*
 * Turns single moments of a drive into the text of log lines, and puts finished files on disk.
 * Callers round degrees to a whole-number position once, and every format prints that same
 * integer, so the GPS and CSV lines of a moment agree to the last digit. No state is kept, and the
 * line builders leave the line end to the caller.
 */
#include "tools/drive-log-sim/LogLines.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/TextFile8.h"

namespace drivelogsim {

const char kCsvHeader[] =
    "Car ID,Valid,Date Time,Latitude,Longitude,Speed,RPM,Throttle,Coolant,Load,Fuel,GX,GY,GZ,"
    "Over Speed";

int64_t PositionOfDegrees(double degrees) {
  // 35.6825 degrees becomes 21409500, which MinutesText prints as "3540.9500".
  return int64_t(std::llround(degrees * double(kMinutesPerDegree)));
}

std::string MinutesText(int64_t position, int degDigits) {
  const int64_t v = position < 0 ? -position : position;
  char b[32];
  // Rounding came before this split, so rest stays below 600000 and the minutes can't print as
  // "60.0000".
  const int64_t deg = v / kMinutesPerDegree, rest = v % kMinutesPerDegree;
  std::snprintf(b, sizeof b, "%0*lld%02lld.%04lld", degDigits, (long long)deg,
                (long long)(rest / 10000), (long long)(rest % 10000));
  return b;
}

std::string Sentence(const std::string& body) {
  unsigned x = 0;
  // The cast stops a byte above 0x7F from sign-extending, which would print more than two hex
  // digits. The "$" and "*" are not part of the sum.
  for (char c : body) x ^= static_cast<unsigned char>(c);
  char sum[8];
  std::snprintf(sum, sizeof sum, "*%02X", x);
  return '$' + body + sum;
}

namespace {
std::string Clock(int64_t t) {
  char b[64];
  std::snprintf(b, sizeof b, "%02lld%02lld%02lld", (long long)(t / 3600), (long long)(t / 60 % 60),
                (long long)(t % 60));
  return b;
}
}  // namespace

std::string RmcSentence(const QDate& date, int64_t secondsOfDay, bool valid, int64_t lat,
                        int64_t lon, double knots, double courseDeg, int overspeedCode) {
  char b[256];
  // MinutesText drops the sign, so the letter after each value is the sole trace of it; zero
  // counts as north or east.
  std::snprintf(b, sizeof b, "GPRMC,%s.000,%c,%s,%c,%s,%c,%.3f,%.1f,%02d%02d%02d,000.0,%d",
                Clock(secondsOfDay).c_str(), valid ? 'A' : 'V', MinutesText(lat, 2).c_str(),
                lat < 0 ? 'S' : 'N', MinutesText(lon, 3).c_str(), lon < 0 ? 'W' : 'E', knots,
                courseDeg, date.day(), date.month(), date.year() % 100, overspeedCode);
  return Sentence(b);
}

std::string GgaSentence(int64_t secondsOfDay, int64_t lat, int64_t lon) {
  char b[256];
  std::snprintf(b, sizeof b, "GPGGA,%s.000,%s,%c,%s,%c,1,08,0.9,45.0,M,20.0,M,,",
                Clock(secondsOfDay).c_str(), MinutesText(lat, 2).c_str(), lat < 0 ? 'S' : 'N',
                MinutesText(lon, 3).c_str(), lon < 0 ? 'W' : 'E');
  return Sentence(b);
}

std::string CsvRow(const std::string& carId, char validFlag, const QDate& date,
                   int64_t secondsOfDay, int64_t lat, int64_t lon, int kmh, const ObdValues& obd,
                   int overspeedCode) {
  const int64_t t = secondsOfDay;
  char b[320];
  // Here the hemisphere letter precedes the number, unlike in the sentences. carId goes in
  // unquoted, so a comma in it would shift every later column.
  std::snprintf(b, sizeof b,
                "%s,%c,%04d-%02d-%02d %02lld:%02lld:%02lld,%c%s,%c%s,%d,%d,%d,%d,%d,%d,%.2f,%.2f,"
                "%.2f,%d",
                carId.c_str(), validFlag, date.year(), date.month(), date.day(),
                (long long)(t / 3600), (long long)(t / 60 % 60), (long long)(t % 60),
                lat < 0 ? 'S' : 'N', MinutesText(lat, 2).c_str(), lon < 0 ? 'W' : 'E',
                MinutesText(lon, 3).c_str(), kmh, obd.rpm, obd.throttle, obd.coolant, obd.load,
                obd.fuel, obd.gx, obd.gy, obd.gz, overspeedCode);
  return b;
}

bool WriteLogFile(const QString& path, const std::string& bytes, QString* error) {
  QString why;
  if (platform::WriteFileAtomic(path, bytes, &why)) return true;
  if (error) *error = QStringLiteral("cannot write %1: %2").arg(path, why);
  return false;
}

}  // namespace drivelogsim
