#pragma once
// The marked moments of a recording that a reviewer jumps to: shocks the
// G-sensor felt, the start of an event recording, and hard braking and
// acceleration from the GPS speed.
//
// A shock is a run of G-sensor samples whose strength lies above the shock
// threshold; its marker sits at the run's strongest sample. The strength of a
// sample is how far it lies from rest: sqrt(x² + y² + (z − 1 g)²), the
// vertical term left out when the camera is set to ignore vertical
// vibration. The threshold is the camera's own, from the G-sensor level of
// the card's settings file "SETTING/HX_Setting.cfg" (levels 1-8: 0.6, 0.7,
// 0.8, 0.9, 0.95, 1.0, 1.1, 1.2 g, or 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0,
// 1.2 g while vertical vibration is ignored); a card without the file gets
// the camera's factory level 6, 1.0 g. Level 0 (the camera's G-sensor off)
// marks no shocks: the camera itself saw none.
//
// Hard braking and acceleration are the driving analyser's sudden changes,
// found by its own detector (analysis::FindSuddenChanges) with its default
// thresholds (more than 10 km/h lost, or 5 km/h gained, between fixes a
// second apart, at most 30 km/h) on the fixes' speeds and clock seconds; the
// marker sits at the pair's earlier fix, where the analyser puts the event.
//
// No Qt Widgets and no media here: plain records in, markers out, on any
// thread.

#include <QString>
#include <optional>
#include <vector>

#include "player/telemetry/TextData.h"

namespace review {

enum class MarkerKind {
  kShock = 0,         // G-sensor peak above the threshold; value: peak strength in g
  kEventStart = 1,    // the start of an event recording; value: 0
  kHardBraking = 2,   // value: the speed change in km/h (negative)
  kHardAcceleration,  // value: the speed change in km/h (positive)
};
// "shock", "event recording", "hard braking", "hard acceleration".
const char* MarkerKindName(MarkerKind kind);

struct Marker {
  MarkerKind kind = MarkerKind::kShock;
  double seconds = 0.0;  // from the start of the recording
  double value = 0.0;    // see MarkerKind
  bool operator==(const Marker&) const = default;
};

// The shock threshold and how a sample's strength is taken.
struct ShockRule {
  double thresholdG = 1.0;
  bool ignoreVertical = false;
  bool enabled = true;  // false for the camera's G-sensor off
  QString source;       // the settings file it came from, empty for the default
};
// The rule of G-sensor level 0-8 with or without vertical vibration.
ShockRule ShockRuleForLevel(int level, bool ignoreVertical);
// The rule of the card the recording lies on: the settings file in a
// "SETTING" folder beside the recording's folder or one or two levels above
// it (a card keeps its recordings in category folders, sometimes one level
// deeper); the factory level when there is none.
ShockRule ShockRuleForRecording(const QString& recordingPath);

// A sample's strength in g under `rule`.
double ShockStrength(const telemetry::CGSensorData& sample, const ShockRule& rule);

// The shocks of `samples` (ascending times, as the recording lists them).
// Runs closer than one second apart count as one shock.
std::vector<Marker> FindShocks(const std::vector<telemetry::CGSensorData>& samples,
                               const ShockRule& rule);

// The hard brakings and accelerations of valid, dated fixes.
std::vector<Marker> FindSpeedChanges(const std::vector<telemetry::CGPSData>& fixes);

// Whether the recording is an event recording: its folder is one of the
// card's event folders ("EVENT", "EVENT_N", any letter case).
bool IsEventRecording(const QString& recordingPath);

// Every marker of a recording, ordered by time: its shocks, its hard brakings
// and accelerations and, for an event recording, its start.
std::vector<Marker> FindMarkers(const QString& recordingPath, const telemetry::CTextData& data,
                                const ShockRule& rule);

}  // namespace review
