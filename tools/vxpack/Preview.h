#pragma once
#include <QImage>
#include <QSize>
#include <QString>

namespace skin {
class SkinPack;
}

struct PreviewOptions {
  QString skinName;
  int mode = 0;
  QSize screen{1920, 1080};  // the window size for layouts other than mode 0
  int buttonState = 0;       // the state picture every button shows
  bool sampleTexts = true;   // empty captions show a sample, as the program would fill them
};

// Renders a skin of the pack: background layers of the mode, then every
// control's pictures at its resolved geometry. `error` tells why not.
QImage RenderPreview(const skin::SkinPack& pack, const QString& packFolder, const PreviewOptions& o,
                     QString* error);
