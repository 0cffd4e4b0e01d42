#pragma once
// vxpack's preview: a skin of a pack drawn into one picture the way the
// player's windows would show it, without a window (a QGuiApplication is
// enough; the offscreen platform will do). Call it from the thread that owns
// the application: it registers the pack's pictures with the shared picture
// cache, which is not guarded for other threads.
#include <QImage>
#include <QSize>
#include <QString>

namespace skin {
class SkinPack;
}

struct PreviewOptions {
  QString skinName;          // a skin the pack's application description names ("main", ...)
  int mode = 0;              // 0 the normal layout (the skin's own size), 1 maximised, ...
  QSize screen{1920, 1080};  // the window size for layouts other than mode 0
  // The state picture every button shows (skin::kState*); a button without
  // a picture for it shows its normal one.
  int buttonState = 0;
  bool sampleTexts = true;  // empty captions show a sample, as the program would fill them
};

// Renders a skin of the pack: background layers of the mode, then every
// control's pictures at its resolved geometry, in the order the windows stack
// them (map, video surfaces, then the controls). `packFolder` is the folder
// the pack was read from (its application description may name files beside
// it). Gives a null image, with *error (never null) telling why, when the
// pack's application description does not load, names no such skin, or the
// skin lacks its property or controls element; a control whose place does
// not resolve to a sane size is left out. Writes nothing.
QImage RenderPreview(const skin::SkinPack& pack, const QString& packFolder, const PreviewOptions& o,
                     QString* error);
