// The G-sensor graph (geometry, pages, cursor) and the video view (stretched
// frames, one repaint per burst of frames from another thread).
#include <gst/gst.h>

#include <QTest>
#include <cstring>
#include <thread>

#include "player/controls/VxGSensorGraph.h"
#include "player/controls/VxVideoView.h"
#include "player/media/GstHandles.h"
#include "player/telemetry/TextData.h"
#include "tests/player/controls/ControlsTestUtil.h"

using namespace controls;
using ctltest::Px;
using ctltest::Rgb;
using ctltest::TestDialog;

namespace {

const QColor kBg(0, 0, 0), kX(255, 0, 0), kCursor(255, 255, 0);

// One minute over X0 = 10 … X1 = 610, the band from y 20, 128 high.
const char* kSkin = R"(<skin><property><geometry x="0" y="0" w="700" h="300"/></property><controls>
  <control type="gsensor" id="g.graph"><mode x="20" y="30" w="620" h="190">0</mode>
    <line color="255,0,0">x</line><line color="0,255,0">y</line><line color="0,0,255">z</line>
    <line color="255,255,0" startpos="10" endpos="610" top="20" heigh="128">time</line></control>
  <control type="video" id="g.video.front"><mode x="0" y="230" w="160" h="60">0</mode></control>
</controls></skin>)";

class Samples : public skin::GSensorSamples {
 public:
  std::vector<skin::GSensorPoint> p;
  size_t Count() const override { return p.size(); }
  skin::GSensorPoint At(size_t i) const override { return p[i]; }
};

class GraphVideoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg_ = std::make_unique<TestDialog>(std::vector<TestDialog::Reg>{
        {"g.graph", skin::kKindGSensor, 1301}, {"g.video.front", skin::kKindVideo, 1006}});
    dlg_->LoadSkin(kSkin);
    dlg_->Create();
    dlg_->ShowSkinControl(skin::SkinKey("g.graph"), true);
    dlg_->ShowSkinControl(skin::SkinKey("g.video.front"), true);
    dlg_->show();
    ctltest::Shot(dlg_.get());
    graph_ = dlg_->SkinControlAs<VxGSensorGraph>(skin::SkinKey("g.graph"));
    video_ = dlg_->SkinControlAs<VxVideoView>(skin::SkinKey("g.video.front"));
    ASSERT_TRUE(graph_ && video_);
  }
  // Samples every `step` ms up to `last`, x = 64 at 30 s and 0 elsewhere.
  void Fill(uint32_t step, uint32_t last) {
    for (uint32_t t = 0; t <= last; t += step) samples_.p.push_back({t == 30000 ? 64 : 0, 0, 0, t});
  }
  std::unique_ptr<TestDialog> dlg_;
  VxGSensorGraph* graph_ = nullptr;
  VxVideoView* video_ = nullptr;
  Samples samples_;
};

TEST_F(GraphVideoTest, GeometryOfSamplesAndCursor) {
  const skin::GSensorWindow w{10, 610, 20, 128};
  EXPECT_EQ(w.PointAt(30000, 0, 64), QPoint(310, 52));
  EXPECT_EQ(w.PointAt(90000, 1, 128), QPoint(310, 20));  // +128 reaches the band's top
  EXPECT_EQ(w.PointAt(90000, 1, -128), QPoint(310, 148));
  EXPECT_EQ(w.CursorX(45000), 460);

  Fill(1000, 59000);
  ASSERT_TRUE(graph_->SetSamples(&samples_));
  QImage img = ctltest::Shot(graph_);  // first paint: page 0, no cursor
  EXPECT_EQ(Px(img, 310, 52), Rgb(kX));
  EXPECT_EQ(Px(img, 460, 60), Rgb(kBg));
  graph_->SetTime(45000);
  img = ctltest::Shot(graph_);
  for (int y : {20, 60, 147}) EXPECT_EQ(Px(img, 460, y), Rgb(kCursor)) << y;
  EXPECT_EQ(Px(img, 460, 19), Rgb(kBg));
  EXPECT_EQ(Px(img, 310, 52), Rgb(kX));
}

