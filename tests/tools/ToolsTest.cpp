// make-recording and recording-info, run as a user runs them: command lines,
// their output, their errors and the files they write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "player/telemetry/StreamSource.h"
#include "tests/support/TestSupport.h"

using telemetry::CTextData;
using telemetry::kReadLineEnd;
using telemetry::kReadLineOk;
using telemetry::kTextLineBufferSize;
using telemetry::StreamSource;

namespace {

// What one finished run left behind. The code stays -1 when the program could not be started or
// did not exit by itself, for example when a signal ended it, so it never equals a real exit code
// (0 to 255).
struct Result {
  int code = -1;
  std::string out;
  std::string err;
};

// Runs a program to its end and collects its exit code, standard output and standard error. The
// wait has no time limit, so a test whose tool might block has to arrange its own release, as the
// FIFO test at the end does with a watchdog thread.
Result RunTool(const std::string& program, const std::vector<std::string>& args) {
  std::vector<std::string> argv8 = {program};
  argv8.insert(argv8.end(), args.begin(), args.end());
  // These pointers refer to the strings in argv8, which must not grow or change until the spawn is
  // done. The closing null pointer marks the end of the list for the new program.
  std::vector<char*> argv;
  for (std::string& a : argv8) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string outPath;
  std::string errPath;
  // The output goes to files and not to pipes: nobody reads while the tool runs, and a full pipe
  // would block the tool while this process waits for it.
  int outFd = vxtest::MakeTempFile("vx-tool-out", &outPath),
      errFd = vxtest::MakeTempFile("vx-tool-err", &errPath);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  pid_t pid = 0;
  Result r;
  // The p variant looks up a name without a slash in PATH, which is how ffmpeg and setpriv are
  // found; the built tools come with their full path. The child gets this process's environment,
  // so a setenv made before the call reaches it.
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The order of the conditions matters: with a failed spawn there is no child to wait for, and
  // the status means something only once waitpid has returned this pid.
  if (rc == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
  close(outFd);
  close(errFd);
  // The files are read by name, after the child has ended and before unlink takes the names away.
  // Opening them anew starts at the first byte, wherever the child's writes left the shared file
  // offset.
  r.out = vxtest::ReadFileBytes(QString::fromStdString(outPath));
  r.err = vxtest::ReadFileBytes(QString::fromStdString(errPath));
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return r;
}

Result MakeRecording(const std::vector<std::string>& args) {
  return RunTool(VX_BIN_DIR "/make-recording", args);
}
Result RecordingInfo(const std::vector<std::string>& args) {
  return RunTool(VX_BIN_DIR "/recording-info", args);
}

// Creates an input file in the test's folder and returns its path in the form the command lines
// take.
std::string Write(const vxtest::TempDir& dir, const char* name, const std::string& bytes) {
  QString path = dir.file(QString::fromLatin1(name));
  vxtest::WriteFileBytes(path, bytes);
  return path.toStdString();
}

// Builds a path without creating anything, for outputs a tool is to write and for inputs that are
// meant to be missing.
std::string Path(const vxtest::TempDir& dir, const char* name) {
  return dir.file(QString::fromLatin1(name)).toStdString();
}

TEST(RecordingInfo, TelemetryAndLookupsInThePlayersTerms) {
  vxtest::TempDir dir;
  std::string lines =
      Write(dir, "lines.txt",
            "0\tMxx+0.50xx-1.00xx+0.25\n"
            "1000\tGPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\n"
            "1200\tMxx-0.99\n"
            "4500\tGPRMC,200000,A,3351.5000,S,15112.6000,W,10.0,90.0,050514\n"
            "6000\tGPRMC,,V,,,,,,,,\n"
            "7000\tP12AB3456\n"
            "7100\tPSECOND\n");
  // The same lines go through both containers and must come out identical, so the expected text
  // stands once for the two.
  for (const char* name : {"t.mp4", "t.mkv"}) {
    SCOPED_TRACE(name);
    std::string out = Path(dir, name);
    Result made =
        MakeRecording({"-o", out, "--pattern", "--duration", "8", "--fps", "5", "--lines", lines});
    ASSERT_EQ(made.code, 0) << made.err;
    // A lookup takes the first fix later than the given time, not the nearest one: 1000 skips the
    // fix at 1000 and gets the one at 4500. Positions print longitude before latitude, in degrees:
    // 4807.038 is 48 + 7.038 / 60 = 48.1173.
    Result info = RecordingInfo(
        {out, "--telemetry", "--at", "999", "--at", "1000", "--at", "4501", "--at", "5000"});
    ASSERT_EQ(info.code, 0) << info.err;
    // G-sensor values are scaled by 64 and cut towards zero: -0.99 gives -63.36, printed as -63,
    // and axes missing from the line give 0. Speeds go from knots to km/h (22.4 x 1.852 =
    // 41.4848). Nine is added to the hour without carrying into the date, so 20 becomes 29 on the
    // same day. The password keeps seven characters, 12AB345, and the later P line is not
    // reported.
    EXPECT_EQ(info.out,
              "M,0,32,-64,16\n"
              "M,1200,-63,0,0\n"
              "G,1000,1,94,3,23,21,35,19,4807.038000,1131.000000,41.4848,84.4000\n"
              "G,4500,1,14,5,5,29,0,0,-3351.500000,-15112.600000,18.5200,90.0000\n"
              "G,6000,0,0,0,0,9,0,0,-0.000000,-0.000000,0.0000,0.0000\n"
              "P,12AB345\n"
              // at 999: the fix at 1000
              "speed 41.4848\nposition 11.516667 48.117300\n"
              // at 1000: passed over; the next fix lies 3500 ms ahead
              "speed 18.5200\nposition -151.210000 -33.858333\n"
              // at 4501: the invalid fix
              "speed 0.0000\nposition none\n"
              // at 5000: still the invalid fix, 1000 ms ahead
              "speed 0.0000\nposition none\n");
  }
}

// The demuxer's libraries are loaded only for files our own readers do not
// take (and for the stream report): the dynamic loader's own trace says which
// libraries a run loaded.
TEST(RecordingInfo, DemuxerLoadedOnlyWhenNeeded) {
  vxtest::TempDir dir;
  std::string lines = Write(dir, "lines.txt", "0\tMxx+0.50xx-1.00xx+0.25\n");
  // Runs recording-info with the loader's trace switched on and tells whether libavformat appears
  // in it. The trace goes to standard error, so callers check the exit code and standard output
  // for the tool's own result. The variable is removed afterwards, or the later MakeRecording runs
  // would be traced too.
  auto loaded = [](const std::vector<std::string>& args, Result* result) {
    ::setenv("LD_DEBUG", "files", 1);
    *result = RecordingInfo(args);
    ::unsetenv("LD_DEBUG");
    return result->err.find("libavformat.so") != std::string::npos;
  };
  for (const char* name : {"fast.mp4", "fast.mkv"}) {
    SCOPED_TRACE(name);
    std::string out = Path(dir, name);
    ASSERT_EQ(MakeRecording({"-o", out, "--pattern", "--duration", "1", "--lines", lines}).code, 0);
    Result r;
    EXPECT_FALSE(loaded({out, "--telemetry"}, &r)) << r.err.substr(0, 2000);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "M,0,32,-64,16\n");
    // Printing the help must not pull in the demuxer either.
    EXPECT_FALSE(loaded({"--help"}, &r));
    EXPECT_TRUE(loaded({out, "--streams"}, &r));  // the report looks into packets
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("Video 1: h264"), std::string::npos) << r.out;
  }
  // Recordings without telemetry are read by the same readers.
  for (const char* name : {"plain.mp4", "plain.mkv"}) {
    SCOPED_TRACE(name);
    std::string out = Path(dir, name);
    ASSERT_EQ(MakeRecording({"-o", out, "--pattern", "--duration", "1"}).code, 0);
    Result r;
    EXPECT_FALSE(loaded({out, "--telemetry", "--at", "0"}, &r));
    EXPECT_EQ(r.code, 0);
    // A speed of -1 means there is no fix to look up. An invalid fix reads differently: its speed
    // is 0, and only its position is none.
    EXPECT_EQ(r.out, "speed -1.0000\nposition none\n");
  }
  // A container of another kind goes to the demuxer, loaded on demand.
  std::string avi = Path(dir, "other.avi");
  ASSERT_EQ(MakeRecording({"-o", avi, "--pattern", "--duration", "1"}).code, 0);
  Result r;
  EXPECT_TRUE(loaded({avi, "--telemetry", "--at", "0"}, &r));
  EXPECT_EQ(r.code, 0) << r.err.substr(0, 2000);
  EXPECT_EQ(r.out, "speed -1.0000\nposition none\n");
}

