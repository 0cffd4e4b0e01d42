// The evidence pack as a user makes it with evidence-pack, on a recording
// made at test time with a planted knock, checked with the programs the
// receiver of a pack would use: sha256sum, gpsbabel, pdftotext.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <string>

#include "player/telemetry/StreamSource.h"
#include "tests/support/TestSupport.h"

namespace {

struct ToolRun {
  int code = -1;
  QByteArray out, err;
};

ToolRun RunProgram(const QString& program, const QStringList& args,
                   const QString& folder = QString()) {
  QProcess p;
  if (!folder.isEmpty()) p.setWorkingDirectory(folder);
  p.start(program, args);
  ToolRun r;
  if (!p.waitForFinished(300000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.out = p.readAllStandardOutput();
  r.err = p.readAllStandardError();
  r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

const QString kPack = QStringLiteral(VX_BIN_DIR "/evidence-pack");

// A 6 s recording in the card's event folder: front 640x360 and rear
// 320x180, sound, a fix a second from 12:35:19 UTC (21:35:19 on the camera's
// clock) at 40 kn (74 km/h) until a hard braking after the fix at 3 s (30 kn,
// 55.6 km/h, from 4 s), the G-sensor at rest every 100 ms but for a knock
// peaking at 3.4 s.
QString MakeRecording(const vxtest::TempDir& dir) {
  QString lines;
  for (int s = 0; s < 6; ++s)
    lines += QStringLiteral("%1\tGPRMC,1235%2.000,A,4807.%3,N,01131.%4,E,0%5.0,084.4,230326,,*00\n")
                 .arg(s * 1000)
                 .arg(19 + s)
                 .arg(38 + s * 10, 3, 10, QChar(u'0'))
                 .arg(s * 20, 3, 10, QChar(u'0'))
                 .arg(s < 4 ? 40 : 30);
  QString g = QStringLiteral("ms,x,y,z\n");
  for (int ms = 0; ms < 6000; ms += 100) {
    const double x = ms == 3300 ? 0.8 : ms == 3400 ? -1.6 : ms == 3500 ? 0.6 : 0.0;
    g += QStringLiteral("%1,%2,0.0,1.0\n").arg(ms).arg(x);
  }
  vxtest::WriteFileBytes(dir.file(QStringLiteral("lines.txt")), lines.toStdString());
  vxtest::WriteFileBytes(dir.file(QStringLiteral("g.csv")), g.toStdString());
  QDir(dir.path()).mkpath(QStringLiteral("card/EVENT"));
  const QString out = dir.file(QStringLiteral("card/EVENT/EVNT260323_213519.mp4"));
  const ToolRun r = RunProgram(
      QStringLiteral(VX_BIN_DIR "/make-recording"),
      {"-o", out, "--pattern", "640x360", "--rear-pattern", "320x180", "--style", "road",
       "--duration", "6", "--audio", "tone", "--lines", dir.file(QStringLiteral("lines.txt")),
       "--gsensor", dir.file(QStringLiteral("g.csv"))});
  EXPECT_EQ(r.code, 0) << r.err.toStdString();
  return out;
}

QStringList Hidden(const QString& folder) {
  return QDir(folder)
      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
      .filter(QStringLiteral(".part-"));
}

TEST(EvidencePack, APackChecksOutAndReadsInOtherPrograms) {
  vxtest::TempDir dir;
  const QString rec = MakeRecording(dir);
  const QString pack = dir.file(QStringLiteral("pack"));
  const ToolRun made = RunProgram(kPack, {rec, "--from", "1", "--to", "5", pack});
  ASSERT_EQ(made.code, 0) << made.err.toStdString();
  EXPECT_TRUE(Hidden(dir.path()).isEmpty());

  QStringList files = QDir(pack).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(files,
            QStringList({"SHA256SUMS", "clip-EVNT260323_213519.mp4", "still-01-braking.jpg",
                         "still-02-shock.jpg", "summary.pdf", "telemetry.csv", "track.gpx"}));
  EXPECT_EQ(vxtest::ReadFileBytes(pack + QStringLiteral("/original/EVNT260323_213519.mp4")),
            vxtest::ReadFileBytes(rec));

  // Every file is in SHA256SUMS, and each checks out.
  const ToolRun sums = RunProgram(QStringLiteral("sha256sum"), {"-c", "SHA256SUMS"}, pack);
  EXPECT_EQ(sums.code, 0) << sums.out.toStdString() << sums.err.toStdString();
  EXPECT_EQ(sums.out.count(": OK\n"), 7) << sums.out.toStdString();
  // One changed byte is found.
  {
    QFile f(pack + QStringLiteral("/telemetry.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(5);
    f.write("X");
  }
  EXPECT_NE(RunProgram(QStringLiteral("sha256sum"), {"-c", "SHA256SUMS"}, pack).code, 0);

  // The clip: both cameras side by side, the sound, the range's length.
  telemetry::StreamSource clip;
  ASSERT_TRUE(
      clip.Load((pack + QStringLiteral("/clip-EVNT260323_213519.mp4")).toStdString(), true));
  ASSERT_EQ(clip.Pins().size(), 2u);
  EXPECT_EQ(clip.Pins()[0].width, 960);
  EXPECT_EQ(clip.Pins()[0].height, 360);
  EXPECT_EQ(clip.Pins()[1].codec, "aac");
  EXPECT_NEAR(clip.DurationMs() / 1000.0, 4.0, 1.0 / 30 + 0.005);

  // The track: the fixes of the range (1 s to 5 s), named after the recording.
  const ToolRun gpx = RunProgram(
      QStringLiteral("gpsbabel"),
      {"-t", "-i", "gpx", "-f", pack + QStringLiteral("/track.gpx"), "-o", "unicsv", "-F", "-"});
  EXPECT_EQ(gpx.code, 0) << gpx.err.toStdString();
  EXPECT_EQ(QString::fromUtf8(gpx.out).trimmed().split(u'\n').size(), 1 + 5)
      << gpx.out.toStdString();
  EXPECT_TRUE(vxtest::ReadFileBytes(pack + QStringLiteral("/track.gpx"))
                  .find("<trk>\n    <name>EVNT260323_213519</name>") != std::string::npos);

  // The summary: the range's start on the camera's clock, its event.
  const ToolRun text =
      RunProgram(QStringLiteral("pdftotext"), {pack + QStringLiteral("/summary.pdf"), "-"});
  ASSERT_EQ(text.code, 0) << text.err.toStdString();
  const QString summary = QString::fromUtf8(text.out);
  EXPECT_TRUE(summary.contains(QStringLiteral("2026/03/23 21:35:20"))) << summary.toStdString();
  EXPECT_TRUE(summary.contains(QStringLiteral("00:00:02.0 hard braking -18 km/h in a second")))
      << summary.toStdString();
  EXPECT_TRUE(summary.contains(QStringLiteral("00:00:02.4 shock peak 1.59 g")))
      << summary.toStdString();
  EXPECT_TRUE(summary.contains(QStringLiteral("still-01-braking.jpg")));
  EXPECT_TRUE(summary.contains(QStringLiteral("still-02-shock.jpg")));
  EXPECT_TRUE(summary.contains(QStringLiteral("OpenStreetMap")));
}

// The trip of a recording: the recordings of its folder that follow each
// other, on the trip's clock; a range across the two files takes each one's
// part.
TEST(EvidencePack, ATripsRangeAcrossTwoRecordings) {
  vxtest::TempDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("NORMAL"));
  // 6 s from 21:35:19, then 6 s from 21:35:25 (no gap), then one 40 s later.
  for (const char* name :
       {"NORM260323_213519.mp4", "NORM260323_213525.mp4", "NORM260323_213611.mp4"}) {
    const ToolRun r = RunProgram(QStringLiteral(VX_BIN_DIR "/make-recording"),
                                 {"-o", dir.file(QStringLiteral("NORMAL/") + QLatin1String(name)),
                                  "--pattern", "160x90", "--duration", "6", "--audio", "tone"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
  }
  const QString pack = dir.file(QStringLiteral("pack"));
  const ToolRun made = RunProgram(kPack, {dir.file(QStringLiteral("NORMAL/NORM260323_213525.mp4")),
                                          "--trip", "--from", "4", "--to", "8", pack});
  ASSERT_EQ(made.code, 0) << made.err.toStdString();
  EXPECT_TRUE(made.err.contains("the trip of 2 recording(s), 12.0 s")) << made.err.toStdString();
  EXPECT_EQ(QDir(pack + QStringLiteral("/original")).entryList(QDir::Files, QDir::Name),
            QStringList({"NORM260323_213519.mp4", "NORM260323_213525.mp4"}));
  struct Clip {
    const char* name;
    double seconds;
  };
  for (const Clip& c :
       {Clip{"clip-NORM260323_213519.mp4", 2.0}, Clip{"clip-NORM260323_213525.mp4", 2.0}}) {
    SCOPED_TRACE(c.name);
    telemetry::StreamSource clip;
    ASSERT_TRUE(clip.Load((pack + u'/' + QLatin1String(c.name)).toStdString()));
    EXPECT_NEAR(clip.DurationMs() / 1000.0, c.seconds, 1.0 / 30 + 0.005);
  }
  EXPECT_EQ(RunProgram(QStringLiteral("sha256sum"), {"-c", "--quiet", "SHA256SUMS"}, pack).code, 0);
  const ToolRun text =
      RunProgram(QStringLiteral("pdftotext"), {pack + QStringLiteral("/summary.pdf"), "-"});
  EXPECT_TRUE(text.out.contains("NORM260323_213519 to NORM260323_213525"))
      << text.out.toStdString();
  EXPECT_TRUE(text.out.contains("00:00:04.0 to 00:00:08.0 of the trip")) << text.out.toStdString();
  // Without GPS the range is dated by the first file's name: 21:35:19 + 4 s.
  EXPECT_TRUE(text.out.contains("2026/03/23 21:35:23 (camera clock, UTC+9)"))
      << text.out.toStdString();
  EXPECT_TRUE(text.out.contains("from the file name")) << text.out.toStdString();
  // --trip takes one recording.
  const ToolRun two = RunProgram(kPack, {dir.file(QStringLiteral("NORMAL/NORM260323_213519.mp4")),
                                         dir.file(QStringLiteral("NORMAL/NORM260323_213525.mp4")),
                                         "--trip", dir.file(QStringLiteral("pack2"))});
  EXPECT_EQ(two.code, 2);
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("pack2"))));
}

TEST(EvidencePack, AFullDiskLeavesNoPackBehind) {
  vxtest::TempDir dir;
  const QString rec = MakeRecording(dir);
  // A limit on the size of any one file the program writes fails a write
  // the way a full disk does: early, in the clip, and late, in the copy of
  // the recording (the largest file), when everything else is written.
  const qint64 size = QFileInfo(rec).size();
  for (const qint64 limit : {qint64(20000), size - 1}) {
    SCOPED_TRACE(limit);
    const QString pack = dir.file(QStringLiteral("pack"));
    const ToolRun made = RunProgram(QStringLiteral("prlimit"),
                                    {QStringLiteral("--fsize=%1").arg(limit), kPack, rec, pack});
    EXPECT_EQ(made.code, 1) << made.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pack));
    EXPECT_TRUE(Hidden(dir.path()).isEmpty()) << Hidden(dir.path()).join(u' ').toStdString();
  }
}

TEST(EvidencePack, WrongRequestsAreRefusedAndMakeNothing) {
  vxtest::TempDir dir;
  const QString rec = MakeRecording(dir);
  QDir(dir.path()).mkpath(QStringLiteral("taken"));
  QFile::link(dir.file(QStringLiteral("elsewhere")), dir.file(QStringLiteral("link")));
  vxtest::WriteFileBytes(dir.file(QStringLiteral("not-a-recording.mp4")), "text");
  struct Case {
    QStringList args;
    int code;
    const char* message;
  };
  const QString out = dir.file(QStringLiteral("out"));
  const Case cases[] = {
      {{rec}, 2, "a recording and a pack folder"},
      {{rec, "--from", "3", "--to", "2", out}, 2, "--to must lie after --from"},
      {{rec, "--from", "x", out}, 2, "--from needs a time"},
      {{rec, "--bogus", out}, 2, "unknown option"},
      {{rec, dir.file(QStringLiteral("taken"))}, 1, "already exists"},
      {{rec, dir.file(QStringLiteral("link"))}, 1, "already exists"},
      {{rec, dir.file(QStringLiteral("no/such/folder"))}, 1, "does not exist"},
      {{rec + QStringLiteral(".missing"), out}, 1, "cannot open"},
      {{dir.path(), out}, 1, "not a regular file"},
      {{dir.file(QStringLiteral("not-a-recording.mp4")), out}, 1, "not a recording"},
      {{rec, "--from", "7", out}, 1, "starts at or after the end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const ToolRun r = RunProgram(kPack, c.args);
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_TRUE(Hidden(dir.path()).isEmpty());
  }
  EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("elsewhere"))));
  EXPECT_TRUE(QDir(dir.file(QStringLiteral("taken"))).isEmpty());
}

}  // namespace
