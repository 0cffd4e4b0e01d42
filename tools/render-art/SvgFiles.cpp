// vx-render-art files OUTDIR FILE.svg...: draws each SVG at its own size (one
// SVG unit per pixel, so pictures stay crisp at 1x) into OUTDIR/<name>.png.
#include <QFileInfo>

#include "tools/render-art/RenderArt.h"

namespace renderart {

int RenderFiles(int argc, char** argv) {
  if (argc < 3) return Fail("files", QStringLiteral("usage: files OUTDIR FILE.svg..."));
  const QString out = QString::fromLocal8Bit(argv[1]);
  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    const QString in = QString::fromLocal8Bit(argv[i]);
    QByteArray svg;
    if (!ReadWhole(in, &svg)) {
      failures += Fail("files", QStringLiteral("cannot read ") + in);
      continue;
    }
    const QString target = out + u'/' + QFileInfo(in).completeBaseName() + QStringLiteral(".png");
    const QSize size = DefaultSize(svg);
    if (size.isEmpty() || !RenderSvg(svg, size, target, Drawing::Plain))
      failures +=
          Fail("files", QStringLiteral("cannot draw ") + in + QStringLiteral(" into ") + target);
  }
  return failures ? 1 : 0;
}

}  // namespace renderart
