// The main window's playback commands over an engine, a window and a playlist
// that record what the commands asked of them.
#include <gtest/gtest.h>

#include <QDir>
#include <QMap>
#include <QStringList>
#include <algorithm>
#include <map>

#include "player/mainwnd/PlaybackCommands.h"
#include "player/skin/ApplicationDescription.h"
#include "player/skin/SkinPack.h"
#include "tests/player/mainwnd/MainWindowFakes.h"
#include "tests/support/TestSupport.h"

namespace mainwnd {

namespace {

using playback::PlayState;

// A card folder with three recordings in its normal category, listed by a
// real playlist over the shipped application description.
class PlaybackCommandsTest : public ::testing::Test {
 protected:
  // Loaded once and shared by all tests of the suite, so a test must not change either object. The
  // pack comes first because the description is loaded from it.
  static void SetUpTestSuite() {
    pack_ = new skin::SkinPack;
    ASSERT_TRUE(pack_->LoadFile(vxtest::BinDir() + QStringLiteral("/VXUDE.PACK")));
    description_ = new skin::ApplicationDescription;
    ASSERT_TRUE(description_->Load(pack_, vxtest::BinDir()));
  }
  static void TearDownTestSuite() {
    // Reverse order of creation: the description goes while the pack it was loaded from still
    // exists.
    delete description_;
    delete pack_;
  }

  // Members are built in the order of their declaration, not of this list. The playlist and the
  // layout need the window, and the commands need all four others, so the declarations below must
  // keep their order. The checks in the body are EXPECT because ASSERT returns from the function,
  // which a constructor does not allow.
  PlaybackCommandsTest()
      : playlist_(*description_, window_),
        layout_(nullptr, &window_),
        commands_(&engine_, &window_, &playlist_, &layout_) {
    // Without this, calls made through the window's Playback() would reach the window's own engine
    // and be missing from engine_.
    window_.engine = &engine_;
    // Offline, no map page; the sliders where a reset leaves them.
    window_.online = false;
    window_.pageLoaded = false;
    window_.sliders = {
        {"main.slider.volume", 5}, {"main.slider.speed", 5}, {"main.slider.bright", 0}};
    // The folder must exist before the files are written. One byte of content is enough, since the
    // fake engine decides by path and never reads the file.
    QDir(card_.path()).mkpath(QStringLiteral("NORMAL"));
    for (const char* name :
         {"NORM140503_083015.mp4", "NORM140503_083115.mp4", "NORM140503_083215.mp4"}) {
      const QString path = card_.file(QStringLiteral("NORMAL/") + QLatin1String(name));
      EXPECT_TRUE(vxtest::WriteFileBytes(path, "x"));
      // Kept in time order, so that rows_[i] is the path expected at playlist row i.
      rows_.push_back(path);
    }
    // The same string, with its closing slash, later stands for the removed drive in the card
    // removal test.
    root_ = card_.path() + QLatin1Char('/');
    EXPECT_TRUE(playlist_.ShowCard(root_));
    EXPECT_EQ(playlist_.RowCount(), 3);
  }

