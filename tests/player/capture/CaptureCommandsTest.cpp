// The capture, export and companion commands over a stand-in main window,
// with the save and open dialogs answered by the test, real files and real
// processes (small scripts standing in for the companion programs).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/SettingsStore.h"
#include "platform/Volumes.h"
#include "player/capture/CaptureCommands.h"
#include "player/capture/ClipExport.h"
#include "player/capture/Companions.h"
#include "player/controls/VxControl.h"
#include "player/device/InitsetDlg.h"
#include "player/device/NotifyDlg.h"
#include "player/device/PassingNotice.h"
#include "player/device/ShowMessage.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinPack.h"
#include "player/telemetry/StreamSource.h"
#include "tests/player/device/CommandDialogsFixture.h"
#include "tests/player/mainwnd/MainWindowFakes.h"
#include "tests/support/FileAccessOverride.h"
#include "tests/support/QtTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

QImage Picture(int w, int h, QRgb colour) {
  QImage img(w, h, QImage::Format_RGB32);
  // A new QImage has uninitialised pixels, so the fill is needed before anything compares colours.
  img.fill(colour);
  return img;
}

class CommandsTest : public vxtest::CommandDialogsFixture {
 protected:
  CommandsTest()
      : CommandDialogsFixture({"error-no-selectfile", "error-copy-file", "error-read-recording",
                               "question-dedicate-disk", "question-want-quit",
                               "question-verdo-program", "question-verdo-install",
                               "question-verdo-cancel", "error-verdo-program",
                               "error-verdo-path"}) {}
  void SetUp() override {
    CommandDialogsFixture::SetUp();
    host_.Engine().echo = &host_.log;
  }

  vxtest::FakeMainWindow host_;  // logs its engine's calls too
};

// --- Still capture -----------------------------------------------------------

class CaptureTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    host_.recording = QStringLiteral("/card/NORMAL/NORM140503_083000.mp4");
    host_.index = 0;
    host_.Engine().state = playback::PlayState::kRunning;
    host_.Engine().frames = {Picture(320, 180, qRgb(200, 30, 30)),
                             Picture(160, 120, qRgb(30, 30, 200))};
  }
  // The save dialog answers `name` in the test's folder (the proposed name
  // when empty), remembering what it was asked.
  capture::CaptureCommands Commands(const QString& name = {}) {
    capture::CaptureCommands c(*app_, &host_);
    c.SetSaveDialog([this, name](const capture::SaveRequest& r) {
      requests_.push_back(r);
      return capture::SaveChoice{
          dir_.file(name.isEmpty() ? QFileInfo(r.proposedPath).fileName() : name)};
    });
    return c;
  }
  std::vector<capture::SaveRequest> requests_;
};

// With the box ticked both pictures get the box with the text of the paused
// picture's time at their lower left; elsewhere they are the grabbed frames.
TEST_F(CaptureTest, WithOverlayBothPicturesGetTheTextBox) {
  capture::CaptureCommands commands(*app_, &host_);
  int asked = 0;
  // The counter shows that the text is fetched once and used for both pictures, so front and rear
  // cannot carry different times.
  commands.SetOverlayText([&] {
    ++asked;
    return QStringLiteral("2014/05/03 08:30:05  41 km/h  N 35.68120 E 139.76710");
  });
  commands.SetSaveDialog([this](const capture::SaveRequest& r) {
    requests_.push_back(r);
    return capture::SaveChoice{dir_.file("shot.jpg"), true};
  });
  const QStringList files = commands.CaptureStill();
  ASSERT_EQ(files.size(), 2);
  EXPECT_EQ(asked, 1);
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_TRUE(requests_[0].offerOverlay);
  const QRgb plain[] = {qRgb(200, 30, 30), qRgb(30, 30, 200)};
  for (int i = 0; i < 2; ++i) {
    const QImage shot(files[i]);
    ASSERT_FALSE(shot.isNull()) << files[i].toStdString();
    // The top right corner is the frame itself (JPEG keeps it close) ...
    const QColor corner = shot.pixelColor(shot.width() - 6, 5);
    // JPEG is lossy, so the red and blue differences are added and compared with a tolerance.
    // Swapped files would still fail: red 30 against 200 and blue 200 against 30 give 170 + 170 =
    // 340, far above 30.
    EXPECT_LT(std::abs(corner.red() - qRed(plain[i])) + std::abs(corner.blue() - qBlue(plain[i])),
              30)
        << files[i].toStdString();
    // ... and the lower left holds the dark band with white text in it.
    int bright = 0, dark = 0;
    // Only the bottom quarter and the left third are scanned. For the 320x180 frame these are rows
    // 135 to 179 and columns 0 to 105, for the 160x120 frame rows 90 to 119 and columns 0 to 52.
    for (int y = shot.height() * 3 / 4; y < shot.height(); ++y)
      for (int x = 0; x < shot.width() / 3; ++x) {
        // The bare frames count as neither bright nor dark: qGray weighs red, green and blue by
        // 11, 16 and 5 over 32, which gives 88 for the front colour and 56 for the rear one.
        // Pixels above 200 or below 40 therefore have to come from the text box.
        const int g = qGray(shot.pixel(x, y));
        bright += g > 200;
        dark += g < 40;
      }
    EXPECT_GT(bright, 10) << files[i].toStdString();
    EXPECT_GT(dark, 10) << files[i].toStdString();
  }
}

TEST_F(CaptureTest, TwoStreamsWriteNumberedFrontAndRearJpegs) {
  auto commands = Commands();
  const QStringList first = commands.CaptureStill();
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(QFileInfo(requests_[0].proposedPath).fileName(), "NORM140503_083000.jpg");
  EXPECT_EQ(requests_[0].nameFilters, QStringList({"jpeg file (*.jpg)"}));
  EXPECT_EQ(first, QStringList({dir_.file("NORM140503_083000_front_000.jpg"),
                                dir_.file("NORM140503_083000_rear_000.jpg")}));
  // Decoded back: the full frame sizes, whatever was typed.
  QImageReader front(first[0]), rear(first[1]);
  EXPECT_EQ(front.format(), "jpeg");
  EXPECT_EQ(front.read().size(), QSize(320, 180));
  EXPECT_EQ(rear.read().size(), QSize(160, 120));
  EXPECT_EQ(host_.log, QStringList({"pause", "grab0", "grab1", "play"}));
  // The second capture is numbered on.
  EXPECT_EQ(commands.CaptureStill(), QStringList({dir_.file("NORM140503_083000_front_001.jpg"),
                                                  dir_.file("NORM140503_083000_rear_001.jpg")}));
}

// A zoomed picture is saved as shown beside its full frame; a picture not
// zoomed gets no second file.
TEST_F(CaptureTest, AZoomedPictureIsSavedAsShownBesideTheFullFrame) {
  host_.zoomed = {QImage(), Picture(40, 30, qRgb(20, 200, 40))};
  const QStringList files = Commands(QStringLiteral("shot.jpg")).CaptureStill();
  EXPECT_EQ(files, QStringList({dir_.file("shot_front.jpg"), dir_.file("shot_rear.jpg"),
                                dir_.file("shot_rear_zoom.jpg")}));
  EXPECT_EQ(QImageReader(dir_.file("shot_rear.jpg")).read().size(), QSize(160, 120));
  const QImage zoomed = QImageReader(dir_.file("shot_rear_zoom.jpg")).read();
  ASSERT_EQ(zoomed.size(), QSize(40, 30));
  EXPECT_GT(qGreen(zoomed.pixel(20, 15)), 180);
  EXPECT_TRUE(fileErrors_.isEmpty());
}

