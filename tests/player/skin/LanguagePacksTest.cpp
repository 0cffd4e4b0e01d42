// The Japanese and English packs hold the same keys: the same entries, and
// in each description and skin the same titles, control texts and messages.
// Every text a user reads in the English pack is English, and every key of
// the English texts file is one the default pack has. A key added to one
// pack (or to skin/en/texts.xml) without the other fails here.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <map>
#include <set>

#include "player/skin/SkinPack.h"
#include "tests/support/TestSupport.h"

namespace skin {

namespace {

// "file: kind id" -> the text a user reads there.
using Texts = std::map<std::string, QString>;

bool HasJapanese(const QString& s) {
  static const QRegularExpression kana(QStringLiteral("[\\x{3040}-\\x{30ff}\\x{4e00}-\\x{9fff}]"));
  return s.contains(kana);
}

// The readable texts of one description or skin: its window title, each
// control's text, each message's title and comment.
void CollectTexts(const std::string& file, const std::string& xml, Texts* out) {
  QXmlStreamReader r(QByteArray::fromStdString(xml));
  std::vector<QString> path;
  QString control, message;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement()) {
      const QString name = r.name().toString();
      if (name == u"control") control = r.attributes().value(QStringLiteral("id")).toString();
      if (name == u"message") message = r.attributes().value(QStringLiteral("id")).toString();
      QString key;
      if (name == u"title" && !path.empty() && path.back() == u"property")
        key = QStringLiteral("title");
      if (name == u"text" && !path.empty() && path.back() == u"control")
        key = QStringLiteral("control ") + control;
      if ((name == u"title" || name == u"comment") && !path.empty() && path.back() == u"message")
        key = QStringLiteral("message ") + message + u' ' + name;
      path.push_back(name);
      if (!key.isEmpty()) {
        const QString text = r.readElementText();
        path.pop_back();
        if (!text.isEmpty()) (*out)[file + ": " + key.toStdString()] = text;
      }
    } else if (r.isEndElement()) {
      if (!path.empty()) path.pop_back();
    }
  }
  ASSERT_FALSE(r.hasError()) << file << ": " << r.errorString().toStdString();
}

struct Pack {
  SkinPack pack;
  Texts texts;
  std::vector<std::string> entries;
};

void Load(const char* name, Pack* p) {
  ASSERT_TRUE(p->pack.LoadFile(QStringLiteral(VX_BIN_DIR) + u'/' + QLatin1String(name))) << name;
  for (int i = 0; i < p->pack.TextCount(); ++i) {
    p->entries.push_back("text " + p->pack.TextNameAt(i));
    CollectTexts(p->pack.TextNameAt(i), p->pack.TextDataAt(i), &p->texts);
  }
  for (int i = 0; i < p->pack.ImageCount(); ++i) {
    SkinKey key;
    p->pack.ImageAt(i, &key);
    p->entries.push_back("image " + key.Text().toStdString());
  }
}

std::set<std::string> Keys(const Texts& t) {
  std::set<std::string> k;
  for (const auto& [key, text] : t) k.insert(key);
  return k;
}

class LanguagePacks : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ja_ = new Pack;
    en_ = new Pack;
    Load("VXUDE.PACK", ja_);
    Load("VXUDE_en.PACK", en_);
  }
  static void TearDownTestSuite() {
    delete ja_;
    delete en_;
  }
  static Pack* ja_;
  static Pack* en_;
};
Pack* LanguagePacks::ja_ = nullptr;
Pack* LanguagePacks::en_ = nullptr;

TEST_F(LanguagePacks, HoldTheSameEntriesAndTextKeys) {
  EXPECT_EQ(ja_->entries, en_->entries);
  ASSERT_FALSE(ja_->texts.empty());
  for (const std::string& k : Keys(ja_->texts))
    EXPECT_TRUE(en_->texts.count(k)) << "the English pack has no " << k;
  for (const std::string& k : Keys(en_->texts))
    EXPECT_TRUE(ja_->texts.count(k)) << "the Japanese pack has no " << k;
}

