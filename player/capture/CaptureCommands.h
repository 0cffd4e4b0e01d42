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
};

struct SaveRequest {
  QWidget* parent = nullptr;
  QString caption;
  QString proposedPath;     // a name alone is proposed in the current folder
  QStringList nameFilters;  // Qt name filters, the first selected
  bool offerOverlay = false;
  bool overlayTicked = false;  // the box's state when the dialog opens
};

using SaveDialog = std::function<SaveChoice(const SaveRequest&)>;
// The system's save dialog: QFileDialog in save mode (overwrite prompt on),
// with a "with overlay" check box under it when the request offers one.
SaveChoice RunSaveDialog(const SaveRequest& request);

// The export with the recording's time, speed and position drawn into the
// pictures (a re-encode, not a copy). Returns as a copy does.
using OverlayExporter =
    std::function<CopyResult(const QString& source, const QString& target, QWidget* parent)>;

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
  // it into an MP4 file (OverlayExportTarget). Returns the target when the
  // copy or export completed (and says so in a passing notice), else empty.
  QString ExportClip();

 private:
  const skin::ApplicationDescription& app_;
  mainwnd::IMainWindow* host_;
  SaveDialog saveDialog_;
  OverlayExporter overlay_;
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
