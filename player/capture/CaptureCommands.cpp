/*
 * Saves what the player shows or has selected: a still picture, a copy or re-encode of a
 * recording, or an evidence pack. The commands share one shape: pause playback, fill a
 * SaveRequest, ask the save dialog, store the choices in the settings, do the work, report, then
 * resume if playback was running. Long work runs as a job on another thread, wrapped in a
 * ProgressJob of three callbacks that RunWithProgress polls from a nested event loop, so a command
 * returns only when its job has ended. The exporter factories wrap OverlayExport in the same way,
 * and CaptureCommands calls whichever exporters have been installed. Since the callbacks refer to
 * jobs on the stack, a job has to outlive the RunWithProgress call that uses it.
 */
#include "player/capture/CaptureCommands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>

#include "platform/SafeWrite.h"
#include "platform/SettingsStore.h"
#include "player/capture/ClipExport.h"
#include "player/capture/OverlayExport.h"
#include "player/capture/StillCapture.h"
#include "player/capture/TelemetryOverlay.h"
#include "player/device/InitsetDlg.h"
#include "player/device/PassingNotice.h"
#include "player/device/ShowMessage.h"
#include "player/mainwnd/MainWindowInterfaces.h"
#include "player/review/EvidencePack.h"

namespace capture {

// Builds the dialog, adds the extra controls the request asks for, and reads them back after it is
// accepted. A default SaveChoice, with its empty path, is what a cancel returns, so callers test
// the path before using any other field.
SaveChoice RunSaveDialog(const SaveRequest& r) {
  QFileDialog dlg(r.parent, r.caption);
  dlg.setAcceptMode(QFileDialog::AcceptSave);
  dlg.setFileMode(QFileDialog::AnyFile);
  dlg.setNameFilters(r.nameFilters);
  dlg.setSizeGripEnabled(true);
  dlg.selectFile(r.proposedPath);
  // These stay null for choices that are not offered. The code after the dialog tests them, and
  // leaves the SaveChoice defaults in place for the missing ones.
  QCheckBox* overlay = nullptr;
  QComboBox* channel = nullptr;
  QComboBox* corner = nullptr;
  QDoubleSpinBox* from = nullptr;
  QDoubleSpinBox* to = nullptr;
  if (r.offerOverlay || r.offerClipChoices) {
    // The choices go under the dialog's own controls, the overlay's box last.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    // Only Qt's own file dialog has a grid to add rows to, so the option above must be set before
    // the layout is asked for. If the layout is not a grid, the dialog still works as a plain save
    // dialog and the pointers stay null.
    if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
      if (r.offerClipChoices) {
        auto* row = new QWidget(&dlg);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new QLabel(QCoreApplication::translate("Torvane", "カメラ:"), row));
        channel = new QComboBox(row);
        channel->setObjectName(QStringLiteral("exportChannel"));
        const struct {
          const char* text;
          ExportChannel value;
          bool needsRear;
        } channels[] = {{"前方", ExportChannel::kFront, false},
                        {"後方", ExportChannel::kRear, true},
                        {"前方と後方を並べて", ExportChannel::kBoth, true},
                        {"前方に後方を小さく", ExportChannel::kPictureInPicture, true}};
        for (const auto& c : channels) {
          // The list index does not match the enum value once entries are skipped, so the value
          // travels as item data and is read back with currentData().
          if (c.needsRear && !r.rearAvailable) continue;
          channel->addItem(QCoreApplication::translate("Torvane", c.text), int(c.value));
        }
        // findData gives -1 when the requested channel is not in the list, for example kRear with
        // no rear camera; max turns that into index 0, the front camera.
        channel->setCurrentIndex(std::max(0, channel->findData(int(r.channel))));
        line->addWidget(channel);
        line->addWidget(new QLabel(QCoreApplication::translate("Torvane", "文字の位置:"), row));
        corner = new QComboBox(row);
        corner->setObjectName(QStringLiteral("exportCorner"));
        const struct {
          const char* text;
          OverlayCorner value;
        } corners[] = {{"左上", OverlayCorner::kTopLeft},
                       {"右上", OverlayCorner::kTopRight},
                       {"左下", OverlayCorner::kBottomLeft},
                       {"右下", OverlayCorner::kBottomRight}};
        for (const auto& c : corners)
          corner->addItem(QCoreApplication::translate("Torvane", c.text), int(c.value));
        corner->setCurrentIndex(std::max(0, corner->findData(int(r.corner))));
        line->addWidget(corner);
        line->addWidget(new QLabel(QCoreApplication::translate("Torvane", "範囲 (秒):"), row));
        // The range is set before the value because a spin box clamps a value to the range it has
        // at that moment. The default upper limit is about 100, so an end of 180 s set first would
        // be cut short. The inner max keeps a negative duration from giving an upside-down range.
        const auto spin = [&](double value, const QString& name) {
          auto* box = new QDoubleSpinBox(row);
          box->setObjectName(name);
          box->setDecimals(1);
          box->setRange(0.0, std::max(0.0, r.durationSeconds));
          box->setValue(value);
          return box;
        };
        from = spin(r.fromSeconds, QStringLiteral("exportFrom"));
        // A negative end means "to the end", which the box cannot show since its range starts at
        // 0; the duration is shown in its place.
        to = spin(r.toSeconds < 0 ? r.durationSeconds : r.toSeconds, QStringLiteral("exportTo"));
        auto* in = new QPushButton(QCoreApplication::translate("Torvane", "現在位置から(&I)"), row);
        auto* out =
            new QPushButton(QCoreApplication::translate("Torvane", "現在位置まで(&O)"), row);
        // Enter in the dialog saves; these buttons only set the range.
        in->setAutoDefault(false);
        out->setAutoDefault(false);
        // The lambdas hold the request by reference, which is sound because the dialog, its
        // buttons and the request's use all end within this call. The position is the one stored
        // in the request, not one read from the player at the click.
        QObject::connect(in, &QPushButton::clicked,
                         [from, &r] { from->setValue(r.positionSeconds); });
        QObject::connect(out, &QPushButton::clicked, [to, &r] { to->setValue(r.positionSeconds); });
        line->addWidget(from);
        line->addWidget(in);
        line->addWidget(new QLabel(QCoreApplication::translate("Torvane", "〜"), row));
        line->addWidget(to);
        line->addWidget(out);
        line->addStretch(1);
        grid->addWidget(row, grid->rowCount(), 0, 1, grid->columnCount());
      }
      if (r.offerOverlay) {
        overlay = new QCheckBox(
            QCoreApplication::translate("Torvane", "時刻・速度・位置を映像に重ねる"), &dlg);
        overlay->setChecked(r.overlayTicked);
        grid->addWidget(overlay, grid->rowCount(), 0, 1, grid->columnCount());
      }
    }
  }
  SaveChoice choice;
  // Running exec() again on the same dialog keeps the typed name and the controls as the user left
  // them. Without range boxes the first accepted answer leaves the loop. Equal ends are refused
  // too: 5.0 to 5.0 asks again, 5.0 to 5.1 goes through.
  for (;;) {
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return choice;
    // A range that holds nothing is refused here, saying why, with the
    // dialog back as it was: the export would only fail after it is gone.
    if (!from || !to || to->value() > from->value()) break;
    QMessageBox::warning(
        &dlg, QCoreApplication::translate("Torvane", "書き出す範囲"),
        QCoreApplication::translate("Torvane", "範囲の終わりを始めより後にしてください。"));
  }
  choice.path = dlg.selectedFiles().first();
  choice.withOverlay = overlay && overlay->isChecked();
  if (channel) choice.channel = ExportChannel(channel->currentData().toInt());
  if (corner) choice.corner = OverlayCorner(corner->currentData().toInt());
  if (from && to) {
    choice.fromSeconds = from->value();
    // The end left at the recording's end is "to the end".
    choice.toSeconds = to->value() >= r.durationSeconds ? -1.0 : to->value();
  }
  return choice;
}