TEST(RecordingInfo, StreamsReport) {
  vxtest::TempDir dir;
  std::string two = Path(dir, "two.mkv");
  // No lines file is given here: the password alone is enough to give the recording a text track,
  // which the report below shows as subrip.
  ASSERT_EQ(MakeRecording({"-o", two, "--pattern", "320x180", "--rear-pattern", "--audio", "tone",
                           "--pcm", "--duration", "2", "--fps", "10", "--password", "X"})
                .code,
            0);
  Result info = RecordingInfo({two, "--streams"});
  ASSERT_EQ(info.code, 0) << info.err;
  // The whole report is compared, so an added or reordered line fails here. The rear picture has
  // no size on the command line and comes out at the default 160x90, while the front one keeps the
  // requested 320x180.
  EXPECT_EQ(info.out,
            "container: matroska,webm\n"
            "duration: 2.000 s\n"
            "Video 1: h264 320x180 10.000 fps\n"
            "Video 2: h264 160x90 10.000 fps\n"
            "Audio 1: pcm_s16le PCM, 48000 Hz, 1 channel(s)\n"
            "text track: yes (subrip)\n");

  std::string plain = Path(dir, "plain.mp4");
  ASSERT_EQ(MakeRecording({"-o", plain, "--pattern", "--codec", "mjpeg", "--audio", "tone",
                           "--duration", "1"})
                .code,
            0);
  // Without options the tool prints the stream report as well. The rate of 30 is the default,
  // since this recording was made without --fps.
  info = RecordingInfo({plain});
  ASSERT_EQ(info.code, 0);
  EXPECT_NE(info.out.find("Video 1: mjpeg 160x90 30.000 fps\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Audio 1: aac compressed"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("text track: no\n"), std::string::npos) << info.out;

  // A file that cannot be used ends with code 1, whether its content is wrong, it is missing or it
  // may not be read. Mistakes on the command line, tested at the end, end with code 2.
  Result notMedia = RecordingInfo({Write(dir, "x.mp4", "hello")});
  EXPECT_EQ(notMedia.code, 1);
  EXPECT_NE(notMedia.err.find("not a recording"), std::string::npos);
  Result missing = RecordingInfo({Path(dir, "missing.mkv")});
  EXPECT_EQ(missing.code, 1);
  EXPECT_NE(missing.err.find("no such file"), std::string::npos) << missing.err;
  // An unreadable recording says so. Root reads any file, so the tool runs
  // without the right to override file permissions (setpriv drops it).
  std::string locked = Path(dir, "locked.mkv");
  ASSERT_EQ(std::system(("cp '" + two + "' '" + locked + "' && chmod 0 '" + locked + "'").c_str()),
            0);
  Result denied = geteuid() == 0
                      ? RunTool("setpriv", {"--bounding-set=-dac_override,-dac_read_search",
                                            VX_BIN_DIR "/recording-info", locked, "--telemetry"})
                      : RecordingInfo({locked, "--telemetry"});
  EXPECT_EQ(denied.code, 1) << denied.err;
  // Standard error is compared in full, so the tool may print this one line and nothing more.
  EXPECT_EQ(denied.err, "recording-info: '" + locked + "': permission denied\n");
  EXPECT_EQ(RecordingInfo({two, "--at", "-5"}).code, 2);
  EXPECT_EQ(RecordingInfo({two, "--bogus"}).code, 2);
}

TEST(RecordingInfo, GpxTrackOfValidFixes) {
  vxtest::TempDir dir;
  std::string nmea =
      Write(dir, "drive.nmea",
            "$GPGGA,083015.000,3539.0000,N,13945.0000,E,1,08,1.0,10.0,M,0.0,M,,*00\r\n"
            "$GPRMC,083015.000,A,3539.0000,N,13945.0000,E,10.0,45.0,030514,,,A*00\r\n"
            "$GPRMC,083016.000,V,,,,,,,030514,,,N*00\r\n"
            "$GPRMC,083017.500,A,3539.0100,N,13945.0100,E,12.0,45.0,030514,,,A*00\r\n"
            "garbage without a sentence\r\n"
            "$GPRMC,08x017,A,3539.0100,N,13945.0100,E,12.0,45.0,030514,,,A*00\r\n");
  std::string out = Path(dir, "gps.mp4");
  Result made = MakeRecording({"-o", out, "--pattern", "--duration", "3", "--nmea", nmea});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_NE(made.err.find("2 malformed line(s) skipped (first: line 5)"), std::string::npos)
      << made.err;
  Result tel = RecordingInfo({out, "--telemetry"});
  // The invalid fix keeps its date and time but loses position and speed. The hour shows 17 for
  // 08, with the same nine hours added as in the lines test.
  EXPECT_EQ(tel.out,
            "G,0,1,14,5,3,17,30,15,3539.000000,13945.000000,18.5200,45.0000\n"
            "G,1000,0,14,5,3,17,30,16,-0.000000,-0.000000,0.0000,0.0000\n"
            "G,2500,1,14,5,3,17,30,17,3539.010000,13945.010000,22.2240,45.0000\n");
  Result gpx = RecordingInfo({out, "--gpx"});
  ASSERT_EQ(gpx.code, 0);
  EXPECT_NE(gpx.out.find("<gpx version=\"1.1\""), std::string::npos);
  // The track goes back to UTC, so hour 17 is written as 08 again. Minutes become degrees (35 + 39
  // / 60 = 35.65), and the fix at 17.5 seconds appears below with whole seconds, as 08:30:17Z.
  EXPECT_NE(gpx.out.find(
                "<trkpt lat=\"35.6500000\" lon=\"139.7500000\"><time>2014-05-03T08:30:15Z</time>"),
            std::string::npos)
      << gpx.out;
  EXPECT_NE(gpx.out.find("<time>2014-05-03T08:30:17Z</time>"), std::string::npos);
  EXPECT_EQ(gpx.out.find("08:30:16"), std::string::npos) << "the invalid fix is not a track point";
}

TEST(MakeRecording, GSensorCsvBecomesFixedPositionLines) {
  vxtest::TempDir dir;
  std::string csv =
      Write(dir, "g.csv",
            "time_ms,x,y,z\n0,0.5,-1.0,0.25\n100,-0.99,0,1\n200,oops,0,0\n300,12.5,-20,0.015625\n");
  std::string out = Path(dir, "g.mkv");
  Result made = MakeRecording({"-o", out, "--pattern", "--duration", "1", "--gsensor", csv});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_NE(made.err.find("1 malformed line(s) skipped (first: line 4)"), std::string::npos)
      << made.err;
  // The recording is first read through StreamSource to see the stored text itself, before
  // recording-info turns it into numbers.
  StreamSource source;
  ASSERT_TRUE(source.Load(out));
  std::vector<std::string> lines;
  char buffer[kTextLineBufferSize];
  // The bound keeps a reader that never reports the end from looping for ever. Results other than
  // a line or the end are passed over.
  for (int i = 0; i < 100; ++i) {
    // The size goes in by address as the buffer's capacity, so it is set afresh for each call.
    uint32_t size = sizeof buffer, time = 0;
    int32_t r = source.ReadLine(buffer, &size, &time);
    if (r == kReadLineEnd) break;
    if (r == kReadLineOk) lines.push_back(std::to_string(time) + " " + buffer);
  }
  // Each value takes exactly five characters, sign included, so 12.5 and -20 are limited to +9.99
  // and -9.99, and 0.015625 is rounded to +0.02. Scaled by 64 and cut, these give the 639, -639
  // and 1 expected below.
  EXPECT_EQ(lines,
            (std::vector<std::string>{"0 MX:+0.50Y:-1.00Z:+0.25", "100 MX:-0.99Y:+0.00Z:+1.00",
                                      "300 MX:+9.99Y:-9.99Z:+0.02"}));
  Result tel = RecordingInfo({out, "--telemetry"});
  EXPECT_EQ(tel.out, "M,0,32,-64,16\nM,100,-63,0,64\nM,300,639,-639,1\n");
}

TEST(MakeRecording, ClearErrors) {
  vxtest::TempDir dir;
  std::string out = Path(dir, "x.mp4");
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"-o", out, "--front", Path(dir, "nothere.mp4")}, "cannot open"},
      {{"-o", out, "--pattern", "--codec", "vp9"}, "unsupported codec 'vp9'"},
      {{"-o", out, "--pattern", "--lines", Path(dir, "nolines.txt")}, "cannot read the lines file"},
      {{"-o", out, "--pattern", "--audio", Path(dir, "nosound.wav")}, "audio: cannot open"},
      {{"-o", Path(dir, "x.webm"), "--pattern"}, "must end in .mp4, .mov, .mkv or .avi"},
      {{"-o", out}, "no front video"},
      {{"--pattern"}, "no output file"},
      {{"-o", out, "--pattern", "99x99"}, "pattern size must be even"},
      {{"-o", out, "--pattern", "--fps", "0"}, "--fps must be between 1 and 240"},
      {{"-o", out, "--pattern", "--duration", "-1"}, "--duration must be"},
      {{"-o", out, "--pattern", "--text-group", "-5"}, "--text-group must be 0 to 60000 ms"},
      {{"-o", out, "--pattern", "--text-group", "1s"}, "--text-group must be 0 to 60000 ms"},
  };
  // Each refusal must give code 2 and its own message, and must leave neither the output nor a
  // temporary .part file beside it. The cases share one folder, so nothing may be left over from
  // one to the next.
  for (const Case& c : cases) {
    Result r = MakeRecording(c.args);
    EXPECT_EQ(r.code, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out))) << c.message;
    EXPECT_TRUE(
        QDir(dir.path()).entryList({"x.mp4.part*"}, QDir::AllEntries | QDir::System).isEmpty())
        << c.message;
  }
  // Malformed lines are skipped and counted; the good ones are written.
  std::string lines = Write(dir, "l.txt", "0\tMok\nnotab\n-5\tMneg\n12x\tMbad\n\n300\tPpass\n");
  Result r = MakeRecording({"-o", out, "--pattern", "--duration", "1", "--lines", lines});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("3 malformed line(s) skipped (first: line 2)"), std::string::npos) << r.err;
  // The text after the time is not checked when writing: Mok is stored as it stands and reads back
  // as a G-sensor line with three zero values.
  EXPECT_EQ(RecordingInfo({out, "--telemetry"}).out, "M,0,0,0,0\nP,pass\n");
}