TEST_F(CaptureTest, TypedNamesOneStreamAndNothingWhenStopped) {
  EXPECT_EQ(Commands(QStringLiteral("shot.png")).CaptureStill(),
            QStringList({dir_.file("shot_front.jpg"), dir_.file("shot_rear.jpg")}));
  EXPECT_EQ(QImageReader(dir_.file("shot_front.jpg")).format(), "jpeg");
  host_.Engine().frames.resize(1);
  EXPECT_EQ(Commands(QStringLiteral("abc")).CaptureStill(), QStringList({dir_.file("abc.jpg")}));
  // A rear frame that cannot be grabbed: only the front file.
  host_.Engine().frames = {Picture(64, 64, qRgb(1, 2, 3)), QImage()};
  EXPECT_EQ(Commands(QStringLiteral("one")).CaptureStill(),
            QStringList({dir_.file("one_front.jpg")}));
  EXPECT_TRUE(fileErrors_.isEmpty());
  // Paused stays paused; stopped or nothing open does nothing.
  host_.Engine().state = playback::PlayState::kPaused;
  host_.log.clear();
  Commands(QStringLiteral("two")).CaptureStill();
  EXPECT_FALSE(host_.log.contains(QStringLiteral("play")));
  for (playback::PlayState state :
       {playback::PlayState::kStopped, playback::PlayState::kCreated, playback::PlayState::kNone}) {
    host_.Engine().state = state;
    requests_.clear();
    EXPECT_TRUE(Commands().CaptureStill().isEmpty());
    EXPECT_TRUE(requests_.empty());
  }
  host_.Engine().state = playback::PlayState::kRunning;
  host_.recording.clear();
  EXPECT_TRUE(Commands().CaptureStill().isEmpty());
}

TEST_F(CaptureTest, FailedFrontGrabShowsNoDialog) {
  host_.Engine().frames = {QImage()};
  EXPECT_TRUE(Commands().CaptureStill().isEmpty());
  EXPECT_TRUE(requests_.empty());
  EXPECT_EQ(host_.log, QStringList({"pause", "grab0", "play"}));
}

TEST_F(CaptureTest, UnwritableFolderIsReportedAndKeepsTheOldFile) {
  vxtest::ScopedFileAccessOverrideOff asUser;
  if (!asUser.active()) GTEST_SKIP() << "file permissions cannot be enforced here";
  host_.Engine().frames.resize(1);
  ASSERT_TRUE(vxtest::WriteFileBytes(dir_.file("keep.jpg"), "old picture"));
  ::chmod(QFile::encodeName(dir_.path()).constData(), 0555);
  const QStringList written = Commands(QStringLiteral("keep.jpg")).CaptureStill();
  ::chmod(QFile::encodeName(dir_.path()).constData(), 0755);
  EXPECT_TRUE(written.isEmpty());
  ASSERT_EQ(fileErrors_.size(), 1);
  EXPECT_TRUE(fileErrors_[0].contains(dir_.file("keep.jpg")));
  EXPECT_EQ(vxtest::ReadFileBytes(dir_.file("keep.jpg")), "old picture");
}

// --- Clip export ---------------------------------------------------------------

class ExportTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    QDir().mkpath(dir_.file("card"));
    QDir().mkpath(dir_.file("out"));
    source_ = dir_.file("card/NORM140503_083000.mp4");
    ASSERT_TRUE(vxtest::WriteFileBytes(source_, std::string(300000, 'v')));
    host_.recording = source_;
    host_.index = 0;
    host_.Engine().state = playback::PlayState::kRunning;
  }
  capture::CaptureCommands Commands(const QString& chosen) {
    capture::CaptureCommands c(*app_, &host_);
    c.SetSaveDialog([this, chosen](const capture::SaveRequest& r) {
      requests_.push_back(r);
      return capture::SaveChoice{chosen};
    });
    return c;
  }
  QString source_;
  std::vector<capture::SaveRequest> requests_;
};

TEST_F(ExportTest, CopiesToTheChosenNameWithTheAviRule) {
  auto commands = Commands(dir_.file("out/clip"));
  EXPECT_EQ(commands.ExportClip(), dir_.file("out/clip.avi"));
  ASSERT_EQ(requests_.size(), 1u);
  EXPECT_EQ(QFileInfo(requests_[0].proposedPath).fileName(), "NORM140503_083000.mp4");
  EXPECT_EQ(requests_[0].nameFilters, QStringList({"video(*.mp4)"}));
  EXPECT_FALSE(requests_[0].offerOverlay);
  EXPECT_EQ(vxtest::ReadFileBytes(dir_.file("out/clip.avi")), vxtest::ReadFileBytes(source_));
  EXPECT_EQ(host_.log, QStringList({"pause", "play"}));
  EXPECT_EQ(Commands(dir_.file("out/keep.mp4")).ExportClip(), dir_.file("out/keep.mp4"));
  EXPECT_TRUE(shown_.isEmpty());
}

TEST_F(ExportTest, RefusesTheRecordingItselfAndNeedsASelection) {
  EXPECT_TRUE(Commands(source_).ExportClip().isEmpty());
  EXPECT_EQ(shown_, QStringList({"error-copy-file"}));
  EXPECT_EQ(vxtest::ReadFileBytes(source_), std::string(300000, 'v'));
  host_.index = -1;
  requests_.clear();
  host_.log.clear();
  EXPECT_TRUE(Commands(dir_.file("out/x.mp4")).ExportClip().isEmpty());
  EXPECT_EQ(shown_, QStringList({"error-copy-file", "error-no-selectfile"}));
  EXPECT_TRUE(requests_.empty());
  EXPECT_TRUE(host_.log.isEmpty());
}

TEST_F(ExportTest, CancelledCopyLeavesNoFileAndTheOldTargetIntact) {
  // Large enough that the first chunk is still in hand when Cancel comes.
  const QString big = dir_.file("card/EVNT140503_090000.mp4");
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Resizing sets the length to 1 << 30 = 1073741824 bytes without writing them one by one. The
    // enclosing block closes the file before the export opens it.
    ASSERT_TRUE(f.resize(qint64(1) << 30));
  }
  host_.recording = big;
  ASSERT_TRUE(vxtest::WriteFileBytes(dir_.file("out/old.mp4"), "old copy"));
  auto commands = Commands(dir_.file("out/old.mp4"));
  bool dialogSeen = false;
  // The hook gets the export's own progress dialog, so the click takes the same path as a user's.
  commands.SetProgressHook([&](QProgressDialog& d) {
    dialogSeen = true;
    // The user presses the dialog's Cancel button.
    auto* cancel = d.findChild<QPushButton*>();
    // An assertion inside a lambda leaves only the lambda, and one in a hook that is not called
    // cannot fail. The dialogSeen check after the export covers the second case.
    ASSERT_NE(cancel, nullptr);
    cancel->click();
  });
  EXPECT_TRUE(commands.ExportClip().isEmpty());
  EXPECT_TRUE(dialogSeen);
  // A cancelled copy ends with the same message as one that failed.
  EXPECT_EQ(shown_, QStringList({"error-copy-file"}));
  EXPECT_EQ(vxtest::ReadFileBytes(dir_.file("out/old.mp4")), "old copy");
  // Hidden files are listed too, so a partial copy left under a dotted name would also be found.
  EXPECT_EQ(QDir(dir_.file("out")).entryList(QDir::Files | QDir::Hidden), QStringList({"old.mp4"}));
}

