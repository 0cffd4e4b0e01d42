// vx-svg-render OUTDIR FILE.svg...: draws each SVG at its own size (one SVG
// unit per pixel, so pictures stay crisp at 1x) into OUTDIR/<name>.png.
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vx-svg-render OUTDIR FILE.svg...\n");
    return 2;
  }
  // Must be set before the application object is created, which reads it. This lets the tool run
  // without a display; a platform chosen by the user is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString out = QString::fromLocal8Bit(argv[1]);
  // A bad file is counted and the rest are still drawn; any failure makes the exit status 1.
  int failures = 0;
  for (int i = 2; i < argc; ++i) {
    const QString in = QString::fromLocal8Bit(argv[i]);
    QSvgRenderer svg(in);
    if (!svg.isValid()) {
      std::fprintf(stderr, "vx-svg-render: cannot read %s\n", argv[i]);
      ++failures;
      continue;
    }
    const QSize size = svg.defaultSize();
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    svg.render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
    p.end();
    // Only the last suffix is removed: icons/a.b.svg becomes OUTDIR/a.b.png. Inputs with the same
    // name from different folders share one target.
    const QString target = out + u'/' + QFileInfo(in).completeBaseName() + QStringLiteral(".png");
    if (!img.save(target, "PNG")) {
      std::fprintf(stderr, "vx-svg-render: cannot write %s\n", qPrintable(target));
      ++failures;
    }
  }
  return failures ? 1 : 0;
}