TEST(MakeRecording, AviPlaysWithoutTelemetry) {
  vxtest::TempDir dir;
  std::string out = Path(dir, "old.avi");
  std::string lines = Write(dir, "l.txt", "0\tMxx+0.50\n");
  // Telemetry that the container cannot hold is no error: the recording is still made, the exit
  // code is 0 and a message gives the number of lines dropped.
  Result r = MakeRecording({"-o", out, "--pattern", "--rear-pattern", "--audio", "tone", "--pcm",
                            "--duration", "1", "--lines", lines});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("AVI carries no telemetry track: 1 line(s) not written"), std::string::npos)
      << r.err;
  StreamSource source;
  ASSERT_TRUE(source.Load(out));
  EXPECT_EQ(source.ContainerName(), "avi");
  // This has to be an ASSERT, because the checks after it index the pins and would run past the
  // end of a shorter list.
  ASSERT_EQ(source.Pins().size(), 3u);
  EXPECT_EQ(source.Pins()[0].name, "Video 1");
  EXPECT_EQ(source.Pins()[1].name, "Video 2");
  EXPECT_EQ(source.Pins()[2].name, "Audio 1");
  EXPECT_TRUE(source.Pins()[2].pcm);
  EXPECT_FALSE(source.HasTextTrack());
  EXPECT_EQ(RecordingInfo({out, "--telemetry", "--at", "0"}).out, "speed -1.0000\nposition none\n");
}

