// Any text as the application description, with a pack that holds two skin
// texts for its script elements to find.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "player/skin/ApplicationDescription.h"
#include "player/skin/PackWriter.h"
#include "player/skin/SkinPack.h"

using skin::ApplicationDescription;
using skin::NormalisePath;
using skin::PackWriter;
using skin::SkinKey;
using skin::SkinPack;

namespace {
// Builds the pack in memory on the first call and hands out the same one afterwards. It is static,
// so the pointer given to each run's description stays valid until the process ends.
const SkinPack& Pack() {
  static SkinPack pack;
  static const bool loaded = [] {
    PackWriter w;
    w.AddText("skin_main.xml", "<skin><property/><controls/></skin>");
    w.AddText("a", "x");
    w.AddImage("i.png", "i");
    QByteArray bytes;
    if (!w.Build(&bytes) || !pack.LoadBytes(bytes)) std::abort();
    return true;
  }();
  (void)loaded;
  return pack;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Input bytes need not end in NUL, so they are copied. A NUL inside them still cuts the text:
  // "ab\0cd" is loaded as "ab".
  const std::string text(reinterpret_cast<const char*>(data), size);  // NUL-terminated by c_str()
  ApplicationDescription app;
  app.LoadText(text.c_str(), &Pack(), QStringLiteral("/opt/torvane"));
  (void)app.FindSkinText(SkinKey("MAIN"));
  for (const auto& [key, skin] : app.SkinTexts())
    if (app.FindSkinText(key) != skin.text.c_str()) std::abort();
  // Addresses are compared, so a lookup must return the stored entry itself; an equal copy would
  // abort.
  for (const auto& [key, msg] : app.Messages().All())
    if (app.FindMessage(key) != &msg) std::abort();
  for (const QString& e : app.Extensions())
    if (e.isEmpty() || !app.HasExtension(e)) std::abort();
  // Starts below zero; the results are dropped, so only a crash counts here.
  for (int code = -1; code < 6; ++code) (void)app.CategoryFolder(code);
  // The folder paths are normalised: normalising again changes nothing.
  for (const QString* p : {&app.ImageFolderPath(), &app.ScriptFolderPath(), &app.MapPagePath()})
    if (NormalisePath(*p) != *p) std::abort();
  // Tries the rule on arbitrary text too, with invalid UTF-8 turned into replacement characters
  // first.
  const QString raw = QString::fromUtf8(text.c_str());
  if (NormalisePath(NormalisePath(raw)) != NormalisePath(raw)) std::abort();
  return 0;
}
