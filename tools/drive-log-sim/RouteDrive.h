#pragma once
// A simulated drive along real roads: positions, speeds, headings and the
// accelerations a dashcam's G-sensor would feel, every 100 ms. The demo card
// turns it into recording telemetry, and WriteRouteMonth into the daily drive
// logs of both kinds (GPS sentence logs and CSV logs) that the analyser reads,
// written by the same line formatting as the planted-event days (LogLines.h).

#include <QDate>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace drivelogsim {

struct Waypoint {
  double lat = 0.0;  // decimal degrees
  double lon = 0.0;
  double limitKmh = 40.0;  // speed limit from this point to the next
  bool signal = false;     // traffic light at this point (may be red)
};

struct Route {
  std::string name;
  std::vector<Waypoint> points;
  bool loop = false;  // the last point joins the first
};

// Central Tokyo: Chuo-dori from Nihonbashi through Ginza, Miyuki-dori to
// Hibiya, Hibiya-dori north to Otemachi, Eitai-dori back east (a loop).
const Route& TokyoCityLoop();
// The Haneda line of the Metropolitan Expressway, Shibaura to Haneda.
const Route& HanedaExpressway();

struct Sample {
  double t = 0.0;  // seconds from the start of the drive
  double lat = 0.0;
  double lon = 0.0;
  double speedKmh = 0.0;
  double courseDeg = 0.0;
  double limitKmh = 0.0;
  double axG = 0.0;  // forward (+) / braking (-)
  double ayG = 0.0;  // lateral, right turn (+)
  double azG = 1.0;  // vertical, 1 g at rest
  bool hardBraking = false;
};

struct DriveOptions {
  uint32_t seed = 1;
  int laps = 1;                      // for a loop route
  double maxSeconds = 3600.0;        // the drive ends here at the latest
  std::vector<double> hardBrakesAt;  // seconds: a car cuts in, the driver brakes hard
  double redLightChance = 0.5;
  double driverFactor = 1.0;  // 1.0 drives at the limit, 1.2 a fifth above it
};

// Simulates at 10 Hz until the route (all laps) is driven or maxSeconds pass;
// the car starts and ends standing.
std::vector<Sample> Simulate(const Route& route, const DriveOptions& options);

// Over-speed code 0-3: 10, 20, 30 km/h above the limit.
int OverspeedCode(const Sample& s);

// Days of daily logs: two or three trips a day on the city loop and now and
// then the expressway, sampled at 1 Hz; one "<YYYYMMDD>.gps" (UTC, local time
// minus nine hours) and one "<YYYYMMDD>.csv" (local time) per day in `folder`
// (created), lines ending in CR LF, each file written whole. False with error
// when a file cannot be written; *files counts those written.
bool WriteRouteMonth(const QString& folder, const QDate& from, int days, uint32_t seed, int* files,
                     QString* error);

// Seconds since 1970 of a civil date and time (no time zone applied).
int64_t EpochSeconds(int year, int month, int day, int hour, int minute, int second);

}  // namespace drivelogsim