// Keeps the window responsive while a job runs elsewhere: a timer asks the job how far it is, and
// the nested loop ends once finished() holds a value. Pressing Cancel only asks the job to stop;
// the wait goes on until the job reports its end, so the caller may then destroy it.
CopyResult RunWithProgress(const QString& text, const ProgressJob& job, QWidget* parent,
                           const std::function<void(QProgressDialog&)>& onDialog) {
  QProgressDialog progress(text, QCoreApplication::translate("Torvane", "キャンセル"), 0, 1000,
                           parent);
  progress.setWindowTitle(QCoreApplication::translate("Torvane", "保存"));
  progress.setWindowModality(Qt::ApplicationModal);
  // Left on, these two would reset and hide the dialog as soon as the bar reached 1000, though the
  // job may still be finishing its file and has not yet reported a result.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.setMinimumDuration(0);
  progress.setValue(0);
  // The request goes out at once on the signal and again at each tick while wasCanceled() holds,
  // so a job's cancel must accept being called more than once.
  QObject::connect(&progress, &QProgressDialog::canceled, [&job] { job.cancel(); });
  QEventLoop loop;
  std::optional<CopyResult> result;
  QTimer poll;
  poll.setInterval(50);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (progress.wasCanceled()) job.cancel();
    // The bar runs from 0 to 1000, so a fraction of 0.5 shows as 500. The clamp keeps a value such
    // as 1.2 at 1000.
    progress.setValue(int(std::clamp(job.fraction(), 0.0, 1.0) * 1000));
    result = job.finished();
    if (result) loop.quit();
  });
  progress.show();
  // Called before the timer starts, so the hook sees the dialog before the first poll can end the
  // loop.
  if (onDialog) onDialog(progress);
  poll.start();
  loop.exec();
  progress.hide();
  return *result;
}

