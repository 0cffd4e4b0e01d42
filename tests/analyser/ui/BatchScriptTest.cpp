// The script that carries a day's route steps to the map page: the same
// text QJsonDocument gives for the same lists, for every byte a log's text
// can hold.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <string>
#include <vector>

#include "analyser/ui/Explorer.h"

namespace {

// The lists as QJsonDocument writes them, Latin-1 bytes read as characters.
QString ListsThroughQJson(const std::vector<std::vector<std::string>>& lists) {
  QJsonArray outer;
  for (const auto& args : lists) {
    QJsonArray inner;
    for (const auto& s : args) inner.append(QString::fromLatin1(s.data(), qsizetype(s.size())));
    outer.append(inner);
  }
  return QString::fromUtf8(QJsonDocument(outer).toJson(QJsonDocument::Compact));
}

TEST(BatchCallScript, CarriesTheListsAsQJsonWritesThem) {
  std::vector<std::vector<std::string>> everyByte;
  for (int b = 0; b < 256; ++b) {
    // Appended rather than `"x" + std::string(...)`: GCC 12 at -O3 reports
    // that operator+ as an overlapping memcpy (-Wrestrict), a false alarm
    // that fails Release builds with -Werror.
    std::string prefixed(1, 'x');
    prefixed += char(b);
    everyByte.push_back({std::string(1, char(b)), prefixed});
  }
  const std::vector<std::vector<std::vector<std::string>>> cases = {
      {{"37.5854", "127.0250", "37.5860", "127.0261"}, {"-37.5854", "-127.0250", "0.0000", "0"}},
      everyByte,
      {{"\"quoted\"", "back\\slash", "tab\tnew\nline", "\xe9t\xe9 \xff"}},
      {{}, {""}, {"", ""}},
      {},
  };
  for (const auto& lists : cases) {
    const QString script = analysisui::BatchCallScript("getDistance", lists);
    const QString tail = QStringLiteral("(\"getDistance\",") + ListsThroughQJson(lists) + u')';
    ASSERT_TRUE(script.endsWith(tail)) << script.right(200).toStdString();
    EXPECT_TRUE(script.startsWith(QStringLiteral("(function(name, lists){")));
  }
}

}  // namespace
