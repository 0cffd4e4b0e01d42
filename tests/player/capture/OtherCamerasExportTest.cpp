// export-clip, run as a user runs it, on recordings the camera did not write
// (made by ffmpeg at test time) and on a recording whose name is not UTF-8.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

// posix_spawn takes the child's environment explicitly, and POSIX leaves it to the program to
// declare this variable.
extern char** environ;

namespace {

struct ToolRun {
  // Stays -1 if the tool could not be started or was ended by a signal, a value that no exit
  // status (0 to 255) can equal.
  int code = -1;
  std::string err;
};

// Runs export-clip with arguments given as bytes (names of any bytes reach
// it unchanged, as from a shell).
ToolRun ExportClip(std::vector<std::string> args) {
  // A full path, because posix_spawn, unlike posix_spawnp, does not search PATH.
  std::vector<std::string> all = {VX_BIN_DIR "/export-clip"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of `all`, which must not change or go away until the
  // spawn has returned.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  vxtest::TempDir scratch;
  const QByteArray errPath = QFile::encodeName(scratch.file("err"));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The errors go to a file and not a pipe, so the tool cannot block on a full pipe while this
  // process sits in waitpid.
  posix_spawn_file_actions_addopen(&actions, 2, errPath.constData(), O_WRONLY | O_CREAT, 0600);
  ToolRun r;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) r.code = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  r.err = vxtest::ReadFileBytes(scratch.file("err"));
  return r;
}

// Makes two seconds of test picture at 30 frames a second, hence the 60 frames expected later,
// with a tone as sound. The codec options must follow both inputs and precede the output name, or
// ffmpeg would not apply them to the output. A missing ffmpeg also returns false.
bool Ffmpeg(const QStringList& codec, const QString& out) {
  QStringList args = {"-loglevel",
                      "error",
                      "-y",
                      "-f",
                      "lavfi",
                      "-i",
                      "testsrc=size=160x90:rate=30:duration=2",
                      "-f",
                      "lavfi",
                      "-i",
                      "sine=frequency=440:duration=2"};
  args << codec << out;
  QProcess p;
  p.start(QStringLiteral("ffmpeg"), args);
  return p.waitForFinished(60000) && p.exitCode() == 0;
}

// The first video stream's codec and its decoded frame count ("hevc,60").
std::string Probe(const QString& file) {
  QProcess p;
  // With -count_frames ffprobe decodes the stream to count, so the number shows that the pictures
  // can be read and not just what the header claims.
  p.start(QStringLiteral("ffprobe"),
          {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
           "stream=codec_name,nb_read_frames", "-of", "csv=p=0", file});
  if (!p.waitForFinished(60000)) return "ffprobe hung";
  return p.readAllStandardOutput().trimmed().toStdString();
}

QStringList Temporaries(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part-"));
}

}  // namespace

TEST(OtherCamerasExport, H265ExportsAsACutAndWithTheOverlayOthersExportOrNameTheirCodec) {
  vxtest::TempDir dir;
  // Exactly one of cut and refusal is set in each case. The two H.265 cases differ in their MP4
  // tag: hvc1 keeps the parameter sets in the file's header, while hev1 also allows them within
  // the stream.
  struct Case {
    const char* file;
    QStringList codec;
    const char* cut;      // ffprobe's answer for the plain cut, or null: refused
    const char* refusal;  // what the refusal names
  } cases[] = {
      {"hev1.mp4",
       {"-c:v", "libx265", "-tag:v", "hev1", "-x265-params", "log-level=none", "-pix_fmt",
        "yuv420p", "-c:a", "aac"},
       "hevc,60",
       nullptr},
      {"hvc1.mp4",
       {"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=none", "-pix_fmt",
        "yuv420p", "-c:a", "aac"},
       "hevc,60",
       nullptr},
      {"mjpeg.mov",
       {"-c:v", "mjpeg", "-pix_fmt", "yuvj420p", "-c:a", "pcm_s16le"},
       "mjpeg,60",
       nullptr},
      {"vp9.webm",
       {"-c:v", "libvpx-vp9", "-pix_fmt", "yuv420p", "-c:a", "libopus"},
       nullptr,
       "(VP9)"},
      {"mpeg4.avi",
       {"-c:v", "mpeg4", "-pix_fmt", "yuv420p", "-c:a", "mp3"},
       nullptr,
       "(MPEG-4 Video)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const QString source = dir.file(QLatin1String(c.file));
    ASSERT_TRUE(Ffmpeg(c.codec, source));
    // The target always ends in .mp4, whatever the source's container: mjpeg.mov gives
    // cut-mjpeg.mov.mp4.
    const QString cut = dir.file(QStringLiteral("cut-%1.mp4").arg(QLatin1String(c.file)));
    const ToolRun plain = ExportClip({source.toStdString(), cut.toStdString()});
    if (c.cut) {
      EXPECT_EQ(plain.code, 0) << plain.err;
      EXPECT_EQ(Probe(cut), c.cut);
    } else {
      // A refusal has to name the codec, point to the overlay export as the way out and leave no
      // target file.
      EXPECT_EQ(plain.code, 1);
      EXPECT_NE(plain.err.find(c.refusal), std::string::npos) << plain.err;
      EXPECT_NE(plain.err.find("export it with the overlay"), std::string::npos) << plain.err;
      EXPECT_FALSE(QFile::exists(cut));
    }
    // The overlay re-encodes every kind into H.264 with its 60 pictures.
    const QString overlay = dir.file(QStringLiteral("overlay-%1.mp4").arg(QLatin1String(c.file)));
    const ToolRun drawn = ExportClip({source.toStdString(), overlay.toStdString(), "--overlay"});
    EXPECT_EQ(drawn.code, 0) << drawn.err;
    EXPECT_EQ(Probe(overlay), "h264,60");
    // Checked after both runs, so it covers a refused cut as well as the finished exports.
    EXPECT_TRUE(Temporaries(dir.path()).isEmpty());
  }
}

TEST(OtherCamerasExport, ARecordingNamedWithBytesThatAreNotUtf8Exports) {
  vxtest::TempDir dir;
  const QString plain = dir.file("plain.mp4");
  // Made under a plain name and renamed afterwards, because a QString argument to ffmpeg could not
  // carry the bytes ff and fe, which never occur in UTF-8.
  ASSERT_TRUE(Ffmpeg({"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}, plain));
  const std::string folder = QFile::encodeName(dir.path()).toStdString();
  const std::string named = folder +
                            "/\xff\xfe"
                            "NORM140503_083015.mp4";
  ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), named.c_str()), 0);
  // The literal is split on purpose: a hex escape takes in every hex digit that follows, so the c
  // of "clip" would otherwise become part of \xfe.
  const std::string out = folder +
                          "/\xff\xfe"
                          "clip.mp4";
  for (const bool withOverlay : {false, true}) {
    SCOPED_TRACE(withOverlay ? "with the overlay" : "cut");
    std::vector<std::string> args = {named, out};
    if (withOverlay) args.push_back("--overlay");
    const ToolRun r = ExportClip(args);
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string copy = folder + "/copy.mp4";
    // Moving the result away also clears the name for the next pass. If the overlay run wrote
    // nothing, this rename would fail instead of the first pass's file being probed again.
    ASSERT_EQ(::rename(out.c_str(), copy.c_str()), 0) << "written under its own bytes";
    EXPECT_EQ(Probe(QString::fromStdString(copy)), "h264,60");
  }
}
