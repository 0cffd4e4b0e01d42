#pragma once
// The parsed application description "Application_k7qx.xml" of the skin pack:
// brand and models, the default font of skinned texts, the recording
// extensions, the paths of the map page and of the card's files, the card's
// recording folders, the skin text of every dialog and the message catalogue.

#include <QString>
#include <QStringList>
#include <map>
#include <string>

#include "player/skin/SkinKey.h"

namespace skin {

class SkinPack;

// Normalises a path: split at "\" and "/", empty and "." components dropped,
// ".." removes the nearest kept component. The components are joined with "/"
// and a leading separator of the input is kept, because on this platform an
// absolute folder must stay absolute.
QString NormalisePath(const QString& path);
// The same rules joined with "\" and without any leading separator: the form
// the camera's own (Windows-style) paths take, e.g. "\\server\share\x" gives
// "server\share\x".
QString NormaliseWindowsPath(const QString& path);

struct MessageText {
  QString title;
  QString comment;
  // A message is shown only when both texts are non-empty.
  bool IsPresent() const { return !title.isEmpty() && !comment.isEmpty(); }
};

class MessageCatalogue {
 public:
  // Inserts a key when it is new (absent texts empty); for a known key only
  // the given texts replace the earlier ones.
  void Define(const SkinKey& key, const QString* title, const QString* comment);
  const MessageText* Find(const SkinKey& key) const;
  int Count() const { return int(messages_.size()); }
  const std::map<SkinKey, MessageText>& All() const { return messages_; }

 private:
  std::map<SkinKey, MessageText> messages_;
};

// Card folder categories (the `id` of a `dir` element).
enum CardFolder : int {
  kFolderNormal = 0,
  kFolderEvent = 1,
  kFolderEventN = 2,
  kFolderManual = 3,
  kFolderMotion = 4
};

class ApplicationDescription {
 public:
  static constexpr const char* kEntryName = "Application_k7qx.xml";

  // Fills the description from the pack, with the suite's data folder (the
  // running program's folder in the build tree) as the base of the folder
  // paths, so the map page is found where it is installed.
  bool Load(const SkinPack* pack);
  // The same with a given program folder (tools and tests).
  bool Load(const SkinPack* pack, const QString& programFolder);
  // Parses a description text directly (fuzzing); skin texts come from `pack`
  // when one is given.
  bool LoadText(const char* text, const SkinPack* pack, const QString& programFolder);

  const char* FindSkinText(const SkinKey& skinName) const;
  const MessageText* FindMessage(const SkinKey& key) const { return messages_.Find(key); }
  bool HasExtension(const QString& extension) const;
  QString CategoryFolder(int code) const;

  const QString& Brand() const { return brand_; }
  const QStringList& Models() const { return models_; }
  const QString& ProgramFolderPath() const { return programFolder_; }
  const QString& ImageFolderPath() const { return imagePath_; }
  const QString& ScriptFolderPath() const { return scriptPath_; }
  const QString& MapPagePath() const { return mapPath_; }
  const QString& ConfigPath() const { return configPath_; }
  const QString& TimePath() const { return timePath_; }
  const QString& VersionText() const { return version_; }
  const QString& ReleaseDateText() const { return releaseDate_; }
  const QString& DefaultFontFace() const { return fontFace_; }
  int DefaultFontSize() const { return fontSize_; }
  const QString& Site() const { return site_; }
  const QString& UpdateSite() const { return updateSite_; }
  const QStringList& Extensions() const { return extensions_; }
  const MessageCatalogue& Messages() const { return messages_; }

  struct SkinText {
    std::string entryName;
    std::string text;
  };
  const std::map<SkinKey, SkinText>& SkinTexts() const { return skinTexts_; }

 private:
  QString brand_;
  QStringList models_;
  QString programFolder_;
  QString imagePath_, scriptPath_, mapPath_, configPath_, timePath_;
  QString version_ = QStringLiteral("v4.5.0");
  QString releaseDate_ = QStringLiteral("2014年 09月 01日");
  QString fontFace_ = QStringLiteral("Arial");
  int fontSize_ = -1;
  QString site_, updateSite_;
  std::map<SkinKey, SkinText> skinTexts_;
  MessageCatalogue messages_;
  std::map<int, QString> cardFolders_;
  QStringList extensions_;
};

}  // namespace skin
