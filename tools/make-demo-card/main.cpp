// make-demo-card DIR: a card-like folder tree to try the suite on. The
// category folders hold recordings of a simulated drive through central
// Tokyo and on the Haneda expressway (front 1280x720 and rear 640x360, with
// G-sensor and GPS telemetry), "SETTING" is empty, and "logs" holds a month of
// daily drive logs of both kinds for the analyser.
#include <sys/stat.h>

#include <QDate>
#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/drive-log-sim/RouteDrive.h"
#include "tools/make-recording/RecordingWriter.h"
#include "tools/make-recording/TelemetryLines.h"

namespace {

// Builds the demo tree in stages: folders, simulated drives, a table of Plan rows, and one
// RecordingOrder per row, which worker threads then turn into files. A Plan cuts a stretch out of
// one drive, so recordings that follow each other show one continuous journey, with picture and
// telemetry taken from the same samples. The drives and orders are finished before the first
// thread starts; the workers share two atomic counters and a print lock. Meanwhile the main thread
// writes the daily logs, then joins the workers and derives the exit code.
struct Plan {
  const char* folder;
  const char* prefix;
  int drive;       // 0 city, 1 expressway, 2 parked
  double from;     // seconds into the drive
  double seconds;  // length
  bool rear = true;
  const char* password = nullptr;
  bool telemetry = true;
  recording::AudioSource::Kind audio = recording::AudioSource::Kind::None;
  bool pcm = false;
};

// A folder that already exists is accepted, so the tool can run again on the same tree; a plain
// file of that name is not. Only the last part of the path is created, so its parent must exist.
bool MakeDir(const std::string& path) {
  if (mkdir(path.c_str(), 0755) == 0) return true;
  struct stat st {};
  return errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// localEpoch holds local clock time counted as if it were UTC, so gmtime_r gives back the local
// digits whatever the machine's time zone. The city drive's start with prefix NORM gives
// NORM140503_103000.mp4.
std::string Name(const char* prefix, int64_t localEpoch) {
  std::time_t t = static_cast<std::time_t>(localEpoch);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s%02d%02d%02d_%02d%02d%02d.mp4", prefix, tm.tm_year % 100,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  int jobs = 2;
  int fps = 30;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--jobs" && i + 1 < argc) {
      jobs = std::clamp(std::atoi(argv[++i]), 1, 64);
    } else if (a == "--fps" && i + 1 < argc) {
      fps = std::clamp(std::atoi(argv[++i]), 1, 60);
    } else if (a == "-h" || a == "--help") {
      std::printf("usage: make-demo-card DIR [--jobs N] [--fps N]\n");
      return 0;
    } else if (!a.empty() && a[0] != '-' && dir.empty()) {
      dir = a;
    } else {
      std::fprintf(
          stderr,
          "make-demo-card: unknown argument '%s'\nusage: make-demo-card DIR [--jobs N] [--fps N]\n",
          a.c_str());
      return 2;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "usage: make-demo-card DIR [--jobs N] [--fps N]\n");
    return 2;
  }
  // The empty entry comes first because it is DIR itself, which the others need as their parent.
  for (const char* sub : {"", "/NORMAL", "/EVENT", "/EVENT_N", "/SETTING", "/logs"}) {
    if (!MakeDir(dir + sub)) {
      std::fprintf(stderr, "make-demo-card: cannot create the folder '%s%s'\n", dir.c_str(), sub);
      return 1;
    }
  }
  auto started = std::chrono::steady_clock::now();

  // The drives of the demo day, 3 May 2014 (local time, nine hours ahead of UTC).
  const int64_t cityStart = drivelogsim::EpochSeconds(2014, 5, 3, 10, 30, 0);
  const int64_t expressStart = drivelogsim::EpochSeconds(2014, 5, 3, 11, 10, 0);
  const int64_t parkedStart = drivelogsim::EpochSeconds(2014, 5, 3, 11, 45, 0);
  drivelogsim::DriveOptions city;
  city.seed = 20140503;
  city.laps = 1;
  city.maxSeconds = 400;
  city.hardBrakesAt = {76.0, 152.0};
  city.redLightChance = 0.6;
  drivelogsim::DriveOptions express;
  express.seed = 7;
  express.maxSeconds = 400;
  express.driverFactor = 1.36;  // a little above the limit: up to about 109 km/h
  std::vector<drivelogsim::Sample> drives[3] = {
      drivelogsim::Simulate(drivelogsim::TokyoCityLoop(), city),
      drivelogsim::Simulate(drivelogsim::HanedaExpressway(), express),
      {}};
  // Parked at Haneda: standing still, engine idling.
  {
    drivelogsim::Sample last = drives[1].empty() ? drivelogsim::Sample{} : drives[1].back();
    // 400 samples at 0.1 s cover 40 seconds, more than the 20 the parked recording uses; position
    // and heading stay those of the last expressway sample.
    for (int i = 0; i < 400; ++i) {
      drivelogsim::Sample s = last;
      s.t = i * 0.1;
      s.speedKmh = 0;
      s.axG = s.ayG = 0;
      s.azG = 1.0;
      drives[2].push_back(s);
    }
  }
  const int64_t starts[3] = {cityStart, expressStart, parkedStart};