TEST(MakeRecording, VideoFilesAreRemuxedWhenTheyFit) {
  vxtest::TempDir dir;
  std::string front = Path(dir, "front.mkv");
  std::string rear = Path(dir, "rear.mp4");
  ASSERT_EQ(
      MakeRecording({"-o", front, "--pattern", "320x180", "--duration", "2", "--fps", "10"}).code,
      0);
  ASSERT_EQ(MakeRecording({"-o", rear, "--pattern", "--codec", "mjpeg", "--duration", "2", "--fps",
                           "10", "--audio", "tone"})
                .code,
            0);
  std::string out = Path(dir, "both.mp4");
  // The rear file serves twice, once for its picture and once for its sound. The two inputs differ
  // in container and codec, so the report can show that each stream kept its own format.
  Result r = MakeRecording(
      {"-o", out, "--front", front, "--rear", rear, "--audio", rear, "--password", "AB"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("front remuxed, rear remuxed"), std::string::npos) << r.out;
  Result info = RecordingInfo({out, "--streams", "--telemetry"});
  EXPECT_NE(info.out.find("Video 1: h264 320x180 10.000 fps"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Video 2: mjpeg 160x90 10.000 fps"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Audio 1: aac compressed"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("P,AB"), std::string::npos) << info.out;
  // The recording is as long as its front video.
  EXPECT_NE(info.out.find("duration: 2.0"), std::string::npos) << info.out;

  // A codec the container does not carry is re-encoded with --codec.
  std::string ffv1 = Path(dir, "lossless.mkv");
  // ffmpeg itself makes the input, as the test needs a codec that MP4 output does not take over
  // unchanged.
  Result ff = RunTool("ffmpeg", {"-v", "error", "-f", "lavfi", "-i",
                                 "testsrc=size=128x72:rate=10:duration=1", "-c:v", "ffv1", ffv1});
  ASSERT_EQ(ff.code, 0) << ff.err;
  std::string re = Path(dir, "re.mp4");
  r = MakeRecording({"-o", re, "--front", ffv1, "--audio", "tone", "--pcm"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The word must be missing altogether, as the only video here has to be re-encoded. Size and
  // rate still come from the source, 128x72 at 10, and the codec is h264 because --codec is not
  // given.
  EXPECT_EQ(r.out.find("remuxed"), std::string::npos) << r.out;
  info = RecordingInfo({re});
  EXPECT_NE(info.out.find("Video 1: h264 128x72 10.000 fps"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Audio 1: pcm_s16le PCM"), std::string::npos) << info.out;
}

}  // namespace

TEST(RecordingInfo, RefusesAFifoBeforeOpeningIt) {
  vxtest::TempDir dir;
  const std::string fifo = Path(dir, "drive.mp4");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // A reader blocked on the FIFO would wait for ever: a watchdog lets it go
  // (and notes that it had to) instead of hanging the test.
  std::atomic<bool> done{false}, hadToRelease{false};
  // Looks about every 50 ms, up to 100 times, so it covers roughly five seconds, and stops early
  // once the tool has ended.
  std::thread watchdog([&] {
    for (int i = 0; i < 100 && !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      // Without O_NONBLOCK this open would itself wait for a reader. With it, the call fails at
      // once while nobody reads, and when it succeeds it also frees a reader stuck in its own
      // open.
      int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {  // only possible while a reader holds it open
        hadToRelease = true;
        close(fd);
      }
    }
  });
  Result r = RecordingInfo({fifo, "--telemetry"});
  done = true;
  // The join comes before the flag is checked, so a release noted in the last round still counts.
  // It is also required because destroying a thread that was not joined ends the program.
  watchdog.join();
  EXPECT_FALSE(hadToRelease) << "recording-info opened the FIFO";
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
  EXPECT_TRUE(r.out.empty()) << r.out;
}
