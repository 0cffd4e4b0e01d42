/*
 * Keeps a small JPEG per recording in a cache folder and makes missing ones on a background
 * thread. An entry's name is a hash of the recording's path, size and modification time, so a
 * changed recording simply asks for another name. ThumbnailMaker passes queued paths one at a time
 * to ThumbnailCache::Get, which reads the entry or decodes, scales and stores a picture, and
 * TakeReady collects the results. The maker's mutex guards its queue, the set beside it, the
 * results and the flags, and is not held during Get.
 */
#include "player/review/Thumbnails.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QStandardPaths>
#include <algorithm>

#include "player/review/FrameGrab.h"

namespace review {

namespace {

// Writes the bytes as `path`, through a temporary name beside it.
bool WriteEntry(const QString& path, const QByteArray& bytes) {
  // Together with the process id this keeps temporary names apart between threads and between
  // running programs.
  static std::atomic<unsigned> serial{0};
  const QByteArray temp = QFile::encodeName(
      path + QStringLiteral(".part-%1-%2").arg(::getpid()).arg(serial.fetch_add(1)));
  const int fd =
      ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  qsizetype done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    // A write may take fewer bytes than offered, so the loop goes on from `done`; an interrupted
    // call is repeated.
    const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += n;
  }
  // close stands first so that it runs after a failed write too, and an error it reports counts as
  // a failure.
  ok = ::close(fd) == 0 && ok;
  // A rename within one folder replaces the entry in one step, so a reader finds the old picture
  // or the whole new one, not a part.
  if (ok) ok = ::rename(temp.constData(), QFile::encodeName(path).constData()) == 0;
  if (!ok) ::unlink(temp.constData());
  return ok;
}

}  // namespace

QString ThumbnailCacheFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
         QStringLiteral("/Torvane/thumbnails");
}

ThumbnailCache::ThumbnailCache(QString folder) : folder_(std::move(folder)) {}

// Empty when the recording is not a regular file that can be examined. The path is made absolute,
// so a relative spelling finds the same entry.
QString ThumbnailCache::EntryFor(const QString& recording) const {
  struct stat st {};
  const QString absolute = QFileInfo(recording).absoluteFilePath();
  if (::stat(QFile::encodeName(absolute).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  QCryptographicHash key(QCryptographicHash::Sha256);
  key.addData(absolute.toUtf8());
  // A path cannot contain a zero byte, so this marks its end. Without it, b1 with size 23 and b12
  // with size 3 would both begin as b123.
  key.addData(QByteArray(1, '\0'));
  key.addData(QByteArray::number(qint64(st.st_size)) + ' ' +
              QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
              QByteArray::number(qint64(st.st_mtim.tv_nsec)));
  return folder_ + u'/' + QString::fromLatin1(key.result().toHex()) + QStringLiteral(".jpg");
}

QImage ThumbnailCache::Cached(const QString& recording) const {
  const QString entry = EntryFor(recording);
  if (entry.isEmpty()) return {};
  QImageReader reader(entry, "jpeg");
  return reader.read();
}

// A null picture means failure. Judge by the picture and not by `error`, which can hold the first
// attempt's message although the second succeeded.
QImage ThumbnailCache::Get(const QString& recording, QString* error) {
  const QString entry = EntryFor(recording);
  if (entry.isEmpty()) {
    *error = QStringLiteral("the recording cannot be examined");
    return {};
  }
  {
    QImageReader reader(entry, "jpeg");
    QImage cached = reader.read();
    // An entry that is missing or does not read as a JPEG gives a null picture and is made again.
    if (!cached.isNull()) return cached;
  }
  QImage picture;
  ++decodes_;
  // A recording too short for the usual moment falls back to its first picture.
  if (!GrabPicture(recording, kThumbnailSeconds, &picture, error) &&
      !GrabPicture(recording, 0.0, &picture, error))
    return {};
  const int height =
      std::max(1, int(std::lround(double(picture.height()) * kThumbnailWidth / picture.width())));
  QImage small =
      picture.scaled(kThumbnailWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(85);
  if (!writer.write(small)) return small;
  // The result is not needed: if the entry cannot be stored, the picture is still returned and the
  // next call decodes again.
  if (QDir().mkpath(folder_)) WriteEntry(entry, jpeg);
  // The picture as the cache gives it next time, so a row looks the same in
  // every listing.
  QImage stored;
  return stored.loadFromData(jpeg, "jpeg") ? stored : small;
}

ThumbnailMaker::ThumbnailMaker(ThumbnailCache& cache) : cache_(cache) {
  thread_ = std::thread([this] { Work(); });
}

ThumbnailMaker::~ThumbnailMaker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    // Dropping the queue leaves at most the picture in hand for join to wait for.
    waiting_.clear();
    waitingSet_.clear();
  }
  wake_.notify_all();
  thread_.join();
}

void ThumbnailMaker::Request(const std::vector<QString>& recordings) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A set beside the queue: a card's thousand recordings asked for at once
    // would otherwise cost half a million comparisons on the caller's thread.
    for (const QString& r : recordings)
      if (!waitingSet_.contains(r)) {
        // The set holds what is waiting, not what is being made, so a recording already in hand
        // can be queued again.
        waitingSet_.insert(r);
        waiting_.push_back(r);
      }
  }
  wake_.notify_all();
}

void ThumbnailMaker::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The recording in hand is still finished, and pictures already made stay for TakeReady.
  waiting_.clear();
  waitingSet_.clear();
}

std::vector<std::pair<QString, QImage>> ThumbnailMaker::TakeReady() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<std::pair<QString, QImage>> out;
  out.swap(ready_);
  return out;
}

bool ThumbnailMaker::Idle() const {
  std::lock_guard<std::mutex> lock(mutex_);
  // A path leaves the queue and busy_ is set under one lock, so work in progress is not missed
  // between the two.
  return waiting_.empty() && !busy_;
}

void ThumbnailMaker::Work() {
  // Pictures for the list are worth nothing next to the picture playing.
  sched_param idle{};
  // SCHED_IDLE gives this thread processor time that others leave over; GrabPicture's threads take
  // over the caller's priority.
  pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
  for (;;) {
    QString next;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      busy_ = false;
      wake_.wait(lock, [this] { return stop_ || !waiting_.empty(); });
      if (stop_) return;
      next = waiting_.front();
      waiting_.pop_front();
      // Queue and set change together; a path left in the set would be refused by each later
      // Request.
      waitingSet_.remove(next);
      busy_ = true;
    }
    QString error;
    QImage picture = cache_.Get(next, &error);
    std::lock_guard<std::mutex> lock(mutex_);
    // A failed recording is delivered as well, with a null picture, so the asker learns that it is
    // done.
    ready_.emplace_back(next, std::move(picture));
  }
}

}  // namespace review
