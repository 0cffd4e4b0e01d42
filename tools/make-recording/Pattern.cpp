/*
 * Draws one synthetic video frame straight into the planes of an AVFrame, which must be writable
 * 8-bit planar YUV with chroma halved in both directions. DrawPattern paints a picture, road or
 * colour bars, then optional noise, then the text, so later layers cover earlier ones and the text
 * stays readable. All drawing but the noise ends in Canvas::FillRect, which does the clipping, so
 * callers may pass shapes that run off the picture. Nothing is kept between frames: the drawing
 * follows from source, index and fps alone, in whatever order frames are asked for.
 */
#include "tools/make-recording/Pattern.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace recording {
namespace {

struct Yuv {
  uint8_t y, u, v;
};

// Limited-range BT.601 conversion, with luma from 16 to 235: white (255, 255, 255) gives y = 16 +
// 0.859 * 255, cut to 235. Greys have their chroma at the neutral middle, about 128.
Yuv FromRgb(int r, int g, int b) {
  auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); };
  return {clamp(16 + 0.257 * r + 0.504 * g + 0.098 * b),
          clamp(128 - 0.148 * r - 0.291 * g + 0.439 * b),
          clamp(128 + 0.439 * r - 0.368 * g - 0.071 * b)};
}

class Canvas {
 public:
  explicit Canvas(AVFrame* f) : f_(f), w_(f->width), h_(f->height) {}
  int width() const { return w_; }
  int height() const { return h_; }

  void FillRect(int x0, int y0, int x1, int y1, Yuv c) {
    // Clipping must come before the fills: a negative width would reach memset as a huge size.
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w_);
    y1 = std::min(y1, h_);
    if (x0 >= x1 || y0 >= y1) return;
    for (int y = y0; y < y1; ++y) std::memset(f_->data[0] + y * f_->linesize[0] + x0, c.y, x1 - x0);
    // Chroma has half the rows and columns, so the start rounds down and the end up. A rectangle
    // one pixel wide at x = 3 still colours one chroma sample, number 1, which the pixel at x = 2
    // shares.
    for (int y = y0 / 2; y < (y1 + 1) / 2; ++y) {
      std::memset(f_->data[1] + y * f_->linesize[1] + x0 / 2, c.u, (x1 + 1) / 2 - x0 / 2);
      std::memset(f_->data[2] + y * f_->linesize[2] + x0 / 2, c.v, (x1 + 1) / 2 - x0 / 2);
    }
  }
  // A horizontal span of one row (luma) and its chroma row.
  void Span(int y, int x0, int x1, Yuv c) { FillRect(x0, y, x1, y + 1, c); }

  void Text(int x, int y, int scale, const std::string& text, Yuv ink);
  void Noise(int x0, int y0, int x1, int y1, uint32_t seed);

 private:
  AVFrame* f_;
  int w_, h_;
};