// Ties a ClipCopy to the progress dialog. The copy lives on this stack frame and the callbacks
// refer to it, which holds because RunWithProgress does not return before the copy has reported
// its end.
CopyResult CopyWithProgress(const QString& source, const QString& target, QWidget* parent,
                            const std::function<void(QProgressDialog&)>& onDialog,
                            QString* errorText) {
  ClipCopy copy;
  if (!copy.Start(source, target)) return CopyResult::kFailed;
  ProgressJob job;
  job.fraction = [&copy] {
    const int64_t total = copy.BytesTotal();
    // A total of 0, as for an empty source, would divide by zero; the bar stays at 0 instead. With
    // 25 of 100 bytes done the result is 0.25, shown as 250 of 1000.
    return total > 0 ? double(copy.BytesDone()) / double(total) : 0.0;
  };
  job.finished = [&copy] { return copy.Finished(); };
  job.cancel = [&copy] { copy.Cancel(); };
  const CopyResult result =
      RunWithProgress(QCoreApplication::translate("Torvane", "録画ファイルを保存しています…"), job,
                      parent, onDialog);
  if (errorText) *errorText = copy.ErrorText();
  return result;
}

// The returned function captures nothing and makes a new OverlayExport on each call, so one
// exporter can serve any number of exports in turn.
OverlayExporter OverlayExportWithProgress() {
  // The front camera re-encoded with the recording's time, speed and
  // position drawn into every picture, under the same progress dialog as a
  // copy.
  return [](const QString& source, const QString& target, QWidget* parent, QString* reason) {
    OverlayExport job;
    ExportRequest request;
    request.source = source;
    request.target = target;
    request.overlay = true;
    if (!job.Start(request)) return CopyResult::kFailed;
    ProgressJob progress;
    progress.fraction = [&job] { return job.Fraction(); };
    progress.finished = [&job] { return job.Finished(); };
    progress.cancel = [&job] { job.Cancel(); };
    const CopyResult result = RunWithProgress(
        QCoreApplication::translate("Torvane", "時刻・速度・位置を入れて保存しています…"), progress,
        parent);
    // The reason is filled in for the two failures only. After a cancel or a completed export it
    // keeps what the caller passed in.
    if (result == CopyResult::kFailed || result == CopyResult::kReadFailed)
      *reason = job.ErrorText();
    return result;
  };
}

