// The telemetry's own container readers against libavformat: for recordings
// make-recording writes and for files ffmpeg writes (its own muxers, remuxes
// of our recordings, text from another encoder), the player's load (MP4 box
// index, Matroska cue index or cluster walk) gives the same pins and the same
// samples — lines, their times to the millisecond, and the samples that are
// not lines — as the same file read through libavformat's demuxer, and for
// make-recording's files exactly the lines that were written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "player/telemetry/MatroskaText.h"
#include "player/telemetry/Mp4Index.h"
#include "player/telemetry/StreamSource.h"
#include "player/telemetry/TextReader.h"
#include "tests/player/telemetry/RecordingTools.h"
#include "tests/support/TestSupport.h"

namespace telemetry {

namespace {

struct Sample {
  int32_t result;
  uint32_t time;
  std::string bytes;
  bool operator==(const Sample&) const = default;
};

void PrintTo(const Sample& s, std::ostream* os) {
  *os << "{" << s.result << ", " << s.time << " ms, \"" << s.bytes << "\"}";
}

// Every sample the reader gives, lines and not-lines alike, up to the end.
std::vector<Sample> ReadSamples(StreamSource& source) {
  std::vector<Sample> out;
  ITextReader* reader = source.QueryTextReader();
  if (!reader) return out;
  for (int i = 0; i < 200000; ++i) {
    char buffer[kTextLineBufferSize] = {};
    uint32_t size = kTextLineBufferSize, time = 0;
    const int32_t r = reader->ReadLine(buffer, &size, &time);
    if (r == kReadLineEnd) return out;
    out.push_back({r, time, r == kReadLineOk ? std::string(buffer, size) : std::string()});
    if (r == kReadLineFailed) return out;
  }
  ADD_FAILURE() << "the reader never reported the end";
  return out;
}

// Whether our own reader takes the file, as the player's load does before it
// would fall back to the demuxer: without this the comparison could quietly
// set the demuxer beside itself.
bool OwnReaderTakes(const QString& path, bool mp4) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  uint64_t bytes = 0;
  bool taken = false;
  if (mp4) {
    Mp4Index index;
    taken = index.Parse(fd, &bytes);
  } else {
    MatroskaTextWalker walker(fd, &bytes);
    taken = walker.Init() && walker.TextTrackNumber() != 0;
  }
  ::close(fd);
  return taken;
}

// The drive's lines in time order, as a reader gives them back.
std::vector<Line> DriveLines() {
  std::vector<Line> lines = SampleLines();
  std::stable_sort(lines.begin(), lines.end(),
                   [](const Line& a, const Line& b) { return a.time < b.time; });
  return lines;
}

// The same lines as SubRip, each shown for 50 ms, and one over-long line
// (no line for the reader) among them.
std::string DriveSubRip() {
  std::string srt;
  int n = 0;
  auto stamp = [](uint32_t ms) {
    char b[32];
    std::snprintf(b, sizeof b, "00:00:%02u,%03u", ms / 1000, ms % 1000);
    return std::string(b);
  };
  uint32_t last = 0;
  for (const Line& l : DriveLines()) {
    // SubRip has no two cues at one time that every muxer keeps apart.
    if (n > 0 && l.time <= last) continue;
    last = l.time;
    if (l.bytes.find('\t') != std::string::npos || l.bytes.find('\xe9') != std::string::npos)
      continue;
    srt += std::to_string(++n) + "\n" + stamp(l.time) + " --> " + stamp(l.time + 50) + "\n" +
           l.bytes + "\n\n";
  }
  srt += std::to_string(++n) + "\n" + stamp(3100) + " --> " + stamp(3150) + "\n" +
         std::string(1500, 'G') + "\n\n";
  srt += std::to_string(++n) + "\n" + stamp(3200) + " --> " + stamp(3250) + "\nPEND\n\n";
  return srt;
}

QStringList Ffmpeg(const QStringList& args) {
  return QStringList{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")} + args;
}

// How a case's file is made in `dir`: make-recording's arguments, or
// ffmpeg's (with IN.mp4 / IN.mkv standing for a make-recording file of that
// container with `recording` as arguments, and IN.srt for DriveSubRip()).
struct Case {
  const char* name;  // the file's name; its ending says the container
  QStringList recording;
  QStringList ffmpeg;  // empty: the file is make-recording's own
};

class ReaderDifferential : public ::testing::TestWithParam<Case> {};

TEST_P(ReaderDifferential, OwnReaderAndDemuxerGiveTheSameSamples) {
  const Case& c = GetParam();
  vxtest::TempDir dir;
  const QString out = dir.file(QString::fromLatin1(c.name));
  const bool mp4 = out.endsWith(QStringLiteral(".mp4"));
  QString errors;
  auto makeRecording = [&](const QString& path) {
    QStringList args = {QStringLiteral("-o"),         path,
                        QStringLiteral("--duration"), QStringLiteral("3"),
                        QStringLiteral("--lines"),    WriteLinesFile(dir, DriveLines())};
    return MakeRecording(args + c.recording, &errors);
  };
  if (c.ffmpeg.isEmpty()) {
    ASSERT_EQ(makeRecording(out), 0) << errors.toStdString();
  } else {
    QStringList args;
    for (const QString& a : c.ffmpeg) {
      if (a == QStringLiteral("IN.srt")) {
        args << dir.file(QStringLiteral("in.srt"));
        ASSERT_TRUE(vxtest::WriteFileBytes(args.back(), DriveSubRip()));
      } else if (a.startsWith(QStringLiteral("IN."))) {
        args << dir.file(QStringLiteral("source.") + a.mid(3));
        ASSERT_EQ(makeRecording(args.back()), 0) << errors.toStdString();
      } else {
        args << a;
      }
    }
    ASSERT_EQ(RunProgram(QStringLiteral("ffmpeg"), Ffmpeg(args << out), &errors), 0)
        << errors.toStdString();
  }
  ASSERT_TRUE(OwnReaderTakes(out, mp4)) << "the player's load would not use our own reader";

  StreamSource own, demuxed;
  ASSERT_TRUE(own.Load(out.toStdString()));
  ASSERT_TRUE(demuxed.Load(out.toStdString(), /*probeStreams=*/true));
  ASSERT_EQ(own.Pins().size(), demuxed.Pins().size());
  for (size_t i = 0; i < own.Pins().size(); ++i) {
    SCOPED_TRACE(own.Pins()[i].name);
    EXPECT_EQ(own.Pins()[i].name, demuxed.Pins()[i].name);
    EXPECT_EQ(own.Pins()[i].kind, demuxed.Pins()[i].kind);
    EXPECT_EQ(own.Pins()[i].pcm, demuxed.Pins()[i].pcm);
  }
  ASSERT_TRUE(own.HasTextTrack());
  ASSERT_TRUE(demuxed.HasTextTrack());
  const std::vector<Sample> ours = ReadSamples(own);
  const std::vector<Sample> theirs = ReadSamples(demuxed);
  // Not a comparison of two empty lists: the file holds the drive.
  ASSERT_GT(theirs.size(), 20u);
  ASSERT_EQ(ours.size(), theirs.size());
  if (!c.ffmpeg.isEmpty()) {
    EXPECT_EQ(ours, theirs);
    return;
  }
  // make-recording's own files: what was written is known, so our reader
  // must give exactly that. libavformat's MP4 demuxer gives the second of
  // several samples that share the track's first time a time of its own
  // (0, 100, 0 for three lines at 0 ms); there, and only there, the two may
  // differ in time, with ours the written one.
  const std::vector<Line> written = DriveLines();
  ASSERT_EQ(ours.size(), written.size());
  for (size_t i = 0; i < ours.size(); ++i) {
    SCOPED_TRACE("sample " + std::to_string(i));
    EXPECT_EQ(ours[i].result, kReadLineOk);
    EXPECT_EQ(ours[i].bytes, written[i].bytes);
    EXPECT_EQ(ours[i].time, written[i].time);
    EXPECT_EQ(ours[i].result, theirs[i].result);
    EXPECT_EQ(ours[i].bytes, theirs[i].bytes);
    if (ours[i].time != theirs[i].time) {
      EXPECT_TRUE(mp4 && i > 0 && written[i].time == written[0].time)
          << "ours " << ours[i].time << " ms, the demuxer's " << theirs[i].time << " ms";
    }
  }
}

const QStringList kTwoCameras = {QStringLiteral("--pattern"), QStringLiteral("--rear-pattern"),
                                 QStringLiteral("--audio"), QStringLiteral("tone")};
const QStringList kByLine =
    kTwoCameras + QStringList{QStringLiteral("--text-group"), QStringLiteral("0")};

INSTANTIATE_TEST_SUITE_P(
    Recordings, ReaderDifferential,
    ::testing::Values(
        // make-recording's own files.
        Case{"one.mp4", {QStringLiteral("--pattern")}, {}}, Case{"two-aac.mp4", kTwoCameras, {}},
        Case{"two-pcm-mjpeg.mp4",
             kTwoCameras + QStringList{QStringLiteral("--pcm"), QStringLiteral("--codec"),
                                       QStringLiteral("mjpeg")},
             {}},
        Case{"by-line.mp4", kByLine, {}},
        Case{"faststart.mp4", kTwoCameras + QStringList{QStringLiteral("--faststart")}, {}},
        Case{"two-pcm.mkv", kTwoCameras + QStringList{QStringLiteral("--pcm")}, {}},
        Case{"one-aac.mkv",
             {QStringLiteral("--pattern"), QStringLiteral("--audio"), QStringLiteral("tone")},
             {}},
        Case{"by-line.mkv", kByLine, {}},
        // Our recordings remuxed by ffmpeg: its muxers' layout and cues.
        Case{"remux.mkv",
             kTwoCameras,
             {QStringLiteral("-i"), QStringLiteral("IN.mp4"), QStringLiteral("-map"),
              QStringLiteral("0"), QStringLiteral("-c:v"), QStringLiteral("copy"),
              QStringLiteral("-c:a"), QStringLiteral("copy"), QStringLiteral("-c:s"),
              QStringLiteral("srt")}},
        Case{"remux.mp4",
             kByLine,
             {QStringLiteral("-i"), QStringLiteral("IN.mkv"), QStringLiteral("-map"),
              QStringLiteral("0"), QStringLiteral("-c:v"), QStringLiteral("copy"),
              QStringLiteral("-c:a"), QStringLiteral("copy"), QStringLiteral("-c:s"),
              QStringLiteral("mov_text")}},
        Case{"remux-faststart.mp4",
             kTwoCameras,
             {QStringLiteral("-i"), QStringLiteral("IN.mp4"), QStringLiteral("-map"),
              QStringLiteral("0"), QStringLiteral("-c"), QStringLiteral("copy"),
              QStringLiteral("-movflags"), QStringLiteral("+faststart")}},
        // Text from ffmpeg's own encoders, alone and beside a picture.
        Case{"subrip.mkv",
             {},
             {QStringLiteral("-i"), QStringLiteral("IN.srt"), QStringLiteral("-c:s"),
              QStringLiteral("copy")}},
        Case{"timed-text.mp4",
             {},
             {QStringLiteral("-i"), QStringLiteral("IN.srt"), QStringLiteral("-c:s"),
              QStringLiteral("mov_text")}},
        Case{"picture-and-text.mkv",
             {},
             {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("testsrc=size=320x240:rate=30:duration=3.5"), QStringLiteral("-i"),
              QStringLiteral("IN.srt"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
              QStringLiteral("-c:s"), QStringLiteral("srt")}},
        Case{"picture-and-text.mp4",
             {},
             {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("testsrc=size=320x240:rate=30:duration=3.5"), QStringLiteral("-i"),
              QStringLiteral("IN.srt"), QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
              QStringLiteral("-c:s"), QStringLiteral("mov_text")}}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace

}  // namespace telemetry
