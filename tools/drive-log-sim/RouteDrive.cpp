/*
 * Drives a simulated car along a list of waypoints and writes a span of days of such drives as
 * paired GPS and CSV logs. Simulate advances speed and position in steps of 0.1 s and returns one
 * sample per step; WriteRouteMonth plans each day's trips, keeps every tenth sample and formats it
 * for both logs. All randomness comes from generators seeded by the caller, so with the same
 * standard library a seed repeats its drives, while an added or reordered draw changes what
 * follows it.
 */
#include "tools/drive-log-sim/RouteDrive.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include "tools/drive-log-sim/LogLines.h"

namespace drivelogsim {
namespace {

constexpr double kG = 9.81;
// Seconds per simulation step. WriteRouteMonth's stride of 10 samples relies on this value to get
// one line per second.
constexpr double kDt = 0.1;
constexpr double kPi = 3.14159265358979323846;

double Rad(double d) { return d * kPi / 180.0; }

// Metres between two nearby points (equirectangular is plenty at city scale).
double Distance(const Waypoint& a, const Waypoint& b) {
  // A degree of longitude shrinks with the cosine of the latitude, to about 0.81 of a degree of
  // latitude in Tokyo.
  double x = Rad(b.lon - a.lon) * std::cos(Rad((a.lat + b.lat) / 2));
  double y = Rad(b.lat - a.lat);
  return std::sqrt(x * x + y * y) * 6371000.0;
}

double Bearing(const Waypoint& a, const Waypoint& b) {
  double y = std::sin(Rad(b.lon - a.lon)) * std::cos(Rad(b.lat));
  double x = std::cos(Rad(a.lat)) * std::sin(Rad(b.lat)) -
             std::sin(Rad(a.lat)) * std::cos(Rad(b.lat)) * std::cos(Rad(b.lon - a.lon));
  double deg = std::atan2(y, x) * 180.0 / kPi;
  // atan2 gives -180 to 180, so due west comes out as -90 and becomes 270. Simulate relies on
  // courses never being negative, as it marks "no previous course" with -1.
  return deg < 0 ? deg + 360.0 : deg;
}

}  // namespace

const Route& TokyoCityLoop() {
  // Built on the first call and kept until the program ends, so WriteRouteMonth can hold pointers
  // to it. A waypoint's limit applies to the leg that starts there.
  static const Route r{"Tokyo city loop",
                       {
                           {35.68250, 139.77370, 40, true},   // Nihonbashi, Chuo-dori x Eitai-dori
                           {35.68000, 139.77230, 40, false},  // Nihonbashi 2-chome
                           {35.67680, 139.77020, 40, true},   // Kyobashi
                           {35.67450, 139.76800, 40, true},   // Ginza 1-chome
                           {35.67170, 139.76490, 40, true},   // Ginza 4-chome crossing
                           {35.66990, 139.76310, 40, false},  // Ginza 6-chome
                           {35.67050, 139.76200, 30, true},   // into Miyuki-dori
                           {35.67270, 139.75900, 30, true},   // Hibiya, Miyuki-dori end
                           {35.67440, 139.76000, 50, true},   // Hibiya crossing
                           {35.67720, 139.76110, 50, false},  // along the moat
                           {35.68000, 139.76170, 50, true},   // Babasakimon
                           {35.68550, 139.76300, 50, true},   // Otemachi
                           {35.68580, 139.76600, 40, true},   // Eitai-dori, Otemachi 1-chome
                           {35.68400, 139.77000, 40, false},  // Nihonbashi Hongokucho
                       },
                       true};
  return r;
}

const Route& HanedaExpressway() {
  static const Route r{"Haneda expressway",
                       {
                           {35.63950, 139.75200, 60, false},  // Shibaura ramp
                           {35.62600, 139.74950, 80, false},  // Konan
                           {35.60600, 139.74700, 80, false},  // Oi
                           {35.59500, 139.74550, 80, false},  // Katsushima
                           {35.58000, 139.74300, 80, false},  // Heiwajima
                           {35.56900, 139.74400, 80, false},  // Showajima
                           {35.55700, 139.74900, 60, false},  // Haneda approach
                           {35.55300, 139.75300, 40, true},   // Haneda exit
                       },
                       false};
  return r;
}

std::vector<Sample> Simulate(const Route& route, const DriveOptions& o) {
  std::mt19937 rng(o.seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 1.0);

  // The path as one list of points over every lap.
  std::vector<Waypoint> path;
  // An open route is driven once whatever laps says, and a loop at least once.
  int laps = route.loop ? std::max(o.laps, 1) : 1;
  for (int lap = 0; lap < laps; ++lap)
    for (const Waypoint& w : route.points) path.push_back(w);
  // The closing leg back to the start: two laps of the 14-point city loop give 29 path points.
  if (route.loop) path.push_back(route.points.front());
  std::vector<double> at(path.size(), 0.0);
  for (size_t i = 1; i < path.size(); ++i) at[i] = at[i - 1] + Distance(path[i - 1], path[i]);
  // Which lights are red when the car gets there (never the first point).
  std::vector<bool> red(path.size(), false);
  // The draw happens only at points with a signal, so adding or removing one shifts all later
  // random values of the drive.
  for (size_t i = 1; i + 1 < path.size(); ++i)
    red[i] = path[i].signal && unit(rng) < o.redLightChance;
  red.back() = true;  // the drive ends standing at its last point

  std::vector<Sample> out;
  // s is metres along the path, v metres per second, t seconds since the start; wait and brakeLeft
  // count down the seconds left of a standstill or a hard braking.
  double s = 0.0, v = 0.0, t = 0.0, wait = 0.0, brakeLeft = 0.0, prevCourse = -1.0;
  double bumpLeft = 0.0;
  double lastAcc = 0.0;
  bool briskStart = false;
  size_t nextHard = 0;
  std::vector<double> hardAt = o.hardBrakesAt;
  // nextHard only moves forward, so the times must be ascending.
  std::sort(hardAt.begin(), hardAt.end());
  size_t seg = 0;
  double cruiseFactor = o.driverFactor;
  while (t <= o.maxSeconds) {
    while (seg + 1 < path.size() && s >= at[seg + 1]) ++seg;
    if (seg + 1 >= path.size()) break;
    const Waypoint& a = path[seg];
    const Waypoint& b = path[seg + 1];
    double limit = a.limitKmh / 3.6 * cruiseFactor;
    // The next red light ahead.
    double stopDist = -1.0;
    for (size_t i = seg + 1; i < path.size(); ++i) {
      if (red[i]) {
        stopDist = at[i] - s;
        break;
      }
    }
    double acc = 0.0;
    bool hard = false;
    // A hard braking waits until the car is moving briskly and not already
    // braking for a light.
    if (nextHard < hardAt.size() && t >= hardAt[nextHard] && v > 7.0 && wait <= 0.0 &&
        lastAcc >= 0.0) {
      ++nextHard;
      // Lasts 1.0 to 1.6 s at 6 to 7.5 m/s², taking off very roughly 6 to 12 m/s. The planned time
      // is only the earliest one: a braking whose conditions aren't met before the drive ends is
      // dropped.
      brakeLeft = 1.0 + unit(rng) * 0.6;
    }

    // A standing car still yields a sample per step, so the stop appears in the logs at speed 0.
    if (wait > 0.0) {
      v = 0.0;
      wait -= kDt;
      if (wait <= 0.0) {
        // Green: the light we stood at is passed.
        for (size_t i = seg; i < path.size(); ++i) {
          // The 2.0 m must stay above the 1.5 m at which the car stops below. If the light were
          // not found it would stay red and the car would start waiting again.
          if (red[i] && at[i] - s < 2.0) {
            red[i] = false;
            break;
          }
        }
        cruiseFactor = o.driverFactor * (0.9 + 0.2 * unit(rng));
        briskStart = unit(rng) < 0.08;
      }
    } else if (brakeLeft > 0.0) {
      acc = -(6.0 + unit(rng) * 1.5);
      brakeLeft -= kDt;
      hard = true;
    } else {
      // An ordinary driver pulls away at about 1.3 m/s² (under 5 km/h per
      // second, the analyser's sudden-acceleration threshold); now and then a
      // brisk start off a green light reaches 2.2 m/s².
      const double pull = briskStart ? 2.2 : 1.3;
      // The pull fades from 1.5 m/s below the target speed: at 1.0 m/s below it is 1.0 m/s². The
      // added 0.4 makes the car reach the target instead of creeping towards it ever more slowly.
      acc = v < limit ? std::min(pull, (limit - v) * 0.6 + 0.4) : -std::min(1.5, (v - limit) * 0.5);
      if (briskStart && v >= limit) briskStart = false;
      if (stopDist >= 0.0) {
        // The deceleration v²/2d that would stop the car 1 m before the light; the 0.5 m floor
        // avoids dividing by zero. At 40 km/h (11.1 m/s) it passes 1.2, and braking begins, about
        // 52 m out.
        double need = v * v / (2.0 * std::max(stopDist - 1.0, 0.5));
        if (need > 1.2) acc = -std::min(need, 4.5);
        if (stopDist < 1.5 && v < 1.0) {
          v = 0.0;
          acc = 0.0;
          bool last = seg + 2 >= path.size();
          // Leaves before the sample is stored, so the final standstill adds none.
          if (last) break;
          wait = 8.0 + unit(rng) * 25.0;
        }
      }
    }
    double vBefore = v;
    v = std::max(0.0, v + acc * kDt);
    s += v * kDt;
    // Taken from the real change of speed, since the clamp at 0 can make the last braking step
    // weaker than acc asked for.
    double actualAcc = (v - vBefore) / kDt;
    lastAcc = acc;

    Sample smp;
    smp.t = t;
    double f = at[seg + 1] > at[seg] ? (s - at[seg]) / (at[seg + 1] - at[seg]) : 0.0;
    // This step may have carried s beyond b while a and b still describe the old leg; the clamp
    // holds the position at b until seg advances.
    f = std::clamp(f, 0.0, 1.0);
    smp.lat = a.lat + (b.lat - a.lat) * f;
    smp.lon = a.lon + (b.lon - a.lon) * f;
    smp.speedKmh = v * 3.6;
    smp.courseDeg = Bearing(a, b);
    smp.limitKmh = a.limitKmh;
    double turn = 0.0;
    if (prevCourse >= 0.0) {
      turn = smp.courseDeg - prevCourse;
      // Takes the short way round north: from 350 to 10 degrees the difference is -340, which
      // becomes a right turn of 20.
      if (turn > 180) turn -= 360;
      if (turn < -180) turn += 360;
    }
    prevCourse = smp.courseDeg;
    // A corner taken over about two seconds.
    double yawRate = Rad(turn) / 2.0;
    if (bumpLeft <= 0.0 && v > 3.0 && unit(rng) < 0.004) bumpLeft = 0.3;
    double bump = 0.0;
    if (bumpLeft > 0.0) {
      // One full sine wave over three steps: 0, then about +0.13 and -0.13 g.
      bump = 0.15 * std::sin((0.3 - bumpLeft) / 0.3 * kPi * 2);
      bumpLeft -= kDt;
    }
    smp.axG = actualAcc / kG + 0.01 * noise(rng);
    smp.ayG = std::clamp(v * yawRate / kG, -0.6, 0.6) + 0.01 * noise(rng);
    smp.azG = 1.0 + bump + 0.01 * noise(rng);
    smp.hardBraking = hard;
    out.push_back(smp);
    t += kDt;
  }
  return out;
}

int OverspeedCode(const Sample& s) {
  double over = s.speedKmh - s.limitKmh;
  // Tested from the top down, each bound included: with a limit of 40, 50 km/h gives 1, 60 gives 2
  // and 70 gives 3.
  if (over >= 30) return 3;
  if (over >= 20) return 2;
  if (over >= 10) return 1;
  return 0;
}

int64_t EpochSeconds(int year, int month, int day, int hour, int minute, int second) {
  // Counts years from March, so that the leap day falls at the end of a year and the month formula
  // needs no special case.
  int y = year - (month <= 2);
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01, era is 4 and doe 135080, so 584388 + 135080 - 719468 gives day 0.
  int64_t days = era * 146097 + doe - 719468;
  return days * 86400 + hour * 3600 + minute * 60 + second;
}

namespace {

// The date and seconds of the day of a count of seconds since 1970.
QDate DayOf(int64_t epochSeconds) {
  // Rounds towards the earlier day for times before 1970: -1 gives 31 December 1969, matching the
  // 86399 that SecondsOfDay returns for it.
  return QDate(1970, 1, 1)
      .addDays(epochSeconds >= 0 ? epochSeconds / 86400 : -((-epochSeconds + 86399) / 86400));
}
int64_t SecondsOfDay(int64_t epochSeconds) { return ((epochSeconds % 86400) + 86400) % 86400; }

// The eight recorder values of a moment of the drive.
ObdValues Obd(const Sample& s) {
  ObdValues o;
  // Only forward acceleration adds load, so braking leaves the speed part alone: a steady 40 km/h
  // gives about 1870 rpm.
  o.rpm = 750 + static_cast<int>(s.speedKmh * 28 + std::max(0.0, s.axG) * 2500);
  o.throttle = std::clamp(static_cast<int>(12 + std::max(0.0, s.axG) * 180), 0, 100);
  o.coolant = 88;
  o.load = std::clamp(static_cast<int>(18 + std::max(0.0, s.axG) * 200 + s.speedKmh * 0.2), 0, 100);
  o.fuel = 64;
  o.gx = s.axG;
  o.gy = s.ayG;
  o.gz = s.azG;
  return o;
}

}  // namespace

bool WriteRouteMonth(const QString& folder, const QDate& from, int days, uint32_t seed, int* files,
                     QString* error) {
  if (files) *files = 0;
  if (!from.isValid() || days < 1 || days > 400) {
    if (error) *error = QStringLiteral("a valid start date and 1 to 400 days are needed");
    return false;
  }
  if (!QDir().mkpath(folder)) {
    if (error) *error = QStringLiteral("cannot create %1").arg(folder);
    return false;
  }
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> minute(0, 40);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int d = 0; d < days; ++d) {
    const QDate date = from.addDays(d);
    const int64_t midnight = EpochSeconds(date.year(), date.month(), date.day(), 0, 0, 0);
    std::string gps, csv = std::string(kCsvHeader) + "\r\n";
    gps.reserve(1 << 20);
    csv.reserve(1 << 20);
    struct Trip {
      int startHour;
      const Route* route;
      int laps;
    };
    std::vector<Trip> trips = {{8, &TokyoCityLoop(), 2}, {18, &TokyoCityLoop(), 2}};
    // Inserted between the other two to keep the day's lines in time order. Starts fall within 40
    // minutes of the hour and a trip is capped at an hour, so trips can't overlap.
    if (unit(rng) < 0.35) trips.insert(trips.begin() + 1, Trip{13, &HanedaExpressway(), 1});
    for (const Trip& trip : trips) {
      DriveOptions o;
      // Each trip gets its own seed, so the number of draws inside Simulate doesn't affect later
      // trips.
      o.seed = rng();
      o.laps = trip.laps;
      o.maxSeconds = 3600;
      // City trips aim at 0.95 to 1.15 times the limit, expressway trips at up to 1.40: 112 km/h
      // where 80 is allowed, enough for over-speed code 3.
      o.driverFactor = 0.95 + unit(rng) * (trip.route->loop ? 0.2 : 0.45);
      if (unit(rng) < 0.5) o.hardBrakesAt.push_back(60 + unit(rng) * 400);
      const int64_t start = midnight + trip.startHour * 3600 + minute(rng) * 60;
      const std::vector<Sample> samples = Simulate(*trip.route, o);
      for (size_t i = 0; i < samples.size(); i += 10) {
        const Sample& s = samples[i];
        // Rounding absorbs the error that builds up from adding 0.1 repeatedly; truncating could
        // repeat one second and skip the next.
        const int64_t local = start + std::llround(s.t);
        // Japan is nine hours ahead of UTC, so a trip at 08:10 carries 23:10 of the previous day
        // in its sentences, though the file is named after the local day.
        const int64_t utc = local - 9 * 3600;
        const int64_t lat = PositionOfDegrees(s.lat), lon = PositionOfDegrees(s.lon);
        gps += RmcSentence(DayOf(utc), SecondsOfDay(utc), true, lat, lon, s.speedKmh / 1.852,
                           s.courseDeg, OverspeedCode(s)) +
               "\r\n";
        csv += CsvRow("TMB0001", '1', DayOf(local), SecondsOfDay(local), lat, lon,
                      static_cast<int>(std::lround(s.speedKmh)), Obd(s), OverspeedCode(s)) +
               "\r\n";
      }
    }
    const QString name = date.toString(QStringLiteral("yyyyMMdd"));
    for (const auto& [ext, text] :
         {std::pair<const char*, const std::string&>{".gps", gps}, {".csv", csv}}) {
      // Stops at the first failure; files already written stay, and the count covers just those.
      if (!WriteLogFile(folder + u'/' + name + QLatin1String(ext), text, error)) return false;
      if (files) ++*files;
    }
  }
  return true;
}

}  // namespace drivelogsim