  // The event recordings start ten seconds before each hard braking.
  std::vector<double> brakes;
  // One braking can mark many samples in a row; those within five seconds of the last one kept are
  // passed over. The loop after it fills the list up to two, so brakes[0] and brakes[1] exist:
  // with none found they are 70 and 130.
  for (const drivelogsim::Sample& s : drives[0])
    if (s.hardBraking && (brakes.empty() || s.t - brakes.back() > 5.0)) brakes.push_back(s.t);
  while (brakes.size() < 2) brakes.push_back(brakes.empty() ? 70.0 : brakes.back() + 60.0);
  // Rounded down to a whole second, as Plan starts are cast to whole epoch seconds: a braking at
  // 76.3 s gives a recording from 66 s. Near the start of the drive it is held at 0.
  const double event1 = std::max(0.0, std::floor(brakes[0]) - 10.0);
  const double event2 = std::max(0.0, std::floor(brakes[1]) - 10.0);

  using K = recording::AudioSource::Kind;
  std::vector<Plan> plans = {
      {"NORMAL", "NORM", 0, 0, 30, true, nullptr, true, K::Tone, false},
      {"NORMAL", "NORM", 0, 30, 30},
      {"NORMAL", "NORM", 0, 60, 30},
      {"NORMAL", "NORM", 0, 90, 35},
      {"NORMAL", "NORM", 0, 125, 25, false},  // front camera only
      {"NORMAL", "NORM", 0, 150, 30},
      {"NORMAL", "NORM", 1, 120, 40},                    // expressway
      {"EVENT", "EVNT", 0, event1, 20, true, "QX0503"},  // hard braking, with a recording password
      {"EVENT", "EVNT", 0, event2, 20, true, nullptr, true, K::Tone, true},
      {"EVENT_N", "EVTN", 2, 0, 20, true, nullptr, false},  // parked, no telemetry
  };

  std::vector<recording::RecordingOrder> orders;
  for (const Plan& p : plans) {
    const std::vector<drivelogsim::Sample>& samples = drives[p.drive];
    const int64_t localStart = starts[p.drive] + static_cast<int64_t>(p.from);
    recording::RecordingOrder order;
    order.output = dir + "/" + p.folder + "/" + Name(p.prefix, localStart);
    order.durationSeconds = p.seconds;
    order.fps = fps;
    order.encoderThreads = 1;
    std::vector<float> speeds;
    for (const drivelogsim::Sample& s : samples) {
      double rel = std::round((s.t - p.from) * 10.0) / 10.0;  // on the 100 ms grid
      // The range is half open, so a sample at 30.0 s is left out of the recording from 0 to 30
      // and becomes time 0 of the next.
      if (rel < 0.0 || rel >= p.seconds) continue;
      uint32_t ms = static_cast<uint32_t>(std::lround(rel * 1000));
      // Only whole seconds pass, giving one speed per second, so the index in speeds is the second
      // of the recording. This stands before the telemetry test so that the parked recording still
      // gets a speed for its picture.
      if (std::fabs(rel - std::round(rel)) < 0.05) speeds.push_back(static_cast<float>(s.speedKmh));
      if (!p.telemetry) continue;
      order.lines.push_back({ms, recording::GSensorLine(s.axG, s.ayG, s.azG)});
      if (std::fabs(rel - std::round(rel)) < 0.05) {
        // Local time is nine hours ahead, so 10:30:00 is written as 01:30:00 UTC.
        int64_t utc = localStart - 9 * 3600 + std::llround(rel);
        order.lines.push_back(
            {ms, recording::RmcLine(utc, 0, true, s.lat, s.lon, s.speedKmh, s.courseDeg)});
      }
    }
    if (p.password) order.lines.push_back({0, recording::TextLine(p.password)});
    recording::SortLines(order.lines);
    recording::VideoSource front;
    front.kind = recording::VideoSource::Kind::Pattern;
    front.width = 1280;
    front.height = 720;
    front.style = recording::PatternStyle::Road;
    front.label = "FRONT";
    front.stampStart = localStart;
    front.speedKmh = speeds;
    order.front = front;
    if (p.rear) {
      recording::VideoSource rear = front;
      rear.width = 640;
      rear.height = 360;
      rear.label = "REAR";
      rear.rearView = true;
      order.rear = rear;
    }
    order.audio.kind = p.audio;
    order.audio.pcm = p.pcm;
    orders.push_back(std::move(order));
  }

  // The recordings, `jobs` at a time, each encoder on one thread.
  std::atomic<size_t> next{0};
  std::atomic<int> failures{0};
  std::mutex print;
  auto worker = [&] {
    // next++ hands each index to one worker alone, so no order is written twice; with more jobs
    // than orders the extra threads end at once.
    for (size_t i = next++; i < orders.size(); i = next++) {
      std::string error;
      recording::WriteReport report;
      bool ok = recording::WriteRecording(orders[i], &error, &report);
      std::lock_guard<std::mutex> lock(print);
      if (ok) {
        std::printf("%s: %d video stream(s), %d telemetry line(s)\n", orders[i].output.c_str(),
                    report.videoStreams, report.textSamples);
      } else {
        std::fprintf(stderr, "make-demo-card: %s: %s\n", orders[i].output.c_str(), error.c_str());
        ++failures;
      }
    }
  };
  std::vector<std::thread> threads;
  for (int j = 0; j < jobs; ++j) threads.emplace_back(worker);

  int logs = 0;
  QString logError;
  const bool logsWritten = drivelogsim::WriteRouteMonth(
      QString::fromStdString(dir + "/logs"), QDate(2014, 5, 1), 31, 31, &logs, &logError);
  // Joined before any return below: destroying a joinable std::thread ends the program, and
  // failures is final only after this.
  for (std::thread& t : threads) t.join();
  if (!logsWritten) {
    std::fprintf(stderr, "make-demo-card: %s\n", qPrintable(logError));
    return 1;
  }
  std::printf("%s/logs: %d daily drive logs (GPS and CSV, May 2014)\n", dir.c_str(), logs);
  double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("done in %.1f s\n", secs);
  return failures ? 1 : 0;
}