// A Japanese text left in the English pack is a key skin/en/texts.xml lacks.
TEST_F(LanguagePacks, EveryTextOfTheEnglishPackIsEnglish) {
  int japanese = 0, translated = 0;
  for (const auto& [key, text] : en_->texts) {
    EXPECT_FALSE(HasJapanese(text))
        << key << " is not translated in skin/en/texts.xml: " << text.toStdString();
    if (HasJapanese(ja_->texts[key])) {
      ++japanese;
      if (text != ja_->texts[key]) ++translated;
    }
  }
  EXPECT_GT(japanese, 40);  // the default pack does speak Japanese
  EXPECT_EQ(translated, japanese);
}

// Every key of the English texts file is one the default pack has: a key
// renamed or dropped there leaves no stale translation behind.
TEST_F(LanguagePacks, EveryEnglishTextHasItsKeyInTheDefaultPack) {
  QFile f(QStringLiteral(VX_SOURCE_DIR "/skin/en/texts.xml"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QXmlStreamReader r(&f);
  QString file, message;
  int checked = 0;
  while (!r.atEnd()) {
    r.readNext();
    if (!r.isStartElement()) continue;
    const QString name = r.name().toString();
    const auto id = [&] { return r.attributes().value(QStringLiteral("id")).toString(); };
    std::string key;
    if (name == u"file") file = r.attributes().value(QStringLiteral("name")).toString();
    if (file.endsWith(u".svg")) continue;
    if (name == u"message") message = id();
    if (name == u"control") key = "control " + id().toStdString();
    if (name == u"title" && message.isEmpty()) key = "title";
    if ((name == u"title" || name == u"comment") && !message.isEmpty())
      key = "message " + message.toStdString() + ' ' + name.toStdString();
    if (name == u"file") message.clear();
    if (key.empty()) continue;
    ++checked;
    EXPECT_TRUE(ja_->texts.count(file.toStdString() + ": " + key))
        << "skin/en/texts.xml translates " << file.toStdString() << ": " << key
        << ", which the default pack does not have";
  }
  EXPECT_FALSE(r.hasError()) << r.errorString().toStdString();
  EXPECT_GT(checked, 40);
}

// Every picture of the default pack that carries Japanese text has an English
// drawing: its source is translated in skin/en/texts.xml and the pack's
// picture differs from the Japanese one.
TEST_F(LanguagePacks, PicturesWithTextAreDrawnAgainInEnglish) {
  QFile f(QStringLiteral(VX_SOURCE_DIR "/skin/en/texts.xml"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString texts = QString::fromUtf8(f.readAll());
  const QDir images(QStringLiteral(VX_SOURCE_DIR "/skin/default/images"));
  int withText = 0;
  for (const QString& svg : images.entryList({QStringLiteral("*.svg")})) {
    QFile s(images.filePath(svg));
    ASSERT_TRUE(s.open(QIODevice::ReadOnly));
    const QString source = QString::fromUtf8(s.readAll());
    static const QRegularExpression text(QStringLiteral("<text[^>]*>([^<]*)</text>"));
    bool japanese = false;
    for (auto it = text.globalMatch(source); it.hasNext();)
      if (HasJapanese(it.next().captured(1))) japanese = true;
    if (!japanese) continue;
    ++withText;
    EXPECT_TRUE(texts.contains(QStringLiteral("<file name=\"images/") + svg + u'"'))
        << svg.toStdString() << " carries Japanese text and has no English drawing";
    const QString png = svg.left(svg.size() - 4) + QStringLiteral(".png");
    int32_t jaLength = 0, enLength = 0;
    const char* jaData = nullptr;
    const char* enData = nullptr;
    for (int i = 0; i < ja_->pack.ImageCount(); ++i) {
      SkinKey key;
      const char* data = ja_->pack.ImageAt(i, &key, &jaLength);
      if (key.Text() == png) {
        jaData = data;
        enData = en_->pack.ImageAt(i, &key, &enLength);
        break;
      }
    }
    ASSERT_NE(jaData, nullptr) << png.toStdString();
    ASSERT_NE(enData, nullptr) << png.toStdString();
    EXPECT_NE(QByteArray(jaData, jaLength), QByteArray(enData, enLength))
        << png.toStdString() << " is the same picture in both packs";
  }
  EXPECT_GE(withText, 1);
}

}  // namespace

}  // namespace skin
