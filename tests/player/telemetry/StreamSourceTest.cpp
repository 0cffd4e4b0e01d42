// The stream source and its line reader on real recordings that make-recording
// writes at test time: pins, the PCM test, the lines and their times, and the
// files a reader meets in the field (no text track, truncated, not media,
// samples that are not lines).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "player/telemetry/MatroskaText.h"
#include "player/telemetry/Mp4Index.h"
#include "player/telemetry/StreamSource.h"
#include "player/telemetry/TextData.h"
#include "player/telemetry/TextReader.h"
#include "tests/player/telemetry/RecordingTools.h"
#include "tests/support/TestSupport.h"

namespace telemetry {

namespace {

// Reads until the reader reports its end and returns the good lines. `calls` counts every ReadLine
// call, the final one included; `others` counts results that are neither a line nor the end, which
// are skipped. A source without a text track gives an empty list, just like one without lines.
std::vector<Line> ReadAll(StreamSource& source, int* calls = nullptr, int* others = nullptr) {
  std::vector<Line> out;
  ITextReader* reader = source.QueryTextReader();
  if (!reader) return out;
  // The limit turns a reader that never ends into a failure instead of a hang.
  for (int i = 0; i < 100000; ++i) {
    if (calls) ++*calls;
    char buffer[kTextLineBufferSize] = {};
    // ReadLine takes the buffer's capacity in size and leaves the line's length there, so it has
    // to be set again before each call.
    uint32_t size = kTextLineBufferSize, time = 0;
    int32_t r = reader->ReadLine(buffer, &size, &time);
    if (r == kReadLineEnd) return out;
    if (r != kReadLineOk) {
      if (others) ++*others;
      continue;
    }
    // The reported length must equal the C string's length: it excludes the terminator, and a NUL
    // inside a line would fail here.
    EXPECT_EQ(size, std::strlen(buffer));
    out.push_back({time, std::string(buffer, size)});
  }
  ADD_FAILURE() << "the reader never reported the end";
  return out;
}

// The options for one recording and the pins expected from it. `pcm` is checked only when `audio`
// is true.
struct Variant {
  const char* name;
  QStringList args;
  int videos;
  bool audio;
  bool pcm;
};

class RoundTrip : public ::testing::TestWithParam<Variant> {};

// Writes one recording, then reads it with and without preloading. The pins are compared with
// those from a second load through the demuxer, the lines with the ones written, and the player's
// own records are built from the same file at the end.
TEST_P(RoundTrip, LinesAndTimesComeBackInOrder) {
  const Variant& v = GetParam();
  vxtest::TempDir dir;
  std::vector<Line> lines = SampleLines();
  QString out = dir.file(QString::fromUtf8(v.name));
  QStringList args = {QStringLiteral("-o"),         out,
                      QStringLiteral("--duration"), QStringLiteral("2.5"),
                      QStringLiteral("--lines"),    WriteLinesFile(dir, lines)};
  args += v.args;
  QString errors;
  ASSERT_EQ(MakeRecording(args, &errors), 0) << errors.toStdString();

  // Three lines share the time 0. The stable sort keeps them in the order they were written, which
  // is the order they must come back in; a plain sort could swap them.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.time < b.time; });
  for (bool preload : {false, true}) {
    SCOPED_TRACE(preload ? "preloaded" : "read on demand");
    StreamSource source;
    // The option is set before Load, so that it applies to this load.
    source.SetOption(preload);
    ASSERT_TRUE(source.Load(out.toStdString()));
    ASSERT_TRUE(source.HasTextTrack());
    EXPECT_EQ(source.VideoPinCount(), v.videos);
    std::vector<std::string> names;
    for (const StreamPin& p : source.Pins()) names.push_back(p.name);
    std::vector<std::string> expected = {"Video 1"};
    if (v.videos == 2) expected.push_back("Video 2");
    if (v.audio) expected.push_back("Audio 1");
    // Videos come before audio, and each kind is numbered from 1.
    EXPECT_EQ(names, expected);
    if (v.audio) {
      // The audio pin is the last one, as the name check above has shown, so back() is the right
      // pin.
      EXPECT_EQ(source.Pins().back().pcm, v.pcm);
    }
    EXPECT_NEAR(static_cast<double>(source.DurationMs()), 2500.0, 100.0);
    // The player's load reads the pins from the boxes or the track list
    // itself; the demuxer must see the same streams.
    StreamSource probed;
    ASSERT_TRUE(probed.Load(out.toStdString(), true));
    ASSERT_EQ(probed.Pins().size(), source.Pins().size());
    for (size_t i = 0; i < source.Pins().size(); ++i) {
      const StreamPin& a = source.Pins()[i];
      const StreamPin& b = probed.Pins()[i];
      SCOPED_TRACE(a.name);
      EXPECT_EQ(a.name, b.name);
      EXPECT_EQ(a.codec, b.codec);
      EXPECT_EQ(a.pcm, b.pcm);
      EXPECT_EQ(a.width, b.width);
      EXPECT_EQ(a.height, b.height);
      EXPECT_EQ(a.sampleRate, b.sampleRate);
      EXPECT_EQ(a.channels, b.channels);
      if (a.kind == PinKind::Video) {
        // Compared with the pattern's 30 frames per second, with a small tolerance because the
        // rate is a floating-point value.
        EXPECT_NEAR(a.frameRate, 30.0, 0.01);
      }
    }
    EXPECT_NEAR(static_cast<double>(source.DurationMs()), static_cast<double>(probed.DurationMs()),
                50.0);
    EXPECT_EQ(source.TextCodec(), probed.TextCodec());

    std::vector<Line> got = ReadAll(source);
    // Must be an ASSERT: the loop below uses the same index for both lists.
    ASSERT_EQ(got.size(), lines.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].bytes, lines[i].bytes) << i;
      // A container stores times in units of its own, so a millisecond of rounding is allowed. The
      // bytes must match exactly.
      EXPECT_NEAR(static_cast<double>(got[i].time), static_cast<double>(lines[i].time), 1.0)
          << i << " " << lines[i].bytes;
    }
    // The end stays the end.
    char buffer[kTextLineBufferSize];
    uint32_t size = kTextLineBufferSize, time = 0;
    // Asking the drained source for its reader again does not rewind it.
    EXPECT_EQ(source.QueryTextReader()->ReadLine(buffer, &size, &time), kReadLineEnd);
  }

