/*
 * Picks the function for the set named on the command line and gives the sets their common SVG
 * drawing, file reading and error report. The set's result becomes the exit code, while a missing
 * or unknown set name prints the usage and gives 2.
 */
#include "tools/render-art/RenderArt.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>
#include <cstring>

namespace renderart {

bool RenderSvg(const QByteArray& svg, QSize size, const QString& png, Drawing drawing) {
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return false;
  QImage image(size, drawing == Drawing::Smooth ? QImage::Format_ARGB32_Premultiplied
                                                : QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, so it must be cleared before drawing.
  image.fill(Qt::transparent);
  {
    // The inner block ends the painter before the image is saved.
    QPainter p(&image);
    if (drawing == Drawing::Smooth) {
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
    }
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
  }
  return image.save(png, "PNG");
}

QSize DefaultSize(const QByteArray& svg) {
  QSvgRenderer renderer(svg);
  return renderer.isValid() ? renderer.defaultSize() : QSize();
}

bool ReadWhole(const QString& path, QByteArray* out) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  *out = f.readAll();
  return true;
}

// The constant 1 lets callers return the report directly as an exit code or add it to a count of
// failures.
int Fail(const char* set, const QString& what) {
  std::fprintf(stderr, "vx-render-art %s: %s\n", set, qPrintable(what));
  return 1;
}

}  // namespace renderart

int main(int argc, char** argv) {
  // Fonts need a GUI application; no display is needed to draw into images.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The platform is chosen in this constructor, so the variable must be set before it. Qt's own
  // options are also taken out of argv here, before the set is read.
  QGuiApplication app(argc, argv);
  const char* set = argc > 1 ? argv[1] : "";
  if (!std::strcmp(set, "files")) return renderart::RenderFiles(argc - 1, argv + 1);
  if (!std::strcmp(set, "grades")) return renderart::RenderGrades(argc - 1, argv + 1);
  if (!std::strcmp(set, "settings")) return renderart::RenderSettings(argc - 1, argv + 1);
  std::fprintf(stderr,
               "usage: vx-render-art files OUTDIR FILE.svg...\n"
               "       vx-render-art grades ARTDIR OUTDIR\n"
               "       vx-render-art settings ARTDIR OUTDIR [TEXTS LANGUAGE]\n");
  return 2;
}
