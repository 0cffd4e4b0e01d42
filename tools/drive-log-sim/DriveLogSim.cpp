/*
 * Builds each simulated day once as a list of samples with planted events, then writes that same
 * drive as GPS and CSV logs together with the event lines an analysis should report. Generate
 * takes the days in order: BuildDay drives a Builder that appends samples and records the indexes
 * of planted events, Expect turns these into result lines, and the line writers render the
 * samples. Expected speeds and positions are computed from the rounded log text rather than the
 * raw integers, so that truncation agrees. One random generator runs through all days, so a day's
 * content depends on the days drawn before it.
 */
#include "tools/drive-log-sim/DriveLogSim.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "tools/drive-log-sim/LogLines.h"

namespace drivelogsim {

namespace {

// The default criteria the expectations are made for.
constexpr int kStopSeconds = 300;
// Both limits are strict: a change of exactly 5 km/h is no acceleration and one of exactly 10 km/h
// no braking.
constexpr int kUpSpeed = 5;
constexpr int kDownSpeed = 10;

// The values are used as indexes into the per-kind results in Generate and also enter the noise
// seed.
enum Kind { kGps = 0, kCsv = 1 };

struct Sample {
  int64_t t = 0;    // seconds from 00:00:00 of the file's day (the next day from 86 400 on)
  int kmh = 0;      // the speed the car drives
  int code = 0;     // over-speed code
  int64_t lat = 0;  // ten-thousandths of a minute: ddmm.mmmm × 10 000
  int64_t lon = 0;
};

// Expect picks its rule from the wording of `what`: the prefixes "sudden acceleration", "sudden
// braking" and "over-speed", or "stop" or "idling" anywhere. Rewording a label can therefore drop
// an event from the expected files.
struct Planted {
  std::string what;
  size_t index;  // the sample the event is read at (the pair's second sample, or a stop's last slow
                 // sample)
  size_t start;  // the pair's first sample, a stop's last fast sample, a run's first sample
  std::string why;
};

// Samples are in ascending time and are only ever appended, because the planted events refer to
// them by index. The date names the file even when samples run past midnight.
struct Day {
  QDate date;
  std::vector<Sample> s;
  std::vector<Planted> planted;
};

std::string Fixed(double v, int digits) {
  char b[64];
  std::snprintf(b, sizeof b, "%.*f", digits, v);
  return b;
}

// ------------------------------------------------ what the analysis reads

std::string SpeedText(Kind k, int kmh) {
  // Knots chosen half a km/h above the whole speed, so that × 1.852 and
  // truncation give the whole speed back.
  return k == kCsv ? std::to_string(kmh) : Fixed((kmh + 0.5) / 1.852, 3);
}
// Goes through the printed text on purpose, so that the decimals lost in the log are lost here
// too. For 40 km/h the GPS text is 21.868, and 21.868 × 1.852 = 40.4995 truncates to 40.
double SpeedNumber(Kind k, int kmh) { return std::strtod(SpeedText(k, kmh).c_str(), nullptr); }
int64_t Whole(Kind k, int kmh) {
  return int64_t(std::trunc(SpeedNumber(k, kmh) * (k == kGps ? 1.852 : 1.0)));
}
int64_t Diff(Kind k, int a, int b) {  // speed(b) − speed(a), truncated
  return int64_t(std::trunc((SpeedNumber(k, b) - SpeedNumber(k, a)) * (k == kGps ? 1.852 : 1.0)));
}

// Splits the packed degrees and minutes again: the starting latitude prints as 3735.1234, so 37 +
// 35.1234 / 60 gives 37.5854.
std::string DecimalText(int64_t v, int degDigits) {  // the analysis's "%.4f" degrees
  const double x = std::strtod(MinutesText(v, degDigits).c_str(), nullptr);
  const double deg = std::trunc(std::trunc(x) / 100.0);
  return Fixed(deg + (x - deg * 100.0) / 60.0, 4);
}

QDate DateOf(const Day& d, const Sample& s) { return d.date.addDays(s.t / 86400); }
std::string DateText(const Day& d, const Sample& s) {
  return DateOf(d, s).toString("yyyyMMdd").toStdString();
}
int64_t SecsOfDay(const Sample& s) { return s.t % 86400; }
std::string TimeText(Kind k, const Sample& s) {
  char b[32];
  const int64_t t = SecsOfDay(s);
  std::snprintf(b, sizeof b, "%02lld%02lld%02lld%s", (long long)(t / 3600),
                (long long)(t / 60 % 60), (long long)(t % 60), k == kGps ? ".000" : ".00");
  return b;
}
// A gap of exactly 300 s already counts. The first sample has no predecessor and so never has a
// gap before it.
bool GapBefore(const Day& d, size_t i) { return i > 0 && d.s[i].t - d.s[i - 1].t >= kStopSeconds; }
// Compares only the last digit of the seconds: 12 to 13 is a pair, 19 to 20 is not, since 0 − 9 is
// −9. A longer distance such as 2401 s can still pass, which is why Expect tests for a gap first.
bool UnitsPaired(const Sample& a, const Sample& b) {
  return SecsOfDay(b) % 10 - SecsOfDay(a) % 10 == 1;
}

// ------------------------------------------------ building a day

class Builder {
 public:
  // Keeps references to the day and the generator, so both must outlive the builder. Start has to
  // come first, as Last and CruiseUntilUnits need at least one sample.
  Builder(Day& day, std::mt19937& rng) : d_(day), rng_(rng) {}

