#pragma once
// Exporting a recording through GStreamer: the whole recording or a time
// range, of one camera or both (side by side, or the rear as a picture in
// the front's picture), with the recording's time, speed and position burnt
// into the picture or without.
//
// - Both cameras: each decoded, laid out as LayoutFor says into one picture,
//   then (with the overlay) the telemetry text, H.264 and MP4 as below.
//   Side by side keeps each camera at its own size, so nothing of either
//   picture is scaled away.
// - With the overlay, one camera: demux → decode → the telemetry text of each frame's
//   time (TelemetryOverlay.h) → H.264 (x264's fastest preset, which keeps 1080p
//   well above twice real time on two cores) → MP4. A range starts at its first frame
//   exactly (decoding from the keyframe before it).
// - Without, one camera: demux → parse → MP4, nothing re-encoded; a range starts at the
//   keyframe at or before `from`, so it may begin up to one keyframe
//   interval early.
// - Audio (the first track) goes along unchanged, with or without the
//   overlay and for every channel choice, when MP4 carries it; PCM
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

#include <QRect>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "player/capture/ClipCopy.h"
#include "player/capture/TelemetryOverlay.h"

namespace capture {

// The dialogs drive a copy and an export alike; they end the same ways.
using ExportResult = CopyResult;

enum class ExportChannel {
  kFront = 0,             // the recording's first video stream
  kRear = 1,              // its second
  kBoth = 2,              // both side by side, the front on the left
  kPictureInPicture = 3,  // the front with the rear small in one corner
};
// "front", "rear", "both", "pip" and back; false for any other text.
bool ParseExportChannel(const QString& text, ExportChannel* channel);
const char* ExportChannelName(ExportChannel channel);

// Where each camera's picture lies in the exported picture. Sizes and
// corners are even, as 4:2:0 video needs them.
// - front / rear: the camera's own picture (its size made even).
// - both: width front + rear, height the taller of the two; each camera at
//   its own size, vertically centred, the front on the left; black around.
// - picture in picture: the front's size; the rear scaled to a quarter of
//   the front's width (its proportions kept) in the right-hand corner
//   vertically opposite the overlay's corner, so the two never meet: at the
//   bottom it sits above the camera's own stamp line (a tenth of the
//   picture's height), at the top half a line of text down.
// An empty `rear` rectangle means the rear is not shown; an empty output
// means the layout needs a camera the recording lacks.
struct ExportLayout {
  QSize output;
  QRect front;
  QRect rear;
};
ExportLayout LayoutFor(ExportChannel channel, QSize front, QSize rear, OverlayCorner corner);

struct ExportRequest {
  QString source;  // the recording (a regular file)
  QString target;  // the file to write; an existing one is replaced only on success
  ExportChannel channel = ExportChannel::kFront;
  bool overlay = false;
  // The corner of the overlay's box in the exported picture.
  OverlayCorner corner = kDefaultOverlayCorner;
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