// Like the overlay exporter, but the request is passed on as the caller filled it, so camera,
// corner and range take effect. The overlay flag also picks the text of the progress dialog.
ClipExporter ClipExportWithProgress() {
  return [](const ExportRequest& request, QWidget* parent, QString* reason) {
    OverlayExport job;
    if (!job.Start(request)) return CopyResult::kFailed;
    ProgressJob progress;
    progress.fraction = [&job] { return job.Fraction(); };
    progress.finished = [&job] { return job.Finished(); };
    progress.cancel = [&job] { job.Cancel(); };
    const CopyResult result = RunWithProgress(
        request.overlay ? QStringLiteral("時刻・速度・位置を入れて保存しています…")
                        : QCoreApplication::translate("Torvane", "録画ファイルを書き出しています…"),
        progress, parent);
    if (result == CopyResult::kFailed || result == CopyResult::kReadFailed)
      *reason = job.ErrorText();
    return result;
  };
}

namespace {

// The pack made on a thread of its own, as a copy is.
class PackJob : public FileJob {
 public:
  // The stop belongs in this destructor and not only in the base's: fraction_ is a member of this
  // class and is gone before the base destructor runs, while the work still writes to it.
  ~PackJob() { Stop(); }
  bool Start(const review::PackRequest& request) {
    // The request is captured by value, so the work does not depend on the caller's object. The
    // progress callback does two jobs: it publishes the fraction and returns false once a cancel
    // was asked for, which tells the pack maker to stop.
    return Run([this, request](QString* error) {
      const review::PackResult r = review::MakeEvidencePack(
          request,
          [this](double f) {
            fraction_ = f;
            return !Cancelled();
          },
          error);
      // Any result other than done or cancelled becomes kFailed, so kReadFailed does not come out
      // of this job and its caller need not handle it.
      return r == review::PackResult::kDone        ? CopyResult::kDone
             : r == review::PackResult::kCancelled ? CopyResult::kCancelled
                                                   : CopyResult::kFailed;
    });
  }
  double Fraction() const { return fraction_.load(); }

 private:
  // Written by the worker thread and read by the progress timer on the user-interface thread,
  // hence atomic.
  std::atomic<double> fraction_{0.0};
};

}  // namespace

// Starts with the real save dialog and no exporters, overlay text or settings. Until those are
// installed, the dialogs offer no extra choices, an export is a plain copy, and nothing is
// remembered.
CaptureCommands::CaptureCommands(const skin::ApplicationDescription& app,
                                 mainwnd::IMainWindow* host)
    : app_(app), host_(host), saveDialog_(RunSaveDialog) {}

namespace {
// Keys of stored settings. Changing one leaves the values already saved under the old name unread,
// and that choice falls back to its default.
constexpr const char* kOverlaySection = "K7_QX_DATA";
constexpr const char* kCaptureOverlay = "CaptureOverlay";
constexpr const char* kExportOverlay = "ExportOverlay";
constexpr const char* kExportChannel = "ExportChannel";
constexpr const char* kExportCorner = "ExportCorner";

// The user's folder of that kind (XDG user dirs), when it exists; else the
// home folder.
QString UserFolder(QStandardPaths::StandardLocation kind) {
  const QString folder = QStandardPaths::writableLocation(kind);
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  return QDir::homePath();
}

// Gives the folder that holds the file, not the file itself, in the platform's separators for
// showing to the user.
QString NativeFolder(const QString& path) {
  return QDir::toNativeSeparators(QFileInfo(path).absolutePath());
}
}  // namespace

