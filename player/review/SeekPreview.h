#pragma once
// The seek bar's hover preview: a small picture of the front camera at the
// key frame nearest to the hovered time, with that key frame's time. A key
// frame decodes alone, so a preview costs one picture's decode (FrameGrab.h,
// the engine's decoders), made on a thread of its own.
//
// What is known is kept per recording: each key frame's picture, and which
// stretches between known key frames hold no other. A decode takes the key
// frames on both sides of the hovered time (FrameGrab's
// GrabKeyFramesAround), so it answers every time between them, and the
// pointer moving back and forth decodes nothing again. The recording is
// keyed by path, size and modification time, like the thumbnail cache: a
// recording that changes starts afresh. The last kRecordingsKept recordings
// are kept, the one used longest ago dropped.
//
// Only the latest request matters: asking again replaces a request not yet
// begun, so at most one decode is under way and none piles up behind a
// moving pointer. The maker's thread runs below normal priority (nice +10),
// so playback comes first.
//
// Threads: the methods from one thread (the user-interface thread); the
// maker's thread only decodes and fills the cache. Nothing calls back: the
// window polls TakeReady on a timer while a request is out. The destructor
// waits for the decode in hand (at most one, bounded by FrameGrab's 10 s).

#include <QImage>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace review {

inline constexpr int kPreviewWidth = 192;
inline constexpr int kRecordingsKept = 4;

struct SeekPreview {
  QString recording;
  int64_t askedMs = 0;  // the hovered time
  int64_t keyMs = 0;    // the key frame's time, the one the picture shows
  QImage picture;       // kPreviewWidth wide, proportions kept
};

class SeekPreviews {
 public:
  SeekPreviews();
  ~SeekPreviews();
  SeekPreviews(const SeekPreviews&) = delete;
  SeekPreviews& operator=(const SeekPreviews&) = delete;

  // The preview of `askedMs` when it is known without decoding.
  std::optional<SeekPreview> Cached(const QString& recording, int64_t askedMs) const;
  // Asks for the preview of `askedMs` (replacing any request not begun). A
  // preview known already is not asked for: use Cached first.
  void Request(const QString& recording, int64_t askedMs);
  // The previews made since the last call, the latest last. A request that
  // could not be decoded gives nothing.
  std::vector<SeekPreview> TakeReady();
  // Nothing asked for is waiting or being made.
  bool Idle() const;
  // How many times the maker decoded (the key frames around one time each).
  int Decodes() const { return decodes_.load(); }

 private:
  struct KeyFrame {
    QImage picture;
    // No other key frame lies between this one and `freeUntil` (the next
    // key frame known, or kLast when none follows; the key's own time when
    // nothing is known).
    int64_t freeUntil = 0;
  };
  static constexpr int64_t kLast = INT64_MAX;
  struct Recording {
    QString identity;  // size and modification time
    uint64_t used = 0;
    std::map<int64_t, KeyFrame> keys;  // by key frame time
  };
  void Work();
  // Under mutex_.
  std::optional<SeekPreview> Lookup(const QString& recording, const QString& identity,
                                    int64_t askedMs) const;
  void Store(const QString& recording, const QString& identity, int64_t beforeMs,
             const QImage& before, int64_t afterMs, const QImage& after);

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::map<QString, Recording> recordings_;  // by path
  uint64_t uses_ = 0;
  std::optional<std::pair<QString, int64_t>> wanted_;
  std::vector<SeekPreview> ready_;
  bool busy_ = false;
  bool stop_ = false;
  std::atomic<int> decodes_{0};
  std::thread thread_;
};

}  // namespace review
