// Makes the thumbnail of each recording given (the front camera at 1 s,
// decoded and scaled, then cached) into a fresh cache folder, then lists
// them again from the cache; prints the wall time of each pass in seconds
// and the decodes each needed, as "make S DECODES" and "cached S DECODES".
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

#include "player/review/Thumbnails.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_thumbnails CACHE_DIR RECORDING...\n");
    return 2;
  }
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  QDir(folder).removeRecursively();
  for (const char* pass : {"make", "cached"}) {
    review::ThumbnailCache cache(folder);
    QElapsedTimer t;
    t.start();
    for (int i = 2; i < argc; ++i) {
      QString error;
      if (cache.Get(QString::fromLocal8Bit(argv[i]), &error).isNull()) {
        std::fprintf(stderr, "%s: %s\n", argv[i], qPrintable(error));
        return 1;
      }
    }
    std::printf("%s %.3f %d\n", pass, t.nsecsElapsed() / 1e9, cache.Decodes());
  }
  return 0;
}
