/*
 * Finds a recording's shocks, hard speed changes and event start and returns them as one list in
 * time order. ShockRuleForRecording turns the level in the card's settings file into a threshold,
 * FindShocks applies it to the G-sensor samples, and FindSpeedChanges passes the GPS fixes to the
 * driving analyser's detector. FindMarkers merges the results; its caller supplies the rule, so
 * the settings file is not looked up there.
 */
#include "player/review/EventMarkers.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "analyser/analysis/Detectors.h"
#include "settingstool/DeviceSettingsFile.h"

namespace review {

namespace {

// The G-sensor counts 1/64 g.
constexpr double kCountsPerG = 64.0;
// The camera's factory level.
constexpr int kFactoryLevel = 6;
// Peaks of one knock lie within this of each other.
constexpr double kMergeSeconds = 1.0;

// Both tables are in g and indexed by level minus 1: level 6 gives 1.0 here and 0.9 in the table
// below.
constexpr double kThresholds[8] = {0.6, 0.7, 0.8, 0.9, 0.95, 1.0, 1.1, 1.2};
constexpr double kThresholdsIgnoringVertical[8] = {0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.2};

}  // namespace

const char* MarkerKindName(MarkerKind kind) {
  switch (kind) {
    case MarkerKind::kShock:
      return "shock";
    case MarkerKind::kEventStart:
      return "event recording";
    case MarkerKind::kHardBraking:
      return "hard braking";
    case MarkerKind::kHardAcceleration:
      return "hard acceleration";
  }
  return "marker";
}

ShockRule ShockRuleForLevel(int level, bool ignoreVertical) {
  ShockRule rule;
  rule.ignoreVertical = ignoreVertical;
  // Level 0 has to be caught before the range check, which would turn it into the factory level.
  // The threshold keeps its default, so users of the rule must look at enabled.
  if (level == 0) {
    rule.enabled = false;
    return rule;
  }
  // A level out of range reads as the factory level, as the camera reads it.
  if (level < 1 || level > 8) level = kFactoryLevel;
  rule.thresholdG =
      ignoreVertical ? kThresholdsIgnoringVertical[level - 1] : kThresholds[level - 1];
  return rule;
}

ShockRule ShockRuleForRecording(const QString& recordingPath) {
  QDir dir = QFileInfo(recordingPath).absoluteDir();
  // The first round looks inside the recording's own folder, the next two in its parent and
  // grandparent. The nearest settings file wins.
  for (int up = 0; up < 3; ++up) {
    const QString candidate = dir.filePath(QString::fromLatin1(quillon::kSettingFolderName) + u'/' +
                                           QString::fromLatin1(quillon::kSettingsFileName));
    const QFileInfo info(candidate);
    if (info.isFile()) {
      quillon::DevicePreferences prefs;
      quillon::LoadDeviceSettings(candidate, prefs);
      ShockRule rule = ShockRuleForLevel(prefs.gSensorLevel, prefs.ignoreVertical != 0);
      rule.source = candidate;
      return rule;
    }
    // cdUp fails at the root, which ends the search early.
    if (!dir.cdUp()) break;
  }
  return ShockRuleForLevel(kFactoryLevel, false);
}

double ShockStrength(const telemetry::CGSensorData& s, const ShockRule& rule) {
  const double x = s.x / kCountsPerG, y = s.y / kCountsPerG;
  // At rest the vertical axis reads 64 counts, or 1 g, which is taken off. Counts of 48, 64 and 64
  // give 0.75, 1 and 0 g, a strength of 1.25 g.
  const double z = rule.ignoreVertical ? 0.0 : s.z / kCountsPerG - 1.0;
  return std::sqrt(x * x + y * y + z * z);
}

std::vector<Marker> FindShocks(const std::vector<telemetry::CGSensorData>& samples,
                               const ShockRule& rule) {
  std::vector<Marker> out;
  if (!rule.enabled) return out;
  double lastAboveSeconds = -1e9;
  for (const telemetry::CGSensorData& s : samples) {
    const double g = ShockStrength(s, rule);
    // A sample exactly at the threshold is no shock.
    if (g <= rule.thresholdG) continue;
    const double t = s.time / 1000.0;
    // The second is counted from the last sample above the threshold, not from the marker, so a
    // long shake stays one shock. At a threshold of 1.0, samples of 1.1, 1.5 and 1.2 g at 2.0, 2.8
    // and 3.6 s give one marker, at 2.8 s with 1.5 g.
    if (!out.empty() && t - lastAboveSeconds < kMergeSeconds) {
      if (g > out.back().value) {
        out.back().value = g;
        out.back().seconds = t;
      }
    } else {
      out.push_back({MarkerKind::kShock, t, g});
    }
    // Weaker samples move this on too; otherwise a long run would split after its peak.
    lastAboveSeconds = t;
  }
  return out;
}

std::vector<Marker> FindSpeedChanges(const std::vector<telemetry::CGPSData>& fixes) {
  std::vector<analysis::SpeedSample> samples;
  // Runs parallel to samples: both grow only for fixes that pass the checks, so an event's index
  // into samples also finds its time in the recording. Filling one without the other would shift
  // the markers.
  std::vector<uint32_t> times;
  for (const telemetry::CGPSData& f : fixes) {
    if (!f.valid) continue;
    const auto utc = telemetry::FixUtcMs(f);
    if (!utc) continue;
    // Whole seconds of the clock: the rule pairs fixes by their seconds'
    // units digits, as the drive log's lines are paired.
    samples.push_back({*utc / 1000, f.GetSpeed()});
    times.push_back(f.time);
  }
  std::vector<Marker> out;
  for (const analysis::SuddenChangeEvent& e : analysis::FindSuddenChanges(samples)) {
    const bool braking = e.kind == analysis::SpeedChange::Braking;
    out.push_back({braking ? MarkerKind::kHardBraking : MarkerKind::kHardAcceleration,
                   times[e.index] / 1000.0, double(braking ? -e.changeKmh : e.changeKmh)});
  }
  return out;
}

bool IsEventRecording(const QString& recordingPath) {
  // Only the folder directly holding the file counts, so a recording in a subfolder of EVENT is
  // not an event recording.
  const QString folder = QFileInfo(recordingPath).absoluteDir().dirName().toUpper();
  return folder == QLatin1String("EVENT") || folder == QLatin1String("EVENT_N");
}

std::vector<Marker> FindMarkers(const QString& recordingPath, const telemetry::CTextData& data,
                                const ShockRule& rule) {
  std::vector<Marker> out = FindShocks(data.GSensorSamples(), rule);
  for (const Marker& m : FindSpeedChanges(data.GpsFixes())) out.push_back(m);
  if (IsEventRecording(recordingPath)) out.push_back({MarkerKind::kEventStart, 0.0, 0.0});
  // The sort is stable, so at equal times shocks come before speed changes, and the event start
  // comes after both.
  std::stable_sort(out.begin(), out.end(),
                   [](const Marker& a, const Marker& b) { return a.seconds < b.seconds; });
  return out;
}

}  // namespace review
