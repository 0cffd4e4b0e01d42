#pragma once
// The evidence pack: one folder a user hands to an insurer or the police,
// holding everything about a stretch of a drive and the means to check it.
//
//   clip-NAME.mp4        per recording of the range: both cameras side by
//                        side (the front alone when the recording has no
//                        rear camera) with the time, speed and position
//                        burnt in and the sound
//   original/NAME        the untouched recordings the range came from
//   track.gpx            the range's GPS track (TrackFiles.h)
//   telemetry.csv        the range's G-sensor samples and GPS fixes
//   still-NN-KIND.jpg    a picture from the clip at each marked event
//   summary.pdf          time, place, speed chart, route, events, files and
//                        their SHA-256 (PackSummary.h)
//   SHA256SUMS           every other file's SHA-256 in `sha256sum` format
//                        (two spaces between sum and name), so
//                        `sha256sum -c SHA256SUMS` checks the folder
//
// The folder is built under a hidden name beside it that no one else has
// (".NAME.part-PID-N", made with mkdir, which fails rather than share a
// folder) and every file in it is created exclusively; only when every file
// is written and flushed to the device is the folder renamed to its name,
// refusing to replace anything that appeared there meanwhile. A full disk, a
// pulled card, a cancel or any failure removes the hidden folder; the pack's
// name then never exists, so a pack folder found by that name is complete.
//
// The range is given on the trip's clock (one recording: its own clock),
// from `fromSeconds` to `toSeconds`: each recording starts at its offset
// (recordings::Trip::offsets), or, without offsets, where the one before it
// ends.
//
// Threads: any one thread at a time; it blocks for the length of the work
// (re-encoding dominates: about half the range's length on two cores).
// Text and the summary are drawn with Qt's fonts and the clip's overlay too,
// so a QGuiApplication must exist (the tool uses "offscreen").

#include <QString>
#include <functional>
#include <vector>

namespace review {

struct PackRequest {
  // One recording, or the consecutive recordings of one trip in order.
  std::vector<QString> recordings;
  // Where each recording starts on the trip's clock; empty: end to end.
  std::vector<double> offsets;
  double fromSeconds = 0.0;
  double toSeconds = -1.0;  // < 0: to the end of the last recording
  QString folder;           // the pack folder to make; must not exist yet
};

enum class PackResult { kDone, kCancelled, kFailed };

// Writes the pack. `progress` (optional) gets the fraction done (0 to 1)
// between steps and about ten times a second while a clip is made;
// returning false cancels. `error` gets the reason on kFailed.
PackResult MakeEvidencePack(const PackRequest& request, const std::function<bool(double)>& progress,
                            QString* error);

}  // namespace review
