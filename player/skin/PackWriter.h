#pragma once
// Writes a skin pack archive (the layout SkinPack reads): text entries in the
// order they were added, then image entries.

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

namespace skin {

class PackWriter {
 public:
  // False (and nothing added) for a name of 260 bytes or more, a name holding
  // a NUL byte, or data too long for a 32-bit length.
  bool AddText(const std::string& name, const QByteArray& data);
  bool AddImage(const std::string& name, const QByteArray& data);
  // The archive; false with `error` set when it cannot be written (no text or
  // no image entry, or a total size beyond what the lengths can describe).
  bool Build(QByteArray* out, QString* error = nullptr) const;

  int TextCount() const { return int(texts_.size()); }
  int ImageCount() const { return int(images_.size()); }
  static QString NameError(const std::string& name);

 private:
  struct Entry {
    std::string name;
    QByteArray data;
  };
  bool Add(std::vector<Entry>& list, const std::string& name, const QByteArray& data);
  std::vector<Entry> texts_;
  std::vector<Entry> images_;
};

}  // namespace skin
