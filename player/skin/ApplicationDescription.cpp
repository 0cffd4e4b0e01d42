/*
 * Reads the application's XML description from a skin pack and answers lookups from what it found:
 * brand, models, font, paths, card folders, skin texts and messages. Both Load overloads end in
 * LoadText, which walks the document once, in a fixed order, and fills the members as it goes. A
 * missing required element ends the walk through Refuse, so after a false return the members read
 * before that point are already set. The path helpers and MessageCatalogue serve that walk and can
 * be used without it.
 */
#include "player/skin/ApplicationDescription.h"

#include <tinyxml2.h>

#include <cstring>

#include "platform/ProgramFolder.h"
#include "player/skin/SkinGrammar.h"
#include "player/skin/SkinLog.h"
#include "player/skin/SkinPack.h"
#include "player/skin/XmlWalk.h"

namespace skin {

using tinyxml2::XMLElement;
using namespace xml;

namespace {
// Splits at either kind of slash and resolves "." and ".." by text alone, without asking the file
// system. The loop runs one step past the last character so that the final part is taken too. A
// ".." with nothing left to remove is dropped.
QStringList Components(const QString& path) {
  QStringList kept;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= path.size(); ++i) {
    if (i < path.size() && path[i] != u'\\' && path[i] != u'/') continue;
    const QStringView part = QStringView(path).mid(start, i - start);
    start = i + 1;
    if (part.isEmpty() || part == u".") continue;
    if (part == u"..") {
      if (!kept.isEmpty()) kept.removeLast();
      continue;
    }
    kept.append(part.toString());
  }
  return kept;
}

// A null pointer gives a null QString, so the result of Text can be passed straight in.
QString Utf8(const char* s) { return QString::fromUtf8(s); }
}  // namespace

// Components loses the leading slash, so it is noted first and put back: "/opt/app/skin\..\img/"
// becomes "/opt/app/img".
QString NormalisePath(const QString& path) {
  const bool absolute = path.startsWith(u'/') || path.startsWith(u'\\');
  const QString joined = Components(path).join(u'/');
  return absolute ? u'/' + joined : joined;
}

// A leading separator is not put back here: "\skin/img\..\a.bmp" becomes "skin\a.bmp".
QString NormaliseWindowsPath(const QString& path) { return Components(path).join(u'\\'); }

// A null title or comment means "not given": a new message gets an empty text for it, a known one
// keeps what it has. A later definition so replaces only the parts it brings.
void MessageCatalogue::Define(const SkinKey& key, const QString* title, const QString* comment) {
  auto it = messages_.find(key);
  if (it == messages_.end()) {
    messages_.emplace(key, MessageText{title ? *title : QString(), comment ? *comment : QString()});
    return;
  }
  if (title) it->second.title = *title;
  if (comment) it->second.comment = *comment;
}

const MessageText* MessageCatalogue::Find(const SkinKey& key) const {
  const auto it = messages_.find(key);
  return it == messages_.end() ? nullptr : &it->second;
}

namespace {
// Returns false in every case, so a failed check can log its reason and leave in one statement.
bool Refuse(const char* why) {
  qCWarning(lcSkin, "application description refused: %s", why);
  return false;
}
}  // namespace

bool ApplicationDescription::Load(const SkinPack* pack) {
  return Load(pack, platform::DataFolder());
}

// The pack must exist here because the description itself comes out of it; LoadText also takes a
// null pack, and then leaves out the skin texts.
bool ApplicationDescription::Load(const SkinPack* pack, const QString& programFolder) {
  if (!pack) return Refuse("no skin pack");
  if (!pack->FindText(kEntryName)) return Refuse("the pack has no \"Application_k7qx.xml\"");
  return LoadText(pack->FindText(kEntryName), pack, programFolder);
}