TEST_F(GraphVideoTest, PageOneAfterTheFirstMinute) {
  Fill(500, 120000);
  graph_->SetSamples(&samples_);
  graph_->SetTime(60001);
  ctltest::Shot(graph_);
  EXPECT_EQ(graph_->Page(), 0);
  ctltest::Shot(graph_);
  EXPECT_EQ(graph_->Page(), 1);
  // Samples at 60 000 ms and earlier belong to page 0.
  ASSERT_GE(graph_->Pager().pageStarts.size(), 2u);
  EXPECT_EQ(samples_.p[graph_->Pager().pageStarts[1]].time, 60500u);
  EXPECT_EQ(graph_->Pager().minutes, 2u);
}

TEST_F(GraphVideoTest, ForwardOnePagePerPaintBackAtOnce) {
  Fill(1000, 240000);
  graph_->SetSamples(&samples_);
  graph_->SetTime(190000);
  std::vector<int> pages;
  for (int i = 0; i < 5; ++i) {
    ctltest::Shot(graph_);
    pages.push_back(graph_->Page());
  }
  EXPECT_EQ(pages, (std::vector<int>{0, 1, 2, 3, 3}));
  graph_->SetTime(30000);
  const QImage img = ctltest::Shot(graph_);
  EXPECT_EQ(graph_->Page(), 0);
  // Page 0's curve again: the rise from (300, 84) to (310, 52) …
  int red = 0;
  for (int y = 56; y < 80; ++y)
    if (Px(img, 305, y) == Rgb(kX)) ++red;
  EXPECT_GE(red, 1);
  EXPECT_EQ(Px(img, 310, 100), Rgb(kCursor));  // … under the cursor at 30 s
  // New telemetry starts again at page 0; a null one is refused.
  EXPECT_FALSE(graph_->SetData(nullptr));
  telemetry::CTextData data;
  EXPECT_TRUE(graph_->SetData(&data));
  EXPECT_EQ(graph_->Page(), 0);
  ctltest::Shot(graph_);  // no samples: draws nothing, does not crash
}

TEST_F(GraphVideoTest, VideoStretchesFramesAndRepaintsOncePerBurst) {
  // Before any frame: the background beneath it.
  EXPECT_EQ(Px(ctltest::Shot(video_), 80, 30), Rgb(kBg));
  QImage pic(4, 2, QImage::Format_RGB32);
  pic.fill(QColor(0, 0, 255));
  pic.setPixelColor(0, 0, QColor(255, 0, 0));
  video_->PresentPicture(pic);
  const QImage img = ctltest::Shot(video_);
  EXPECT_EQ(img.size(), QSize(160, 60));
  // Stretched to the whole view, no aspect ratio kept: the red top-left pixel
  // covers a 40 x 30 corner.
  EXPECT_GT(qRed(img.pixel(10, 10)), 200);
  EXPECT_GT(qBlue(img.pixel(150, 50)), 200);
  EXPECT_GT(qBlue(img.pixel(60, 50)), 200);
  EXPECT_EQ(video_->SurfaceSize(), QSize(160, 60));

  // Frames from a streaming thread: a burst asks for one repaint only.
  const int paints = video_->PaintCount();
  std::thread t([this] {
    for (int i = 0; i < 50; ++i) video_->PresentFrame(playback::VideoFrame());
  });
  t.join();
  EXPECT_EQ(video_->FramesReceived(), 50);
  QTest::qWait(50);
  EXPECT_GE(video_->PaintCount() - paints, 1);
  EXPECT_LE(video_->PaintCount() - paints, 2);
}