QString CaptureCommands::ProposedFolder(FolderKind kind) const {
  const char* value = kind == FolderKind::kStill ? kCaptureFolderValue : kExportFolderValue;
  if (settings_) {
    const QString last =
        settings_->GetString(QString::fromLatin1(kOverlaySection), QString::fromLatin1(value));
    // A folder that has gone since (a removed stick) is not proposed.
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
  }
  return UserFolder(kind == FolderKind::kStill ? QStandardPaths::PicturesLocation
                                               : QStandardPaths::MoviesLocation);
}

// With no folder remembered, or one that no longer exists, the sweep covers the folder the next
// export would propose: the user's videos folder, else the home folder.
int CaptureCommands::RemoveStaleExportFiles() const {
  return platform::RemoveStaleTemporaries(ProposedFolder(FolderKind::kExport));
}

// Keeps the parent of the chosen path: /home/u/clips/a.mp4 stores /home/u/clips. For an evidence
// pack the chosen path is itself a folder, so its parent is stored and the next pack is proposed
// beside it, not inside it. The value is written only when it differs.
void CaptureCommands::RememberFolder(FolderKind kind, const QString& chosenPath) {
  if (!settings_) return;
  const char* value = kind == FolderKind::kStill ? kCaptureFolderValue : kExportFolderValue;
  const QString folder = QFileInfo(chosenPath).absolutePath();
  if (settings_->GetString(QString::fromLatin1(kOverlaySection), QString::fromLatin1(value)) !=
      folder)
    settings_->WriteString(QString::fromLatin1(kOverlaySection), QString::fromLatin1(value),
                           folder);
}

// Only the exact text "1" counts as ticked; a missing value, other text or no settings store reads
// as unticked.
bool CaptureCommands::OverlayRemembered(const char* name) const {
  return settings_ && settings_->GetString(QString::fromLatin1(kOverlaySection),
                                           QString::fromLatin1(name)) == QLatin1String("1");
}

// An unticked box with nothing stored yet already reads as false, so nothing is written in that
// case.
void CaptureCommands::RememberOverlay(const char* name, bool ticked) {
  if (settings_ && OverlayRemembered(name) != ticked)
    settings_->WriteString(QString::fromLatin1(kOverlaySection), QString::fromLatin1(name),
                           ticked ? QStringLiteral("1") : QStringLiteral("0"));
}

