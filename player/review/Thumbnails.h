#pragma once
// One small picture per recording for the list and the trip rows: the front
// camera's picture at 1 s (the first picture of a shorter recording),
// scaled to kThumbnailWidth with its proportions kept, decoded with the
// engine's decoders (FrameGrab.h).
//
// Pictures are kept in the XDG cache folder ($XDG_CACHE_HOME, else
// ~/.cache, then "Torvane/thumbnails"), one JPEG per recording named by the
// SHA-256 of its absolute path, size and modification time (to the
// nanosecond): a recording that changes, or another one at the same path,
// gets a new picture; the old one is never mistaken for it. A cache entry is
// written under a temporary name and renamed, so a reader never sees half a
// picture; a cache that cannot be written only means decoding again.
//
// ThumbnailCache: any thread, one call at a time per object (the decode
// counter is atomic). ThumbnailMaker: its methods from one thread (the
// user-interface thread); it makes pictures on a thread of its own at the
// system's idle priority, so playback never waits for it. The window polls
// TakeReady on its timer; nothing calls back. The destructor stops the
// thread after the picture in hand (at most one decode, well under a
// second).

#include <QImage>
#include <QSet>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace review {

inline constexpr int kThumbnailWidth = 160;
inline constexpr double kThumbnailSeconds = 1.0;

// "$XDG_CACHE_HOME/Torvane/thumbnails" (or ~/.cache/…).
QString ThumbnailCacheFolder();

class ThumbnailCache {
 public:
  explicit ThumbnailCache(QString folder = ThumbnailCacheFolder());

  // The cache file the recording has as it is now; empty when the file
  // cannot be examined.
  QString EntryFor(const QString& recording) const;
  // The cached picture, or a null image when there is none for the
  // recording as it is now.
  QImage Cached(const QString& recording) const;
  // The cached picture, or one decoded now (and cached). Null with `error`
  // when the recording cannot be decoded.
  QImage Get(const QString& recording, QString* error);
  // How many pictures were decoded (not taken from the cache) so far.
  int Decodes() const { return decodes_.load(); }
  const QString& Folder() const { return folder_; }

 private:
  QString folder_;
  std::atomic<int> decodes_{0};
};

class ThumbnailMaker {
 public:
  explicit ThumbnailMaker(ThumbnailCache& cache);
  ~ThumbnailMaker();
  ThumbnailMaker(const ThumbnailMaker&) = delete;
  ThumbnailMaker& operator=(const ThumbnailMaker&) = delete;

  // Asks for the recordings' pictures, in this order, after those already
  // asked for. A recording asked for twice is made once.
  void Request(const std::vector<QString>& recordings);
  // Forgets what was asked and not yet begun (the list was rebuilt).
  void Clear();
  // The pictures made since the last call (a null image for a recording that
  // could not be decoded).
  std::vector<std::pair<QString, QImage>> TakeReady();
  // Nothing asked for is still waiting or being made.
  bool Idle() const;

 private:
  void Work();

  ThumbnailCache& cache_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<QString> waiting_;
  QSet<QString> waitingSet_;  // the same, to find a recording asked for twice at once
  std::vector<std::pair<QString, QImage>> ready_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace review
