#pragma once
// The driving analysis's detectors, each a small class that looks at the
// run's sample pair (the previous and the current accepted sample of a log
// file): parking, one sudden-change rule used for both sudden acceleration
// and sudden braking, and over-speed. They keep only their own state and say
// what they found; writing the event lines and counting them is the
// engine's. No files and no Qt: the library `analyser_detectors` holds them
// with the sample parser, so the player can link them too.
//
// The sudden-change rule also runs on a plain series of (time, speed)
// samples (FindSuddenChanges), for event marks outside the analyser, with
// the analyser's thresholds and the same results.
//
// Not thread-safe: one detector per run (or per series) and thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analyser/analysis/TextRules.h"
#include "analyser/analysis/VavudSample.h"

namespace analysis {

// ------------------------------------------------------------ sudden change

enum class SpeedChange { Acceleration, Braking };

// A whole-km/h change of speed between two samples one second apart that is
// larger than the threshold and at most kLargestChange (a larger jump is a
// measurement fault, not driving). Acceleration looks at the rise from the
// earlier sample to the later, braking at the fall: one rule, the speeds
// taken in opposite order. Stateless; copyable.
class SuddenChangeDetector {
 public:
  static constexpr int64_t kLargestChange = 30;
  // The analyser's default thresholds (whole km/h).
  static constexpr int64_t kDefaultAccelerationKmh = 5;
  static constexpr int64_t kDefaultBrakingKmh = 10;

  SuddenChangeDetector(SpeedChange direction, int64_t thresholdKmh)
      : direction_(direction), threshold_(thresholdKmh) {}

  // Only pairs whose seconds' units digits differ by exactly one (in either
  // direction) are compared, so a ten-second boundary (…9 → …0) never shows
  // a sudden change. Digits are 0-9.
  static bool Compared(int earlierUnitsDigit, int laterUnitsDigit) {
    const int d = laterUnitsDigit - earlierUnitsDigit;
    return d == 1 || d == -1;
  }
  // The pair's change in whole km/h (truncated toward zero after the
  // conversion) when it is a sudden one; nothing otherwise. The speeds are in
  // the log's unit, toKmh converts them (1.852 for knots, 1 for km/h). The
  // seconds rule (Compared) is the caller's.
  // Inline: the run asks it twice for every sample pair.
  std::optional<int64_t> Change(double earlierSpeed, double laterSpeed, double toKmh) const {
    const double change = direction_ == SpeedChange::Acceleration ? laterSpeed - earlierSpeed
                                                                  : earlierSpeed - laterSpeed;
    const int64_t whole = TruncateToWhole(change * toKmh);
    if (!(whole > threshold_ && whole <= kLargestChange)) return std::nullopt;
    return whole;
  }
  // Which of the four bands a sudden change falls in: 0 below threshold + 5,
  // 1 below + 10, 2 below + 15, 3 above.
  int BandOf(int64_t changeKmh) const;

  SpeedChange Direction() const { return direction_; }
  int64_t Threshold() const { return threshold_; }

 private:
  SpeedChange direction_;
  int64_t threshold_;
};

// One sample of a plain series: its clock time in whole seconds (seconds of
// the day, or any count whose units digit is the clock's seconds' units
// digit, such as Unix time) and its speed in km/h.
struct SpeedSample {
  int64_t second = 0;
  double kmh = 0.0;
};

struct SuddenChangeEvent {
  size_t index = 0;  // the pair's earlier sample, where the analyser puts the event
  SpeedChange kind = SpeedChange::Acceleration;
  int64_t changeKmh = 0;
  int band = 0;  // SuddenChangeDetector::BandOf
};

struct SuddenChangeThresholds {
  int64_t accelerationKmh = SuddenChangeDetector::kDefaultAccelerationKmh;
  int64_t brakingKmh = SuddenChangeDetector::kDefaultBrakingKmh;
  // A pair at least this far apart is an ignition-off gap and is not looked
  // at (the analyser's stop time, five minutes by default).
  int64_t gapSeconds = 300;
};

// The sudden accelerations and brakings of a series in time order, as the
// analyser finds them in a drive log: a sample earlier than the one before it
// is dropped (the one before stays the pair's earlier sample), equal times
// are looked at, and a pair across a gap is not. Events come in sample order,
// an acceleration before a braking of the same pair.
std::vector<SuddenChangeEvent> FindSuddenChanges(const std::vector<SpeedSample>& samples,
                                                 const SuddenChangeThresholds& thresholds = {});

// ------------------------------------------------------------ parking

// A stop that lasted longer than the stop time: from the last sample at or
// above the parking speed to the last one below it.
struct ParkingEvent {
  std::string startDate, startTime, endDate, endTime;  // as the samples carry them
  std::string latitude, longitude;                     // where it started
  int64_t seconds = 0;                                 // its length
};

// Parking and stopping: a pair whose current speed is below the parking speed
// opens an event at the previous sample (unless the pair is a gap of at least
// the stop time); the first pair back at or above the parking speed, or the
// end of the file, closes it at the previous sample, and it counts when it
// lasted more than the stop time. A stop running past midnight keeps the
// length of its first day and adds the time on the next.
class ParkingDetector {
 public:
  ParkingDetector(int64_t parkingSpeedKmh, int64_t stopSeconds)
      : parkingSpeed_(parkingSpeedKmh), stopSeconds_(stopSeconds) {}
  // A new log file: no event open.
  void Reset();
  bool InParking() const { return inParking_; }
  // One pair; currentKmh is the current sample's whole km/h. True when an
  // event ended and counts (Event() holds it until the next one ends).
  bool Step(VavudSample& previous, const VavudSample& current, int64_t currentKmh) {
    if (!inParking_ && currentKmh >= parkingSpeed_) return false;  // moving: the common case
    return Look(previous, current, currentKmh, false);
  }
  // The file ended with previous as its last sample: an open event ends
  // there. True when it counts.
  bool End(VavudSample& previous, const VavudSample& current) {
    return Look(previous, current, 0, true);
  }
  const ParkingEvent& Event() const { return event_; }

 private:
  bool Look(VavudSample& previous, const VavudSample& current, int64_t v, bool forced);
  int64_t Length() const;

  int64_t parkingSpeed_, stopSeconds_;
  bool inParking_ = false;
  ParkingEvent event_;
  // Across midnight: 0 before the first look, 1 on the event's first day,
  // 2 once the day of the month has changed.
  int dayState_ = 0;
  std::string dayOfMonth_;
  int64_t tLast_ = 0, dRun_ = 0;
};

// ------------------------------------------------------------ over-speed

// Runs of the camera's over-speed codes 2 and 3: a run starts at the first
// sample with the code and ends at the sample before the code changes (to
// the other code, which starts a run of its own, or to none). A run still
// open at the end of the file has no end line.
class OverspeedDetector {
 public:
  struct Lines {
    bool endAtPrevious = false;   // the running run ended at the previous sample
    bool startAtCurrent = false;  // a run starts at the current sample
    bool Any() const { return endAtPrevious || startAtCurrent; }
  };
  void Reset() { run_ = 0; }
  // The current sample's code (0-3).
  Lines Step(int currentCode) {
    Lines lines;
    if (currentCode == 2 || currentCode == 3) {
      if (currentCode == run_) return lines;
      lines.endAtPrevious = run_ != 0;
      lines.startAtCurrent = true;
      run_ = currentCode;
    } else if (run_ != 0) {
      lines.endAtPrevious = true;
      run_ = 0;
    }
    return lines;
  }

 private:
  int run_ = 0;  // 0 none, else the running run's code
};

}  // namespace analysis