// Pausing comes before the first grab so that the front picture, the rear picture and the overlay
// text belong to the same moment, even though the dialog stays open in between. The front frame is
// taken before the dialog, the rear one only when its file is being written.
QStringList CaptureCommands::CaptureStill() {
  if (!host_) return {};
  const playback::PlayState state = host_->Playback().State();
  // These checks come before the pause, so returning here leaves playback untouched and there is
  // nothing to resume.
  if (!host_->RecordingOpen() || !playback::RunningOrPaused(state)) return {};
  const bool wasRunning = state == playback::PlayState::kRunning;
  host_->Playback().Pause();
  QStringList written;
  QImage front;
  // A front frame that cannot be grabbed skips the dialog and the writing, and falls through to
  // the resume at the end with an empty list.
  if (host_->Playback().GrabFrame(0, &front) && !front.isNull()) {
    const QString recording = host_->RecordingPath();
    SaveRequest request;
    request.parent = host_->DialogParent();
    request.caption = QCoreApplication::translate("Torvane", "静止画の保存");
    request.proposedPath =
        ProposedFolder(FolderKind::kStill) + QLatin1Char('/') + ProposedCaptureName(recording);
    request.nameFilters = QtNameFilters(QString::fromLatin1(kCaptureFilter));
    request.offerOverlay = bool(overlayText_);
    request.overlayTicked = request.offerOverlay && OverlayRemembered(kCaptureOverlay);
    const SaveChoice choice = saveDialog_(request);
    if (!choice.path.isEmpty()) {
      // Box and folder are remembered as soon as the user confirms, whether or not the files can
      // then be written.
      if (request.offerOverlay) RememberOverlay(kCaptureOverlay, choice.withOverlay);
      RememberFolder(FolderKind::kStill, choice.path);
      // The text of the paused picture's time, drawn on front and rear alike.
      const QString text = request.offerOverlay && choice.withOverlay ? overlayText_() : QString();
      if (!text.isEmpty()) DrawOverlay(front, text);
      const int streams = host_->Playback().StreamCount();
      const QStringList files = CaptureFileNames(recording, choice.path, streams);
      bool rearGrabbed = false;
      QString why;
      // The count runs from the front of the list: 1 means files[0] was written, 2 means both. The
      // callback grabs the rear frame and draws the same text on it; rearGrabbed records whether a
      // second file was to be expected.
      const int count = WriteCaptureFiles(
          files, front,
          [this, &rearGrabbed, &text](QImage* rear) {
            rearGrabbed = host_->Playback().GrabFrame(1, rear) && !rear->isNull();
            if (rearGrabbed && !text.isEmpty()) DrawOverlay(*rear, text);
            return rearGrabbed;
          },
          &why);
      // A rear frame that cannot be grabbed leaves the front file alone; a
      // file that could not be written is said so, with the system's reason.
      const int expected = files.size() > 1 && rearGrabbed ? 2 : 1;
      for (int i = 0; i < count && i < files.size(); ++i) written << files[i];
      // A zoomed picture is saved as shown too, beside its full frame, at
      // the camera's own resolution.
      for (int i = 0; i < count && i < files.size(); ++i) {
        // The index is the stream, 0 for front and 1 for rear, matching the order of the file
        // list. No zoom gives a null picture and no extra file. The name keeps earlier dots:
        // a.b.jpg becomes a.b_zoom.jpg.
        const QImage zoomed = host_->ZoomedPicture(i);
        if (zoomed.isNull()) continue;
        const QFileInfo full(files[i]);
        const QString name =
            full.path() + u'/' + full.completeBaseName() + QStringLiteral("_zoom.") + full.suffix();
        if (WriteJpeg(zoomed, name, &why)) written << name;
      }
      // With two files, a grabbed rear frame and a count of 1, the message names files[1]. If the
      // rear frame was not grabbed, 1 is enough and the notice of success follows.
      if (count < expected) {
        device::ReportFileError(
            host_->DialogParent(),
            QCoreApplication::translate("Torvane", "静止画を保存できませんでした。\n") +
                files.mid(count).join(u'\n') + u'\n' + device::ReasonWords(app_, why));
      } else if (!written.isEmpty()) {
        QStringList names;
        for (const QString& f : written) names << QFileInfo(f).fileName();
        device::ShowPassingNotice(host_->DialogParent(),
                                  QCoreApplication::translate("Torvane", "静止画を保存しました: ") +
                                      names.join(QStringLiteral("、")) + QStringLiteral("\n") +
                                      NativeFolder(written.first()),
                                  QFileInfo(written.first()).absolutePath());
      }
    }
  }
  if (wasRunning) host_->Playback().Play();
  return written;
}

// On false, playback has not been touched and *wasRunning is not set, so the caller just returns.
// After true, the caller has to reach its own Play() call at the end, which is why the two
// commands have no early return past this point.
bool CaptureCommands::BeginSaveFromRow(bool* wasRunning) {
  if (!host_) return false;
  if (host_->CurrentIndex() == -1) {
    device::ShowMessageByKey(app_, skin::SkinKey(kErrorNoSelectFile), 0, host_->DialogParent(), 1);
    return false;
  }
  *wasRunning = host_->Playback().State() == playback::PlayState::kRunning;
  if (*wasRunning) host_->Playback().Pause();
  return true;
}

