// The G-sensor graph (geometry, pages, cursor) and the video view (stretched
// frames, one repaint per burst of frames from another thread).
#include <gst/gst.h>

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWheelEvent>
#include <cstring>
#include <thread>

#include "player/controls/VxGSensorGraph.h"
#include "player/controls/VxVideoView.h"
#include "player/media/GstHandles.h"
#include "player/telemetry/TextData.h"
#include "tests/player/controls/ControlsTestUtil.h"
#include "tests/support/QtTestSupport.h"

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
  EXPECT_TRUE(QTest::qWaitFor([&] { return video_->PaintCount() - paints >= 1; }, 2000));
  QTest::qWait(50);  // room for a second repaint, had the burst asked for more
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

// A decoded 640x240 frame of fine detail (a colour per 2x2 block) with the
// picture its 160x60 view is handed: the frame scaled down, the detail gone.
playback::VideoFrame DetailedFrame(QImage* full) {
  gst_init(nullptr, nullptr);
  const int w = 640, h = 240;
  *full = QImage(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t k = uint32_t(x / 2) * 2654435761u ^ uint32_t(y / 2) * 40503u;
      full->setPixel(x, y, qRgb(int(k & 255), int((k >> 8) & 255), int((k >> 16) & 255)));
    }
  GstBuffer* buffer = gst_buffer_new_allocate(nullptr, gsize(w * h * 4), nullptr);
  gst_buffer_fill(buffer, 0, full->constBits(), gsize(w * h * 4));  // B G R x
  GstCaps* caps =
      gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRx", "width", G_TYPE_INT, w,
                          "height", G_TYPE_INT, h, "framerate", GST_TYPE_FRACTION, 0, 1, nullptr);
  GstSample* sample = gst_sample_new(buffer, caps, nullptr, nullptr);
  gst_caps_unref(caps);
  gst_buffer_unref(buffer);
  return playback::VideoFrame(
      std::shared_ptr<GstSample>(sample, [](GstSample* s) { gst_sample_unref(s); }),
      full->scaled(160, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

double MeanDiff(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 1e9;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
             std::abs(qBlue(p) - qBlue(q));
    }
  return sum / (3.0 * a.width() * a.height());
}

void Wheel(QWidget* w, QPointF at, int notches) {
  QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

TEST_F(GraphVideoTest, ZoomShowsThePartOfTheDecodedFrameAboutThePointer) {
  QImage full;
  const playback::VideoFrame frame = DetailedFrame(&full);
  video_->PresentFrame(frame);
  ASSERT_TRUE(QTest::qWaitFor([&] { return video_->PaintCount() > 0; }, 2000));
  const QImage plain = ctltest::Shot(video_);
  EXPECT_EQ(video_->Zoom(), 1.0);

  // Four notches about (40, 15): 4x, the frame's point (160, 60) still under
  // the pointer, so the view shows the frame's 160x60 from (120, 45).
  Wheel(video_, QPointF(40, 15), 4);
  EXPECT_DOUBLE_EQ(video_->Zoom(), 4.0);
  EXPECT_EQ(video_->ShownPart(), QRectF(0.1875, 0.1875, 0.25, 0.25));
  const QImage zoomed = ctltest::Shot(video_);
  const QImage crop = full.copy(120, 45, 160, 60);
  // The camera's own pixels (a crop of the frame, at 4x of the view's scale)...
  EXPECT_LT(MeanDiff(zoomed, crop), 2.0);
  // A still of the zoomed view: that part of the frame at its own pixels.
  EXPECT_EQ(video_->ZoomedPicture().convertToFormat(QImage::Format_RGB32), crop);
  // ...not the picture scaled to the view, enlarged 4x.
  const QImage blurred = plain.copy(30, 11, 40, 15).scaled(160, 60);
  EXPECT_GT(MeanDiff(zoomed, blurred), 20.0);
  QDir().mkpath(vxtest::ScreenshotDir());
  QImage side(480, 60, QImage::Format_RGB32);
  {
    QPainter p(&side);
    p.drawImage(0, 0, plain);
    p.drawImage(160, 0, zoomed);
    p.drawImage(320, 0, blurred);
  }
  side.save(vxtest::ScreenshotDir() + QStringLiteral("/video-zoom-4x.png"));

  // A drag of 20 pixels to the right shows 20 frame pixels further left;
  // far past the edge it stops there.
  ctltest::Press(video_, QPoint(80, 30));
  ctltest::Move(video_, QPoint(100, 30));
  EXPECT_NEAR(video_->ShownPart().left() * 640, 100.0, 1e-9);
  ctltest::Move(video_, QPoint(900, 30));
  EXPECT_EQ(video_->ShownPart().left(), 0.0);
  ctltest::Release(video_, QPoint(900, 30));
  EXPECT_LT(MeanDiff(ctltest::Shot(video_), full.copy(0, 45, 160, 60)), 2.0);
  // At most 8x; zooming out stops at the whole frame.
  Wheel(video_, QPointF(80, 30), 10);
  EXPECT_DOUBLE_EQ(video_->Zoom(), 8.0);
  Wheel(video_, QPointF(80, 30), -20);
  EXPECT_DOUBLE_EQ(video_->Zoom(), 1.0);
  EXPECT_EQ(video_->ShownPart(), QRectF(0, 0, 1, 1));
  // A double-click goes back to 1x: the picture as before the zoom.
  Wheel(video_, QPointF(80, 30), 2);
  EXPECT_DOUBLE_EQ(video_->Zoom(), 2.0);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(80, 30),
                  video_->mapToGlobal(QPointF(80, 30)), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
  QApplication::sendEvent(video_, &dbl);
  EXPECT_DOUBLE_EQ(video_->Zoom(), 1.0);
  EXPECT_TRUE(video_->ZoomedPicture().isNull());
  EXPECT_LT(MeanDiff(ctltest::Shot(video_), plain), 0.5);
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