  // The records the player builds from the same file.
  StreamSource source;
  // A fresh source is needed, because the ones above have been read to their end.
  ASSERT_TRUE(source.Load(out.toStdString()));
  CTextData data;
  EXPECT_TRUE(data.Load(source));
  // The line was P12AB3456: its leading P and its final 6 are not part of the result.
  EXPECT_EQ(data.GetText(), u"12AB345");
  // The 25 regular lines plus "Mlast", which counts as a record although it holds no numbers.
  EXPECT_EQ(data.GSensorCount(), 26u);
  EXPECT_EQ(data.GpsCount(), 3u);
  EXPECT_EQ(data.GpsFixes()[1].time, 1000u);
  // 500 ms lies halfway between the fix at 0 with speed 10 and the one at 1000 with speed 20. The
  // later fix's speed is expected, not a mean of 15, and 1.852 converts knots to km/h: 37.04.
  EXPECT_NEAR(data.SpeedAt(500), static_cast<float>(20.0 * 1.852), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, RoundTrip,
    ::testing::Values(
        Variant{"one.mp4", {QStringLiteral("--pattern")}, 1, false, false},
        Variant{"two-aac.mp4",
                {QStringLiteral("--pattern"), QStringLiteral("--rear-pattern"),
                 QStringLiteral("--audio"), QStringLiteral("tone")},
                2,
                true,
                false},
        Variant{"two-pcm.mp4",
                {QStringLiteral("--pattern"), QStringLiteral("--rear-pattern"),
                 QStringLiteral("--audio"), QStringLiteral("tone"), QStringLiteral("--pcm"),
                 QStringLiteral("--codec"), QStringLiteral("mjpeg")},
                2,
                true,
                true},
        Variant{"two-pcm.mkv",
                {QStringLiteral("--pattern"), QStringLiteral("--rear-pattern"),
                 QStringLiteral("--audio"), QStringLiteral("tone"), QStringLiteral("--pcm")},
                2,
                true,
                true},
        Variant{"one-aac.mkv",
                {QStringLiteral("--pattern"), QStringLiteral("--audio"), QStringLiteral("tone")},
                1,
                true,
                false},
        // Every line on its own between the video frames, as a writer that
        // does not keep a second's lines together leaves them.
        Variant{"by-line.mp4",
                {QStringLiteral("--pattern"), QStringLiteral("--rear-pattern"),
                 QStringLiteral("--audio"), QStringLiteral("tone"), QStringLiteral("--text-group"),
                 QStringLiteral("0")},
                2,
                true,
                false},
        Variant{"by-line.mkv",
                {QStringLiteral("--pattern"), QStringLiteral("--rear-pattern"),
                 QStringLiteral("--audio"), QStringLiteral("tone"), QStringLiteral("--text-group"),
                 QStringLiteral("0")},
                2,
                true,
                false}),
    [](const ::testing::TestParamInfo<Variant>& info) {
      std::string n = info.param.name;
      for (char& c : n)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
      return n;
    });

TEST(StreamSource, ReadsFarLessThanTheWholeFile) {
  // Noise makes the video as heavy as a camera's; the reader must step over it.
  vxtest::TempDir dir;
  for (const char* name : {"big.mp4", "big.mkv"}) {
    SCOPED_TRACE(name);
    QString out = dir.file(QString::fromLatin1(name));
    ASSERT_EQ(
        MakeRecording({QStringLiteral("-o"), out, QStringLiteral("--pattern"),
                       QStringLiteral("320x180"), QStringLiteral("--rear-pattern"),
                       QStringLiteral("--noise"), QStringLiteral("--audio"), QStringLiteral("tone"),
                       QStringLiteral("--duration"), QStringLiteral("3"), QStringLiteral("--lines"),
                       WriteLinesFile(dir, SampleLines())}),
        0);
    StreamSource source;
    ASSERT_TRUE(source.Load(out.toStdString()));
    // All lines are read before BytesRead is checked, so the figure covers the load and the text
    // together.
    EXPECT_EQ(ReadAll(source).size(), SampleLines().size());
    const auto fileSize = static_cast<uint64_t>(QFile(out).size());
    // Less than a fifth of the file may be read. Multiplying the count avoids the rounding of an
    // integer division.
    EXPECT_LT(source.BytesRead() * 5, fileSize) << source.BytesRead() << " of " << fileSize;
  }
}

// make-recording keeps each second's lines back to back in the file (one
// place to read per second); with --text-group 0 every line sits alone
// between video frames. Both read back the same.
TEST(StreamSource, SecondsOfLinesLieTogether) {
  vxtest::TempDir dir;
  const QString linesFile = WriteLinesFile(dir, SampleLines());
  struct Case {
    const char* name;
    QStringList extra;
    bool together;
  };
  for (const Case& c :
       {Case{"grouped.mp4", {}, true},
        Case{"by-line.mp4", {QStringLiteral("--text-group"), QStringLiteral("0")}, false}}) {
    SCOPED_TRACE(c.name);
    const QString out = dir.file(QString::fromLatin1(c.name));
    ASSERT_EQ(
        MakeRecording(QStringList{QStringLiteral("-o"), out, QStringLiteral("--pattern"),
                                  QStringLiteral("--rear-pattern"), QStringLiteral("--audio"),
                                  QStringLiteral("tone"), QStringLiteral("--duration"),
                                  QStringLiteral("2.5"), QStringLiteral("--lines"), linesFile} +
                      c.extra),
        0);
    const int fd = ::open(out.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    uint64_t bytes = 0;
    Mp4Index index;
    // Parse works on an open descriptor that the test owns and closes itself afterwards. It fills
    // textSamples with the position, size and time of each sample, which is what the layout check
    // needs.
    ASSERT_TRUE(index.Parse(fd, &bytes));
    ::close(fd);
    // The muxer's own empty samples (a bare length prefix) end a line's
    // display and are never read: only the lines count.
    std::vector<Mp4TextSample> samples;
    for (const Mp4TextSample& e : index.textSamples)
      if (e.size > 2) samples.push_back(e);
    // Once the empty samples are left out, one sample remains per line, so the gaps counted below
    // are gaps between lines.
    ASSERT_EQ(samples.size(), SampleLines().size());
    // Places to read: a new one wherever a line does not follow the last.
    int places = 1, brokenSeconds = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
      // A sample follows the last one when it starts at the byte where that one ended.
      const bool follows = samples[i].pos == samples[i - 1].pos + samples[i - 1].size;
      places += follows ? 0 : 1;
      // Counts gaps inside one second. A gap between 900 and 1000 ms is allowed, since the whole
      // seconds 0 and 1 differ; one between 1000 and 1100 ms is a broken second.
      if (!follows && samples[i].timeMs / 1000 == samples[i - 1].timeMs / 1000) ++brokenSeconds;
    }
    if (c.together) {
      EXPECT_EQ(brokenSeconds, 0);
      EXPECT_EQ(places, 3);  // seconds 0, 1 and 2
    } else {
      // The 31 lines fall on 27 different times. The limit of 20 leaves room for lines that touch
      // because no frame came between them.
      EXPECT_GT(places, 20);
    }
    StreamSource source;
    ASSERT_TRUE(source.Load(out.toStdString()));
    EXPECT_EQ(ReadAll(source).size(), SampleLines().size());
  }
}

TEST(StreamSource, RecordingWithoutTextTrack) {
  vxtest::TempDir dir;
  for (const char* name : {"plain.mp4", "plain.mkv"}) {
    SCOPED_TRACE(name);
    QString out = dir.file(QString::fromLatin1(name));
    ASSERT_EQ(MakeRecording({QStringLiteral("-o"), out, QStringLiteral("--pattern"),
                             QStringLiteral("--rear-pattern")}),
              0);
    StreamSource source;
    // A missing text track does not make the load fail: the videos can still be used, and there is
    // just no reader to hand out.
    ASSERT_TRUE(source.Load(out.toStdString()));
    EXPECT_EQ(source.VideoPinCount(), 2);
    EXPECT_FALSE(source.HasTextTrack());
    EXPECT_EQ(source.QueryTextReader(), nullptr);
    CTextData data;
    EXPECT_FALSE(data.Load(source));
    EXPECT_EQ(data.GSensorCount(), 0u);
    // -1 stands for no known speed, which keeps it apart from a real speed of 0.
    EXPECT_EQ(data.SpeedAt(1000), -1.0);
  }
}

// Loads `path` in a child process that has given up reading files regardless
// of their rights (what root may do), so an unreadable file is unreadable
// even when the tests run as root. Returns the child's LoadResult.
LoadResult LoadWithoutOverride(const std::string& path) {
  pid_t pid = fork();
  if (pid == 0) {
    // Process id 0 means the caller itself. Version 3 of this interface passes its bits in two
    // 32-bit blocks, hence the array of two; both capabilities cleared here belong to the first
    // block.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2] = {};
    if (syscall(SYS_capget, &header, caps) == 0) {
      // The kernel checks file access against the effective set, so clearing the bits there is
      // enough. The change stays within the child, and the test process keeps its rights.
      caps[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
      // 100 marks a child that could not give up the rights, so it must not be the value of a
      // LoadResult.
      if (syscall(SYS_capset, &header, caps) != 0) _exit(100);
    }
    StreamSource source;
    source.Load(path);
    // The result travels as the exit status, which carries 8 bits, so LoadResult values must stay
    // below 256. _exit skips the exit handlers and stream buffers copied from the test process,
    // which exit would run and flush a second time.
    _exit(static_cast<int>(source.LastLoadResult()));
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) == 100)
    return LoadResult::Ok;  // the caller's expectation fails and says so
  return static_cast<LoadResult>(WEXITSTATUS(status));
}

TEST(StreamSource, FilesThatAreNotRecordings) {
  vxtest::TempDir dir;
  StreamSource source;
  EXPECT_FALSE(source.Load(dir.file(QStringLiteral("missing.mp4")).toStdString()));
  EXPECT_EQ(source.LastLoadResult(), LoadResult::NotFound);
  EXPECT_EQ(source.QueryTextReader(), nullptr);
  // A missing directory on the way is reported like a missing file.
  EXPECT_FALSE(source.Load(dir.file(QStringLiteral("missing/x.mkv")).toStdString()));
  EXPECT_EQ(source.LastLoadResult(), LoadResult::NotFound);
  EXPECT_FALSE(source.Load(dir.path().toStdString()));
  EXPECT_EQ(source.LastLoadResult(), LoadResult::NotARegularFile);
  // The name ends in .mp4, but the content decides: plain text is refused as not a recording.
  QString text = dir.file(QStringLiteral("notes.mp4"));
  vxtest::WriteFileBytes(text, "this is not a recording\n");
  EXPECT_FALSE(source.Load(text.toStdString()));
  EXPECT_EQ(source.LastLoadResult(), LoadResult::NotARecording);
  EXPECT_STREQ(LoadResultName(source.LastLoadResult()), "not a recording (unknown file type)");
  QString empty = dir.file(QStringLiteral("empty.mkv"));
  vxtest::WriteFileBytes(empty, "");
  EXPECT_FALSE(source.Load(empty.toStdString()));
  EXPECT_EQ(source.LastLoadResult(), LoadResult::NotARecording);
  QString fakeBox = dir.file(QStringLiteral("box.mp4"));
  // The literal is split after \x10 because the "f" of "ftyp" is a hex digit and would be read as
  // part of the escape. The length 16 is passed because the text contains NULs; it is also the
  // size that the box states in its first four bytes.
  vxtest::WriteFileBytes(fakeBox, std::string("\0\0\0\x10"
                                              "ftypisom\0\0\0\0",
                                              16) +
                                      std::string(64, '\xff'));
  // Either outcome is accepted for a valid first box followed by 0xFF bytes: a refusal, or a load
  // that yields no lines and comes to an end.
  if (source.Load(fakeBox.toStdString())) {
    EXPECT_TRUE(ReadAll(source).empty());
  }
}

TEST(StreamSource, UnreadableRecordingIsPermissionDenied) {
  vxtest::TempDir dir;
  for (const char* name : {"locked.mp4", "locked.mkv"}) {
    SCOPED_TRACE(name);
    QString out = dir.file(QString::fromLatin1(name));
    ASSERT_EQ(MakeRecording({QStringLiteral("-o"), out, QStringLiteral("--pattern")}), 0);
    const std::string path = out.toStdString();
    // Loaded once before its rights are taken away, so that the later refusal can be put down to
    // the rights and not to the content.
    EXPECT_EQ(LoadWithoutOverride(path), LoadResult::Ok);  // readable: it is a recording
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_EQ(LoadWithoutOverride(path), LoadResult::PermissionDenied);
    EXPECT_STREQ(LoadResultName(LoadResult::PermissionDenied), "permission denied");
    ::chmod(path.c_str(), 0644);
  }
}

TEST(StreamSource, TruncatedRecordingsEndWithAPrefixOfTheLines) {
  vxtest::TempDir dir;
  std::vector<Line> lines = SampleLines();
  // The lines read back are compared by index, so the expected list must be in time order.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.time < b.time; });
  for (const char* name : {"cut.mkv", "cut.mp4"}) {
    SCOPED_TRACE(name);
    QString out = dir.file(QString::fromLatin1(name));
    ASSERT_EQ(MakeRecording({QStringLiteral("-o"), out, QStringLiteral("--pattern"),
                             QStringLiteral("--duration"), QStringLiteral("2.5"),
                             QStringLiteral("--lines"), WriteLinesFile(dir, lines)}),
              0);
    std::string whole = vxtest::ReadFileBytes(out);
    // Three cuts: half of the file, all but its last 7 bytes, and the first 100 bytes.
    for (size_t keep : {whole.size() / 2, whole.size() - 7, size_t{100}}) {
      QString cut = dir.file(QStringLiteral("part-") + QString::fromLatin1(name));
      vxtest::WriteFileBytes(cut, whole.substr(0, keep));
      StreamSource source;
      if (!source.Load(cut.toStdString())) continue;  // refused outright: fine
      int calls = 0;
      std::vector<Line> got = ReadAll(source, &calls);
      ASSERT_LE(got.size(), lines.size());
      // Whatever is read must be the first lines in their order and complete; a line cut short by
      // the end of the file must not be delivered as a line.
      for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].bytes, lines[i].bytes);
      CTextData data;
      data.Load(source);  // must end
    }
  }
}

