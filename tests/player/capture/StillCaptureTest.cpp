/*
 * Checks how still captures are named, numbered and written to disk. The naming tests pass a
 * recording path, a chosen path and a stream count to CaptureFileNames and compare the whole list
 * of results. The number comes from files already in the target folder, so the numbering test
 * creates files step by step and asks again. The last test writes small images, the second
 * delivered by a callback, and decodes the files to check their content.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QImageReader>

#include "player/capture/StillCapture.h"
#include "tests/support/TestSupport.h"

using capture::CaptureFileNames;

namespace {

const QString kRecording = "/card/NORMAL/NORM140503_083015.mp4";  // base length 17

// A failed ASSERT_TRUE leaves only this helper, not the calling test, which goes on with the
// failure recorded.
void Touch(const QString& path) { ASSERT_TRUE(vxtest::WriteFileBytes(path, "x")); }

QStringList In(const QString& folder, const QStringList& names) {
  QStringList out;
  for (const QString& n : names) out.append(folder + '/' + n);
  return out;
}

}  // namespace

TEST(StillCaptureNames, BaseNameStemAndProposal) {
  EXPECT_EQ(capture::RecordingBaseName(kRecording), "NORM140503_083015");
  EXPECT_EQ(capture::RecordingBaseName("/card/x.tar.gz"), "x.tar");
  EXPECT_EQ(capture::RecordingBaseName("/card.d/NORMCLIP"), "");  // the folder's "." is not it
  EXPECT_EQ(capture::ProposedCaptureName(kRecording), "NORM140503_083015.jpg");
  EXPECT_EQ(capture::ProposedCaptureName("/card/NORMCLIP"), ".jpg");
  // The extension is cut at the last dot of the last path component. A trailing dot with nothing
  // after it stays, a dot in a folder name is ignored, and a name that is only an extension leaves
  // just the folder and its slash.
  struct Stem {
    const char* chosen;
    const char* stem;
  } stems[] = {{"/p/shot.png", "/p/shot"}, {"/p/shot", "/p/shot"},   {"/p/a.b.jpg", "/p/a.b"},
               {"/p/abc.", "/p/abc."},     {"/p.d/abc", "/p.d/abc"}, {"/p/.jpg", "/p/"}};
  for (const Stem& s : stems) EXPECT_EQ(capture::ChosenStem(s.chosen), s.stem) << s.chosen;
}

// The length of the chosen name decides on a number, not its text: 17 X's match the 17 characters
// of the recording's base name and get _000, while abc does not. A recording without a dot has an
// empty base name, so .jpg, whose stem is empty too, is numbered and x.jpg is not. Two streams add
// _front and _rear, and the result ends in .jpg even when .png was chosen.
TEST(StillCaptureNames, EveryNamingCase) {
  vxtest::TempDir tmp;
  const QString d = tmp.path();
  struct Case {
    const char* what;
    QString recording;
    QString chosen;
    int streams;
    QStringList files;
  } cases[] = {
      {"two streams, proposal kept", kRecording, d + "/NORM140503_083015.jpg", 2,
       In(d, {"NORM140503_083015_front_000.jpg", "NORM140503_083015_rear_000.jpg"})},
      {"one stream, proposal kept", kRecording, d + "/NORM140503_083015.jpg", 1,
       In(d, {"NORM140503_083015_000.jpg"})},
      {"typed name", kRecording, d + "/abc.jpg", 2, In(d, {"abc_front.jpg", "abc_rear.jpg"})},
      {"typed name without extension", kRecording, d + "/abc", 1, In(d, {"abc.jpg"})},
      {"another name of equal length", kRecording, d + "/XXXXXXXXXXXXXXXXX.jpg", 2,
       In(d, {"XXXXXXXXXXXXXXXXX_front_000.jpg", "XXXXXXXXXXXXXXXXX_rear_000.jpg"})},
      {"shot.png, one stream", kRecording, d + "/shot.png", 1, In(d, {"shot.jpg"})},
      {"shot.png, two streams", kRecording, d + "/shot.png", 2,
       In(d, {"shot_front.jpg", "shot_rear.jpg"})},
      {"no '.' in the recording's name, proposal kept", "/card/NORMCLIP", d + "/.jpg", 2,
       In(d, {"_front_000.jpg", "_rear_000.jpg"})},
      {"no '.' in the recording's name, typed name", "/card/NORMCLIP", d + "/x.jpg", 1,
       In(d, {"x.jpg"})},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CaptureFileNames(c.recording, c.chosen, c.streams), c.files) << c.what;
}

TEST(StillCaptureNames, NumberComesFromTheFolder) {
  vxtest::TempDir tmp;
  const QString d = tmp.path();
  const QString chosen = d + "/NORM140503_083015.jpg";
  // Two streams: the second capture is numbered 001.
  for (const QString& f : CaptureFileNames(kRecording, chosen, 2)) Touch(f);
  EXPECT_EQ(CaptureFileNames(kRecording, chosen, 2),
            In(d, {"NORM140503_083015_front_001.jpg", "NORM140503_083015_rear_001.jpg"}));
  // One stream: B_*.jpg counts every match, the two-stream captures too.
  EXPECT_EQ(CaptureFileNames(kRecording, chosen, 1), In(d, {"NORM140503_083015_002.jpg"}));
  // The part after the underscore need not be a number: front_000, rear_000 and notes make three
  // matches, hence 003 below.
  Touch(d + "/NORM140503_083015_notes.jpg");
  Touch(d + "/NORM140503_083015_x.JPG");  // another extension: not counted
  Touch(d + "/NORM140503_083015.jpg");    // no "_": not counted
  EXPECT_EQ(CaptureFileNames(kRecording, chosen, 1), In(d, {"NORM140503_083015_003.jpg"}));
  // After a capture was deleted the number can meet one still there.
  ASSERT_TRUE(QFile::remove(d + "/NORM140503_083015_front_000.jpg"));
  // The number is a count of front files, not the highest number plus one: with front_000 gone the
  // count is 0, although rear_000 is still there.
  EXPECT_EQ(CaptureFileNames(kRecording, chosen, 2),
            In(d, {"NORM140503_083015_front_000.jpg", "NORM140503_083015_rear_000.jpg"}));
  // Characters of the typed name stand for themselves, not for patterns.
  Touch(d + "/clip[1]_front_000.jpg");
  Touch(d + "/clip[1]_front_001.jpg");
  // Read as a wildcard, clip[1] would match this file and miss the two above, giving 1 instead of
  // 2.
  Touch(d + "/clip1_front_000.jpg");
  EXPECT_EQ(capture::CountMatchingCaptures(d + "/clip[1]", true), 2);
  EXPECT_EQ(capture::CountMatchingCaptures(d + "/absent-folder/clip", true), 0);
  // A thousand captures give four digits.
  vxtest::TempDir many;
  // B_000 to B_999 make 1000 matches, so the next number is 1000; three digits are only a minimum
  // width.
  for (int i = 0; i < 1000; ++i) Touch(many.path() + QString::asprintf("/B_%03d.jpg", i));
  EXPECT_EQ(CaptureFileNames("/card/B.mp4", many.path() + "/B.jpg", 1),
            In(many.path(), {"B_1000.jpg"}));
}

TEST(StillCapture, WritesJpegWhateverTheExtension) {
  vxtest::TempDir tmp;
  // The two images differ in size and colour, so files written in the wrong order would fail the
  // checks below.
  QImage front(64, 48, QImage::Format_RGB32);
  front.fill(QColor(200, 30, 30));
  QImage rear(32, 24, QImage::Format_RGB32);
  rear.fill(QColor(30, 30, 200));
  const QStringList files = {tmp.file("shot_front.png"), tmp.file("shot_rear.png")};

  // The rear grab fails: only the front file.
  EXPECT_EQ(capture::WriteCaptureFiles(files, front, [](QImage*) { return false; }), 1);
  EXPECT_TRUE(QFile::exists(files[0]));
  EXPECT_FALSE(QFile::exists(files[1]));

  EXPECT_EQ(capture::WriteCaptureFiles(files, front,
                                       [&](QImage* out) {
                                         *out = rear;
                                         return true;
                                       }),
            2);
  for (int i = 0; i < 2; ++i) {
    const std::string bytes = vxtest::ReadFileBytes(files[i]);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes.substr(0, 3), "\xFF\xD8\xFF") << "JPEG data";
    QImageReader reader(files[i]);
    // The files are named .png but hold JPEG data, so the decoder has to be picked from the bytes
    // rather than the suffix.
    reader.setDecideFormatFromContent(true);
    const QImage back = reader.read();
    ASSERT_FALSE(back.isNull());
    EXPECT_EQ(back.size(), (i == 0 ? front : rear).size());
    const QColor c = back.pixelColor(back.width() / 2, back.height() / 2);
    // JPEG is lossy, so a colour may come back slightly changed; 8 levels either way are allowed.
    EXPECT_NEAR(c.red(), i == 0 ? 200 : 30, 8);
    EXPECT_NEAR(c.blue(), i == 0 ? 30 : 200, 8);
  }
  // Nothing to write, or nowhere to write it.
  EXPECT_FALSE(capture::WriteJpeg(QImage(), tmp.file("empty.jpg")));
  EXPECT_FALSE(capture::WriteJpeg(front, tmp.file("no-folder/x.jpg")));
  EXPECT_EQ(capture::WriteCaptureFiles({}, front, nullptr), 0);
}
