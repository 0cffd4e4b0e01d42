#pragma once
// The player's start-up steps that need no window: the names it is known
// by, and loading the skin pack, the
// application description and the skin pictures. Start-up shows nothing of
// its own when a step fails (the message texts live in the very pack that
// may have failed): the program ends silently.

#include <QString>

#include "platform/SettingsStore.h"
#include "player/skin/SkinPack.h"

namespace skin {
class ApplicationDescription;
}

namespace app {

// One player per user: the single-instance name.
inline constexpr const char* kInstanceName = "TEMBRIX.MOSKEN.TORVANE";
// The settings store's company key. The names inside it belong to the parts
// that read them (device/Passwords.h, capture/Companions.h, the main window).
inline constexpr const char* kCompany = "VOZeriv Viewer";

// No codec settings are forced: the player decodes through its own media
// graph, and nothing on this platform reads a codec's settings file, so
// writing one would only leave litter in the user's configuration folder.

// Whether a QT_QUICK_BACKEND value has the map's browser drawn through the
// GPU: set, and not the software renderer.
bool MapDrawnThroughGpu(const QByteArray& quickBackend);
// What the player sets before its QApplication is made. With
// MapDrawnThroughGpu(QT_QUICK_BACKEND): the graphics context shared with the
// map's browser engine. Otherwise nothing in the program draws with OpenGL
// (the map draws in software), so the X11 platform is told to load no OpenGL
// at all (QT_XCB_GL_INTEGRATION=none, unless the user set it): the browser
// engine, made for a map, would otherwise load the OpenGL stack just to ask
// what it can do (with a software rasteriser some 50 MB, and 40 ms of the
// first map). Returns whether it set that variable.
bool SetGraphicsAttributes();
// After the QApplication is made: settles the platform's choice (none) and
// removes the variable again when SetGraphicsAttributes set it, so the
// programs the player starts (the analyser, the settings tool) choose for
// themselves.
void ForgetGraphicsEnvironment(bool set);

enum class ResourceResult : int32_t {
  kOk = 0,
  kNoPack = -1,         // "VXUDE.PACK" missing or malformed
  kNoDescription = -2,  // "Application_k7qx.xml" missing or invalid
  kNoImages = -3,       // the pictures could not be decoded into the cache
  kNoMainSkin = -4,     // no (or an empty) skin text for "MAIN"
};
const char* ResultName(ResourceResult r);

// Loads the pack `packFile` from `programFolder` (the suite's data folder),
// the application description from it and every picture into the
// process-wide image cache, then releases the pack. On success `mainSkin`
// points at the "MAIN" skin text, which lives as long as `description`.
ResourceResult LoadPlayerResources(const QString& programFolder,
                                   skin::ApplicationDescription* description, const char** mainSkin,
                                   const char* packFile = skin::SkinPack::kFileName);
// The pack of each language: the default pack speaks Japanese, the English
// pack holds the same keys with English texts and pictures.
inline constexpr const char* kEnglishPackFile = "VXUDE_en.PACK";

}  // namespace app