// Chooses between three ways to save: the clip exporter, the overlay exporter, or a byte copy. The
// choice depends on what is installed and on what the user picked.
QString CaptureCommands::ExportClip() {
  bool wasRunning = false;
  if (!BeginSaveFromRow(&wasRunning)) return {};
  QString done;
  const QString source = host_->CurrentRowPath();
  SaveRequest request;
  request.caption = QCoreApplication::translate("Torvane", "録画ファイルの保存");
  request.parent = host_->DialogParent();
  request.proposedPath = ProposedExportPath(source, ProposedFolder(FolderKind::kExport));
  request.nameFilters = QtNameFilters(ExportFilter(ExportExtension(source)));
  request.offerOverlay = bool(overlay_) || bool(clip_);
  request.overlayTicked = request.offerOverlay && OverlayRemembered(kExportOverlay);
  request.offerClipChoices = bool(clip_);
  if (clip_) {
    request.rearAvailable = host_->Playback().StreamCount() >= 2;
    // The player's counts are divided by 1000 to get the seconds the dialog works in: 90500
    // becomes 90.5.
    request.durationSeconds = double(host_->Playback().Duration().count()) / 1000.0;
    request.positionSeconds = double(host_->Playback().Position().count()) / 1000.0;
    // The range marked in the window (I / O) is the one the dialog opens with.
    const mainwnd::RangeMarks marked = host_->MarkedRange();
    request.fromSeconds = marked.FromSeconds();
    request.toSeconds = marked.ToSeconds();
    const QString section = QString::fromLatin1(kOverlaySection);
    if (settings_) {
      ExportChannel c{};
      if (ParseExportChannel(settings_->GetString(section, QString::fromLatin1(kExportChannel)),
                             &c) &&
          (c == ExportChannel::kFront || request.rearAvailable))
        request.channel = c;
      OverlayCorner k{};
      if (ParseOverlayCorner(settings_->GetString(section, QString::fromLatin1(kExportCorner)), &k))
        request.corner = k;
    }
  }
  const SaveChoice choice = saveDialog_(request);
  if (!choice.path.isEmpty()) {
    if (request.offerOverlay) RememberOverlay(kExportOverlay, choice.withOverlay);
    RememberFolder(FolderKind::kExport, choice.path);
    if (clip_ && settings_) {
      const QString section = QString::fromLatin1(kOverlaySection);
      settings_->WriteString(section, QString::fromLatin1(kExportChannel),
                             QString::fromLatin1(ExportChannelName(choice.channel)));
      settings_->WriteString(section, QString::fromLatin1(kExportCorner),
                             QString::fromLatin1(OverlayCornerName(choice.corner)));
    }
    const bool withOverlay = choice.withOverlay && (overlay_ || clip_);
    // The front camera of the whole recording without the overlay stays a
    // copy of the recording; anything else is written as an MP4 file.
    const bool whole = choice.fromSeconds <= 0.0 && choice.toSeconds < 0.0;
    // An installed clip exporter takes the overlay case as well, so overlay_ runs only without
    // one. With it, front camera, no overlay and 0 to -1 is a plain copy, while the same from 5 s
    // on, or with the rear camera, is a clip.
    const bool clip = clip_ && (withOverlay || !whole || choice.channel != ExportChannel::kFront);
    const QString target =
        withOverlay || clip ? OverlayExportTarget(choice.path) : ExportTarget(choice.path);
    // The check is made on the final target, which may differ from the path the user chose, and
    // before any job starts. An empty message means go ahead; otherwise it is the key of the text
    // shown below.
    QString message = CheckExportTarget(source, target);
    QString reason;
    if (message.isEmpty()) {
      // The trailing underscore is there because export is a C++ keyword.
      ExportRequest export_;
      export_.source = source;
      export_.target = target;
      export_.overlay = withOverlay;
      export_.channel = choice.channel;
      export_.corner = choice.corner;
      export_.fromSeconds = choice.fromSeconds;
      export_.toSeconds = choice.toSeconds;
      // The progress hook reaches only the plain copy here, since the exporter signatures have no
      // place for it.
      const CopyResult result =
          clip ? clip_(export_, host_->DialogParent(), &reason)
          : withOverlay
              ? overlay_(source, target, host_->DialogParent(), &reason)
              : CopyWithProgress(source, target, host_->DialogParent(), progressHook_, &reason);
      message = ExportCopyMessage(result);
      if (result == CopyResult::kDone) done = target;
    }
    // The system's reason goes on a line of its own under the message.
    if (!message.isEmpty())
      device::ShowMessageByKey(app_, skin::SkinKey(message), 0, host_->DialogParent(), 1, reason);
    if (!done.isEmpty())
      device::ShowPassingNotice(
          host_->DialogParent(),
          QCoreApplication::translate("Torvane", "録画ファイルを保存しました: ") +
              QFileInfo(done).fileName() + QStringLiteral("\n") + NativeFolder(done),
          QFileInfo(done).absolutePath());
  }
  if (wasRunning) host_->Playback().Play();
  return done;
}

