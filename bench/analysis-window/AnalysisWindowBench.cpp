// bench_analysis_window DATA gps|csv FROM TO
// Runs the analysis through the real window (offscreen) with the map pages
// beside the program, and prints one line of JSON: the run's wall time (from
// the press of "Verdo" to the filled tabs: lists, labels and the addresses
// the pages answer), when the worker had read the logs, the event loop's
// longest stall while the logs were read and overall, the page round trips,
// and when the pages had also drawn what the fill sent them (the trips by
// speed, the first day's route), which goes on after the tabs are filled.
#include <QApplication>
#include <QDate>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "analyser/ui/Explorer.h"
#include "analyser/ui/TabPages.h"
#include "analyser/ui/VerdoVavudDlg.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_analysis_window DATA gps|csv YYYY-MM-DD YYYY-MM-DD\n");
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QTemporaryDir work;
  analysisui::CVerdo_VavudDlg dlg(work.path(), analysisui::CExplorer::PageFolder());
  dlg.SetShowMessages(false);
  dlg.show();
  for (int tab = 0; tab < 6; ++tab)
    if (!dlg.ListPage(tab)->Map()->WaitLoaded()) {
      std::fprintf(stderr, "bench_analysis_window: the map pages did not load\n");
      return 1;
    }
  dlg.SetDataPath(QString::fromLocal8Bit(argv[1]));
  dlg.SetLogKind(QByteArray(argv[2]) == "gps" ? 0 : 1);
  dlg.FromPicker()->setDate(QDate::fromString(QString::fromLatin1(argv[3]), Qt::ISODate));
  dlg.ToPicker()->setDate(QDate::fromString(QString::fromLatin1(argv[4]), Qt::ISODate));

  // A 2 ms timer: the longest gap between its ticks is the longest time the
  // window could not have answered input.
  QElapsedTimer clock;
  qint64 lastTick = 0, stallReading = 0, stallOverall = 0;
  bool reading = true;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  ticker.setInterval(2);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const qint64 now = clock.elapsed();
    const qint64 gap = now - lastTick;
    lastTick = now;
    stallOverall = std::max(stallOverall, gap);
    if (reading) stallReading = std::max(stallReading, gap);
  });
  // The same 2 ms tick on a thread with nothing else to do: its longest gap
  // is what the machine's own scheduling costs any thread of this process
  // (other developers' load), beside which the window's stall is read.
  std::atomic<bool> ticking{true};
  std::atomic<long long> idleGap{0};
  std::thread idle([&] {
    auto last = std::chrono::steady_clock::now();
    while (ticking) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const auto now = std::chrono::steady_clock::now();
      const long long gap =
          std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count();
      last = now;
      if (gap > idleGap) idleGap = gap;
    }
  });
  qint64 readMs = 0, wall = 0, drawn = 0;
  size_t days = 0;
  std::string firstDistance;
  QObject::connect(&dlg, &analysisui::CVerdo_VavudDlg::runEnded, [&] {
    readMs = clock.elapsed();
    stallReading = std::max(stallReading, readMs - lastTick);
    reading = false;
  });
  QObject::connect(&dlg, &analysisui::CVerdo_VavudDlg::runFinished, [&] {
    wall = clock.elapsed();
    stallOverall = std::max(stallOverall, wall - lastTick);
    // Read now: quitting closes the window, which lets the result go.
    if (const auto* shown = dlg.Shown()) {
      days = shown->rows.size();
      if (!shown->trips.empty()) firstDistance = shown->trips[0].distance;
    }
    ticker.stop();
    ticking = false;
    // A call behind everything the fill sent each page answers once the page
    // has drawn it.
    auto pending = std::make_shared<int>(6);
    for (int tab = 0; tab < 6; ++tab)
      dlg.ListPage(tab)->Map()->CallLater("vxBenchNothing", {}, [&, pending](auto) {
        if (--*pending > 0) return;
        drawn = clock.elapsed();
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
      });
  });
  clock.start();
  ticker.start();
  dlg.RunAnalysis();
  app.exec();
  ticking = false;
  idle.join();
  std::printf(
      "{\"wall_ms\": %lld, \"read_ms\": %lld, \"stall_reading_ms\": %lld, "
      "\"stall_overall_ms\": %lld, \"round_trips\": %d, \"days\": %zu, "
      "\"first_distance\": \"%s\", \"maps_drawn_ms\": %lld, \"idle_thread_gap_ms\": %lld}\n",
      (long long)wall, (long long)readMs, (long long)stallReading, (long long)stallOverall,
      dlg.Bridge().RoundTrips(), days, firstDistance.c_str(), (long long)drawn,
      (long long)idleGap.load());
  if (days == 0)
    std::fprintf(stderr, "bench_analysis_window: no result: %s\n", qPrintable(dlg.LastMessage()));
  return days > 0 ? 0 : 1;
}
