/*
 * Collects named text and image entries and lays them out as one archive in memory. Add checks
 * each entry as it comes in, so Build can copy names and write lengths without testing them again.
 * Build writes a header with both counts, then a name and length record per entry, then the data
 * blocks back to back.
 */
#include "player/skin/PackWriter.h"

#include <climits>
#include <cstring>

#include "player/skin/SkinPack.h"

namespace skin {

namespace {
void PutInt32(QByteArray& out, int32_t v) {
  // Least significant byte first on every platform: 260 becomes the bytes 04 01 00 00.
  const uint32_t u = uint32_t(v);
  const char b[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF),
                     char((u >> 24) & 0xFF)};
  out.append(b, 4);
}
}  // namespace

QString PackWriter::NameError(const std::string& name) {
  if (name.empty()) return QStringLiteral("empty entry name");
  if (name.size() >= size_t(SkinPack::kNameSize))
    return QStringLiteral("entry name of %1 bytes (at most %2)")
        .arg(name.size())
        .arg(SkinPack::kNameSize - 1);
  if (name.find('\0') != std::string::npos) return QStringLiteral("entry name holds a NUL byte");
  return QString();
}

bool PackWriter::Add(std::vector<Entry>& list, const std::string& name, const QByteArray& data) {
  if (!NameError(name).isEmpty()) return false;
  if (data.size() > INT_MAX) return false;
  list.push_back({name, data});
  return true;
}

bool PackWriter::AddText(const std::string& name, const QByteArray& data) {
  return Add(texts_, name, data);
}

bool PackWriter::AddImage(const std::string& name, const QByteArray& data) {
  return Add(images_, name, data);
}

bool PackWriter::Build(QByteArray* out, QString* error) const {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    return false;
  };
  if (texts_.empty()) return fail(QStringLiteral("a pack needs at least one text entry"));
  if (images_.empty()) return fail(QStringLiteral("a pack needs at least one image entry"));
  // Summed in 64 bits, so the total cannot wrap before it is compared with INT_MAX.
  int64_t total = SkinPack::kHeaderSize +
                  int64_t(SkinPack::kRecordSize) * int64_t(texts_.size() + images_.size());
  for (const auto* list : {&texts_, &images_})
    for (const Entry& e : *list) total += e.data.size();
  // The reader sums sizes in 32 bits on the camera's tools; stay within them.
  if (total > INT_MAX) return fail(QStringLiteral("pack larger than 2 GiB"));

  QByteArray bytes;
  bytes.reserve(qsizetype(total));
  bytes.append("VXUDE", 5);
  bytes.append(11, '\0');
  PutInt32(bytes, int32_t(texts_.size()));
  PutInt32(bytes, int32_t(images_.size()));
  for (const auto* list : {&texts_, &images_})
    for (const Entry& e : *list) {
      // The zero-filled field keeps at least one NUL after the name, because NameError refuses
      // names that would fill it.
      QByteArray name(SkinPack::kNameSize, '\0');
      std::memcpy(name.data(), e.name.data(), e.name.size());
      bytes.append(name);
      PutInt32(bytes, int32_t(e.data.size()));
    }
  // No offsets are stored, so the data must follow in the same order as the records above.
  for (const auto* list : {&texts_, &images_})
    for (const Entry& e : *list) bytes.append(e.data);
  *out = bytes;
  return true;
}

}  // namespace skin
