/*
 * Loads a skin archive whole into memory and answers lookups from it. Loading by path only obtains
 * the bytes; LoadBytes checks header, record tables and total size before it stores anything, so
 * an archive it refuses leaves the pack empty. Text data is copied into strings, while images stay
 * inside the retained file bytes and are found by offset. Pointers returned by the lookups must
 * not be used after a later load or after the pack is destroyed.
 */
#include "player/skin/SkinPack.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

#include "platform/ProgramFolder.h"
#include "player/skin/SkinLog.h"

namespace skin {

namespace {
bool Refuse(const char* why) {
  qCWarning(lcSkin, "skin pack refused: %s", why);
  return false;
}

// Going through unsigned char keeps bytes above 127 from sign-extending into the higher ones, and
// reading bytewise needs no alignment. Bytes 08 01 00 00 give 264.
int32_t ReadInt32(const char* p) {
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  return int32_t(uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 |
                 uint32_t(u[3]) << 24);
}
}  // namespace

void SkinPack::Clear() {
  file_.clear();
  textRecords_.clear();
  imageRecords_.clear();
  texts_.clear();
  images_.clear();
}

bool SkinPack::Load() { return LoadFile(platform::DataFolder() + u'/' + QLatin1String(kFileName)); }

bool SkinPack::LoadFile(const QString& path) {
  // Opening a FIFO would wait for a writer, a device might never end.
  if (QFileInfo(path).exists() && !QFileInfo(path).isFile()) {
    qCWarning(lcSkin, "skin pack %s: not a regular file", qPrintable(path));
    Clear();
    return false;
  }
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    qCWarning(lcSkin, "skin pack %s: cannot open: %s", qPrintable(path),
              qPrintable(f.errorString()));
    return false;
  }
  const QByteArray bytes = f.readAll();
  // A file that changed size while it was read is not the archive we measured.
  if (f.error() != QFileDevice::NoError || bytes.size() != f.size()) {
    qCWarning(lcSkin, "skin pack %s: read %lld of %lld bytes: %s", qPrintable(path),
              (long long)bytes.size(), (long long)f.size(), qPrintable(f.errorString()));
    return false;
  }
  if (!LoadBytes(bytes)) {
    qCWarning(lcSkin, "skin pack %s: not used", qPrintable(path));
    return false;
  }
  return true;
}

bool SkinPack::LoadBytes(const QByteArray& bytes) {
  Clear();
  const int64_t size = bytes.size();
  const char* data = bytes.constData();
  if (size < kHeaderSize) return Refuse("shorter than its 24-byte header");
  if (std::memcmp(data, "VXUDE", 5) != 0) return Refuse("no \"VXUDE\" signature");
  const int32_t textCount = ReadInt32(data + 16);
  const int32_t imageCount = ReadInt32(data + 20);
  if (textCount <= 0 || imageCount <= 0) {
    qCWarning(lcSkin, "skin pack refused: %d text and %d image entries (each needs one at least)",
              int(textCount), int(imageCount));
    return false;
  }
  // Sizes are summed in 64 bits so that no count or length can wrap the check.
  const int64_t tablesEnd = kHeaderSize + int64_t(kRecordSize) * (int64_t(textCount) + imageCount);
  // One text and one image entry put the tables' end at 24 + 2 * 264 = 552. Passing this check
  // keeps the reserves and the record walk below within the file's size.
  if (tablesEnd > size) return Refuse("the entry tables run past the end of the file");

  std::vector<Record> texts, images;
  texts.reserve(size_t(textCount));
  images.reserve(size_t(imageCount));
  int64_t sum = 0;
  const char* rec = data + kHeaderSize;
  for (int64_t i = 0; i < int64_t(textCount) + imageCount; ++i, rec += kRecordSize) {
    // The search stops at the field's end, so the longest accepted name is 259 bytes.
    const void* nul = std::memchr(rec, 0, kNameSize);
    if (!nul) return Refuse("an entry name does not end inside its 260 bytes");
    Record r;
    r.name.assign(rec, size_t(static_cast<const char*>(nul) - rec));
    r.length = ReadInt32(rec + kNameSize);
    if (r.length < 0) return Refuse("an entry has a negative length");
    sum += r.length;
    (i < textCount ? texts : images).push_back(std::move(r));
  }
  // Equality rules out both missing and trailing bytes: tables ending at 552 with lengths 10 and
  // 20 need a file of exactly 582 bytes.
  if (tablesEnd + sum != size) {
    qCWarning(lcSkin, "skin pack refused: the entries end at byte %lld, the file at byte %lld",
              (long long)(tablesEnd + sum), (long long)size);
    return false;
  }

  file_ = bytes;
  textRecords_ = std::move(texts);
  imageRecords_ = std::move(images);
  // One running position serves both loops, so texts must be walked before images, and empty
  // entries leave it unchanged.
  qsizetype pos = qsizetype(tablesEnd);
  const char* base = file_.constData();
  for (const Record& r : textRecords_) {
    // A zero-length read delivers nothing: such an entry is not in the list.
    if (r.length > 0) texts_.push_back({r.name, std::string(base + pos, size_t(r.length))});
    pos += r.length;
  }
  for (const Record& r : imageRecords_) {
    if (r.length > 0) images_.push_back({SkinKey(std::string_view(r.name)), r.length, pos});
    pos += r.length;
  }
  return true;
}

// A linear search in table order, so the first of several equal names wins.
const char* SkinPack::FindText(const char* name) const {
  if (!name) return nullptr;
  for (const TextEntry& t : texts_)
    if (t.name == name) return t.data.c_str();
  return nullptr;
}

// The index skips empty entries: for record lengths 5, 0, 7, index 1 is the third record. Callers
// need the length, since the next image's data may follow directly.
const char* SkinPack::ImageAt(int index, SkinKey* name, int32_t* length) const {
  if (index < 0 || index >= ImageCount()) return nullptr;
  const ImageEntry& e = images_[size_t(index)];
  if (name) *name = e.name;
  if (length) *length = e.length;
  return file_.constData() + e.offset;
}

}  // namespace skin
