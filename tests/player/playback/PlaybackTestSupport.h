#pragma once
// Shared helpers of the playback tests: the generated recordings and bounded
// polling of the engine.

#include <QColor>
#include <QImage>
#include <QString>
#include <chrono>
#include <functional>
#include <thread>

#include "player/playback/MediaGraph.h"
#include "player/playback/PlaybackEngine.h"
#include "player/playback/VideoSurface.h"

namespace playback {
// The tests' way inside the engine: the graph of the open recording and the
// bus handling of a graph, which no caller of the engine reaches.
struct PlaybackEngineTestAccess {
  static MediaGraph* Graph(PlaybackEngine& engine) { return engine.graph_.get(); }
  static GstElement* Pipeline(PlaybackEngine& engine) {
    return engine.graph_ ? engine.graph_->pipeline_.get() : nullptr;
  }
};
struct MediaGraphTestAccess {
  static void Feed(MediaGraph& graph, GstMessage* message) { graph.HandleMessage(message); }
  static void SetCachedDuration(MediaGraph& graph, int64_t d) { graph.SetCachedDuration(d); }
};
}  // namespace playback

namespace vxtest {

// A media time in whole milliseconds, truncated; 0 for none or negative.
inline uint64_t WholeMs(playback::MediaTime t) {
  return t.count() > 0 ? uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(t).count())
                       : 0;
}

inline QString Media(const char* name) {
  return QStringLiteral(VX_PLAYBACK_MEDIA "/") + QLatin1String(name);
}

// Polls until the predicate holds; false when the time runs out.
inline bool PollUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < end) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pred();
}

inline playback::MediaGraph* Graph(playback::PlaybackEngine& engine) {
  return playback::PlaybackEngineTestAccess::Graph(engine);
}

// Waits (bounded) until the engine's seeks have landed; the engine is polled
// as the main window's timer would.
inline bool SeekLanded(playback::PlaybackEngine& engine, int timeoutMs = 5000) {
  return PollUntil([&] { return !engine.SeekPending(); }, timeoutMs);
}

// An engine initialised with two headless surfaces.
struct Rig {
  playback::HeadlessSurface front;
  playback::HeadlessSurface rear;
  playback::PlaybackEngine engine;
  Rig() { engine.Initialise(&front, &rear); }
};

// Mean colour of a small square around (x, y).
inline QColor MeanColour(const QImage& image, int x, int y, int half = 2) {
  long r = 0, g = 0, b = 0, n = 0;
  for (int yy = y - half; yy <= y + half; ++yy) {
    for (int xx = x - half; xx <= x + half; ++xx) {
      if (!image.valid(xx, yy)) continue;
      QRgb p = image.pixel(xx, yy);
      r += qRed(p);
      g += qGreen(p);
      b += qBlue(p);
      ++n;
    }
  }
  if (n == 0) return {};
  return QColor(int(r / n), int(g / n), int(b / n));
}

inline bool Near(const QColor& c, int r, int g, int b, int tolerance = 40) {
  return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
         std::abs(c.blue() - b) <= tolerance;
}

}  // namespace vxtest