  int64_t Now() const { return d_.s.empty() ? t_ : d_.s.back().t; }
  int Speed() const { return d_.s.empty() ? 0 : d_.s.back().kmh; }
  size_t Last() const { return d_.s.size() - 1; }

  void Start(int64_t t, int kmh) {
    t_ = t;
    Push(t, kmh, 0);
  }
  void Step(int kmh, int code = 0) { Push(Now() + 1, kmh, code); }
  void Gap(int64_t seconds, int kmh) { Push(Now() + seconds, kmh, 0); }
  // Gentle change toward a speed, at most 2 km/h a second.
  void RampTo(int kmh) {
    while (Speed() != kmh) Step(Speed() + std::clamp(kmh - Speed(), -2, 2));
  }
  // Cruising with ±1 km/h wobble around the current speed.
  void Cruise(int seconds) {
    // The base is fixed at entry, so the random walk cannot drift more than 3 km/h from it; the
    // speed afterwards may still differ from the one before.
    const int base = Speed();
    for (int i = 0; i < seconds; ++i) {
      int v = Speed() + int(rng_() % 3) - 1;
      v = std::clamp(v, base - 3, base + 3);
      Step(v);
    }
  }
  // Steps until the last sample's seconds units digit satisfies the test.
  template <typename F>
  void CruiseUntilUnits(F ok) {
    while (!ok(int(SecsOfDay(d_.s.back()) % 10))) Step(Speed());
  }
  void Plant(std::string what, size_t index, size_t start, std::string why = {}) {
    d_.planted.push_back({std::move(what), index, start, std::move(why)});
  }

  // A jump of delta km/h from one second to the next.
  void Jump(int delta, bool pairedDigits) {
    // Waiting repeats the current speed, so the pair differs by exactly delta. A last digit up to
    // 8 makes the next second its successor; a 9 forces the step to 0 that the pairing rule
    // refuses.
    CruiseUntilUnits([&](int u) { return pairedDigits ? u <= 8 : u == 9; });
    Step(Speed() + delta);
  }

  // A stop whose event spans `span` seconds: from the last sample at 12 km/h
  // (the last before the car falls below 10) to the last slow sample.
  void Stop(int span, int64_t gapInside = 0) {
    // The changes of 4 km/h around a stop stay below both limits, so a stop adds no sudden event
    // of its own.
    RampTo(12);
    const size_t start = Last();
    Step(8);
    Step(4);
    // Four of the span's seconds go to the steps 8, 4, 4 and 8; the rest stand still. A span of
    // 300 has 296 zeros, which puts the last slow sample 300 s after the start sample.
    const int zeros = span - 4;
    const int before = gapInside > 0 ? zeros / 2 : zeros;
    for (int i = 0; i < before; ++i) Step(0);
    if (gapInside > 0) {
      // The gap itself brings one zero sample, hence the loop from 1. Its length comes on top of
      // the span: 400 with a gap of 1800 ends 2199 s after the start, though the label says 400.
      Gap(gapInside, 0);
      for (int i = 1; i < zeros - before; ++i) Step(0);
    }
    Step(4);
    Step(8);
    const size_t end = Last();
    Step(12);
    Plant("stop of " + std::to_string(span) + " s" +
              (gapInside ? " with the ignition off inside" : ""),
          end, start);
  }