TEST_F(ExportTest, ReadOnlyTargetFolderIsReported) {
  vxtest::ScopedFileAccessOverrideOff asUser;
  if (!asUser.active()) GTEST_SKIP() << "file permissions cannot be enforced here";
  ::chmod(QFile::encodeName(dir_.file("out")).constData(), 0555);
  const QString done = Commands(dir_.file("out/clip.mp4")).ExportClip();
  ::chmod(QFile::encodeName(dir_.file("out")).constData(), 0755);
  EXPECT_TRUE(done.isEmpty());
  EXPECT_EQ(shown_, QStringList({"error-copy-file"}));
  EXPECT_TRUE(QDir(dir_.file("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
  // The system's reason on a line of its own, in the pack's words.
  const QString words = app_->FindMessage(skin::SkinKey("reason-permission-denied"))->comment;
  ASSERT_EQ(comments_.size(), 1);
  EXPECT_TRUE(comments_[0].endsWith(QStringLiteral("\\n") + words)) << comments_[0].toStdString();
}

TEST_F(ExportTest, ARecordingThatCannotBeReadIsNotCalledAWriteFailure) {
  vxtest::ScopedFileAccessOverrideOff asUser;
  if (!asUser.active()) GTEST_SKIP() << "file permissions cannot be enforced here";
  ::chmod(QFile::encodeName(source_).constData(), 0);
  const QString done = Commands(dir_.file("out/clip.mp4")).ExportClip();
  ::chmod(QFile::encodeName(source_).constData(), 0644);
  EXPECT_TRUE(done.isEmpty());
  EXPECT_EQ(shown_, QStringList({"error-read-recording"}));
  ASSERT_EQ(comments_.size(), 1);
  EXPECT_TRUE(
      comments_[0].endsWith(app_->FindMessage(skin::SkinKey("reason-permission-denied"))->comment));
  EXPECT_TRUE(QDir(dir_.file("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST_F(ExportTest, StartUpClearsTheLastExportFolderOfKilledExports) {
  // A PID no process has: a child that has ended and been reaped.
  const pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  int status = 0;
  ::waitpid(dead, &status, 0);
  const QString stale = dir_.file(QStringLiteral("out/.clip.mp4.part-%1-k9").arg(dead));
  const QString mine = dir_.file(QStringLiteral("out/.clip.mp4.part-%1-k9").arg(::getpid()));
  ASSERT_TRUE(vxtest::WriteFileBytes(stale, "224 MB, once"));
  ASSERT_TRUE(vxtest::WriteFileBytes(mine, "running"));
  capture::CaptureCommands commands(*app_, &host_);
  commands.SetSettings(store_.get());
  ASSERT_TRUE(store_->WriteString("K7_QX_DATA", "ExportFolder", dir_.file("out")));
  EXPECT_EQ(commands.RemoveStaleExportFiles(), 1);
  EXPECT_FALSE(QFile::exists(stale));
  EXPECT_TRUE(QFile::exists(mine)) << "a running export's file stays";
}

// The overlay export writes MP4 whatever was typed: a name without an
// extension, or with the recording's own (.avi), gets ".mp4", not ".avi".
TEST_F(ExportTest, OverlayChoiceGoesToTheInstalledExporterUnderAnMp4Name) {
  for (const char* chosen : {"out/ov.mp4", "out/ov", "out/ov.avi"}) {
    auto commands = Commands(dir_.file(chosen));
    commands.SetSaveDialog([&](const capture::SaveRequest& r) {
      requests_.push_back(r);
      return capture::SaveChoice{dir_.file(chosen), true};
    });
    QStringList exported;
    commands.SetOverlayExporter([&](const QString& s, const QString& t, QWidget*, QString*) {
      exported << s << t;
      return capture::CopyResult::kFailed;
    });
    shown_.clear();
    EXPECT_TRUE(commands.ExportClip().isEmpty());
    EXPECT_TRUE(requests_.back().offerOverlay);
    EXPECT_EQ(exported.join(u' ').toStdString(),
              (source_ + u' ' + dir_.file("out/ov.mp4")).toStdString())
        << chosen;
    EXPECT_EQ(shown_, QStringList({"error-copy-file"}));
  }
}

// The exporter the player installs: a real recording re-encoded with the
// overlay under the progress dialog, one camera, written whole.
TEST_F(ExportTest, PlayersOverlayExporterWritesAReEncodedFrontStream) {
  const QString rec = dir_.file("NORM140503_090000.mp4");
  QProcess make;
  // The recording has two cameras of different sizes and lasts two seconds, so the checks below
  // can tell a one-camera re-encoding from a copy.
  make.start(vxtest::BinDir() + "/make-recording",
             {"-o", rec, "--pattern", "320x180", "--rear-pattern", "160x90", "--duration", "2"});
  // The tool gets up to 60000 ms, one minute. Without its file the export below would have nothing
  // to read, so a failure ends the test.
  ASSERT_TRUE(make.waitForFinished(60000));
  ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
  host_.recording = rec;
  auto commands = Commands(dir_.file("out/ov.mp4"));
  commands.SetSaveDialog([&](const capture::SaveRequest& r) {
    requests_.push_back(r);
    return capture::SaveChoice{dir_.file("out/ov.mp4"), true};
  });
  commands.SetOverlayExporter(capture::OverlayExportWithProgress());
  EXPECT_EQ(commands.ExportClip(), dir_.file("out/ov.mp4"));
  EXPECT_TRUE(shown_.isEmpty()) << shown_.join(", ").toStdString();
  telemetry::StreamSource out;
  ASSERT_TRUE(out.Load(dir_.file("out/ov.mp4").toStdString()));
  // The input has a front and a rear stream, and only one may remain.
  EXPECT_EQ(out.VideoPinCount(), 1);
  // A re-encoded length need not match to the millisecond, so anything from 1800 to 2200 ms is
  // accepted.
  EXPECT_NEAR(double(out.DurationMs()), 2000.0, 200.0);
  // A plain copy would have the same bytes as the recording, so a difference is required in
  // addition to the right name.
  EXPECT_NE(vxtest::ReadFileBytes(dir_.file("out/ov.mp4")), vxtest::ReadFileBytes(rec));
  EXPECT_EQ(QDir(dir_.file("out")).entryList(QDir::Files | QDir::Hidden), QStringList({"ov.mp4"}));
}

// A failed overlay or clip export says why on a line of its own under the
// message, as the plain copy does: the system's reason in the pack's words
// where the pack has them, otherwise the exporter's own words.
TEST_F(ExportTest, FailedOverlayAndClipExportsShowTheirReason) {
  using capture::CopyResult;
  const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
  const struct {
    bool clip;  // else the overlay exporter
    CopyResult result;
    QString reason;
    const char* message;
    QString line;  // what the message's last line shows
  } cases[] = {
      {false, CopyResult::kFailed, "write the overlay export: " + noSpace, "error-copy-file",
       app_->FindMessage(skin::SkinKey("reason-no-space"))->comment},
      {false, CopyResult::kReadFailed, "Could not multiplex stream", "error-read-recording",
       "Could not multiplex stream"},
      {true, CopyResult::kFailed, "encode the rear camera: Internal data stream error",
       "error-copy-file", "Internal data stream error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason.toStdString());
    auto commands = Commands(dir_.file("out/ov.mp4"));
    commands.SetSaveDialog([&](const capture::SaveRequest&) {
      return capture::SaveChoice{dir_.file("out/ov.mp4"), true};
    });
    commands.SetOverlayExporter([&](const QString&, const QString&, QWidget*, QString* reason) {
      *reason = c.reason;
      return c.result;
    });
    if (c.clip)
      commands.SetClipExporter([&](const capture::ExportRequest&, QWidget*, QString* reason) {
        *reason = c.reason;
        return c.result;
      });
    shown_.clear();
    comments_.clear();
    EXPECT_TRUE(commands.ExportClip().isEmpty());
    EXPECT_EQ(shown_, QStringList({c.message}));
    ASSERT_EQ(comments_.size(), 1);
    EXPECT_EQ(comments_[0].toStdString(), (app_->FindMessage(skin::SkinKey(c.message))->comment +
                                           QStringLiteral("\\n") + c.line)
                                              .toStdString());
  }
}

// The exporter the player installs hands its job's reason on: a "recording"
// that is no video at all fails with a second line under the message.
TEST_F(ExportTest, PlayersOverlayExporterReportsWhyItFailed) {
  auto commands = Commands(dir_.file("out/ov.mp4"));
  commands.SetSaveDialog([&](const capture::SaveRequest&) {
    return capture::SaveChoice{dir_.file("out/ov.mp4"), true};
  });
  commands.SetOverlayExporter(capture::OverlayExportWithProgress());
  EXPECT_TRUE(commands.ExportClip().isEmpty());
  ASSERT_EQ(shown_.size(), 1);
  ASSERT_EQ(comments_.size(), 1);
  const QString lead = app_->FindMessage(skin::SkinKey(shown_[0]))->comment + QStringLiteral("\\n");
  EXPECT_TRUE(comments_[0].startsWith(lead)) << comments_[0].toStdString();
  EXPECT_GT(comments_[0].size(), lead.size()) << "no reason under the message";
  EXPECT_TRUE(QDir(dir_.file("out")).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The overlay choice of each dialog is remembered in the player's settings
// for the next time that dialog opens, and each dialog keeps its own.
TEST_F(ExportTest, EachDialogRemembersItsOverlayChoice) {
  host_.Engine().frames = {Picture(320, 180, qRgb(200, 30, 30)),
                           Picture(160, 120, qRgb(30, 30, 200))};
  capture::CaptureCommands commands(*app_, &host_);
  commands.SetSettings(store_.get());
  commands.SetOverlayText([] { return QStringLiteral("2014/05/03 08:30:05  41 km/h"); });
  int n = 0;
  commands.SetOverlayExporter([&](const QString&, const QString& target, QWidget*, QString*) {
    return vxtest::WriteFileBytes(target, "re-encoded") ? capture::CopyResult::kDone
                                                        : capture::CopyResult::kFailed;
  });
  bool tick = false;
  commands.SetSaveDialog([&](const capture::SaveRequest& r) {
    requests_.push_back(r);
    return capture::SaveChoice{dir_.file(QStringLiteral("out/f%1.mp4").arg(++n)), tick};
  });
  struct Step {
    bool capture;  // else the export
    bool tick;     // the user's answer
    bool shownTicked;
  } steps[] = {
      {false, true, false},  // off by default
      {false, false, true},  // remembered ticked ...
      {false, true, false},  // ... and unticked again
      {true, false, false},  // the capture's own choice, off by default
      {false, false, true},  // the export's kept apart from it
      {true, true, false},  {true, false, true},
  };
  for (const Step& step : steps) {
    tick = step.tick;
    const size_t before = requests_.size();
    if (step.capture)
      commands.CaptureStill();
    else
      commands.ExportClip();
    ASSERT_EQ(requests_.size(), before + 1);
    EXPECT_TRUE(requests_.back().offerOverlay);
    EXPECT_EQ(requests_.back().overlayTicked, step.shownTicked)
        << (step.capture ? "capture" : "export") << " step " << before;
  }
  // Without a settings store every dialog opens unticked.
  capture::CaptureCommands forgetful(*app_, &host_);
  forgetful.SetOverlayExporter([](const QString&, const QString&, QWidget*, QString*) {
    return capture::CopyResult::kFailed;
  });
  forgetful.SetSaveDialog([&](const capture::SaveRequest& r) {
    requests_.push_back(r);
    return capture::SaveChoice{dir_.file("out/g.mp4"), true};
  });
  forgetful.ExportClip();
  forgetful.ExportClip();
  EXPECT_FALSE(requests_.back().overlayTicked);
}

// The real save dialog: the proposed name, the filter, and the overlay
// check box only when it is offered.
TEST_F(ExportTest, SaveDialogProposesTheNameAndOffersTheOverlayOnlyWhenAsked) {
  struct Case {
    bool offer, ticked;
  } cases[] = {{false, false}, {true, false}, {true, true}};
  for (const auto [offer, ticked] : cases) {
    capture::SaveRequest r;
    r.overlayTicked = ticked;
    bool openedTicked = false;
    r.caption = QStringLiteral("録画ファイルの保存");
    r.proposedPath = dir_.file("out/NORM140503_083000.mp4");
    r.nameFilters = {QStringLiteral("video(*.mp4)")};
    r.offerOverlay = offer;
    QString proposedShown, filterShown;
    // With -1 as its start the count matches neither expected value if the timer's function does
    // not get as far as counting.
    int boxes = -1;
    // The save dialog blocks in its own event loop until it is closed, so the user's part has to
    // be scheduled beforehand and runs inside that loop.
    QTimer::singleShot(100, [&] {
      auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      // Qt's own file dialog gives its name field this object name; a native dialog would have no
      // such child.
      auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      proposedShown = name ? name->text() : QString();
      filterShown = dlg->selectedNameFilter();
      const auto found = dlg->findChildren<QCheckBox*>();
      boxes = int(found.size());
      if (!found.isEmpty()) {
        openedTicked = found.first()->isChecked();
        // The box is turned over from its opening state, so the answer returned must differ from
        // the one proposed.
        found.first()->setChecked(!openedTicked);
      }
      // The user types a name of their own.
      if (name) name->setText(QStringLiteral("chosen.mp4"));
      // accept() is protected in QFileDialog, so it is called by name through the meta-object
      // system.
      QMetaObject::invokeMethod(dlg, "accept");
    });
    const capture::SaveChoice choice = capture::RunSaveDialog(r);
    EXPECT_EQ(proposedShown, "NORM140503_083000.mp4");
    EXPECT_EQ(filterShown, "video(*.mp4)");
    EXPECT_EQ(boxes, offer ? 1 : 0);
    EXPECT_EQ(openedTicked, offer && ticked);
    // The typed name has no folder, so it must be resolved against the folder of the proposed
    // path.
    EXPECT_EQ(choice.path.toStdString(), dir_.file("out/chosen.mp4").toStdString());
    // The user turned the box over.
    EXPECT_EQ(choice.withOverlay, offer && !ticked);
  }
}

// With a clip exporter the dialog offers the camera, the corner and the
// range; what the user picks reaches the exporter as one request, and only
// the whole recording's front camera without the overlay stays a copy.
TEST_F(ExportTest, ClipChoicesGoToTheClipExporterAndArePickedUpNextTime) {
  host_.Engine().duration = 30000;
  host_.Engine().position = 12500;
  host_.Engine().streams = 2;
  std::vector<capture::ExportRequest> exported;
  capture::SaveChoice answer;
  capture::CaptureCommands commands(*app_, &host_);
  commands.SetSettings(store_.get());
  commands.SetSaveDialog([&](const capture::SaveRequest& r) {
    requests_.push_back(r);
    return answer;
  });
  bool overlayCalled = false;
  commands.SetOverlayExporter([&](const QString&, const QString&, QWidget*, QString*) {
    overlayCalled = true;
    return capture::CopyResult::kFailed;
  });
  commands.SetClipExporter([&](const capture::ExportRequest& r, QWidget*, QString*) {
    exported.push_back(r);
    return vxtest::WriteFileBytes(r.target, "clip") ? capture::CopyResult::kDone
                                                    : capture::CopyResult::kFailed;
  });
  using capture::ExportChannel;
  using capture::OverlayCorner;
  struct Case {
    ExportChannel channel;
    OverlayCorner corner;
    bool overlay;
    double from, to;
    const char* typed;
    bool clip;  // else a copy
    const char* written;
  };
  const Case cases[] = {
      {ExportChannel::kBoth, OverlayCorner::kBottomRight, true, 2.0, 9.5, "out/a", true,
       "out/a.mp4"},
      // A range of the front camera without the overlay: a cut, as MP4.
      {ExportChannel::kFront, OverlayCorner::kTopRight, false, 5.0, -1, "out/b.avi", true,
       "out/b.mp4"},
      {ExportChannel::kRear, OverlayCorner::kTopRight, false, 0.0, -1, "out/c.mp4", true,
       "out/c.mp4"},
      {ExportChannel::kPictureInPicture, OverlayCorner::kTopLeft, false, 0, -1, "out/d", true,
       "out/d.mp4"},
      // The whole front camera, plain: the recording copied as it is.
      {ExportChannel::kFront, OverlayCorner::kTopRight, false, 0.0, -1, "out/e.mp4", false,
       "out/e.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    answer = capture::SaveChoice{dir_.file(c.typed), c.overlay, c.channel, c.corner, c.from, c.to};
    exported.clear();
    EXPECT_EQ(commands.ExportClip().toStdString(), dir_.file(c.written).toStdString());
    const capture::SaveRequest& asked = requests_.back();
    EXPECT_TRUE(asked.offerClipChoices);
    EXPECT_TRUE(asked.rearAvailable);
    EXPECT_DOUBLE_EQ(asked.durationSeconds, 30.0);
    EXPECT_DOUBLE_EQ(asked.positionSeconds, 12.5);
    ASSERT_EQ(exported.size(), c.clip ? 1u : 0u);
    if (c.clip) {
      const capture::ExportRequest& r = exported.front();
      EXPECT_EQ(r.source, source_);
      EXPECT_EQ(r.target.toStdString(), dir_.file(c.written).toStdString());
      EXPECT_EQ(r.channel, c.channel);
      EXPECT_EQ(r.corner, c.corner);
      EXPECT_EQ(r.overlay, c.overlay);
      EXPECT_DOUBLE_EQ(r.fromSeconds, c.from);
      EXPECT_DOUBLE_EQ(r.toSeconds, c.to);
    } else {
      EXPECT_EQ(vxtest::ReadFileBytes(dir_.file(c.written)), vxtest::ReadFileBytes(source_));
    }
  }
  EXPECT_FALSE(overlayCalled);
  // The dialog opens with the camera and corner chosen last.
  answer = capture::SaveChoice{};
  commands.ExportClip();
  EXPECT_EQ(requests_.back().channel, ExportChannel::kFront);
  answer = capture::SaveChoice{dir_.file("out/f.mp4"),     false, ExportChannel::kBoth,
                               OverlayCorner::kBottomLeft, 0,     -1};
  commands.ExportClip();
  answer = capture::SaveChoice{};
  commands.ExportClip();
  EXPECT_EQ(requests_.back().channel, ExportChannel::kBoth);
  EXPECT_EQ(requests_.back().corner, OverlayCorner::kBottomLeft);
  // A recording with one camera offers the front alone, whatever was chosen.
  host_.Engine().streams = 1;
  commands.ExportClip();
  EXPECT_FALSE(requests_.back().rearAvailable);
  EXPECT_EQ(requests_.back().channel, ExportChannel::kFront);
  // The dialog opens with the range marked in the window (I, O), or the
  // whole recording without one.
  EXPECT_DOUBLE_EQ(requests_.back().fromSeconds, 0.0);
  EXPECT_DOUBLE_EQ(requests_.back().toSeconds, -1.0);
  host_.range.MarkIn(3000);
  host_.range.MarkOut(7500);
  commands.ExportClip();
  EXPECT_DOUBLE_EQ(requests_.back().fromSeconds, 3.0);
  EXPECT_DOUBLE_EQ(requests_.back().toSeconds, 7.5);
  host_.range.Clear();
  host_.range.MarkIn(4200);
  commands.ExportClip();
  EXPECT_DOUBLE_EQ(requests_.back().fromSeconds, 4.2);
  EXPECT_DOUBLE_EQ(requests_.back().toSeconds, -1.0);
}

TEST_F(ExportTest, TheDialogsClipChoices) {
  struct Case {
    bool rear;
    int channels;                 // items offered
    double markedFrom, markedTo;  // the range marked in the window
    double toShown, toChosen;     // the end the dialog shows, and gives back
  };
  for (const Case& c :
       {Case{true, 4, 0.0, -1.0, 30.0, -1.0}, Case{false, 1, 4.0, 20.0, 20.0, 20.0}}) {
    SCOPED_TRACE(c.rear);
    capture::SaveRequest r;
    r.caption = QStringLiteral("録画ファイルの保存");
    r.proposedPath = dir_.file("out/NORM140503_083000.mp4");
    r.nameFilters = {QStringLiteral("video(*.mp4)")};
    r.offerOverlay = true;
    r.offerClipChoices = true;
    r.rearAvailable = c.rear;
    r.durationSeconds = 30.0;
    r.positionSeconds = 12.5;
    r.corner = capture::OverlayCorner::kBottomLeft;
    r.fromSeconds = c.markedFrom;
    r.toSeconds = c.markedTo;
    int offered = -1;
    double fromShown = -1;
    QString cornerShown;
    QTimer::singleShot(100, [&] {
      auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dlg, nullptr);
      auto* channel = dlg->findChild<QComboBox*>(QStringLiteral("exportChannel"));
      auto* corner = dlg->findChild<QComboBox*>(QStringLiteral("exportCorner"));
      auto* from = dlg->findChild<QDoubleSpinBox*>(QStringLiteral("exportFrom"));
      auto* to = dlg->findChild<QDoubleSpinBox*>(QStringLiteral("exportTo"));
      ASSERT_TRUE(channel && corner && from && to);
      fromShown = from->value();
      offered = channel->count();
      cornerShown = corner->currentText();
      channel->setCurrentIndex(channel->count() - 1);
      corner->setCurrentIndex(1);  // upper right
      // The start from the playback position (Alt+I); the end left alone.
      for (QPushButton* b : dlg->findChildren<QPushButton*>())
        if (b->text().contains(QStringLiteral("(&I)"))) b->click();
      EXPECT_DOUBLE_EQ(to->value(), c.toShown);
      QMetaObject::invokeMethod(dlg, "accept");
    });
    const capture::SaveChoice choice = capture::RunSaveDialog(r);
    EXPECT_EQ(offered, c.channels);
    EXPECT_DOUBLE_EQ(fromShown, c.markedFrom);
    EXPECT_EQ(cornerShown, QStringLiteral("左下"));
    EXPECT_EQ(choice.channel,
              c.rear ? capture::ExportChannel::kPictureInPicture : capture::ExportChannel::kFront);
    EXPECT_EQ(choice.corner, capture::OverlayCorner::kTopRight);
    EXPECT_DOUBLE_EQ(choice.fromSeconds, 12.5);
    EXPECT_DOUBLE_EQ(choice.toSeconds, c.toChosen);  // -1: to the end
  }
}

// A range that ends where or before it starts (the end set with Alt+O
// before the start) is refused in the dialog, which stays for the user to
// mend it; the mended range is the one given back.
TEST_F(ExportTest, TheDialogRefusesARangeThatHoldsNothing) {
  capture::SaveRequest r;
  r.caption = QStringLiteral("録画ファイルの保存");
  r.proposedPath = dir_.file("out/NORM140503_083000.mp4");
  r.nameFilters = {QStringLiteral("video(*.mp4)")};
  r.offerClipChoices = true;
  r.durationSeconds = 30.0;
  r.positionSeconds = 12.5;
  QString refusal;
  int accepts = 0;
  std::function<void()> step = [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      refusal = box->text();
      box->accept();
      QTimer::singleShot(100, step);
      return;
    }
    auto* dlg = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(dlg, nullptr);
    auto* from = dlg->findChild<QDoubleSpinBox*>(QStringLiteral("exportFrom"));
    auto* to = dlg->findChild<QDoubleSpinBox*>(QStringLiteral("exportTo"));
    ASSERT_TRUE(from && to);
    struct Range {
      double from, to;
    } const tries[] = {{10.0, 5.0}, {10.0, 10.0}, {10.0, 20.0}};
    from->setValue(tries[accepts].from);
    to->setValue(tries[accepts].to);
    ++accepts;
    if (accepts < 3) QTimer::singleShot(100, step);
    QMetaObject::invokeMethod(dlg, "accept");
  };
  QTimer::singleShot(100, step);
  const capture::SaveChoice choice = capture::RunSaveDialog(r);
  EXPECT_EQ(accepts, 3);
  EXPECT_EQ(refusal, QStringLiteral("範囲の終わりを始めより後にしてください。"));
  EXPECT_FALSE(choice.path.isEmpty());
  EXPECT_DOUBLE_EQ(choice.fromSeconds, 10.0);
  EXPECT_DOUBLE_EQ(choice.toSeconds, 20.0);
}

// Ctrl+E's evidence pack of the current recording: made in the folder the
// user names, or, when that name is taken, reported and nothing written.
TEST_F(ExportTest, TheEvidencePackOfTheCurrentRecording) {
  const QString rec = dir_.file("card/NORM260323_213519.mp4");
  ASSERT_EQ(std::system(QString("'%1/make-recording' -o '%2' --pattern 160x90 --rear-pattern "
                                "160x90 --duration 2 --audio tone >/dev/null 2>&1")
                            .arg(vxtest::BinDir(), rec)
                            .toLocal8Bit()
                            .constData()),
            0);
  host_.recording = rec;
  capture::CaptureCommands commands(*app_, &host_);
  QString chosen = dir_.file("out/pack");
  commands.SetSaveDialog([&](const capture::SaveRequest& r) {
    requests_.push_back(r);
    return capture::SaveChoice{chosen};
  });
  EXPECT_EQ(commands.SaveEvidencePack().toStdString(), chosen.toStdString());
  EXPECT_TRUE(requests_.back().proposedPath.endsWith(QStringLiteral("/NORM260323_213519-pack")));
  EXPECT_TRUE(QFileInfo(chosen + "/SHA256SUMS").isFile());
  EXPECT_TRUE(QFileInfo(chosen + "/clip-NORM260323_213519.mp4").isFile());
  EXPECT_TRUE(QFileInfo(chosen + "/original/NORM260323_213519.mp4").isFile());
  EXPECT_TRUE(fileErrors_.isEmpty());
  // The same name again: refused, reported with the reason, the pack as it was.
  const auto before = QDir(chosen).entryList(QDir::Files);
  EXPECT_TRUE(commands.SaveEvidencePack().isEmpty());
  ASSERT_EQ(fileErrors_.size(), 1);
  EXPECT_TRUE(fileErrors_[0].contains(QStringLiteral("already exists")))
      << fileErrors_[0].toStdString();
  EXPECT_EQ(QDir(chosen).entryList(QDir::Files), before);
  // Cancelled in the dialog: nothing.
  chosen.clear();
  EXPECT_TRUE(commands.SaveEvidencePack().isEmpty());
  EXPECT_EQ(fileErrors_.size(), 1);
  // The whole recording's clip, then the one of the range marked in the
  // window (0.5 s to 1.5 s).
  const auto clipSeconds = [](const QString& pack) {
    telemetry::StreamSource clip;
    if (!clip.Load((pack + "/clip-NORM260323_213519.mp4").toStdString(), true)) return -1.0;
    return clip.DurationMs() / 1000.0;
  };
  EXPECT_NEAR(clipSeconds(dir_.file("out/pack")), 2.0, 1.0 / 30 + 0.005);
  host_.range.MarkIn(500);
  host_.range.MarkOut(1500);
  chosen = dir_.file("out/range-pack");
  ASSERT_EQ(commands.SaveEvidencePack().toStdString(), chosen.toStdString());
  EXPECT_NEAR(clipSeconds(chosen), 1.0, 1.0 / 30 + 0.005);
}

// Whether a process runs (an ended one whose parent has not reaped it yet
// counts as ended).
bool Alive(pid_t pid) {
  QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
  if (!stat.open(QIODevice::ReadOnly)) return false;
  const QByteArray text = stat.readAll();
  // The program name stands in parentheses and may itself hold spaces or a closing one, so the
  // last ")" is searched for. The state letter follows one space later: in "42 (sleep) S 1" the
  // parenthesis is at index 9 and the state at 11. Z marks an ended process that has not been
  // reaped.
  const int close = text.lastIndexOf(')');
  return close > 0 && close + 2 < text.size() && text[close + 2] != 'Z';
}

// --- Companions and exit ---------------------------------------------------------

class CompanionsTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    QDir().mkpath(dir_.file("prog"));
    QDir().mkpath(dir_.file("card"));
    // The test keeps this source and shares it with the companions, so it can change the volumes
    // after they were made.
    volumes_ = std::make_shared<platform::FakeVolumeSource>();
    setup_.programFolder = dir_.file("prog");
    setup_.readme = dir_.file("prog/README.md");
  }
  // A stand-in program: it writes its working folder to `marker`, then waits.
  QString Script(const QString& path, const QString& marker, bool wait = false) {
    // The exec replaces the shell with sleep under the same process id, so ending that process
    // leaves no sleeping child behind. The marker path is quoted for the shell, so it may hold
    // spaces but no single quote.
    const std::string text =
        "#!/bin/sh\npwd > '" + marker.toStdString() + "'\n" + (wait ? "exec sleep 60\n" : "");
    // An ASSERT needs a function that returns void, so this can only be an EXPECT.
    EXPECT_TRUE(vxtest::WriteFileBytes(path, text));
    ::chmod(QFile::encodeName(path).constData(), 0755);
    return path;
  }
  static bool AppearsSoon(const QString& path) {
    // Waits up to 200 x 20 ms = 4 seconds. The shell creates the marker before pwd writes to it,
    // so the size is tested and not mere existence, with a new QFileInfo each time because that
    // class caches what it has read.
    for (int i = 0; i < 200 && !QFileInfo(path).size(); ++i) QThread::msleep(20);
    return QFileInfo(path).size() > 0;
  }
  capture::Companions Make() {
    // Each call makes a new object, so anything remembered between two launches has to come from
    // the settings store. Changes to setup_ must be made before the call.
    capture::Companions c(*app_, store_.get(), volumes_, setup_);
    c.SetHost(&host_);
    c.SetOpenFileDialog([this](QWidget*, const QStringList& filters, int selected) {
      filters_ = filters;
      selected_ = selected;
      // Read when the dialog is asked for, so a test may change it at any time before; an empty
      // path stands for a cancelled dialog.
      return chosen_;
    });
    c.SetUrlOpener([this](const QUrl& url) {
      urls_ << url;
      return true;
    });
    return c;
  }
  std::shared_ptr<platform::FakeVolumeSource> volumes_;
  capture::CompanionSetup setup_;
  QString chosen_;
  QStringList filters_;
  int selected_ = -1;
  QList<QUrl> urls_;
};

TEST_F(CompanionsTest, StaleStoredPathFallsBackToTheDefaultLocation) {
  store_->WriteString("Verdo_Driver_Data", "File_Path", dir_.file("gone/Verdo_Vavud"));
  QDir().mkpath(dir_.file("inst"));
  // The first location does not exist, so the search has to go on to the second one.
  setup_.analyserLocations = {dir_.file("nowhere/Verdo_Vavud"),
                              Script(dir_.file("inst/Verdo_Vavud"), dir_.file("ran"))};
  EXPECT_EQ(Make().LaunchAnalyser(), dir_.file("inst/Verdo_Vavud"));
  ASSERT_TRUE(AppearsSoon(dir_.file("ran")));
  // Started in its own folder; the stale value stays; nothing was asked.
  EXPECT_EQ(vxtest::ReadFileBytes(dir_.file("ran")), (dir_.file("inst") + "\n").toStdString());
  EXPECT_EQ(store_->GetString("Verdo_Driver_Data", "File_Path"), dir_.file("gone/Verdo_Vavud"));
  EXPECT_TRUE(shown_.isEmpty());
  // A valid stored path is taken first.
  store_->WriteString("Verdo_Driver_Data", "File_Path",
                      Script(dir_.file("prog/Verdo_Vavud"), dir_.file("stored")));
  // The program in inst is still there, so this result shows that a usable stored path comes
  // before the default locations.
  EXPECT_EQ(Make().LaunchAnalyser(), dir_.file("prog/Verdo_Vavud"));
  EXPECT_TRUE(AppearsSoon(dir_.file("stored")));
}

TEST_F(CompanionsTest, LocatingTheAnalyserByHand) {
  setup_.analyserLocations = {dir_.file("nowhere/Verdo_Vavud")};
  // Cancelled.
  EXPECT_TRUE(Make().LaunchAnalyser().isEmpty());
  // No answers are queued, so the question gets the default OK and leads to the open dialog, whose
  // empty path then counts as cancelled.
  EXPECT_EQ(shown_, QStringList({"question-verdo-program", "question-verdo-cancel"}));
  EXPECT_EQ(filters_.size(), 2);
  EXPECT_EQ(selected_, 1);
  // Another letter case is the wrong file.
  shown_.clear();
  // The script could run, so its name alone must be the reason for refusing it.
  chosen_ = Script(dir_.file("prog/verdo_vavud"), dir_.file("wrong"));
  EXPECT_TRUE(Make().LaunchAnalyser().isEmpty());
  EXPECT_EQ(shown_, QStringList({"question-verdo-program", "error-verdo-path"}));
  // The right name that cannot start.
  shown_.clear();
  chosen_ = dir_.file("prog/Verdo_Vavud");
  // This has the right name but is neither a script nor marked executable here, so it passes the
  // name check and fails only when it is started.
  ASSERT_TRUE(vxtest::WriteFileBytes(chosen_, "not a program"));
  EXPECT_TRUE(Make().LaunchAnalyser().isEmpty());
  EXPECT_EQ(shown_, QStringList({"question-verdo-program", "error-verdo-program"}));
  // A path is stored only after the program has started, so neither failure above may have left
  // one.
  EXPECT_TRUE(store_->GetString("Verdo_Driver_Data", "File_Path").isEmpty());
  // The right one: started and remembered.
  shown_.clear();
  // The same path is overwritten with a program that runs, so the only change from the failed
  // attempt is that starting it works.
  Script(chosen_, dir_.file("right"));
  EXPECT_EQ(Make().LaunchAnalyser(), chosen_);
  EXPECT_TRUE(AppearsSoon(dir_.file("right")));
  EXPECT_EQ(store_->GetString("Verdo_Driver_Data", "File_Path"), chosen_);
}

TEST_F(CompanionsTest, InstallQuestionRunsTheInstallerOrOpensTheReadme) {
  setup_.analyserLocations = {dir_.file("nowhere/Verdo_Vavud")};
  // No, then No: nothing more.
  answers_ = {device::CNotifyDlg::kNo, device::CNotifyDlg::kNo};
  EXPECT_TRUE(Make().LaunchAnalyser().isEmpty());
  EXPECT_EQ(shown_, QStringList({"question-verdo-program", "question-verdo-install"}));
  EXPECT_TRUE(urls_.isEmpty());
  // No installer named: the README's installation section.
  answers_ = {device::CNotifyDlg::kNo, device::CNotifyDlg::kYes};
  Make().LaunchAnalyser();
  ASSERT_EQ(urls_.size(), 1);
  // The link carries a section name as its fragment, which toLocalFile() leaves out, so the two
  // parts are checked separately.
  EXPECT_EQ(urls_[0].toLocalFile(), setup_.readme);
  EXPECT_EQ(urls_[0].fragment(), "installing");
  // An installer: run and waited for.
  setup_.installer = Script(dir_.file("prog/installer"), dir_.file("installed"));
  answers_ = {device::CNotifyDlg::kNo, device::CNotifyDlg::kYes};
  Make().LaunchAnalyser();
  // There is no waiting loop here on purpose: the launch must return after the installer has
  // ended, so the marker has to be complete already.
  EXPECT_TRUE(QFileInfo(dir_.file("installed")).size() > 0);
  EXPECT_EQ(urls_.size(), 1);
}

TEST_F(CompanionsTest, SettingsToolNeedsTheCardAndEndsWithTheWindow) {
  // This script keeps running after writing its marker, so the tool is still alive when the checks
  // and the ending below come.
  Script(dir_.file("prog/Setting_2CH_k7qx"), dir_.file("tool"), true);
  // A fixed disk with the card's label is no card.
  volumes_->Set({{(dir_.file("card") + u'/').toStdString(), false, "QRV-SD"}});
  // One object is kept for the whole test because it holds the running tool's handle, which
  // EndSettingsTool() needs.
  auto companions = Make();
  EXPECT_FALSE(companions.LaunchSettingsTool());
  EXPECT_EQ(shown_, QStringList({"question-dedicate-disk"}));
  EXPECT_FALSE(QFile::exists(dir_.file("tool")));
  // Same path and label, but now the volume is marked removable, which is the only difference that
  // turns the refusal into a start.
  volumes_->Set({{(dir_.file("card") + u'/').toStdString(), true, "QRV-SD"}});
  ASSERT_TRUE(companions.LaunchSettingsTool());
  ASSERT_TRUE(AppearsSoon(dir_.file("tool")));
  EXPECT_EQ(vxtest::ReadFileBytes(dir_.file("tool")), (dir_.file("prog") + "\n").toStdString());
  EXPECT_TRUE(companions.SettingsTool().IsRunning());
  EXPECT_TRUE(Alive(pid_t(companions.SettingsTool().Pid())));
  // The id is copied first because the handle is gone after the tool has been ended, and the last
  // check still needs to ask for that process.
  const pid_t pid = pid_t(companions.SettingsTool().Pid());
  companions.EndSettingsTool();
  EXPECT_FALSE(companions.SettingsTool().HasHandle());
  EXPECT_FALSE(Alive(pid));
}

TEST_F(CompanionsTest, ExitAsksThenStopsAndEndsTheWindow) {
  host_.Engine().state = playback::PlayState::kRunning;
  answers_ = {device::CNotifyDlg::kCancel};
  EXPECT_FALSE(Make().ExitPlayer());
  EXPECT_TRUE(host_.log.isEmpty());
  EXPECT_TRUE(host_.ended.empty());
  EXPECT_TRUE(Make().ExitPlayer());
  EXPECT_EQ(shown_, QStringList({"question-want-quit", "question-want-quit"}));
  EXPECT_EQ(host_.log, QStringList({"stop-and-close"}));
  EXPECT_EQ(host_.ended, std::vector<int>({1}));
}

// --- Folders and the notice after saving ------------------------------------

// The dialogs propose the user's Pictures (still) and Videos (export) folders
// of the XDG user dirs, then the folder used last, remembered in the
// settings; after saving, a passing notice in the window says what was
// written where, and its button opens that folder.
class FoldersTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    oldConfig_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir_.file("config")));
    QDir().mkpath(dir_.file("config"));
    QDir().mkpath(dir_.file("Bilder"));
    QDir().mkpath(dir_.file("Filme"));
    ASSERT_TRUE(vxtest::WriteFileBytes(dir_.file("config/user-dirs.dirs"),
                                       ("XDG_PICTURES_DIR=\"" + dir_.file("Bilder") +
                                        "\"\nXDG_VIDEOS_DIR=\"" + dir_.file("Filme") + "\"\n")
                                           .toStdString()));
    window_.resize(800, 500);
    window_.show();
    host_.parent = &window_;
    host_.recording = dir_.file("card/NORM140503_083000.mp4");
    ASSERT_TRUE(QDir().mkpath(dir_.file("card")));
    ASSERT_TRUE(vxtest::WriteFileBytes(host_.recording, std::string(5000, 'v')));
    host_.index = 0;
    host_.Engine().state = playback::PlayState::kRunning;
    host_.Engine().frames = {Picture(320, 180, qRgb(200, 30, 30)),
                             Picture(160, 120, qRgb(30, 30, 200))};
    device::SetFolderOpenerForTesting([this](const QString& f) { opened_ << f; });
  }
  void TearDown() override {
    device::SetFolderOpenerForTesting({});
    if (oldConfig_.isNull())
      qunsetenv("XDG_CONFIG_HOME");
    else
      qputenv("XDG_CONFIG_HOME", oldConfig_);
    CommandsTest::TearDown();
  }
  // The commands with the settings; the dialog answers `folder`/`name` (the
  // proposed name in the proposed folder when `folder` is empty).
  capture::CaptureCommands Commands(const QString& folder) {
    capture::CaptureCommands c(*app_, &host_);
    c.SetSettings(store_.get());
    c.SetSaveDialog([this, folder](const capture::SaveRequest& r) {
      proposed_ << QFileInfo(r.proposedPath).absolutePath();
      if (folder.isEmpty()) return capture::SaveChoice{r.proposedPath};
      return capture::SaveChoice{folder + QLatin1Char('/') + QFileInfo(r.proposedPath).fileName()};
    });
    return c;
  }
  QFrame* Notice() {
    return window_.findChild<QFrame*>(QString::fromLatin1(device::kNoticeObjectName));
  }

  QByteArray oldConfig_;
  QWidget window_;
  QStringList proposed_, opened_;
};

TEST_F(FoldersTest, StillsStartInPicturesThenInTheLastFolderUsed) {
  QDir().mkpath(dir_.file("elsewhere"));
  ASSERT_EQ(Commands(dir_.file("elsewhere")).CaptureStill().size(), 2);
  const QStringList again = Commands({}).CaptureStill();
  EXPECT_EQ(proposed_, QStringList({dir_.file("Bilder"), dir_.file("elsewhere")}));
  ASSERT_EQ(again.size(), 2);
  EXPECT_EQ(QFileInfo(again[0]).absolutePath(), dir_.file("elsewhere"));
  // Remembered in the settings' data section, for the next start too.
  EXPECT_EQ(store_->GetString("K7_QX_DATA", "CaptureFolder"), dir_.file("elsewhere"));
  // A remembered folder that has gone is not proposed: Pictures again.
  ASSERT_TRUE(QDir(dir_.file("elsewhere")).removeRecursively());
  Commands({}).CaptureStill();
  EXPECT_EQ(proposed_.last(), dir_.file("Bilder"));
  // The export keeps its own folder: Videos.
  Commands({}).ExportClip();
  EXPECT_EQ(proposed_.last(), dir_.file("Filme"));
}

TEST_F(FoldersTest, ExportsStartInVideosThenInTheLastFolderUsed) {
  QDir().mkpath(dir_.file("stick"));
  EXPECT_EQ(Commands(dir_.file("stick")).ExportClip(), dir_.file("stick/NORM140503_083000.mp4"));
  Commands({}).ExportClip();
  EXPECT_EQ(proposed_, QStringList({dir_.file("Filme"), dir_.file("stick")}));
  EXPECT_EQ(store_->GetString("K7_QX_DATA", "ExportFolder"), dir_.file("stick"));
  Commands({}).CaptureStill();
  EXPECT_EQ(proposed_.last(), dir_.file("Bilder"));
}

TEST_F(FoldersTest, TheNoticeSaysWhatWasWrittenWhereAndOpensTheFolder) {
  const QStringList files = Commands({}).CaptureStill();
  ASSERT_EQ(files.size(), 2);
  QFrame* notice = Notice();
  ASSERT_NE(notice, nullptr);
  EXPECT_TRUE(notice->isVisible());
  // Named by its text for screen readers: both files and their folder.
  const QString said = notice->accessibleName();
  EXPECT_TRUE(said.contains("NORM140503_083000_front_000.jpg")) << said.toStdString();
  EXPECT_TRUE(said.contains("NORM140503_083000_rear_000.jpg")) << said.toStdString();
  EXPECT_TRUE(said.contains(dir_.file("Bilder"))) << said.toStdString();
  // It takes no focus (keys stay with the window) and sits inside it.
  EXPECT_EQ(notice->focusPolicy(), Qt::NoFocus);
  EXPECT_TRUE(window_.rect().contains(notice->geometry()));
  QPushButton* open = nullptr;
  for (QPushButton* b : notice->findChildren<QPushButton*>())
    if (b->text() == QStringLiteral("フォルダを開く")) open = b;
  ASSERT_NE(open, nullptr);
  open->click();
  EXPECT_EQ(opened_, QStringList({dir_.file("Bilder")}));

  // An export replaces it with its own.
  EXPECT_FALSE(Commands({}).ExportClip().isEmpty());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(window_.findChildren<QFrame*>(QString::fromLatin1(device::kNoticeObjectName)).size(),
            1);
  ASSERT_NE(Notice(), nullptr);
  EXPECT_TRUE(Notice()->accessibleName().contains("NORM140503_083000.mp4"));
  EXPECT_TRUE(Notice()->accessibleName().contains(dir_.file("Filme")));

  // A cancelled dialog says nothing; a notice goes by itself.
  delete Notice();
  capture::CaptureCommands cancelled(*app_, &host_);
  cancelled.SetSaveDialog([](const capture::SaveRequest&) { return capture::SaveChoice{}; });
  EXPECT_TRUE(cancelled.CaptureStill().isEmpty());
  EXPECT_EQ(Notice(), nullptr);
  device::ShowPassingNotice(&window_, QStringLiteral("short"), QString(), 30);
  ASSERT_NE(Notice(), nullptr);
  EXPECT_TRUE(vxtest::WaitFor([this] {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return Notice() == nullptr;
  }));
}

}  // namespace

TEST_F(CompanionsTest, TheAnalyserIsHandedTheCardsLogFolder) {
  // A script that notes the arguments it was started with.
  const QString program = dir_.file("inst/Verdo_Vavud"), marker = dir_.file("args");
  QDir().mkpath(dir_.file("inst"));
  ASSERT_TRUE(vxtest::WriteFileBytes(
      program, "#!/bin/sh\nprintf '%s|' \"$@\" > '" + marker.toStdString() + ".part'\nmv '" +
                   marker.toStdString() + ".part' '" + marker.toStdString() + "'\n"));
  ::chmod(QFile::encodeName(program).constData(), 0755);
  setup_.analyserLocations = {program};
  const QString card = dir_.file("card") + u'/';
  QDir().mkpath(card + "logs");
  // A fixed disk with the card's label is not the card; the card is.
  volumes_->Set({{dir_.file("disk").toStdString() + "/", false, "QRV-SD"},
                 {card.toStdString(), true, "QRV-SD"}});
  ASSERT_EQ(Make().LaunchAnalyser(), program);
  ASSERT_TRUE(AppearsSoon(marker));
  EXPECT_EQ(vxtest::ReadFileBytes(marker), ("--data|" + card + "logs|").toStdString());
  // No card (or a card without logs): started with nothing.
  QFile::remove(marker);
  volumes_->Set({{card.toStdString(), true, "OTHER"}});
  ASSERT_EQ(Make().LaunchAnalyser(), program);
  ASSERT_TRUE(AppearsSoon(marker));
  EXPECT_EQ(vxtest::ReadFileBytes(marker), "|");
}