  static skin::SkinPack* pack_;
  static skin::ApplicationDescription* description_;
  vxtest::TempDir card_;
  QString root_;
  std::vector<QString> rows_;
  vxtest::FakeEngine engine_;
  vxtest::FakeMainWindow window_;
  recordings::Playlist playlist_;
  MainLayout layout_;
  PlaybackCommands commands_;
};

// Static members declared in the class need one definition outside it; they stay null until the
// suite's setup runs.
skin::SkinPack* PlaybackCommandsTest::pack_ = nullptr;
skin::ApplicationDescription* PlaybackCommandsTest::description_ = nullptr;

TEST_F(PlaybackCommandsTest, OpenPreparesEverythingButPlayback) {
  engine_.streams = 1;
  // GPS present, no G-sensor, lock 1: values that differ from the fake's defaults in the last two,
  // so the layout checks below fail if the facts are not passed on.
  window_.facts = {true, false, 1};
  ASSERT_TRUE(commands_.OpenRecording("/card/NORMAL/2014_0503/x140503_083015.mp4"));
  // Compares the whole list, so opening must set the level exactly once.
  EXPECT_EQ(engine_.levels, std::vector<uint32_t>{kVolumeFull});
  EXPECT_EQ(layout_.StreamCount(), 1);
  EXPECT_TRUE(layout_.HasGps());
  EXPECT_FALSE(layout_.HasGSensor());
  EXPECT_EQ(layout_.Lock(), 1);
  EXPECT_EQ(window_.texts["main.text.file"], QStringLiteral("x140503_083015.mp4"));
  EXPECT_EQ(engine_.state, PlayState::kPaused);  // not played
  EXPECT_FALSE(window_.armed);
}

// A recording the engine cannot use gets the "error-invalid-stream" notice
// with the engine's reason on its second line: one it refuses to open, and
// one it opens with no length (no decoder for its codec), which is stopped
// twice and closed.
TEST_F(PlaybackCommandsTest, OpenFailuresNoticeTheEnginesReason) {
  engine_.broken << "/locked.mp4"
                 << "/bad.mp4";
  engine_.openErrors["/locked.mp4"] = QStringLiteral("permission denied");
  // An explicit zero lets the engine's open succeed while the command still has to report failure.
  engine_.durations["/h265.mp4"] = 0;
  engine_.openErrors["/h265.mp4"] =
      QStringLiteral("no decoder for the video codec H.265 (Main Profile) (video/x-h265)");
  engine_.durations["/empty.mp4"] = 0;
  const struct {
    const char* path;
    QStringList engineCalls;
    QString reason;
  } cases[] = {
      {"/locked.mp4", {"open /locked.mp4"}, QStringLiteral("permission denied")},
      {"/h265.mp4",
       {"open /h265.mp4", "stop", "stop", "close"},
       QStringLiteral("no decoder for the video codec H.265 (Main Profile) (video/x-h265)")},
      // Nothing known: the notice alone.
      {"/bad.mp4", {"open /bad.mp4"}, QString()},
      {"/empty.mp4", {"open /empty.mp4", "stop", "stop", "close"}, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Cleared for each case, since the checks below compare complete lists and would otherwise see
    // the calls and notices of the case before.
    engine_.log.clear();
    window_.notices.clear();
    window_.noticeReasons.clear();
    EXPECT_FALSE(commands_.OpenRecording(QString::fromLatin1(c.path)));
    EXPECT_EQ(engine_.log, c.engineCalls);
    EXPECT_EQ(window_.notices, QStringList{"error-invalid-stream"});
    EXPECT_EQ(window_.noticeReasons, QStringList{c.reason});
    // Reading a missing key from the map yields an empty text, so this also holds when the text
    // was never set.
    EXPECT_TRUE(window_.texts["main.text.file"].isEmpty()) << "nothing shown as opened";
  }
  // A usable recording after them says nothing.
  window_.notices.clear();
  EXPECT_TRUE(commands_.OpenRecording(rows_[0]));
  EXPECT_TRUE(window_.notices.isEmpty());
}

// The fake starts with no selection (-1). The command must then choose row 0 itself and move the
// mark, the hot row and the selection there together.
TEST_F(PlaybackCommandsTest, PlayWithNothingSelectedStartsRowZero) {
  commands_.Play();
  EXPECT_EQ(window_.mark, 0);
  EXPECT_EQ(window_.hot, 0);
  EXPECT_EQ(window_.selected, 0);
  EXPECT_EQ(playlist_.CurrentIndex(), 0);
  EXPECT_EQ(playlist_.CurrentPath(), rows_[0]);
  EXPECT_EQ(engine_.state, PlayState::kRunning);
  EXPECT_TRUE(window_.armed);
  EXPECT_EQ(layout_.Open(), kOpenStateOpen);
  EXPECT_TRUE(window_.IsChecked(skin::SkinKey("main.button.play")));
  // The length is the fake's default of 60000 ms, which becomes the slider's upper end and reads
  // as one minute.
  EXPECT_EQ(window_.ranges["main.slider.time"], std::make_pair(int64_t(0), int64_t(60000)));
  EXPECT_EQ(window_.texts["main.text.duration"], QStringLiteral("00:01:00"));
}

// One button does three things in turn: the first press opens the selected row, the second pauses
// it and the third resumes it.
TEST_F(PlaybackCommandsTest, PlayTogglesPauseAndResume) {
  window_.selected = 1;
  commands_.Play();
  EXPECT_EQ(playlist_.CurrentIndex(), 1);
  commands_.Play();
  EXPECT_EQ(engine_.state, PlayState::kPaused);
  EXPECT_TRUE(commands_.Paused());
  EXPECT_TRUE(window_.armed);  // pausing keeps the timer
  commands_.Play();
  EXPECT_EQ(engine_.state, PlayState::kRunning);
  EXPECT_FALSE(commands_.Paused());
}

TEST_F(PlaybackCommandsTest, EmptyListPlaysNothing) {
  playlist_.DeleteAllRows();
  commands_.Play();
  // The log was never cleared, so this also shows that building the fixture makes no logged engine
  // call.
  EXPECT_TRUE(engine_.log.isEmpty());
}

TEST_F(PlaybackCommandsTest, TickKillsThenReArmsAfterDrawing) {
  commands_.Play();
  engine_.position = 12345;
  // Play has already armed the timer; clearing the log leaves only what the tick itself does.
  window_.log.clear();
  commands_.Tick(false);
  // An exact match: the timer is stopped once, then armed again once.
  EXPECT_EQ(window_.log, (QStringList{"kill", "arm"}));
  EXPECT_EQ(window_.drawnTimes.back(), 12345);
  EXPECT_EQ(window_.mapTimes.back(), 12345);
  EXPECT_EQ(window_.drawnSpeeds.back(), 42.0);
  // Held left button: nothing at all, the timer stays armed.
  window_.log.clear();
  commands_.Tick(true);
  EXPECT_TRUE(window_.log.isEmpty());
  EXPECT_TRUE(window_.armed);
}

// One tick asks the engine once for each of state, position and duration,
// and that one position reaches the time read-out, the time slider, the map
// and the G-sensor graph alike.
TEST_F(PlaybackCommandsTest, TickReadsTheEngineOnceAndHandsThePositionDown) {
  window_.gsensorExists = true;
  commands_.Play();
  // The order matters, because Play is a toggle: the first pass ticks while running, then the
  // second press pauses and the tick is repeated in that state.
  for (const bool paused : {false, true}) {
    if (paused) commands_.Play();
    // Each pass has its own position, so a value left over from the first cannot satisfy the
    // second.
    const int64_t at = paused ? 23456 : 12345;
    engine_.position = at;
    engine_.ForgetReads();
    commands_.Tick(false);
    EXPECT_EQ(engine_.stateReads, 1) << paused;
    EXPECT_EQ(engine_.positionReads, 1) << paused;
    EXPECT_EQ(engine_.durationReads, 1) << paused;
    EXPECT_EQ(window_.drawnTimes.back(), at) << paused;
    EXPECT_EQ(window_.sliders["main.slider.time"], at) << paused;
    EXPECT_EQ(window_.mapTimes.back(), at) << paused;
    EXPECT_EQ(window_.gsensorTime, at) << paused;
  }
  // A held button reads nothing but the state.
  engine_.ForgetReads();
  commands_.Tick(true);
  EXPECT_EQ(engine_.positionReads + engine_.durationReads, 0);
}

TEST_F(PlaybackCommandsTest, TheLastRowEndingWrapsToRowZero) {
  window_.selected = 2;
  commands_.Play();
  // Setting the position to the full length, 60000, is how the fake reaches the end; the next tick
  // has to notice it.
  engine_.position = engine_.duration;
  commands_.Tick(false);
  EXPECT_EQ(playlist_.CurrentIndex(), 0);
  EXPECT_EQ(window_.selected, 0);
  // The last open in the log tells which file is really playing, apart from the index the playlist
  // reports.
  EXPECT_EQ(engine_.log.filter("open").last(), "open " + rows_[0]);
  EXPECT_EQ(engine_.state, PlayState::kRunning);
  EXPECT_TRUE(window_.armed);
  EXPECT_EQ(window_.visible.back(), 0);
  // The instruments followed the finished recording's last position.
  EXPECT_EQ(window_.mapTimes.back(), 60000);
  // The current path stays the row the play command opened.
  EXPECT_EQ(playlist_.CurrentPath(), rows_[2]);
}

// Unlike a recording that runs out, which wraps to row 0, the button on the last row ends
// playback: no current row, engine closed and timer off.
TEST_F(PlaybackCommandsTest, NextOnTheLastRowStops) {
  window_.selected = 2;
  commands_.Play();
  commands_.Next();
  EXPECT_EQ(playlist_.CurrentIndex(), -1);
  EXPECT_EQ(engine_.state, PlayState::kNone);
  EXPECT_FALSE(window_.armed);
  EXPECT_EQ(layout_.Open(), kOpenStateClosed);
  EXPECT_EQ(layout_.PhaseNow(), kPhaseRecording);
}

TEST_F(PlaybackCommandsTest, PreviousOnRowZeroDoesNothing) {
  commands_.Play();
  // Drops the open made by Play, so the final count covers just what follows: Next opens row 1 and
  // Previous opens row 0, hence 2.
  engine_.log.clear();
  commands_.Previous();
  EXPECT_TRUE(engine_.log.isEmpty());
  EXPECT_EQ(playlist_.CurrentIndex(), 0);
  commands_.Next();
  commands_.Previous();
  EXPECT_EQ(playlist_.CurrentIndex(), 0);
  EXPECT_EQ(engine_.log.filter("open").size(), 2);
}

TEST_F(PlaybackCommandsTest, RewindReachingTheStartOpensTheNextRow) {
  commands_.Play();
  // Less than one rewind step of 1000 ms, so the skip ends at 0. Reaching the start moves on to
  // the following row, not to the one before.
  engine_.position = 600;
  commands_.Rewind();
  EXPECT_EQ(playlist_.CurrentIndex(), 1);
  EXPECT_EQ(engine_.log.filter("open").last(), "open " + rows_[1]);
  // Rewinding within the recording stays on it.
  engine_.position = 5000;
  commands_.Rewind();
  EXPECT_EQ(playlist_.CurrentIndex(), 1);
  // One full step back from 5000, with the start not reached.
  EXPECT_EQ(engine_.position, 4000);
}

TEST_F(PlaybackCommandsTest, FrameStepPausesWithoutThePausedFlag) {
  commands_.Play();
  commands_.FrameStep();
  EXPECT_EQ(engine_.state, PlayState::kPaused);
  // The engine's state and the command's own paused flag are separate: stepping halts the engine,
  // yet Paused() still answers false. Code that needs to know whether pictures are moving cannot
  // go by the flag alone.
  EXPECT_FALSE(commands_.Paused());
  // Matches a whole log entry, so a "step back" would not count.
  EXPECT_TRUE(engine_.log.contains("step"));
}

TEST_F(PlaybackCommandsTest, SpeedSliderChangesRateOnlyWhileRunning) {
  commands_.Play();
  // Opening a recording may set a rate of its own, so the list is emptied before the slider is
  // tried.
  engine_.rates.clear();
  commands_.Play();  // paused
  commands_.SliderMoved("main.slider.speed", 9);
  EXPECT_TRUE(engine_.rates.empty());
  commands_.Play();  // running
  commands_.SliderMoved("main.slider.speed", 9);
  // Position 9 gives 9 * 0.25 = 2.25. The single entry also shows that the move made while paused
  // was not saved up and sent on resuming.
  EXPECT_EQ(engine_.rates, std::vector<float>{2.25f});
  // The position applies at the next open.
  window_.sliders["main.slider.speed"] = 2;
  // The slider was changed without telling the commands; opening the next row reads it and sets 2
  // * 0.25 = 0.5.
  commands_.Next();
  EXPECT_EQ(engine_.rates.back(), 0.5f);
}

TEST_F(PlaybackCommandsTest, VolumeSliderAtZeroMutes) {
  commands_.SliderMoved("main.slider.volume", 0);
  EXPECT_TRUE(window_.IsChecked(skin::SkinKey("main.button.volume")));
  EXPECT_EQ(engine_.levels.back(), 0u);
  // With the slider at 0 the mute button touches no volume.
  window_.sliders["main.slider.volume"] = 0;
  const size_t n = engine_.levels.size();
  window_.SetChecked(skin::SkinKey("main.button.volume"), false);  // the click's toggle
  commands_.Mute();
  // Counts the calls instead of looking at the last level, because another 0 would look the same
  // as no call.
  EXPECT_EQ(engine_.levels.size(), n);
}

// The button has already toggled when the command runs, so Mute follows its new state: checked
// sends 0, unchecked sends the level for the slider's position. A test must set the button first,
// as a click would.
TEST_F(PlaybackCommandsTest, MuteAndUnmute) {
  window_.sliders["main.slider.volume"] = 7;
  window_.SetChecked(skin::SkinKey("main.button.volume"), true);  // the click checked it
  commands_.Mute();
  EXPECT_EQ(engine_.levels.back(), 0u);
  window_.SetChecked(skin::SkinKey("main.button.volume"), false);
  commands_.Mute();
  EXPECT_EQ(engine_.levels.back(), engine_.PackedVolume(7));
  // No audio device: nothing changes.
  engine_.devices = 0;
  const size_t n = engine_.levels.size();
  window_.SetChecked(skin::SkinKey("main.button.volume"), true);
  commands_.Mute();
  EXPECT_EQ(engine_.levels.size(), n);
}

TEST_F(PlaybackCommandsTest, TimeSliderSeeksOnlyAnOpenRecording) {
  // Nothing is open yet, so the move must not reach the engine; the same move after Play must.
  commands_.SliderMoved("main.slider.time", 5000);
  EXPECT_FALSE(engine_.log.contains("seek 5000"));
  commands_.Play();
  commands_.SliderMoved("main.slider.time", 5000);
  EXPECT_TRUE(engine_.log.contains("seek 5000"));
  EXPECT_EQ(window_.sliders["main.slider.time"], 5000);
}

TEST_F(PlaybackCommandsTest, DoubleClickKeepsTheGSensorWindowPlayHidesIt) {
  window_.gsensorExists = window_.gsensorShown = true;
  // A recording without G-sensor data while the window is showing: the one situation in which the
  // two ways of starting differ.
  window_.facts.hasGSensor = false;
  commands_.DoubleClick(1);
  EXPECT_TRUE(window_.gsensorShown);
  EXPECT_EQ(window_.hot, 1);
  EXPECT_EQ(playlist_.CurrentPath(), rows_[1]);
  // The telemetry is handed over once even though the recording has none of this kind.
  EXPECT_EQ(window_.gsensorHandOvers, 1);
  commands_.StopPlayback();
  // The fake never shows the window itself, so the flag is set again, and the same row is chosen
  // so that only the command differs from the first half.
  window_.gsensorShown = true;
  window_.selected = 1;
  commands_.Play();
  EXPECT_FALSE(window_.gsensorShown);
}

TEST_F(PlaybackCommandsTest, RemovingTheSourceCardResets) {
  commands_.Play();
  // A drive that is not the playlist's source must leave playback running and give no notice.
  commands_.DriveRemoved("/media/other/");
  EXPECT_EQ(engine_.state, PlayState::kRunning);
  EXPECT_TRUE(window_.notices.isEmpty());
  commands_.DriveRemoved(root_);
  EXPECT_EQ(engine_.state, PlayState::kNone);
  EXPECT_FALSE(window_.armed);
  EXPECT_EQ(playlist_.SourceRoot(), QString());
  // The reset leaves the level at half, whereas opening a recording had set it to full.
  EXPECT_EQ(engine_.levels.back(), kVolumeHalf);
  EXPECT_EQ(window_.listClears, 1);
  EXPECT_EQ(layout_.PhaseNow(), kPhaseNoSource);
  EXPECT_EQ(window_.notices, QStringList{"error-remove-disk"});
  // The current index is kept by a removal (only a stop clears it).
  EXPECT_EQ(playlist_.CurrentIndex(), 0);
}

// The command copies the button's state and does not flip a flag of its own, so it is checked in
// both directions.
TEST_F(PlaybackCommandsTest, SpeedUnitFollowsItsButton) {
  window_.SetChecked(skin::SkinKey("main.button.speedunit"), true);
  commands_.SpeedUnit();
  EXPECT_TRUE(commands_.SpeedUnitMph());
  window_.SetChecked(skin::SkinKey("main.button.speedunit"), false);
  commands_.SpeedUnit();
  EXPECT_FALSE(commands_.SpeedUnitMph());
}

}  // namespace

}  // namespace mainwnd
