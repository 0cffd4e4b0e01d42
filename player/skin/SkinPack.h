#pragma once
// The skin pack archive "VXUDE.PACK" as read at start-up: text entries (the
// application description and the dialogs' skins) by name, image entries by
// index. Nothing in the archive is compressed or checksummed.
//
// Layout (little-endian 32-bit integers, no padding):
//   0  "VXUDE" (5 bytes), 11 reserved bytes, text count, image count
//   24 text count + image count records of 264 bytes: 260 bytes of UTF-8 name
//      (NUL-terminated inside the 260), 4 bytes of length
//   then the data of every text entry, then of every image entry, back to back.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "player/skin/SkinKey.h"

namespace skin {

class SkinPack {
 public:
  static constexpr int kHeaderSize = 24;
  static constexpr int kRecordSize = 264;
  static constexpr int kNameSize = 260;
  static constexpr const char* kFileName = "VXUDE.PACK";

  struct Record {
    std::string name;  // the name bytes before the NUL
    int32_t length = 0;
  };

  SkinPack() = default;
  SkinPack(const SkinPack&) = delete;
  SkinPack& operator=(const SkinPack&) = delete;

  // Reads "VXUDE.PACK" from the suite's data folder (beside the running
  // program in the build tree, <prefix>/share/torvane installed).
  bool Load();
  // Reads the archive at `path` (tools and tests). Anything but a regular
  // file (a FIFO, a device, a folder) is refused without being opened.
  bool LoadFile(const QString& path);
  // Reads an archive held in memory.
  bool LoadBytes(const QByteArray& bytes);

  // The NUL-terminated data of the first text entry named exactly `name`, or null.
  const char* FindText(const char* name) const;
  int ImageCount() const { return int(images_.size()); }
  // The data of image entry `index`, its UTF-16 name and length; null (outputs
  // unchanged) when the index is out of range.
  const char* ImageAt(int index, SkinKey* name, int32_t* length = nullptr) const;

  // The tables as read, in file order (zero-length entries included).
  const std::vector<Record>& TextRecords() const { return textRecords_; }
  const std::vector<Record>& ImageRecords() const { return imageRecords_; }
  // The text entries that were read, in table order (name, data without the NUL).
  int TextCount() const { return int(texts_.size()); }
  const std::string& TextNameAt(int index) const { return texts_[size_t(index)].name; }
  const std::string& TextDataAt(int index) const { return texts_[size_t(index)].data; }

 private:
  struct TextEntry {
    std::string name;
    std::string data;  // c_str() is the NUL-terminated text
  };
  struct ImageEntry {
    SkinKey name;
    int32_t length;
    qsizetype offset;  // into file_
  };
  void Clear();

  QByteArray file_;
  std::vector<Record> textRecords_;
  std::vector<Record> imageRecords_;
  std::vector<TextEntry> texts_;
  std::vector<ImageEntry> images_;
};

}  // namespace skin
