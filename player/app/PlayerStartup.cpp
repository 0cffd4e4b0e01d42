/*
 * Handles the graphics environment around the making of the application object, and loads the skin
 * resources. SetGraphicsAttributes runs before that object exists, and its result goes to
 * ForgetGraphicsEnvironment afterwards. LoadPlayerResources stops at the first step that fails and
 * reports which one it was.
 */
#include "player/app/PlayerStartup.h"

#include <QCoreApplication>
#include <QOpenGLContext>
#include <memory>

#include "player/skin/ApplicationDescription.h"
#include "player/skin/ImageCache.h"
#include "player/skin/SkinKey.h"
#include "player/skin/SkinPack.h"

namespace app {

// An unset or blank value gives false; case and outer spaces are ignored, so " Software " counts
// as software.
bool MapDrawnThroughGpu(const QByteArray& quickBackend) {
  const QByteArray b = quickBackend.trimmed().toLower();
  return !b.isEmpty() && b != "software" && b != "softwarecontext";
}

bool SetGraphicsAttributes() {
  if (MapDrawnThroughGpu(qgetenv("QT_QUICK_BACKEND"))) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return false;
  }
  // A value the user set, even an empty one, is kept, and false stops ForgetGraphicsEnvironment
  // from removing it.
  if (qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION")) return false;
  qputenv("QT_XCB_GL_INTEGRATION", "none");
  return true;
}

void ForgetGraphicsEnvironment(bool set) {
  if (!set) return;
  // The X11 platform reads the variable when OpenGL is first asked about,
  // not when it starts: asked now, it settles on none for the whole run.
  QOpenGLContext::supportsThreadedOpenGL();
  qunsetenv("QT_XCB_GL_INTEGRATION");
}

const char* ResultName(ResourceResult r) {
  switch (r) {
    case ResourceResult::kOk:
      return "ok";
    case ResourceResult::kNoPack:
      return "no skin pack";
    case ResourceResult::kNoDescription:
      return "no application description";
    case ResourceResult::kNoImages:
      return "skin pictures not loaded";
    case ResourceResult::kNoMainSkin:
      return "no main window skin";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}

// *mainSkin is cleared first and assigned last, so it stays null on every failure. Earlier steps
// are not undone when a later one fails.
ResourceResult LoadPlayerResources(const QString& programFolder,
                                   skin::ApplicationDescription* description, const char** mainSkin,
                                   const char* packFile) {
  *mainSkin = nullptr;
  // On the heap so that it can be released before the function ends.
  auto pack = std::make_unique<skin::SkinPack>();
  if (!pack->LoadFile(programFolder + QLatin1Char('/') + QLatin1String(packFile)))
    return ResourceResult::kNoPack;
  if (!description->Load(pack.get(), programFolder)) return ResourceResult::kNoDescription;
  if (!skin::ImageCache::Instance().AddPackImages(pack.get())) return ResourceResult::kNoImages;
  // The pack's bytes are no longer needed: texts and pictures are copied.
  pack.reset();
  const char* text = description->FindSkinText(skin::SkinKey("MAIN"));
  // A missing text and an empty one are the same failure.
  if (!text || !*text) return ResourceResult::kNoMainSkin;
  *mainSkin = text;
  return ResourceResult::kOk;
}

}  // namespace app