 private:
  void Push(int64_t t, int kmh, int code) {
    Sample s;
    s.t = t;
    s.kmh = kmh;
    s.code = code;
    if (d_.s.empty()) {
      s.lat = 37 * 600000 + 35 * 10000 + 1234;
      s.lon = 127 * 600000 + 1 * 10000 + 5000;
    } else {
      // about 0.54 m of latitude per ten-thousandth of a minute ... north-east
      const int64_t step = (int64_t(d_.s.back().kmh) * 10000) / 3600 * 10000 / 18520;
      // The distance comes from the previous sample's speed and covers one second, whatever the
      // time between the samples, so a gap hardly moves the car. The divisions truncate at each
      // stage: 40 km/h gives 111, then 59 units of latitude and 29 of longitude.
      s.lat = d_.s.back().lat + step;
      s.lon = d_.s.back().lon + step / 2;
    }
    d_.s.push_back(s);
  }
  Day& d_;
  std::mt19937& rng_;
  int64_t t_ = 0;
};

void PlantJumps(Builder& b, bool braking) {
  // delta, paired digits, what it is
  struct J {
    int delta;
    bool paired;
    const char* what;
  };
  // The last three rows are meant to be missed, each by a different rule: the strict threshold,
  // the 30 km/h ceiling and the digit pairing.
  static const J kAccel[] = {{7, true, "band 1"},
                             {12, true, "band 2"},
                             {17, true, "band 3"},
                             {25, true, "band 4"},
                             {30, true, "band 4, the 30 km/h limit"},
                             {5, true, "exactly the threshold"},
                             {34, true, "beyond 30 km/h"},
                             {15, false, "across a ten-second boundary (…9 → …0)"}};
  static const J kBrake[] = {{-12, true, "band 1"},
                             {-17, true, "band 2"},
                             {-22, true, "band 3"},
                             {-27, true, "band 4"},
                             {-30, true, "band 4, the 30 km/h limit"},
                             {-10, true, "exactly the threshold"},
                             {-34, true, "beyond 30 km/h"},
                             {-20, false, "across a ten-second boundary (…9 → …0)"}};
  // Braking starts from a higher speed so that the largest drop, 34 km/h from at least 67, still
  // leaves 33 and cannot look like a stop.
  const int cruise = braking ? 70 : 40;
  for (const J& j : braking ? kBrake : kAccel) {
    b.RampTo(cruise);
    b.Cruise(20);
    b.Jump(j.delta, j.paired);
    b.Plant(std::string(braking ? "sudden braking " : "sudden acceleration ") +
                std::to_string(std::abs(j.delta)) + " km/h, " + j.what,
            b.Last(), b.Last() - 1, "");
    b.Cruise(3);
  }
}

void PlantOverspeed(Builder& b, bool openAtEnd) {
  b.RampTo(70);
  b.Cruise(10);
  // Each change between 2 and 3 closes one run and opens another, so this sequence yields three
  // runs and six lines. The planted start is the code 0 sample before them, six back from the
  // closing one.
  for (int code : {2, 2, 3, 3, 2}) b.Step(b.Speed(), code);
  b.Step(b.Speed(), 0);
  b.Plant("over-speed codes 0,2,2,3,3,2,0", b.Last(), b.Last() - 6, "");
  b.Cruise(10);
  for (int i = 0; i < 30; ++i) b.Step(b.Speed() + (i % 2), 2);
  // Code 1 ends the run just as 0 does, because only 2 and 3 count as over-speed in Expect.
  b.Step(b.Speed(), 1);
  b.Plant("over-speed run of code 2 for 30 s", b.Last(), b.Last() - 30, "");
  b.Cruise(5);
  // Nothing may be appended after this run, or it would get an end line; BuildDay therefore asks
  // for it only in its last step.
  if (openAtEnd) {
    for (int i = 0; i < 8; ++i) b.Step(b.Speed(), 3);
    b.Plant("over-speed run of code 3 open at the end of the file", b.Last(), b.Last() - 7,
            "no end line: the file ends during the run");
  }
}

Day BuildDay(const QDate& date, int k, bool fullDay, std::mt19937& rng) {
  Day day;
  day.date = date;
  Builder b(day, rng);
  if (fullDay) {
    b.Start(0, 30);
    // One round takes far less than 4000 s, so the last one begun before 82 399 ends within the
    // day. The steps after the loop then fill up to 86 399, which makes 86 400 samples.
    while (b.Now() < 86399 - 4000) {
      b.Cruise(600);
      PlantJumps(b, false);
      PlantJumps(b, true);
      PlantOverspeed(b, false);
      b.Stop(120);
      b.Stop(420);
    }
    b.RampTo(40);
    while (b.Now() < 86399) b.Step(b.Speed());
    return day;
  }
  // Start times vary with the day number so that files do not all begin alike: day 2 starts at
  // 21600 + 840 + 26 = 22466 s, or 06:14:26.
  const int64_t start = 6 * 3600 + (k % 20) * 420 + (k % 7) * 13;
  if (k == 0) {
    // The file begins idling: the event opens at the file's first sample.
    b.Start(start, 0);
    // The first slow sample has no fast one before it, so the event is planted from index 0 and
    // lasts 402 s.
    for (int i = 0; i < 400; ++i) b.Step(0);
    b.Step(4);
    b.Step(8);
    b.Plant("idling from the first sample", b.Last(), 0, "");
    b.Step(12);
  } else {
    b.Start(start, 0);
    for (int i = 0; i < 15; ++i) b.Step(0);
  }
  b.RampTo(40);
  b.Cruise(60);
  PlantJumps(b, false);
  PlantJumps(b, true);
  PlantOverspeed(b, false);
  b.Stop(120);
  // This and the next stop lie on either side of the strict limit: 300 s is not reported, 301 s
  // is.
  b.Stop(300);
  b.Stop(301);
  b.Stop(900 + k * 7);
  b.Stop(400, 1800);
  // An acceleration across an ignition-off gap is never compared.
  b.RampTo(40);
  b.Cruise(5);
  b.CruiseUntilUnits([](int u) { return u <= 8; });
  // 2401 s moves the units digit on by one, so the pair would pass the digit test and only the gap
  // rule excludes it. Waiting for a digit up to 8 beforehand is what makes this hold.
  b.Gap(40 * 60 + 1, 60);
  b.Plant("sudden acceleration 20 km/h across an ignition-off gap", b.Last(), b.Last() - 1, "");
  b.Cruise(5);
  b.RampTo(45);
  b.Cruise(120);
  if (k == 2) {
    // Late drive with a stop across midnight.
    b.Gap(23 * 3600 + 50 * 60 - b.Now(), 30);
    b.Cruise(120);
    b.RampTo(12);
    while (b.Now() < 23 * 3600 + 55 * 60) b.Step(12);
    // This sample falls on 23:55:00 and the last slow one on 00:05:00, so the stop has samples on
    // both dates.
    const size_t s = b.Last();
    b.Step(8);
    b.Step(4);
    while (b.Now() < 86400 + 5 * 60 - 2) b.Step(0);
    b.Step(4);
    b.Step(8);
    b.Plant("stop across midnight", b.Last(), s, "");
    b.Step(12);
    b.RampTo(40);
    b.Cruise(60);
  } else {
    PlantOverspeed(b, k % 3 == 1);
  }
  return day;
}

// ------------------------------------------------ expectations

struct Expected {
  std::vector<std::string> park, accel, decel, overspeed;
};

// Gives the result lines for one kind in the order the events were planted. With notes not null it
// also records the verdict on each event, including those not found.
Expected Expect(const Day& d, Kind k, std::vector<std::string>* notes) {
  Expected e;
  // Sudden accelerations and brakings: the planted jumps the rules can see.
  for (const Planted& p : d.planted) {
    const bool accel = p.what.rfind("sudden acceleration", 0) == 0;
    const bool brake = p.what.rfind("sudden braking", 0) == 0;
    if (!accel && !brake) continue;
    const Sample& a = d.s[p.start];
    const Sample& b = d.s[p.index];
    // The operands are swapped for braking, so the difference is positive for both and the same
    // comparisons serve.
    const int64_t diff = accel ? Diff(k, a.kmh, b.kmh) : Diff(k, b.kmh, a.kmh);
    const int64_t threshold = accel ? kUpSpeed : kDownSpeed;
    std::string why;
    // The order of these tests decides which reason the notes give when several rules exclude the
    // same pair.
    if (GapBefore(d, p.index))
      why = "an ignition-off gap runs no detector";
    else if (!UnitsPaired(a, b))
      why = "the seconds' units digits do not follow each other";
    else if (diff <= threshold)
      why = "a difference of " + std::to_string(diff) + " is not above the threshold";
    else if (diff > 30)
      why = "a difference of " + std::to_string(diff) + " is a measurement jump";
    if (why.empty()) {
      (accel ? e.accel : e.decel)
          .push_back(DateText(d, a) + ',' + TimeText(k, a) + ',' + std::to_string(diff) + ',' +
                     DecimalText(a.lat, 2) + ',' + DecimalText(a.lon, 3));
    }
    if (notes)
      notes->push_back(
          d.date.toString("yyyy-MM-dd").toStdString() + " " + TimeText(k, a) + " " + p.what + ": " +
          (why.empty() ? "found (" + std::to_string(diff) + ")" : "not found, " + why));
  }
  // Stops: the event spans from the last fast sample to the last slow one.
  for (const Planted& p : d.planted) {
    if (p.what.find("stop") == std::string::npos && p.what.find("idling") == std::string::npos)
      continue;
    const Sample& a = d.s[p.start];
    const Sample& b = d.s[p.index];
    int64_t duration;
    const bool crossesDay = DateOf(d, a) != DateOf(d, b);
    if (crossesDay) {
      // (last same-day time − start) + time of the end sample
      int64_t lastSameDay = SecsOfDay(a);
      // Finds the last sample still on the starting date, whose time stands in for midnight.
      for (size_t i = p.start + 1; i < p.index; ++i)
        if (DateOf(d, d.s[i]) == DateOf(d, a)) lastSameDay = SecsOfDay(d.s[i]);
      // The second between the last sample of one day and the first of the next is not counted.
      // From 23:55:00 to 00:05:00 this gives 86399 − 86100 + 300 = 599 s, not 600.
      duration = lastSameDay - SecsOfDay(a) + SecsOfDay(b);
    } else {
      duration = SecsOfDay(b) - SecsOfDay(a);
    }
    // Gaps inside a stop are not looked at here, so ignition-off time counts towards its duration.
    const bool visible = duration > kStopSeconds;
    if (visible) {
      char dur[32];
      std::snprintf(dur, sizeof dur, "%02lld:%02lld:%02lld", (long long)(duration / 3600),
                    (long long)(duration % 3600 / 60), (long long)(duration % 60));
      e.park.push_back(DateText(d, a) + ',' + DateText(d, b) + ',' + TimeText(k, a) + ',' +
                       TimeText(k, b) + ',' + dur + ',' + DecimalText(a.lat, 2) + ',' +
                       DecimalText(a.lon, 3));
    }
    if (notes)
      notes->push_back(
          d.date.toString("yyyy-MM-dd").toStdString() + " " + TimeText(k, a) + " " + p.what + ": " +
          (visible
               ? "found (" + std::to_string(duration) + " s)"
               : "not found, " + std::to_string(duration) + " s is not longer than the stop time"));
  }
  // Over-speed runs: start and end lines where the code changes between two
  // compared samples; a run still open at the end of the file has no end.
  int run = 0;
  auto line = [&](char letter, const Sample& s) {
    return letter + DateText(d, s) + ',' + TimeText(k, s) + ',' + std::to_string(Whole(k, s.kmh)) +
           ',' + DecimalText(s.lat, 2) + ',' + DecimalText(s.lon, 3);
  };
  // Starts at 1 because a run is recognised only on a sample that has a predecessor.
  for (size_t i = 1; i < d.s.size(); ++i) {
    // A sample after a gap is skipped without touching `run`, so a run open before the gap stays
    // open across it.
    if (GapBefore(d, i)) continue;
    const int c = d.s[i].code;
    if (c == 2 || c == 3) {
      if (c == run) continue;
      // An end line carries the last sample of the old run, while the start line below carries the
      // first of the new one.
      if (run) e.overspeed.push_back(line('E', d.s[i - 1]));
      e.overspeed.push_back(line('S', d.s[i]));
      run = c;
    } else if (run) {
      e.overspeed.push_back(line('E', d.s[i - 1]));
      run = 0;
    }
  }
  if (notes)
    for (const Planted& p : d.planted)
      if (p.what.rfind("over-speed", 0) == 0)
        notes->push_back(d.date.toString("yyyy-MM-dd").toStdString() + " " +
                         TimeText(k, d.s[p.start]) + " " + p.what +
                         (p.why.empty() ? "" : ": " + p.why));
  return e;
}

// ------------------------------------------------ writing

std::string GpsLine(const Day& d, const Sample& s, bool valid = true) {
  // The knots are those of SpeedText, written with the same three decimals.
  return RmcSentence(DateOf(d, s), SecsOfDay(s), valid, s.lat, s.lon, (s.kmh + 0.5) / 1.852, 45.0,
                     s.code);
}

std::string GgaLine(const Sample& s) { return GgaSentence(SecsOfDay(s), s.lat, s.lon); }

std::string CsvLine(const Day& d, const Sample& s, char flag = '1') {
  ObdValues obd;
  // The recorder values follow the speed so that rows look plausible; fields not set here keep
  // their defaults.
  obd.rpm = 800 + s.kmh * 30;
  obd.throttle = s.kmh / 3;
  obd.load = 20 + s.kmh / 4;
  obd.gx = 0.01;
  obd.gy = -0.02;
  obd.gz = 0.98;
  return CsvRow("QRV-12GA3456", flag, DateOf(d, s), SecsOfDay(s), s.lat, s.lon, s.kmh, obd, s.code);
}

// Lines that are not samples, put between samples: they must change nothing.
void Noise(Kind k, const Day& d, size_t i, std::mt19937& rng, std::string& out) {
  const Sample& s = d.s[i];
  // Six of the forty outcomes can add a line, about one sample in seven; each adds at most one,
  // which the line count in Generate relies on.
  switch (rng() % 40) {
    case 0:  // an invalid fix / invalid row for the same second
      out += (k == kGps ? GpsLine(d, s, false) : CsvLine(d, s, '0')) + "\r\n";
      break;
    case 1:  // a line cut short
      out += (k == kGps ? GpsLine(d, s) : CsvLine(d, s)).substr(0, 30) + "\r\n";
      break;
    case 2:  // too short to be looked at
      out += "$GP*00\r\n";
      break;
    case 3:  // a copy of an earlier sample arrives late and is dropped
      // The copy is two samples old. The gap tests keep it within the same unbroken stretch, so
      // that it is late by seconds and not by a whole ignition-off period.
      if (i >= 3 && !GapBefore(d, i) && !GapBefore(d, i - 1) && !GapBefore(d, i - 2))
        out += (k == kGps ? GpsLine(d, d.s[i - 2]) : CsvLine(d, d.s[i - 2])) + "\r\n";
      break;
    case 4:  // garbage bytes
      // The explicit length of 17 includes the literal's closing zero byte, so the line contains a
      // NUL as well.
      out += std::string("\x01\xfe garbage, ,,,\xff", 17) + "\r\n";
      break;
    case 5:
      out += "\r\n";
      break;
    default:
      break;
  }
}

bool WriteFile(const QString& path, const std::string& bytes, QString* error) {
  return WriteLogFile(path, bytes, error);
}

// An empty list gives an empty file, so a result file is written even when no event is expected.
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

}  // namespace

bool Generate(const Options& o, const QString& folder, Summary* summary, QString* error) {
  if (!o.from.isValid() || o.days < 1 || o.days > 400) {
    if (error) *error = QStringLiteral("a valid start date and 1 to 400 days are needed");
    return false;
  }
  if (!QDir().mkpath(folder)) {
    if (error) *error = QStringLiteral("cannot create %1").arg(folder);
    return false;
  }
  Summary sum;
  Expected all[2];
  std::vector<std::string> notes;
  // Drives only the samples. It is created once for all days, so the same options and seed give
  // the same drives.
  std::mt19937 rng(o.seed);
  for (int k = 0; k < o.days; ++k) {
    const QDate date = o.from.addDays(k);
    // Built once per day and outside the loop over the kinds, so both logs describe the same
    // drive.
    const Day day = BuildDay(date, k, o.fullDays, rng);
    sum.days += 1;
    sum.samples += int64_t(day.s.size());
    for (Kind kind : {kGps, kCsv}) {
      if ((kind == kGps && !o.writeGps) || (kind == kCsv && !o.writeCsv)) continue;
      std::string bytes;
      bytes.reserve(day.s.size() * 90);
      // Noise has its own generator for each day and kind, so leaving out one kind changes neither
      // the drive nor the other kind's noise. Seed 1, day 2, CSV gives 7919 + 62 + 1 = 7982;
      // larger values wrap around as unsigned.
      std::mt19937 noise(o.seed * 7919u + uint32_t(k) * 31u + uint32_t(kind));
      int64_t lines = 0;
      if (kind == kCsv && !o.fullDays) {
        bytes += std::string(kCsvHeader) + "\r\n";
        ++lines;
      }
      for (size_t i = 0; i < day.s.size(); ++i) {
        bytes += (kind == kGps ? GpsLine(day, day.s[i]) : CsvLine(day, day.s[i])) + "\r\n";
        ++lines;
        if (!o.fullDays) {
          if (kind == kGps) {
            bytes += GgaLine(day.s[i]) + "\r\n";
            ++lines;
          }
          // Noise often adds nothing, so the size shows whether there is a line to count.
          const size_t before = bytes.size();
          Noise(kind, day, i, noise, bytes);
          if (bytes.size() != before) ++lines;
        }
      }
      sum.lines = lines;
      const QString name = date.toString("yyyyMMdd") +
                           (kind == kGps ? QStringLiteral(".gps") : QStringLiteral(".csv"));
      if (!WriteFile(folder + u'/' + name, bytes, error)) return false;
      // Only one kind supplies the notes, or each event would be listed twice: CSV when it is
      // written, otherwise GPS. The differences quoted there are those of that kind.
      std::vector<std::string>* n = (kind == kCsv || !o.writeCsv) ? &notes : nullptr;
      const Expected e = Expect(day, kind, n);
      // Appends day after day, so each result file covers the whole period in date order.
      for (auto [to, from] :
           {std::pair{&all[kind].park, &e.park}, std::pair{&all[kind].accel, &e.accel},
            std::pair{&all[kind].decel, &e.decel}, std::pair{&all[kind].overspeed, &e.overspeed}})
        to->insert(to->end(), from->begin(), from->end());
    }
    sum.planted += int(day.planted.size());
  }
  for (Kind kind : {kGps, kCsv}) {
    if ((kind == kGps && !o.writeGps) || (kind == kCsv && !o.writeCsv)) continue;
    const QString dir =
        folder + (kind == kGps ? QStringLiteral("/expected/gps") : QStringLiteral("/expected/csv"));
    QDir().mkpath(dir);
    if (!WriteFile(dir + QStringLiteral("/Park.txt"), Join(all[kind].park), error) ||
        !WriteFile(dir + QStringLiteral("/Accel.txt"), Join(all[kind].accel), error) ||
        !WriteFile(dir + QStringLiteral("/Decel.txt"), Join(all[kind].decel), error) ||
        !WriteFile(dir + QStringLiteral("/Overspeed.txt"), Join(all[kind].overspeed), error))
      return false;
  }
  if (!WriteFile(folder + QStringLiteral("/planted-events.txt"), Join(notes), error)) return false;
  // The summary is filled only on full success; after a failure it is untouched, though files
  // already written stay in the folder.
  if (summary) *summary = sum;
  return true;
}

}  // namespace drivelogsim