TEST(StreamSource, SamplesThatAreNotLines) {
  // A Matroska text track written by another muxer, with an over-long sample
  // between two good ones.
  vxtest::TempDir dir;
  QString srt = dir.file(QStringLiteral("in.srt"));
  vxtest::WriteFileBytes(srt,
                         "1\n00:00:00,100 --> 00:00:00,200\nMX:+0.50Y:+0.00Z:+0.00\n\n"
                         "2\n00:00:00,300 --> 00:00:00,400\n" +
                             std::string(1500, 'G') +
                             "\n\n3\n00:00:00,500 --> 00:00:00,600\nPABC\n\n");
  QString mkv = dir.file(QStringLiteral("other.mkv"));
  QString errors;
  // Copying the subtitle stream keeps the text as it is, so the 1500-character sample reaches the
  // reader in full length.
  ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"),
                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), srt,
                        QStringLiteral("-c:s"), QStringLiteral("copy"), mkv},
                       &errors),
            0)
      << errors.toStdString();
  StreamSource source;
  ASSERT_TRUE(source.Load(mkv.toStdString()));
  // A file with nothing but text still loads.
  EXPECT_EQ(source.VideoPinCount(), 0);
  int others = 0;
  std::vector<Line> got = ReadAll(source, nullptr, &others);
  // The over-long sample does not end the reading: the line after it is still delivered with its
  // own time.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].bytes, "MX:+0.50Y:+0.00Z:+0.00");
  EXPECT_EQ(got[0].time, 100u);
  EXPECT_EQ(got[1].bytes, "PABC");
  EXPECT_EQ(got[1].time, 500u);
  EXPECT_EQ(others, 1);
  // A buffer too small for a line is a non-line, not an overflow.
  StreamSource again;
  ASSERT_TRUE(again.Load(mkv.toStdString()));
  char small[8];
  uint32_t size = sizeof small, time = 0;
  // The first line has 22 characters and the buffer has 8. The source is also a reader itself, so
  // ReadLine can be called on it directly.
  EXPECT_EQ(again.ReadLine(small, &size, &time), kReadLineNotALine);
}

