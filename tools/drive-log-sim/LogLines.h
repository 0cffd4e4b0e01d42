#pragma once
// The lines of the dashcam's daily drive logs, written one way for every
// simulated drive: "$GPRMC" sentences (and the "$GPGGA" sentences between
// them) of the GPS logs, the rows of the CSV logs and their header.
//
// Positions are whole ten-thousandths of a minute of arc (degrees × 600 000),
// signed: north and east positive. Times are a date and the seconds of that
// day, written as given (the GPS logs carry the receiver's UTC, the CSV logs
// the car's local time; the caller decides which clock a line shows).

#include <QDate>
#include <QString>
#include <cstdint>
#include <string>

namespace drivelogsim {

inline constexpr int64_t kMinutesPerDegree = 600000;  // ten-thousandths of a minute

// The position of decimal degrees, rounded to the nearest ten-thousandth of a minute.
int64_t PositionOfDegrees(double degrees);
// "ddmm.mmmm" (degDigits 2, latitudes) or "dddmm.mmmm" (3, longitudes) of
// the position's magnitude; the sign goes into the hemisphere letter.
std::string MinutesText(int64_t position, int degDigits);

// "$<body>*<checksum>": the XOR of the body's bytes in two hex digits.
std::string Sentence(const std::string& body);

// A "$GPRMC" sentence: time "HHMMSS.000", status A (valid) or V, position,
// speed over ground in knots with three decimals, course with one, date
// "ddmmyy", magnetic variation "000.0" and the camera's over-speed code.
std::string RmcSentence(const QDate& date, int64_t secondsOfDay, bool valid, int64_t lat,
                        int64_t lon, double knots, double courseDeg, int overspeedCode);
// A "$GPGGA" fix sentence for the same second (the analysis passes over it).
std::string GgaSentence(int64_t secondsOfDay, int64_t lat, int64_t lon);

// The eight on-board recorder values of a CSV row, between the speed and the
// over-speed code.
struct ObdValues {
  int rpm = 800;
  int throttle = 0;                     // %
  int coolant = 88;                     // °C
  int load = 20;                        // %
  int fuel = 41;                        // %
  double gx = 0.0, gy = 0.0, gz = 1.0;  // g, forward, right, up
};

// The header row of a CSV log (without the line end).
extern const char kCsvHeader[];
// A CSV row: "<car>,<flag>,YYYY-MM-DD HH:MM:SS,N3539.1234,E13945.1234,<km/h>,
// <eight values>,<code>" (fifteen columns).
std::string CsvRow(const std::string& carId, char validFlag, const QDate& date,
                   int64_t secondsOfDay, int64_t lat, int64_t lon, int kmh, const ObdValues& obd,
                   int overspeedCode);

// Writes a log (or any file of the simulator) whole: through a temporary file
// beside it and a rename, so a full disk or a failed write leaves no half file
// behind. False with error ("cannot write PATH: reason") when it fails.
bool WriteLogFile(const QString& path, const std::string& bytes, QString* error);

}  // namespace drivelogsim
