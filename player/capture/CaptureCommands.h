#pragma once
// The main window's still capture (command 1003) and clip export (command
// 1045), with their dialogs: the save dialog (QFileDialog in save mode, the
// proposed name, the prompt before overwriting), and for the export a
// progress dialog with Cancel over the copy, which runs off the
// user-interface thread (ClipCopy).
//
// The save dialog is a function so that tests answer it instead of a user.
// User-interface thread only; the commands block in their modal dialogs. The
// description and the host outlive the object.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "player/capture/ClipCopy.h"
#include "player/capture/OverlayExport.h"
#include "player/capture/TelemetryOverlay.h"

class QWidget;
class QProgressDialog;

namespace platform {
class SettingsStore;
}

namespace skin {
class ApplicationDescription;
}
namespace mainwnd {
class IMainWindow;
}

namespace capture {

// What the user chose in a save dialog; an empty path is a cancel.
struct SaveChoice {
  QString path;
  // The export dialog's "with overlay" choice (offered only when an overlay
  // exporter is installed, see CaptureCommands::SetOverlayExporter).
  bool withOverlay = false;
  // The export dialog's clip choices (offered only when a clip exporter is
  // installed, see CaptureCommands::SetClipExporter): the camera, the
  // overlay's corner and the range in seconds (to < 0: to the end).
  ExportChannel channel = ExportChannel::kFront;
  OverlayCorner corner = kDefaultOverlayCorner;
  double fromSeconds = 0.0;
  double toSeconds = -1.0;
};

struct SaveRequest {
  QWidget* parent = nullptr;
  QString caption;
  QString proposedPath;     // a name alone is proposed in the current folder
  QStringList nameFilters;  // Qt name filters, the first selected
  bool offerOverlay = false;
  bool overlayTicked = false;  // the box's state when the dialog opens
  // The export's clip choices: the camera (rear, both and picture in
  // picture only with `rearAvailable`), the overlay's corner, and the range
  // from 0 to `durationSeconds`, each end settable to `positionSeconds` (the
  // playback position) with a button (Alt+I for the start, Alt+O for the end).
  bool offerClipChoices = false;
  bool rearAvailable = false;
  double durationSeconds = 0.0;
  double positionSeconds = 0.0;
  // The range the dialog opens with (the one marked in the window with I
  // and O); to < 0: to the end.
  double fromSeconds = 0.0;
  double toSeconds = -1.0;
  ExportChannel channel = ExportChannel::kFront;  // what the dialog opens with
  OverlayCorner corner = kDefaultOverlayCorner;
};

using SaveDialog = std::function<SaveChoice(const SaveRequest&)>;
// The system's save dialog: QFileDialog in save mode (overwrite prompt on),
// with a "with overlay" check box under it when the request offers one.
SaveChoice RunSaveDialog(const SaveRequest& request);

// The export with the recording's time, speed and position drawn into the
// pictures (a re-encode, not a copy). Returns as a copy does; on kFailed and
// kReadFailed *reason (never null) gets why, in the system's words (empty
// when there is nothing more to say).
using OverlayExporter = std::function<CopyResult(const QString& source, const QString& target,
                                                 QWidget* parent, QString* reason)>;
// The export of a range, a camera or both, with or without the overlay (a
// key-frame cut of one camera without it, a re-encode otherwise). *reason as
// for the overlay exporter.
using ClipExporter =
    std::function<CopyResult(const ExportRequest& request, QWidget* parent, QString* reason)>;

// A job running on its own thread, as the progress dialog polls it (UI
// thread): the fraction done, how it ended once it has, and its cancel.
struct ProgressJob {
  std::function<double()> fraction;
  std::function<std::optional<CopyResult>()> finished;
  std::function<void()> cancel;
};
// Shows `text` in a progress dialog (Cancel cancels the job) until the job
// has ended, and returns how it ended. `onDialog` (tests) gets the dialog
// once it is up.
CopyResult RunWithProgress(const QString& text, const ProgressJob& job, QWidget* parent,
                           const std::function<void(QProgressDialog&)>& onDialog = {});

// The export with overlay the player installs: the front camera through
// capture::OverlayExport, under a progress dialog with Cancel.
OverlayExporter OverlayExportWithProgress();
// The clip export the player installs: capture::OverlayExport with the
// request as chosen, under a progress dialog with Cancel.
ClipExporter ClipExportWithProgress();

// Runs a copy with a progress dialog (Cancel stops it) and returns how it
// ended. `onDialog` (tests) gets the progress dialog once it is up.
// *errorText (when given) gets the reason of a failed copy.
CopyResult CopyWithProgress(const QString& source, const QString& target, QWidget* parent,
                            const std::function<void(QProgressDialog&)>& onDialog = {},
                            QString* errorText = nullptr);

class CaptureCommands {
 public:
  // `host` is the window the commands act on (may be set later).
  CaptureCommands(const skin::ApplicationDescription& app, mainwnd::IMainWindow* host);
  void SetHost(mainwnd::IMainWindow* host) { host_ = host; }