TEST(StreamSource, Mp4FromOtherMuxersAndIndexFirst) {
  // Text written by FFmpeg's own timed-text encoder (a late first line, so
  // the track starts with an edit), and a recording with its index in front
  // of the media data.
  vxtest::TempDir dir;
  QString srt = dir.file(QStringLiteral("late.srt"));
  vxtest::WriteFileBytes(srt,
                         "1\n00:00:01,250 --> 00:00:01,500\nMX:+0.50Y:+0.00Z:+0.00\n\n"
                         "2\n00:00:02,000 --> 00:00:02,400\nPABC\n\n");
  QString late = dir.file(QStringLiteral("late.mp4"));
  QString errors;
  ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"),
                       {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), srt,
                        QStringLiteral("-c:s"), QStringLiteral("mov_text"), late},
                       &errors),
            0)
      << errors.toStdString();
  for (bool probe : {false, true}) {
    SCOPED_TRACE(probe ? "through the demuxer" : "from the boxes");
    StreamSource source;
    // With probe set, the pins come from the demuxer instead of the boxes. The times must be the
    // same either way, so both ways have to take the track's late start into account.
    ASSERT_TRUE(source.Load(late.toStdString(), probe));
    std::vector<Line> got = ReadAll(source);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bytes, "MX:+0.50Y:+0.00Z:+0.00");
    EXPECT_NEAR(got[0].time, 1250.0, 1.0);
    EXPECT_EQ(got[1].bytes, "PABC");
    EXPECT_NEAR(got[1].time, 2000.0, 1.0);
  }

  std::vector<Line> lines = SampleLines();
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.time < b.time; });
  QString front = dir.file(QStringLiteral("faststart.mp4"));
  ASSERT_EQ(
      MakeRecording(
          {QStringLiteral("-o"), front, QStringLiteral("--pattern"), QStringLiteral("--audio"),
           QStringLiteral("tone"), QStringLiteral("--duration"), QStringLiteral("2.5"),
           QStringLiteral("--faststart"), QStringLiteral("--lines"), WriteLinesFile(dir, lines)}),
      0);
  // The index really is in front of the media data.
  std::string bytes = vxtest::ReadFileBytes(front);
  ASSERT_NE(bytes.find("moov"), std::string::npos);
  // Box types are stored as four plain letters, so a search through the bytes finds them.
  EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
  StreamSource source;
  ASSERT_TRUE(source.Load(front.toStdString()));
  // Video and audio; the text track is not a pin.
  EXPECT_EQ(source.Pins().size(), 2u);
  std::vector<Line> got = ReadAll(source);
  ASSERT_EQ(got.size(), lines.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].bytes, lines[i].bytes);
    EXPECT_NEAR(got[i].time, lines[i].time, 1.0);
  }
}

}  // namespace