// Follows the export's path with a folder as the result. The request offers no overlay or clip
// choices, so the dialog gets no extra controls. A recording trip.mp4 is proposed as trip-pack.
QString CaptureCommands::SaveEvidencePack() {
  bool wasRunning = false;
  if (!BeginSaveFromRow(&wasRunning)) return {};
  const QString source = host_->CurrentRowPath();
  SaveRequest request;
  request.caption = QCoreApplication::translate("Torvane", "証拠パックの保存");
  request.parent = host_->DialogParent();
  request.proposedPath = ProposedFolder(FolderKind::kExport) + u'/' +
                         QFileInfo(source).completeBaseName() + QStringLiteral("-pack");
  request.nameFilters = {QCoreApplication::translate("Torvane", "証拠パックのフォルダ (*)")};
  const SaveChoice choice = saveDialog_(request);
  QString done;
  if (!choice.path.isEmpty()) {
    RememberFolder(FolderKind::kExport, choice.path);
    review::PackRequest pack;
    pack.recordings = {source};
    pack.folder = choice.path;
    const mainwnd::RangeMarks marked = host_->MarkedRange();
    pack.fromSeconds = marked.FromSeconds();
    pack.toSeconds = marked.ToSeconds();
    // Declared outside the branch below because its error text is read after the progress dialog
    // has closed. The result starts as kFailed so that a job that does not start is reported like
    // one that failed.
    PackJob job;
    CopyResult result = CopyResult::kFailed;
    if (job.Start(pack)) {
      ProgressJob progress;
      progress.fraction = [&job] { return job.Fraction(); };
      progress.finished = [&job] { return job.Finished(); };
      progress.cancel = [&job] { job.Cancel(); };
      result = RunWithProgress(QCoreApplication::translate("Torvane", "証拠パックを作っています…"),
                               progress, host_->DialogParent(), progressHook_);
    }
    // A cancel matches neither branch: the user asked for it, so no message appears and the
    // returned path is empty.
    if (result == CopyResult::kDone) {
      done = choice.path;
      device::ShowPassingNotice(
          host_->DialogParent(),
          QCoreApplication::translate("Torvane", "証拠パックを保存しました: ") +
              QFileInfo(done).fileName() + QStringLiteral("\n") +
              QDir::toNativeSeparators(QFileInfo(done).absoluteFilePath()),
          QFileInfo(done).absoluteFilePath());
    } else if (result == CopyResult::kFailed) {
      device::ReportFileError(
          host_->DialogParent(),
          QCoreApplication::translate("Torvane", "証拠パックを作れませんでした。") + u'\n' +
              job.ErrorText());
    }
  }
  // Reached after a save, a cancel and a failure alike, and after the messages, so playback does
  // not run on behind a dialog that blocks.
  if (wasRunning) host_->Playback().Play();
  return done;
}

}  // namespace capture
