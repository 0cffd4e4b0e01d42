/*
 * Answers hover times from a map of known key frames and fills that map on one worker thread.
 * Request leaves a single wanted time and wakes Work, which decodes the key frames around it
 * without holding mutex_, stores them and queues the answer for TakeReady. Lookup is the one place
 * that picks a picture, for cached and fresh answers alike. The mutex guards the map, the wanted
 * time, the finished list and the flags.
 */
#include "player/review/SeekPreview.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "player/review/FrameGrab.h"

namespace review {

namespace {

// Path, size and modification time (to the nanosecond); empty when the file
// cannot be examined.
QString Identity(const QString& recording) {
  struct stat st {};
  // Folders and devices count as not examinable too; callers take the empty string as no answer.
  if (::stat(QFile::encodeName(recording).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return QStringLiteral("%1 %2.%3")
      .arg(qint64(st.st_size))
      .arg(qint64(st.st_mtim.tv_sec))
      .arg(qint64(st.st_mtim.tv_nsec));
}

}  // namespace

SeekPreviews::SeekPreviews() {
  // Started in the constructor's body, when the members Work uses are already built.
  thread_ = std::thread([this] { Work(); });
}

SeekPreviews::~SeekPreviews() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so the worker cannot miss it between testing its condition and going to
    // sleep.
    stop_ = true;
    wanted_.reset();
  }
  wake_.notify_all();
  thread_.join();
}

// With keys at 1000 and 3000 and nothing between them, 1800 and 2000 give 1000, and 2100 gives
// 3000. 3500 gives nothing until the stretch after 3000 is known, and neither does a time before
// the first known key.
std::optional<SeekPreview> SeekPreviews::Lookup(const QString& recording, const QString& identity,
                                                int64_t askedMs) const {
  const auto r = recordings_.find(recording);
  if (r == recordings_.end() || r->second.identity != identity) return std::nullopt;
  const auto& keys = r->second.keys;
  // The last key frame at or before the time, and what is known after it.
  auto k = keys.upper_bound(askedMs);
  if (k == keys.begin()) return std::nullopt;
  --k;
  const auto answer = [&](decltype(k) key) {
    return SeekPreview{recording, askedMs, key->first, key->second.picture};
  };
  if (k->first == askedMs || k->second.freeUntil == kLast) return answer(k);
  if (askedMs > k->second.freeUntil) return std::nullopt;
  // Store enters the far key in the same call that sets freeUntil to it, so it is found here.
  const auto next = keys.find(k->second.freeUntil);
  if (next == keys.end()) return std::nullopt;
  // The nearer of the two; halfway, the one before.
  return answer(next->first - askedMs < askedMs - k->first ? next : k);
}

std::optional<SeekPreview> SeekPreviews::Cached(const QString& recording, int64_t askedMs) const {
  // The file is examined before the lock is taken, so a slow disk does not hold up the worker.
  const QString identity = Identity(recording);
  if (identity.isEmpty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(mutex_);
  return Lookup(recording, identity, askedMs);
}

void SeekPreviews::Store(const QString& recording, const QString& identity, int64_t beforeMs,
                         const QImage& before, int64_t afterMs, const QImage& after) {
  Recording& r = recordings_[recording];
  // Also true for an entry just created, whose identity is still empty. Pictures of a changed file
  // go before new ones are added.
  if (r.identity != identity) {
    r.keys.clear();
    r.identity = identity;
  }
  // The highest stamp so far, so the eviction below cannot pick the recording just stored.
  r.used = ++uses_;
  // A key already known keeps its picture and its freeUntil; a new one starts by vouching for its
  // own time alone.
  const auto add = [&](int64_t at, const QImage& picture) -> KeyFrame& {
    auto [k, fresh] = r.keys.try_emplace(at);
    if (fresh) {
      k->second.picture = picture;
      k->second.freeUntil = at;
    }
    return k->second;
  };
  // The reference stays valid while the second key is added, since std::map does not move its
  // elements. Equal times, when the asked moment is itself a key frame, teach nothing about what
  // follows.
  KeyFrame& first = add(beforeMs, before);
  if (after.isNull())
    first.freeUntil = kLast;
  else if (afterMs > beforeMs) {
    add(afterMs, after);
    // The larger value wins, so a stretch already known, or kLast, is not shortened.
    first.freeUntil = std::max(first.freeUntil, afterMs);
  }
  while (recordings_.size() > size_t(kRecordingsKept)) {
    auto oldest = std::min_element(
        recordings_.begin(), recordings_.end(),
        [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    recordings_.erase(oldest);
  }
}

void SeekPreviews::Request(const QString& recording, int64_t askedMs) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    wanted_.emplace(recording, askedMs);
  }
  wake_.notify_all();
}

std::vector<SeekPreview> SeekPreviews::TakeReady() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<SeekPreview> out;
  out.swap(ready_);
  return out;
}

bool SeekPreviews::Idle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // Work turns a wanted time into busy_ under one lock and queues its answer before clearing
  // busy_. Once this is true the answer is in ready_, so a last TakeReady belongs after this call.
  return !wanted_ && !busy_;
}

// On Linux a nice value belongs to a thread, so passing the thread's own id slows this one and not
// the whole program.
void SeekPreviews::Work() {
  // A preview is worth less than the picture playing.
  ::setpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)), 10);
  for (;;) {
    std::pair<QString, int64_t> next;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // Cleared at the top of the loop, which covers each `continue` below.
      busy_ = false;
      wake_.wait(lock, [this] { return stop_ || wanted_; });
      if (stop_) return;
      next = *wanted_;
      wanted_.reset();
      busy_ = true;
    }
    const QString& recording = next.first;
    // Taken before the decode: if the file changes meanwhile, the pictures are kept under the old
    // identity and the next lookup does not match them.
    const QString identity = Identity(recording);
    if (identity.isEmpty()) continue;
    {
      // Known meanwhile (an answer to an earlier request covers it).
      std::lock_guard<std::mutex> lock(mutex_);
      if (auto known = Lookup(recording, identity, next.second)) {
        ready_.push_back(*known);
        continue;
      }
    }
    review::KeyFramesAround around;
    QString error;
    // Counts attempts, failed ones included.
    ++decodes_;
    if (!GrabKeyFramesAround(recording, double(next.second) / 1000.0, &around, &error)) continue;
    // Keeps the proportions: 1920 x 1080 becomes 192 x 108. A null picture is passed on before its
    // zero width could divide, and Store reads it as no key frame following.
    const auto small = [](const QImage& picture) {
      if (picture.isNull()) return QImage();
      const int height =
          std::max(1, int(std::lround(double(picture.height()) * kPreviewWidth / picture.width())));
      return picture.scaled(kPreviewWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };
    const auto ms = [](double seconds) { return int64_t(std::llround(seconds * 1000.0)); };
    std::lock_guard<std::mutex> lock(mutex_);
    Store(recording, identity, ms(around.beforeSeconds), small(around.before),
          ms(around.afterSeconds), small(around.after));
    if (auto made = Lookup(recording, identity, next.second)) ready_.push_back(*made);
  }
}

}  // namespace review