// A 5x7 font for the stamps and labels (rows top to bottom, bit 4 leftmost).
const uint8_t* Glyph(char c) {
  static const struct {
    char c;
    uint8_t rows[7];
  } kFont[] = {
      {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
      {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
      {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
      {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
      {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
      {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
      {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
      {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
      {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
      {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
      {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
      {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
      {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
      {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
      {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
      {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
      {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}},
      {'D', {0x1C, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1C}},
      {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},
      {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
      {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
      {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
      {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
      {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
      {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},
      {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
      {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
      {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
      {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
      {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
      {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},
      {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
      {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},
      {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
      {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
      {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
      {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
      {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
      {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},
      {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
  };
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const auto& g : kFont)
    if (g.c == c) return g.rows;
  // Characters without an entry, such as the space, give null; Text then leaves their cell blank
  // but keeps its width.
  return nullptr;
}

void Canvas::Text(int x, int y, int scale, const std::string& text, Yuv ink) {
  const Yuv shade = FromRgb(20, 20, 20);
  // Each character takes a cell of six units, five for the glyph and one as a gap; the extra unit
  // closes the dark box on the right. FRONT at scale 6 reaches 5 * 36 + 6 = 186 pixels right of x.
  int w = static_cast<int>(text.size()) * 6 * scale + scale;
  FillRect(x - scale, y - scale, x + w, y + 8 * scale, shade);
  for (size_t i = 0; i < text.size(); ++i) {
    const uint8_t* rows = Glyph(text[i]);
    if (!rows) continue;
    int gx = x + static_cast<int>(i) * 6 * scale;
    for (int r = 0; r < 7; ++r)
      for (int b = 0; b < 5; ++b)
        if (rows[r] & (0x10 >> b))
          FillRect(gx + b * scale, y + r * scale, gx + (b + 1) * scale, y + (r + 1) * scale, ink);
  }
}

void Canvas::Noise(int x0, int y0, int x1, int y1, uint32_t seed) {
  // The + 1 gives frame 0 a non-zero state; the xorshift steps below could never leave zero.
  uint32_t s = seed * 2654435761u + 1;
  for (int y = std::max(y0, 0); y < std::min(y1, h_); ++y) {
    uint8_t* row = f_->data[0] + y * f_->linesize[0];
    for (int x = std::max(x0, 0); x < std::min(x1, w_); ++x) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      // Half the old luma plus 0 to 127 is at most 254, so the byte cannot overflow, and the
      // picture stays faintly visible under the noise.
      row[x] = static_cast<uint8_t>(row[x] / 2 + (s & 0x7F));
    }
  }
}

// Distance travelled in metres after `seconds`, from the per-second speeds.
double Travelled(const std::vector<float>& speedKmh, double seconds) {
  double metres = 0.0;
  int whole = static_cast<int>(seconds);
  // Each whole second adds speed / 3.6 metres, and the part second is added at the end: speeds 36
  // and 72 at 1.5 s give 10 + 10 = 20 m. Seconds beyond the list count as standing still.
  for (int i = 0; i < whole; ++i)
    metres += (i < static_cast<int>(speedKmh.size()) ? speedKmh[i] : 0.0f) / 3.6;
  double last = whole < static_cast<int>(speedKmh.size()) ? speedKmh[whole] : 0.0;
  return metres + (seconds - whole) * last / 3.6;
}

void DrawBars(Canvas& c, int64_t index, int fps) {
  static const int kBars[7][3] = {{235, 235, 235}, {235, 235, 16}, {16, 235, 235}, {16, 235, 16},
                                  {235, 16, 235},  {235, 16, 16},  {16, 16, 235}};
  const int w = c.width(), h = c.height();
  const int barsBottom = h * 2 / 3;
  // Multiplying before dividing lets neighbouring bars share an edge and the last one end exactly
  // at w, even when w is no multiple of 7.
  for (int i = 0; i < 7; ++i)
    c.FillRect(i * w / 7, 0, (i + 1) * w / 7, barsBottom,
               FromRgb(kBars[i][0], kBars[i][1], kBars[i][2]));
  c.FillRect(0, barsBottom, w, h, FromRgb(30, 30, 60));
  // A block that sweeps the bottom strip once a second: successive frames differ.
  int phase = static_cast<int>(index % fps);
  int bw = std::max(w / 10, 4);
  // The last phase puts the block flush right: at 30 fps and w = 1280, 29 * 1152 / 29 = 1152, plus
  // its width of 128. The max avoids dividing by zero at 1 fps.
  int bx = phase * (w - bw) / std::max(fps - 1, 1);
  c.FillRect(bx, barsBottom + (h - barsBottom) / 4, bx + bw, h - (h - barsBottom) / 4,
             FromRgb(250, 250, 250));
}

void DrawRoad(Canvas& c, const VideoSource& s, double seconds) {
  const int w = c.width(), h = c.height();
  const int horizon = h * 45 / 100;
  for (int y = 0; y < horizon; ++y) {
    int k = y * 100 / std::max(horizon, 1);
    c.Span(y, 0, w, FromRgb(90 + k, 140 + k / 2, 220 - k / 3));
  }
  // A skyline of blocks along the horizon, drifting slowly.
  double metres = Travelled(s.speedKmh, seconds);
  int drift = static_cast<int>(metres * 0.5) % std::max(w, 1);
  // Height and shade follow from the block number alone, so the skyline keeps its shape and only
  // shifts, the other way in the rear view.
  for (int i = -1; i < 12; ++i) {
    int bx = (i * w / 10 + (s.rearView ? drift : -drift)) % (w + w / 10);
    int bh = horizon * (20 + (i * 37 + 11) % 45) / 100;
    int shade = 70 + (i * 53) % 60;
    c.FillRect(bx, horizon - bh, bx + w / 12, horizon, FromRgb(shade, shade, shade + 10));
  }
  // Verges, then the road as a trapezoid narrowing to the horizon.
  c.FillRect(0, horizon, w, h, FromRgb(70, 120, 60));
  const double dash = 12.0;  // metres between the starts of two lane marks
  for (int y = horizon; y < h; ++y) {
    // The + 1 keeps depth above zero, which the division below needs. With h = 720 the first row
    // gets 1/396, or 1584 m ahead, and the last gets 1, or 4 m.
    double depth = static_cast<double>(y - horizon + 1) / (h - horizon);  // 0 far .. 1 near
    int half = static_cast<int>(w * (0.03 + 0.55 * depth));
    int cx = w / 2;
    c.Span(y, cx - half, cx + half, FromRgb(85, 85, 90));
    // Distance of this row ahead of the car, for the moving lane marks.
    double ahead = 4.0 / depth;
    // Growing metres move the marks towards the car in the front view and away from it in the rear
    // view.
    double along = s.rearView ? ahead - metres : ahead + metres;
    double m = std::fmod(along, dash);
    // fmod keeps the sign of its first argument, and the rear view goes negative: 4 - 30 = -26
    // leaves -2, which becomes 10 and falls in the gap after the six painted metres.
    if (m < 0) m += dash;
    if (m < dash / 2) {
      int mark = std::max(1, static_cast<int>(w * 0.006 * depth));
      c.Span(y, cx - mark, cx + mark, FromRgb(235, 235, 235));
    }
    int edge = std::max(1, static_cast<int>(w * 0.004 * depth));
    c.Span(y, cx - half, cx - half + edge, FromRgb(230, 230, 230));
    c.Span(y, cx + half - edge, cx + half, FromRgb(230, 230, 230));
  }
  // The bonnet of the car at the bottom of the front view.
  if (!s.rearView) c.FillRect(0, h - h / 12, w, h, FromRgb(25, 25, 30));
}

}  // namespace

void DrawPattern(const VideoSource& source, int64_t index, int fps, AVFrame* frame) {
  Canvas c(frame);
  const double seconds = static_cast<double>(index) / fps;
  if (source.style == PatternStyle::Road) {
    DrawRoad(c, source, seconds);
  } else {
    DrawBars(c, index, fps);
  }
  if (source.noise) c.Noise(0, 0, c.width(), c.height() * 2 / 3, static_cast<uint32_t>(index));
  const Yuv white = FromRgb(240, 240, 240);
  const int scale = std::max(1, c.height() / 120);
  const int margin = 2 * scale;
  if (!source.label.empty()) c.Text(margin + scale, margin + scale, scale, source.label, white);
  if (source.stampStart >= 0) {
    std::time_t t = static_cast<std::time_t>(source.stampStart + static_cast<int64_t>(seconds));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    c.Text(margin + scale, c.height() - margin - 8 * scale, scale, stamp, white);
    if (!source.speedKmh.empty()) {
      // Past the last entry the last speed stays on display.
      size_t i = std::min(static_cast<size_t>(seconds), source.speedKmh.size() - 1);
      char speed[32];
      std::snprintf(speed, sizeof speed, "%3d KM/H",
                    static_cast<int>(std::lround(source.speedKmh[i])));
      // Three digits, a space and KM/H make eight characters, so the box keeps its size and place
      // up to 999.
      int tw = 8 * 6 * scale;
      c.Text(c.width() - margin - tw, c.height() - margin - 8 * scale, scale, speed, white);
    }
  } else {
    // Without a stamp, a frame counter, so a test can tell frames apart.
    char counter[32];
    std::snprintf(counter, sizeof counter, "%lld", static_cast<long long>(index));
    c.Text(c.width() - margin - static_cast<int>(std::strlen(counter)) * 6 * scale - scale,
           margin + scale, scale, counter, white);
  }
}

}  // namespace recording
