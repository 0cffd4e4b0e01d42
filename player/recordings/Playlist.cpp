#include "player/recordings/Playlist.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractTableModel>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/PathBytes.h"
#include "player/skin/ApplicationDescription.h"

namespace recordings {

namespace {

// The key places in reading order: date digit 1, time digit 1, date digit 2, …
constexpr int kKeyPositions[12] = {4, 11, 5, 12, 6, 13, 7, 14, 8, 15, 9, 16};
constexpr int kWeights[6] = {100000, 10000, 1000, 100, 10, 1};

int DigitAt(const QString& s, int pos) {
  if (pos >= s.size()) return -1;
  const char16_t c = s.at(pos).unicode();
  return c >= u'0' && c <= u'9' ? int(c - u'0') : -1;
}

// A name's own key: the digits read up to its first non-digit. Two names that
// both follow the camera's pattern compare by it exactly as Later compares
// them; for the others it is the partial key they sort by.
int64_t OwnKey(const QString& name) {
  int64_t date = 0, time = 0;
  for (int i = 0; i < 12; ++i) {
    const int d = DigitAt(name, kKeyPositions[i]);
    if (d < 0) break;
    if (i % 2 == 0)
      date += int64_t(d) * kWeights[i / 2];
    else
      time += int64_t(d) * kWeights[i / 2];
  }
  return date * 1000000 + time;
}

struct DirCloser {
  void operator()(DIR* d) const {
    if (d) closedir(d);
  }
};

}  // namespace

struct Playlist::Entry {
  QString name;
  QString path;
  int64_t kilobytes = 0;
  std::time_t time = 0;
  int64_t key = 0;
};

QString FormatRecordingSize(int64_t kilobytes) {
  if (kilobytes <= 1024) return QString::number(kilobytes) + QStringLiteral("KB");
  return QString::number(kilobytes / 1024) + QStringLiteral("MB");
}

QString FormatRecordingDate(std::time_t seconds) {
  std::tm tm{};
  if (!localtime_r(&seconds, &tm)) return QString();
  return QString::asprintf("%d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

namespace {

std::time_t TimeOf(const struct statx& st, DateSource* source) {
  if ((st.stx_mask & STATX_BTIME) && st.stx_btime.tv_sec != 0) {
    if (source) *source = DateSource::kBirthTime;
    return std::time_t(st.stx_btime.tv_sec);
  }
  if (source) *source = DateSource::kModificationTime;
  return std::time_t(st.stx_mtime.tv_sec);
}

}  // namespace

std::optional<std::time_t> RecordingTime(const QString& path, DateSource* source) {
  struct statx st {};
  const QByteArray p = platform::PathBytes(path);
  if (statx(AT_FDCWD, p.constData(), 0, STATX_BTIME | STATX_MTIME, &st) != 0) return std::nullopt;
  return TimeOf(st, source);
}

// The playlist's rows as the list control reads them.
class Playlist::RowsModel : public QAbstractTableModel {
 public:
  explicit RowsModel(const std::vector<PlaylistRow>& rows) : rows_(rows) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : int(rows_.size());
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : 4;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= int(rows_.size())) return {};
    const PlaylistRow& r = rows_[size_t(index.row())];
    switch (index.column()) {
      case 0:
        return r.name;
      case 1:
        return r.date;
      case 2:
        return r.size;
      case 3:
        return r.path;
      default:
        return {};
    }
  }
  // The playlist changes its rows between these.
  void BeginReset() { beginResetModel(); }
  void EndReset() { endResetModel(); }
  void BeginAppend(int first, int last) { beginInsertRows({}, first, last); }
  void EndAppend() { endInsertRows(); }

 private:
  const std::vector<PlaylistRow>& rows_;
};

Playlist::Playlist(const skin::ApplicationDescription& description, PlaylistView& view)
    : description_(description), view_(view), model_(std::make_unique<RowsModel>(rows_)) {
  for (const QString& e : description_.Extensions())
    if (!e.isEmpty()) extensions_.push_back(e.toStdString());
}

Playlist::~Playlist() = default;

QAbstractItemModel* Playlist::Model() const { return model_.get(); }

bool Playlist::Later(const QString& x, const QString& y) {
  int64_t xd = 0, xt = 0, yd = 0, yt = 0;
  for (int i = 0; i < 12; ++i) {
    const int a = DigitAt(x, kKeyPositions[i]);
    const int b = DigitAt(y, kKeyPositions[i]);
    if (a < 0 || b < 0) break;
    const int64_t w = kWeights[i / 2];
    if (i % 2 == 0) {
      xd += a * w;
      yd += b * w;
    } else {
      xt += a * w;
      yt += b * w;
    }
  }
  return xd > yd || (xd == yd && xt > yt);
}

void Playlist::DeleteAllRows() {
  model_->BeginReset();
  rows_.clear();
  model_->EndReset();
}

void Playlist::ResetCounters() {
  fillCounter_ = 0;
  countCounter_ = 0;
}

void Playlist::Count(const QString& folder) {
  if (sourceRoot_.isEmpty()) return;
  Traverse(folder, nullptr);
}

// The recordings a walk found, in the order the file system returned them.
struct Playlist::Found {
  std::vector<QString> folders;         // each with its trailing "/"
  std::vector<QByteArray> folderBytes;  // the same in the file system's bytes
  struct Candidate {
    int folder;
    QByteArray name;
  };
  std::vector<Candidate> files;
};

// One walk below `folder` in the order the file system returns the entries:
// without `found` it raises the count counter per recording, with it it
// collects them. Directories reached through a symbolic link are not entered,
// so a link loop cannot keep the walk going; a folder that cannot be opened
// is passed over with everything below it.
void Playlist::Traverse(const QString& folder, Found* found) {
  struct Frame {
    std::unique_ptr<DIR, DirCloser> dir;
    QString path;
    int index;
  };
  std::vector<Frame> stack;
  const auto push = [&](DIR* d, QString path, const QByteArray& bytes) {
    int index = -1;
    if (found) {
      index = int(found->folders.size());
      found->folders.push_back(path);
      found->folderBytes.push_back(bytes);
    }
    stack.push_back({std::unique_ptr<DIR, DirCloser>(d), std::move(path), index});
  };
  {
    const QByteArray f = platform::PathBytes(folder);
    DIR* d = opendir(f.constData());
    if (!d) return;
    push(d, folder, f);
  }
  while (!stack.empty()) {
    Frame& top = stack.back();
    const dirent* e = readdir(top.dir.get());
    if (!e) {
      stack.pop_back();
      continue;
    }
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    const int dfd = dirfd(top.dir.get());
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN) {
      struct stat st {};
      if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
    }
    if (type == DT_DIR) {
      const int fd = openat(dfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) continue;  // unreadable: nothing below it is listed
      DIR* sub = fdopendir(fd);
      if (!sub) {
        ::close(fd);
        continue;
      }
      QString subPath =
          top.path + platform::PathFromBytes(name, qsizetype(std::strlen(name))) + u'/';
      QByteArray subBytes;
      if (found) subBytes = found->folderBytes[size_t(top.index)] + name + '/';
      push(sub, std::move(subPath), subBytes);
      continue;
    }
    if (type != DT_REG && type != DT_LNK) continue;
    const char* dot = std::strrchr(name, '.');
    if (!dot) continue;
    const char* ext = dot + 1;
    bool listed = false;
    for (const std::string& x : extensions_)
      if (x == ext) {
        listed = true;
        break;
      }
    if (!listed) continue;
    if (found) {
      // The scan examines every file (links included) when it reads sizes.
      found->files.push_back({top.index, QByteArray(name)});
      continue;
    }
    if (type == DT_LNK) {
      // A link counts when it names a regular file.
      struct stat st {};
      if (fstatat(dfd, name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    }
    ++countCounter_;
  }
}

// The scan: the recordings below `folder`, each with its size and date,
// appended to `entries` until the fill counter reaches `limit`. The files are
// examined on a few threads at once, because on a card just inserted reading
// their records is what the scan waits for, and the device answers several
// requests together faster than one after the other.
void Playlist::Scan(const QString& folder, int limit, std::vector<Entry>& entries) {
  if (fillCounter_ >= limit) return;
  Found found;
  Traverse(folder, &found);
  const size_t n = found.files.size();
  std::vector<Entry> examined(n);
  std::vector<char> good(n, 0);
  const auto examine = [&](size_t i) {
    const Found::Candidate& c = found.files[i];
    const QByteArray path = found.folderBytes[size_t(c.folder)] + c.name;
    struct statx st {};
    if (statx(AT_FDCWD, path.constData(), 0, STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME,
              &st) != 0)
      return;  // gone since it was read, or a dangling link
    if (!S_ISREG(st.stx_mode)) return;
    Entry& e = examined[i];
    // The path keeps the name's bytes whatever they are (platform/PathBytes.h),
    // so a name that is not UTF-8 still opens; the row shows them as U+FFFD.
    e.name = platform::PathFromBytes(c.name);
    e.path = found.folders[size_t(c.folder)] + e.name;
    e.kilobytes = int64_t(st.stx_size / 1024);
    e.time = TimeOf(st, nullptr);
    e.key = OwnKey(e.name);
    good[i] = 1;
  };
  const unsigned threads =
      n < 4096 ? 1 : std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
  if (threads == 1) {
    for (size_t i = 0; i < n; ++i) examine(i);
  } else {
    std::atomic<size_t> next{0};
    const auto work = [&] {
      for (;;) {
        const size_t start = next.fetch_add(256);
        if (start >= n) return;
        for (size_t i = start; i < std::min(n, start + 256); ++i) examine(i);
      }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
  }
  for (size_t i = 0; i < n && fillCounter_ < limit; ++i) {
    if (!good[i]) continue;
    entries.push_back(std::move(examined[i]));
    ++fillCounter_;
  }
}

void Playlist::Rebuild(const QString& first, const QString& second, int firstCount, int total) {
  std::vector<Entry> entries;
  entries.reserve(size_t(std::max(total, 0)));
  if (!sourceRoot_.isEmpty()) {
    Scan(first, firstCount, entries);
    if (!second.isEmpty()) Scan(second, total, entries);
  }
  // Oldest first; equal keys keep the order in which they were read (the
  // first folder's before the second's).
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::vector<PlaylistRow> rows;
  rows.reserve(entries.size());
  // Recordings of one card share a handful of days: format the date once per
  // quarter of an hour (every time zone's midnight falls on such a boundary).
  std::time_t lastQuarter = -1;
  QString lastDate;
  for (Entry& e : entries) {
    PlaylistRow r;
    r.name = platform::DisplayText(e.name);
    const std::time_t quarter = e.time >= 0 ? e.time / 900 : -1;
    if (quarter < 0 || quarter != lastQuarter) {
      lastDate = FormatRecordingDate(e.time);
      lastQuarter = quarter;
    }
    r.date = lastDate;
    r.size = FormatRecordingSize(e.kilobytes);
    r.path = std::move(e.path);
    rows.push_back(std::move(r));
  }
  if (rows.empty()) return;
  model_->BeginAppend(int(rows_.size()), int(rows_.size() + rows.size()) - 1);
  rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
               std::make_move_iterator(rows.end()));
  model_->EndAppend();
}

QString Playlist::CategoryPath(int folderCode) const {
  const QString folder = description_.CategoryFolder(folderCode);
  if (folder.isEmpty()) return QString();
  return skin::NormalisePath(sourceRoot_ + folder) + u'/';
}

bool Playlist::ShowCategory(RecordingCategory category) {
  if (shown_ == category) return false;
  shown_ = category;
  if (category == RecordingCategory::kNormal) {
    const QString path = CategoryPath(skin::kFolderNormal);
    if (path.isEmpty()) return false;
    DeleteAllRows();
    view_.SetRedraw(false);
    ResetCounters();
    Count(path);
    Rebuild(path, QString(), countCounter_, countCounter_);
    view_.SetRedraw(true);
    return true;
  }
  const QString path1 = CategoryPath(skin::kFolderEvent);
  if (path1.isEmpty()) return false;
  DeleteAllRows();
  view_.SetRedraw(false);
  ResetCounters();
  Count(path1);
  const int c1 = countCounter_;
  // Without a second event folder the first one is listed alone.
  const QString path2 = CategoryPath(skin::kFolderEventN);
  if (!path2.isEmpty()) Count(path2);
  Rebuild(path1, path2, c1, countCounter_);
  view_.SetRedraw(true);
  return true;
}

bool Playlist::ShowCard(const QString& root) {
  sourceRoot_ = root;
  shown_ = RecordingCategory::kNormal;
  const QString path = CategoryPath(skin::kFolderNormal);
  if (path.isEmpty()) {
    sourceRoot_.clear();
    return false;
  }
  DeleteAllRows();
  ResetCounters();
  view_.SetRedraw(false);
  Count(path);
  Rebuild(path, QString(), countCounter_, countCounter_);
  view_.SetRedraw(true);
  return true;
}

void Playlist::ShowFolder(const QString& folder) {
  DeleteAllRows();
  ResetCounters();
  sourceRoot_ = folder;
  shown_.reset();
  const QString path = folder + u'/';
  view_.SetRedraw(false);
  Count(path);
  Rebuild(path, QString(), countCounter_, countCounter_);
  view_.SetRedraw(true);
}

QString Playlist::PathAt(int row) const {
  if (row < 0 || row >= RowCount()) return QString();
  return rows_[size_t(row)].path;
}

Playlist::Step Playlist::DoubleClick(int row) {
  Step s;
  currentPath_ = PathAt(row);
  if (currentPath_.isEmpty()) return s;
  currentIndex_ = row;
  s.row = row;
  s.path = currentPath_;
  return s;
}

void Playlist::Opened(int row) {
  view_.SetHotItem(row);
  view_.SelectOnly(row);
}

void Playlist::MoveTo(int row, Step& s) {
  currentIndex_ = row;
  const QString path = PathAt(row);
  if (!path.isEmpty()) {
    view_.SelectOnly(row);
    s.row = row;
    s.path = path;
  }
  view_.EnsureVisible(row);
}

Playlist::Step Playlist::Next() {
  Step s;
  if (currentIndex_ + 1 < RowCount()) {
    MoveTo(currentIndex_ + 1, s);
  } else {
    s.stop = true;
  }
  return s;
}

Playlist::Step Playlist::Previous() {
  Step s;
  if (currentIndex_ > 0) MoveTo(currentIndex_ - 1, s);
  return s;
}

Playlist::Step Playlist::Play() {
  Step s;
  if (RowCount() == 0) return s;
  int row = view_.FirstSelectedRow();
  if (row < 0 || row >= RowCount()) {
    row = 0;
    view_.SetSelectionMark(0);
    view_.SetHotItem(0);
    view_.SelectOnly(0);
  }
  currentIndex_ = row;
  currentPath_ = PathAt(row);
  if (!currentPath_.isEmpty()) {
    s.row = row;
    s.path = currentPath_;
  }
  return s;
}

Playlist::Step Playlist::AdvanceAtEnd() {
  Step s;
  if (RowCount() == 0) return s;
  const int row = currentIndex_ + 1 < RowCount() ? currentIndex_ + 1 : 0;
  currentIndex_ = row;
  view_.SelectOnly(row);
  s.row = row;
  s.path = PathAt(row);
  view_.EnsureVisible(row);
  return s;
}

}  // namespace recordings
