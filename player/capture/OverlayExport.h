#pragma once
// Exporting one camera of a recording through GStreamer: the whole recording
// or a time range, with the recording's time, speed and position burnt into
// the picture or without.
//
// - With the overlay: demux → decode → the telemetry text of each frame's
//   time (TelemetryOverlay.h) → H.264 (x264's fastest preset, which keeps 1080p
//   well above twice real time on two cores) → MP4. A range starts at its first frame
//   exactly (decoding from the keyframe before it).
// - Without: demux → parse → MP4, nothing re-encoded; a range starts at the
//   keyframe at or before `from`, so it may begin up to one keyframe
//   interval early.
// - Audio (the first track) goes along unchanged when MP4 carries it; PCM
//   makes the file QuickTime-flavoured (the same container, brand "qt  ")
//   rather than re-encoding it.
//
// The output is written to a temporary file beside the target (a hidden
// name in the target's folder) and renamed over the target only when the
// muxer has finished it and it is flushed to the device, the same rule as
// ClipCopy: a cancelled or failed export leaves no partial file and never
// touches an existing target.
//
// Threads: OverlayExport's methods are called from one thread (the user-
// interface thread); the export runs on a thread the object owns and on
// GStreamer's streaming threads. The window polls Fraction()/Finished() on a
// timer; nothing calls back into it. The overlay draws text with Qt's fonts
// on a streaming thread, so a QGuiApplication must exist.
// Ownership: the destructor cancels a running export and waits for its
// thread (a cancel is seen within 100 ms; the pipeline then stops and the
// temporary file is removed, well under a second).

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "player/capture/ClipCopy.h"

namespace capture {

// The dialogs drive a copy and an export alike; they end the same ways.
using ExportResult = CopyResult;

enum class ExportChannel {
  kFront = 0,  // the recording's first video stream
  kRear = 1,   // its second
};

struct ExportRequest {
  QString source;  // the recording (a regular file)
  QString target;  // the file to write; an existing one is replaced only on success
  ExportChannel channel = ExportChannel::kFront;
  bool overlay = false;
  // The range in seconds of the recording; `to` < 0 means to its end, and a
  // `to` past the end is the end. from 0, to < 0 is the whole recording.
  double fromSeconds = 0.0;
  double toSeconds = -1.0;
};

// The export on the calling thread. `progress` (optional) is called about
// ten times a second with the fraction done (0 to 1); returning false
// cancels. `errorText` gets a reason on kFailed.
ExportResult ExportRecording(const ExportRequest& request,
                             const std::function<bool(double)>& progress,
                             QString* errorText = nullptr);

class OverlayExport : public FileJob {
 public:
  OverlayExport() = default;
  ~OverlayExport();

  // Starts the export; false when one is still running. A finished export's
  // result is forgotten. Cancel stops it within about 100 ms.
  bool Start(const ExportRequest& request);
  // The fraction done, 0 to 1.
  double Fraction() const { return fraction_.load(); }

 private:
  std::atomic<double> fraction_{0.0};
};

}  // namespace capture