// Matroska text blocks are read from the cue index when it lists them, and
// the clusters are walked when it does not: both ways give the same lines at
// the same times, and a damaged index falls back to the walk.
// A longer drive with every line alone between the video frames: hundreds of
// places to read, which the readers read ahead all at once. Each line comes
// back, with its time, as the demuxer (MP4) and the cluster walk (Matroska)
// read it, and when the lines of one cluster cannot be found where the index
// says, those are read where they are.
TEST(StreamSource, ALongDriveOfLinesAloneReadsBackWhole) {
  vxtest::TempDir dir;
  std::vector<Line> lines;
  for (uint32_t t = 0; t < 40000; t += 100) {
    char m[64];
    std::snprintf(m, sizeof m, "MX:%+5.2fY:%+5.2fZ:%+5.2f", static_cast<int>(t % 900) / 1000.0,
                  -static_cast<int>(t % 700) / 1000.0, 1.0);
    lines.push_back({t, m});
    if (t % 1000 == 0) {
      char g[128];
      std::snprintf(g, sizeof g,
                    "GPRMC,08%02u%02u.000,A,3539.%04u,N,13945.1234,E,%u.0,90.0,030514,,,A*00",
                    t / 60000, t / 1000 % 60, 1000 + t / 100, 10 + t / 1000);
      lines.push_back({t, g});
    }
  }
  const QString linesFile = WriteLinesFile(dir, lines);
  auto check = [&](const std::vector<Line>& got) {
    ASSERT_EQ(got.size(), lines.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].bytes, lines[i].bytes) << i;
      EXPECT_NEAR(static_cast<double>(got[i].time), static_cast<double>(lines[i].time), 1.0) << i;
    }
  };
  for (const char* name : {"long.mp4", "long.mkv"}) {
    SCOPED_TRACE(name);
    const QString out = dir.file(QString::fromLatin1(name));
    // Noisy video at 2 Mbit/s puts some 25 kB between two lines: each is a
    // read of its own.
    ASSERT_EQ(
        MakeRecording({QStringLiteral("-o"), out, QStringLiteral("--pattern"),
                       QStringLiteral("320x180"), QStringLiteral("--noise"),
                       QStringLiteral("--bitrate"), QStringLiteral("2000"), QStringLiteral("--fps"),
                       QStringLiteral("10"), QStringLiteral("--duration"), QStringLiteral("40"),
                       QStringLiteral("--text-group"), QStringLiteral("0"),
                       QStringLiteral("--lines"), linesFile}),
        0);
    StreamSource source;
    ASSERT_TRUE(source.Load(out.toStdString()));
    check(ReadAll(source));
    StreamSource probed;
    ASSERT_TRUE(probed.Load(out.toStdString(), true));
    check(ReadAll(probed));
  }

  // One GPS line in the middle of the Matroska file given a block time one
  // tick off (its cue keeps the old time): its cluster's time can no longer
  // be told from the index, so the walker reads that cluster's head, and
  // gets what the cluster walk gets.
  std::string bytes = vxtest::ReadFileBytes(dir.file(QStringLiteral("long.mkv")));
  size_t middle = lines.size() / 2;
  while (lines[middle].bytes.rfind("GPRMC", 0) != 0) ++middle;
  const size_t at = bytes.find(lines[middle].bytes);
  ASSERT_NE(at, std::string::npos);
  ASSERT_EQ(bytes.find(lines[middle].bytes, at + 1), std::string::npos);
  // Track number, 16-bit time, flags, then the text.
  bytes[at - 2] = static_cast<char>(bytes[at - 2] ^ 1);
  const QString retimed = dir.file(QStringLiteral("retimed.mkv"));
  ASSERT_TRUE(vxtest::WriteFileBytes(retimed, bytes));
  auto drain = [](const QString& path, bool useCues) {
    std::vector<std::pair<uint32_t, std::string>> out;
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    uint64_t read = 0;
    MatroskaTextWalker walker(fd, &read, useCues);
    EXPECT_TRUE(walker.Init());
    EXPECT_EQ(walker.UsesCues(), useCues);
    for (int i = 0; i < 100000; ++i) {
      MatroskaTextWalker::Sample s = walker.Next();
      if (s.result == kReadLineEnd) break;
      out.emplace_back(s.time, s.bytes);
    }
    ::close(fd);
    return out;
  };
  const auto viaCues = drain(retimed, true);
  const auto viaWalk = drain(retimed, false);
  ASSERT_EQ(viaCues.size(), lines.size());
  EXPECT_EQ(viaCues, viaWalk);
  const auto moved = std::find_if(viaCues.begin(), viaCues.end(),
                                  [&](const auto& l) { return l.second == lines[middle].bytes; });
  ASSERT_NE(moved, viaCues.end());
  EXPECT_NE(moved->first, lines[middle].time);  // the block's own time, not the cue's
}