bool ApplicationDescription::LoadText(const char* text, const SkinPack* pack,
                                      const QString& programFolder) {
  programFolder_ = programFolder;
  if (!text) return Refuse("no text");
  // The document lives only for this call and tinyxml2's text pointers end with it, so brand,
  // paths and other values are converted to QString as they are read.
  tinyxml2::XMLDocument doc;
  // A parse error is not a failure by itself: the walk fails where a required
  // element is missing.
  doc.Parse(text, std::strlen(text));
  const XMLElement* root = Root(doc);
  if (!root) return Refuse("no root element");
  const XMLElement* essential = root->FirstChildElement("essential");
  const XMLElement* scripts = root->FirstChildElement("scripts");
  if (!essential || !scripts) return Refuse(essential ? "no <scripts>" : "no <essential>");

  // These ids are defined with empty texts, so Find returns an entry for them even when the
  // description has no such message.
  static const char* const kBuiltIn[] = {
      "error-no-srcfilter", "error-no-vidfilter",   "error-remove-disk", "error-invalid-stream",
      "error-no-internet",  "error-no-selectfile",  "error-copy-file",   "question-dedicate-disk",
      "question-want-quit", "question-want-settime"};
  for (const char* k : kBuiltIn) messages_.Define(SkinKey(k), nullptr, nullptr);

  // essential
  const char* brand = Text(essential->FirstChildElement("brand"));
  if (!brand) return Refuse("no <brand> text");
  brand_ = Utf8(brand);

  const XMLElement* models = essential->FirstChildElement("models");
  if (!models) return Refuse("no <models>");
  for (const XMLElement* m = models->FirstChildElement("model"); m;
       m = m->NextSiblingElement("model"))
    if (const char* t = Text(m)) models_.append(Utf8(t));
  if (models_.isEmpty()) return Refuse("no <model> with a text");

  const XMLElement* font = essential->FirstChildElement("font");
  if (!font) return Refuse("no <font>");
  // A missing or unreadable size leaves fontSize_ as it was; the check after it then refuses a
  // value below 0.
  if (const char* size = Attr(font, "size")) {
    bool ok = false;
    const int v = skin::LeadingInt(size, &ok);
    if (ok) fontSize_ = v;
  }
  if (fontSize_ < 0) return Refuse("no font size of 0 or more");
  const char* face = Text(font);
  if (!face) return Refuse("no font face");
  fontFace_ = Utf8(face);

  const XMLElement* extension = essential->FirstChildElement("extension");
  if (!extension) return Refuse("no <extension>");
  // The element is required but its text is not: an empty one adds no extensions.
  if (const char* ext = Text(extension))
    for (std::string_view t : skin::SplitList(ext))
      extensions_.append(QString::fromUtf8(t.data(), qsizetype(t.size())));

  if (const char* s = Text(essential->FirstChildElement("site"))) site_ = Utf8(s);
  if (const char* s = Text(essential->FirstChildElement("updatesite"))) updateSite_ = Utf8(s);

  const XMLElement* path = essential->FirstChildElement("path");
  if (!path) return Refuse("no <path>");
  // The script, image and map paths are taken relative to the program folder: "/opt/app" with
  // "skin\image" gives "/opt/app/skin/image".
  const QString base = programFolder_ + u'/';
  const char* script = Text(path->FirstChildElement("script"));
  if (!script) return Refuse("no <path><script>");
  scriptPath_ = NormalisePath(base + Utf8(script));
  const char* image = Text(path->FirstChildElement("image"));
  if (!image) return Refuse("no <path><image>");
  imagePath_ = NormalisePath(base + Utf8(image));
  if (imagePath_.isEmpty()) return Refuse("an empty image folder");
  const char* map = Text(path->FirstChildElement("map"));
  if (!map) return Refuse("no <path><map>");
  mapPath_ = NormalisePath(base + Utf8(map));
  if (mapPath_.isEmpty()) return Refuse("an empty map page path");
  // Unlike the three paths before them, the config and time paths are stored as written, neither
  // joined to the program folder nor normalised, and must not be empty.
  const char* config = Text(path->FirstChildElement("config"));
  if (!config || !*config) return Refuse("no <path><config>");
  configPath_ = Utf8(config);
  const char* time = Text(path->FirstChildElement("time"));
  if (!time || !*time) return Refuse("no <path><time>");
  timePath_ = Utf8(time);

  const XMLElement* sdcard = essential->FirstChildElement("sdcard");
  if (!sdcard) return Refuse("no <sdcard>");
  for (const XMLElement* d = sdcard->FirstChildElement("dir"); d;
       d = d->NextSiblingElement("dir")) {
    const char* id = Attr(d, "id");
    if (!id) continue;
    // The position in this table is the code CategoryFolder is asked for, "manual" being 3, so
    // reordering it would change what callers get. Other ids are ignored.
    static const char* const kIds[] = {"normal", "event", "event_n", "manual", "motion"};
    for (int code = 0; code < 5; ++code) {
      if (std::strcmp(id, kIds[code]) != 0) continue;
      // A recognised folder without text names no folder: stored as empty.
      const char* name = Text(d);
      cardFolders_[code] = name ? Utf8(name) : QString();
    }
  }

  // scripts: which pack entry holds the skin of each dialog.
  for (const XMLElement* s = scripts->FirstChildElement("script"); s;
       s = s->NextSiblingElement("script")) {
    const tinyxml2::XMLAttribute* first = s->FirstAttribute();
    // Only the first attribute is looked at: a script element with another attribute before target
    // is skipped without a warning.
    if (!first || std::strcmp(first->Name(), "target") != 0) continue;
    const SkinKey key(first->Value());
    const char* entry = Text(s);
    const char* skinText = pack && entry ? pack->FindText(entry) : nullptr;
    if (!skinText) {
      // Without a pack no entry can be found, so the warning is kept for a pack that lacks the
      // named one. Either way the load goes on.
      if (pack)
        qCWarning(lcSkin, "skin %s left out: the pack has no entry \"%s\"", first->Value(),
                  entry ? entry : "");
      continue;
    }
    skinTexts_.emplace(key, SkinText{entry, skinText});
  }

  if (const XMLElement* messages = root->FirstChildElement("messages")) {
    for (const XMLElement* m = messages->FirstChildElement("message"); m;
         m = m->NextSiblingElement("message")) {
      const char* id = Attr(m, "id");
      if (!id || !*id) continue;
      const XMLElement* t = m->FirstChildElement("title");
      const XMLElement* c = m->FirstChildElement("comment");
      // An element that is there but holds no text gives an empty text.
      QString title, comment;
      if (t) title = Utf8(Text(t));
      if (c) comment = Utf8(Text(c));
      // A child element that is absent passes null and leaves the earlier text; one that is
      // present but empty clears it.
      messages_.Define(SkinKey(id), t ? &title : nullptr, c ? &comment : nullptr);
    }
  }
  return true;
}

// Null when no skin was stored under the name. The pointer leads into text held by this object, so
// it must not be used after the object is gone.
const char* ApplicationDescription::FindSkinText(const SkinKey& skinName) const {
  const auto it = skinTexts_.find(skinName);
  return it == skinTexts_.end() ? nullptr : it->second.text.c_str();
}

// The comparison is exact, case included: "AVI" does not match a listed "avi".
bool ApplicationDescription::HasExtension(const QString& extension) const {
  if (extension.isEmpty()) return false;
  for (const QString& e : extensions_)
    if (e == extension) return true;
  return false;
}

// An unknown code and a folder listed without a name both give an empty string, so callers cannot
// tell them apart.
QString ApplicationDescription::CategoryFolder(int code) const {
  const auto it = cardFolders_.find(code);
  return it == cardFolders_.end() ? QString() : it->second;
}

}  // namespace skin