  void SetSaveDialog(SaveDialog dialog) { saveDialog_ = std::move(dialog); }
  // Where the dialogs' "with overlay" choices are remembered (values
  // "CaptureOverlay" and "ExportOverlay" of the player's data section, "1"
  // ticked); without one each dialog opens unticked.
  // The same section remembers the folder of the last still ("CaptureFolder")
  // and export ("ExportFolder"): each dialog proposes it, else the user's
  // Pictures (still) or Videos (export) folder, else the home folder.
  void SetSettings(platform::SettingsStore* user) { settings_ = user; }
  // The text the still capture's overlay draws for the picture shown now
  // (empty: the recording has no telemetry to draw). Installing it makes the
  // capture dialog offer "with overlay".
  void SetOverlayText(std::function<QString()> text) { overlayText_ = std::move(text); }
  // Installing an exporter makes the export dialog offer "with overlay".
  void SetOverlayExporter(OverlayExporter exporter) { overlay_ = std::move(exporter); }
  // Installing one makes the export dialog offer the camera, the overlay's
  // corner and the range; every export but the plain copy of the whole
  // recording's front camera goes through it (the overlay exporter is then
  // not called). The choices of camera and corner are remembered
  // ("ExportChannel", "ExportCorner").
  void SetClipExporter(ClipExporter exporter) { clip_ = std::move(exporter); }
  // Tests: called with the export's progress dialog once it is up.
  void SetProgressHook(std::function<void(QProgressDialog&)> hook) {
    progressHook_ = std::move(hook);
  }

  // Command 1003: acts only with a recording open and playback running or
  // paused; pauses for the whole command and resumes when it was running.
  // With the dialog's overlay box ticked, both pictures get the recording's
  // time, speed and position drawn in. Returns the files written (empty when
  // nothing was); a passing notice in the window says what was written where.
  QStringList CaptureStill();
  // Command 1045: copies the playlist's current recording to a file the user
  // names (ExportTarget), or with the dialog's overlay box ticked re-encodes
  // it into an MP4 file (OverlayExportTarget); with a clip exporter, a
  // range, the rear camera or both go into an MP4 file too. The dialog
  // opens with the range marked in the window (IMainWindow::MarkedRange).
  // Returns the target when the copy or export completed (and says so in a
  // passing notice), else empty.
  QString ExportClip();
  // The evidence pack of the playlist's current recording (Ctrl+E): the
  // user names a new folder in the export dialog's folder, and the pack
  // (review::MakeEvidencePack) of the range marked in the window, or of the
  // whole recording when none is, is written there under a progress dialog
  // with Cancel. Returns the pack folder when it was made
  // (and says so in a passing notice), else empty; a failure is reported
  // with its reason, and no folder is left.
  QString SaveEvidencePack();
  // Start-up: removes from the last export folder the temporary files of
  // exports whose program was killed (platform::RemoveStaleTemporaries).
  // Returns how many were removed.
  int RemoveStaleExportFiles() const;

 private:
  // The start the export and the evidence pack share: false (after the
  // no-selection message) when no recording is chosen; else playback is
  // paused and `wasRunning` says whether to resume it afterwards.
  bool BeginSaveFromRow(bool* wasRunning);
  const skin::ApplicationDescription& app_;
  mainwnd::IMainWindow* host_;
  SaveDialog saveDialog_;
  OverlayExporter overlay_;
  ClipExporter clip_;
  std::function<QString()> overlayText_;
  platform::SettingsStore* settings_ = nullptr;
  std::function<void(QProgressDialog&)> progressHook_;

  enum class FolderKind { kStill, kExport };
  static constexpr const char* kCaptureFolderValue = "CaptureFolder";
  static constexpr const char* kExportFolderValue = "ExportFolder";
  QString ProposedFolder(FolderKind kind) const;
  void RememberFolder(FolderKind kind, const QString& chosenPath);
  bool OverlayRemembered(const char* name) const;
  void RememberOverlay(const char* name, bool ticked);
};

}  // namespace capture