// Matroska text blocks are read from the cue index when it lists them, and
// the clusters are walked when it does not: both ways give the same lines at
// the same times, and a damaged index falls back to the walk.
TEST(MatroskaText, CueIndexAndClusterWalkAgree) {
  vxtest::TempDir dir;
  const QString out = dir.file(QStringLiteral("cued.mkv"));
  ASSERT_EQ(MakeRecording({QStringLiteral("-o"), out, QStringLiteral("--pattern"),
                           QStringLiteral("--rear-pattern"), QStringLiteral("--audio"),
                           QStringLiteral("tone"), QStringLiteral("--lines"),
                           WriteLinesFile(dir, SampleLines())}),
            0);
  // Reads all samples up to the end through a walker of its own, with or without leave to use the
  // cue index. It reports whether the index was used and how many bytes were read. The end marker
  // is not stored, so the list's size is the number of samples.
  auto drain = [](const QString& path, bool useCues, bool* usedCues, uint64_t* bytes) {
    std::vector<MatroskaTextWalker::Sample> samples;
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    *bytes = 0;
    MatroskaTextWalker walker(fd, bytes, useCues);
    EXPECT_TRUE(walker.Init());
    *usedCues = walker.UsesCues();
    for (int i = 0; i < 100000; ++i) {
      MatroskaTextWalker::Sample s = walker.Next();
      if (s.result == kReadLineEnd) break;
      samples.push_back(std::move(s));
    }
    ::close(fd);
    return samples;
  };
  // Each flag starts with the opposite of the value expected below, so a drain that failed to set
  // it would be noticed.
  bool cues = false, walked = true;
  uint64_t cueBytes = 0, walkBytes = 0;
  const auto viaCues = drain(out, true, &cues, &cueBytes);
  const auto viaWalk = drain(out, false, &walked, &walkBytes);
  EXPECT_TRUE(cues) << "make-recording cues every text block";
  EXPECT_FALSE(walked);
  ASSERT_EQ(viaCues.size(), SampleLines().size());
  ASSERT_EQ(viaCues.size(), viaWalk.size());
  for (size_t i = 0; i < viaCues.size(); ++i) {
    EXPECT_EQ(viaCues[i].result, viaWalk[i].result) << i;
    EXPECT_EQ(viaCues[i].time, viaWalk[i].time) << i;
    EXPECT_EQ(viaCues[i].bytes, viaWalk[i].bytes) << i;
  }
  // This is the gain from the index: the text blocks are reached without walking through the
  // clusters.
  EXPECT_LT(cueBytes, walkBytes);

  // The same file with its Cues element renamed: the index cannot be used,
  // the walk delivers the same lines.
  std::string bytes = vxtest::ReadFileBytes(out);
  const std::string cuesId = "\x1C\x53\xBB\x6B";
  // Searches from the end because the same four bytes can appear earlier, where a Matroska seek
  // head refers to the Cues element.
  const size_t at = bytes.rfind(cuesId);
  ASSERT_NE(at, std::string::npos);
  // Changing the last byte of the ID makes the element unknown but keeps the file's length, so all
  // other elements stay where they are.
  bytes[at + 3] = '\x6C';
  const QString damaged = dir.file(QStringLiteral("damaged-index.mkv"));
  ASSERT_TRUE(vxtest::WriteFileBytes(damaged, bytes));
  bool damagedCues = true;
  uint64_t damagedBytes = 0;
  const auto viaFallback = drain(damaged, true, &damagedCues, &damagedBytes);
  EXPECT_FALSE(damagedCues);
  ASSERT_EQ(viaFallback.size(), viaWalk.size());
  for (size_t i = 0; i < viaFallback.size(); ++i)
    EXPECT_EQ(viaFallback[i].bytes, viaWalk[i].bytes) << i;

  // And through the stream source, which the player uses.
  StreamSource source;
  ASSERT_TRUE(source.Load(damaged.toStdString()));
  EXPECT_EQ(ReadAll(source).size(), SampleLines().size());

  // Cue times stand in for the clusters' times only where they are seen to
  // match: shifting every cue time, or one in the middle, changes no line's
  // time (the clusters' own times are read instead).
  const std::string original = vxtest::ReadFileBytes(out);
  std::vector<size_t> cueTimes;  // offsets of the last byte of each CueTime value
  {
    // Reads a variable-length EBML number. The count of leading zero bits in its first byte gives
    // the length: 0x1C is 00011100, so the number has 4 bytes. IDs are compared with the marker
    // bit left in; sizes need it removed, so the byte 0x8B means 11.
    auto vint = [&](size_t at, size_t* length, bool marker) {
      const unsigned first = static_cast<unsigned char>(original[at]);
      size_t n = 1;
      while (n <= 8 && !(first & (0x80u >> (n - 1)))) ++n;
      uint64_t v = marker ? first : first & (0xFFu >> n);
      for (size_t i = 1; i < n; ++i) v = (v << 8) | static_cast<unsigned char>(original[at + i]);
      *length = n;
      return v;
    };
    const size_t cuesAt = original.rfind(cuesId);
    size_t n = 0;
    vint(cuesAt, &n, true);
    size_t sizeLength = 0;
    // The size field comes right after the four-byte ID.
    const uint64_t cuesSize = vint(cuesAt + 4, &sizeLength, false);
    size_t at = cuesAt + 4 + sizeLength;
    const size_t cuesEnd = at + cuesSize;
    while (at < cuesEnd) {  // CuePoint elements
      size_t idLength = 0, lenLength = 0;
      const uint64_t id = vint(at, &idLength, true);
      const uint64_t size = vint(at + idLength, &lenLength, false);
      size_t child = at + idLength + lenLength;
      const size_t pointEnd = child + size;
      // Elements other than a CuePoint (0xBB) are passed over whole, since `at` moves on to
      // pointEnd either way.
      while (id == 0xBB && child < pointEnd) {
        size_t cid = 0, clen = 0;
        const uint64_t childId = vint(child, &cid, true);
        const uint64_t childSize = vint(child + cid, &clen, false);
        // 0xB3 is the CueTime. Its value is stored with the highest byte first, so the last byte
        // holds the lowest bits.
        if (childId == 0xB3) cueTimes.push_back(child + cid + clen + childSize - 1);
        child += cid + clen + childSize;
      }
      at = pointEnd;
    }
  }
  // Enough cues that the middle one, changed alone in the second variant, has unchanged neighbours
  // on both sides.
  ASSERT_GT(cueTimes.size(), 4u);
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant == 0 ? "every cue time shifted" : "one cue time shifted");
    std::string shifted = original;
    // Flipping this bit moves a cue time by 4 units up or down and changes no lengths, so the
    // index still parses and its positions stay right.
    for (size_t k = 0; k < cueTimes.size(); ++k)
      if (variant == 0 || k == cueTimes.size() / 2) shifted[cueTimes[k]] ^= 0x04;
    const QString path = dir.file(QStringLiteral("shifted-%1.mkv").arg(variant));
    ASSERT_TRUE(vxtest::WriteFileBytes(path, shifted));
    bool usedCues = false;
    uint64_t shiftedBytes = 0;
    const auto viaShifted = drain(path, true, &usedCues, &shiftedBytes);
    // The index is still used to find the blocks; only its times are put aside for those of the
    // clusters.
    EXPECT_TRUE(usedCues);
    ASSERT_EQ(viaShifted.size(), viaWalk.size());
    for (size_t i = 0; i < viaShifted.size(); ++i) {
      EXPECT_EQ(viaShifted[i].time, viaWalk[i].time) << i;
      EXPECT_EQ(viaShifted[i].bytes, viaWalk[i].bytes) << i;
    }
  }
}

}  // namespace telemetry

