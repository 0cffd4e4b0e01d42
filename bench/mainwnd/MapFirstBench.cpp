// bench_map_first PAGE ahead|shown|prepared
//   The player's map control on the real browser engine (offscreen), one
//   first map per process:
//   ahead – the engine made and the page loaded as soon as the control
//           exists, as the window did at its start before the engine was made
//           on demand: prints the time from the control's making until the
//           page has loaded (the cost the start paid, whether or not a map
//           was ever shown);
//   shown – the page asked for while the control has no place on screen (as
//           the window asks at its start), then the control shown: prints
//           the time from showing it until the page has loaded (what a user
//           who shows the map for the first time waits when the engine was
//           not readied);
//   prepared – as shown, but the engine readied first as the window readies
//           it once a recording with positions plays online
//           (VxWebBrowser::PrepareEngine, then the window's start goes on
//           for 2 s): prints the time from showing the map until the page
//           has loaded.
//   Both print the process's peak memory at the end, with the map loaded.
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "player/controls/web/VxWebBrowser.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 3 || (std::strcmp(argv[2], "ahead") != 0 && std::strcmp(argv[2], "shown") != 0 &&
                    std::strcmp(argv[2], "prepared") != 0)) {
    std::fprintf(stderr, "usage: bench_map_first PAGE ahead|shown|prepared\n");
    return 2;
  }
  const bool ahead = std::strcmp(argv[2], "ahead") == 0;
  const bool prepared = std::strcmp(argv[2], "prepared") == 0;
  const QUrl page = controls::VxWebBrowser::PageUrl(QString::fromLocal8Bit(argv[1]));
  QWidget window;
  window.resize(800, 600);
  window.show();
  QElapsedTimer clock;
  clock.start();
  controls::VxWebBrowser map(&window);
  QSignalSpy loaded(&map, &controls::VxWebBrowser::DocumentLoaded);
  qint64 from = 0;
  if (ahead) {
    map.setGeometry(0, 0, 400, 300);
    map.show();
    map.View();  // the engine now, as the control made it with itself
    map.Navigate(page);
  } else {
    map.setGeometry(0, 0, 0, 0);
    map.show();
    map.Navigate(page);
    if (prepared) controls::VxWebBrowser::PrepareEngine();
    QElapsedTimer settle;  // the window goes on with its start
    settle.start();
    while (settle.elapsed() < (prepared ? 2000 : 200))
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (prepared && !controls::VxWebBrowser::EngineLoaded()) {
      std::fprintf(stderr, "bench_map_first: the engine was not readied in 2 s\n");
      return 1;
    }
    if (map.HasView()) {
      std::fprintf(stderr, "bench_map_first: the engine was made before the map was shown\n");
      return 1;
    }
    from = clock.elapsed();
    map.setGeometry(0, 0, 400, 300);
  }
  if (!loaded.wait(30000) || !loaded.at(0).at(0).toBool()) {
    std::fprintf(stderr, "bench_map_first: the page did not load\n");
    return 1;
  }
  const qint64 ms = clock.elapsed() - from;
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  std::printf("first_map_ms %lld peak_mb %ld\n", static_cast<long long>(ms), u.ru_maxrss / 1024);
  return 0;
}
