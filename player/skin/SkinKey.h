#pragma once
// The name of a skin, a message, a skinned control or an image. Keys compare
// by their UTF-16 text, code unit by code unit, case-sensitive.

#include <QString>
#include <string_view>

namespace skin {

class SkinKey {
 public:
  SkinKey() = default;
  explicit SkinKey(const QString& text) : text_(text) {}
  // From the UTF-8 text of a skin or description document.
  explicit SkinKey(const char* utf8) : text_(utf8 ? QString::fromUtf8(utf8) : QString()) {}
  explicit SkinKey(std::string_view utf8)
      : text_(QString::fromUtf8(utf8.data(), qsizetype(utf8.size()))) {}

  const QString& Text() const { return text_; }
  bool IsEmpty() const { return text_.isEmpty(); }

  friend bool operator==(const SkinKey& a, const SkinKey& b) {
    return QStringView(a.text_).compare(QStringView(b.text_), Qt::CaseSensitive) == 0;
  }
  friend bool operator<(const SkinKey& a, const SkinKey& b) {
    return QStringView(a.text_).compare(QStringView(b.text_), Qt::CaseSensitive) < 0;
  }

 private:
  QString text_;
};

}  // namespace skin