// A type counts when it is the bare word or has the word before a slash. "videos/x" shows that
// merely starting with "video" is not enough, and text and subtitle types have no pin kind, so
// they give no value.
TEST(StreamKind, OneClassificationForEveryNaming) {
  using telemetry::ClassifyStream;
  using telemetry::PinKind;
  const std::pair<const char*, std::optional<PinKind>> cases[] = {
      {"video/x-h264", PinKind::Video},  // a demuxer's stream type
      {"image/jpeg", PinKind::Video},    // motion JPEG is pictures too
      {"audio/mpeg", PinKind::Audio},   {"audio/x-raw", PinKind::Audio},
      {"video", PinKind::Video},  // a container reader's major type
      {"audio", PinKind::Audio},        {"subtitle", std::nullopt},
      {"text/x-raw", std::nullopt},     {"application/x-subtitle", std::nullopt},
      {"data", std::nullopt},           {"", std::nullopt},
      {"videos/x", std::nullopt},       {"Video", std::nullopt},  // type names are lower case
  };
  for (auto [type, kind] : cases) EXPECT_EQ(ClassifyStream(type), kind) << type;
  // The number is passed in by the caller and goes into the name unchanged.
  EXPECT_EQ(telemetry::PinName(PinKind::Video, 2), "Video 2");
  EXPECT_EQ(telemetry::PinName(PinKind::Audio, 1), "Audio 1");
}