// A decoded frame as the engine hands it over: 4 x 2 BGRx, red top-left pixel
// on blue.
playback::VideoFrame MakeFrame() {
  gst_init(nullptr, nullptr);
  const int w = 4, h = 2;
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, w * h * 4, nullptr);
  GstMapInfo map;
  gst_buffer_map(buffer, &map, GST_MAP_WRITE);
  for (int i = 0; i < w * h; ++i) {
    const uint8_t px[4] = {255, 0, 0, 255};  // B G R x: blue
    std::memcpy(map.data + i * 4, px, 4);
  }
  map.data[0] = 0;    // B
  map.data[2] = 255;  // R: the top-left pixel is red
  gst_buffer_unmap(buffer, &map);
  GstCaps* caps =
      gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, w,
                          "height", G_TYPE_INT, h, "framerate", GST_TYPE_FRACTION, 0, 1, nullptr);
  GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
  gst_caps_unref(caps);
  gst_buffer_unref(buffer);
  return playback::VideoFrame(
      std::shared_ptr<GstSample>(sample, [](GstSample* s) { gst_sample_unref(s); }));
}

TEST_F(GraphVideoTest, DecodedFramesAreConvertedOncePerFrame) {
  const playback::VideoFrame frame = MakeFrame();
  ASSERT_FALSE(frame.IsNull());
  std::thread t([&] { video_->PresentFrame(frame); });
  t.join();
  ASSERT_TRUE(QTest::qWaitFor([&] { return video_->PaintCount() > 0; }, 2000));
  const QImage img = ctltest::Shot(video_);
  EXPECT_GT(qRed(img.pixel(10, 10)), 200);
  EXPECT_GT(qBlue(img.pixel(150, 50)), 200);
  // Repaints of the same frame reuse its picture.
  ctltest::Shot(video_);
  ctltest::Shot(video_);
  EXPECT_EQ(video_->FramesConverted(), 1);
  video_->PresentFrame(frame);
  ctltest::Shot(video_);
  EXPECT_EQ(video_->FramesConverted(), 2);
}

TEST_F(GraphVideoTest, HiddenViewAsksForNoPictureAndShowsItsFrameWhenShownAgain) {
  EXPECT_EQ(video_->SurfaceSize(), QSize(160, 60));
  video_->Hide();
  // The engine makes no picture for a view nobody sees.
  EXPECT_TRUE(video_->SurfaceSize().isEmpty());
  const playback::VideoFrame frame = MakeFrame();
  std::thread t([&] { video_->PresentFrame(frame); });
  t.join();
  QTest::qWait(50);
  EXPECT_EQ(video_->FramesReceived(), 1);
  EXPECT_EQ(video_->FramesConverted(), 0);
  // Shown again: its size is asked for again, and the frame it kept is drawn.
  video_->Show();
  EXPECT_EQ(video_->SurfaceSize(), QSize(160, 60));
  const QImage img = ctltest::Shot(video_);
  EXPECT_GT(qRed(img.pixel(10, 10)), 200);
  EXPECT_GT(qBlue(img.pixel(150, 50)), 200);
  EXPECT_EQ(video_->FramesConverted(), 1);
}

TEST_F(GraphVideoTest, OnlyATranslucentPictureLetsTheBackgroundThrough) {
  QImage composed(700, 300, QImage::Format_RGB32);
  composed.fill(QColor(0, 200, 0));
  video_->TransferBackground(composed);
  // An opaque picture covers the whole view.
  QImage opaque(4, 2, QImage::Format_RGB32);
  opaque.fill(QColor(0, 0, 255));
  video_->PresentPicture(opaque);
  QImage img = ctltest::Shot(video_);
  for (const QPoint p :
       {QPoint(0, 0), QPoint(159, 0), QPoint(0, 59), QPoint(159, 59), QPoint(80, 30)})
    EXPECT_EQ(Px(img, p.x(), p.y()), Rgb(QColor(0, 0, 255))) << p.x() << "," << p.y();
  // Left half transparent, right half red: the background shows on the left.
  QImage translucent(4, 2, QImage::Format_ARGB32);
  translucent.fill(Qt::transparent);
  for (int y = 0; y < 2; ++y)
    for (int x = 2; x < 4; ++x) translucent.setPixelColor(x, y, QColor(255, 0, 0));
  video_->PresentPicture(translucent);
  img = ctltest::Shot(video_);
  EXPECT_EQ(Px(img, 10, 30), Rgb(QColor(0, 200, 0)));
  EXPECT_GT(qRed(img.pixel(150, 30)), 200);
  EXPECT_LT(qGreen(img.pixel(150, 30)), 50);
}

}  // namespace
