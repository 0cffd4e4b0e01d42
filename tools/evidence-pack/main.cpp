// evidence-pack: the folder a user hands to an insurer or the police for a
// stretch of a drive: the clip of both cameras with the overlay and sound,
// the original recordings, the GPS track (GPX) and telemetry (CSV), stills at
// the marked events, a PDF summary and SHA256SUMS (see EvidencePack.h).
#include <signal.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/recordings/Trips.h"
#include "player/review/EvidencePack.h"
#include "tools/common/ToolCommandLine.h"

namespace {

const char kUsage[] =
    "usage: evidence-pack RECORDING... [--trip] [--from S] [--to S] OUT_DIR\n"
    "  RECORDING...      one recording, or the consecutive recordings of one trip in\n"
    "                    order (their clocks end to end)\n"
    "  --trip            the whole trip the one RECORDING given belongs to: the\n"
    "                    recordings of its folder that follow each other with at most\n"
    "                    5 s between them (by the times in their names or telemetry),\n"
    "                    on the trip's clock\n"
    "  --from S, --to S  the range in seconds (default: all of it)\n"
    "OUT_DIR is the pack folder to make; it must not exist. It appears complete or\n"
    "not at all; `sha256sum -c SHA256SUMS` inside it checks every file.\n";

int Usage(const std::string& why) { return toolcli::UsageError("evidence-pack", kUsage, why); }

}  // namespace

int main(int argc, char** argv) {
  review::PackRequest request;
  std::vector<std::string> positional;
  toolcli::TimeRange range;
  bool trip = false;
  for (int i = 1; i < argc; ++i) {
    std::string why;
    const toolcli::RangeOption ranged = toolcli::TakeRangeOption(argc, argv, &i, &range, &why);
    if (ranged == toolcli::RangeOption::kWrong) return Usage(why);
    if (ranged == toolcli::RangeOption::kTaken) continue;
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--trip") {
      trip = true;
    } else if (!a.empty() && a[0] == '-') {
      return Usage("unknown option '" + a + "'");
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() < 2) return Usage("a recording and a pack folder are needed");
  // Only what was given: the request's own defaults mean the whole recording.
  if (range.hasFrom) request.fromSeconds = range.from;
  if (range.hasTo) request.toSeconds = range.to;
  if (range.Backwards()) return Usage("--to must lie after --from");
  if (trip && positional.size() != 2) return Usage("--trip takes one recording");
  for (size_t i = 0; i + 1 < positional.size(); ++i)
    request.recordings.push_back(QString::fromLocal8Bit(positional[i].c_str()));
  request.folder = QString::fromLocal8Bit(positional.back().c_str());
  if (trip) {
    // The trip among the recordings of the folder the recording lies in.
    const QFileInfo given(request.recordings.front());
    if (!given.isFile()) {
      std::fprintf(stderr, "evidence-pack: %s: not a recording\n", positional.front().c_str());
      return 1;
    }
    std::vector<recordings::RecordingSpan> spans;
    for (const QFileInfo& f : given.absoluteDir().entryInfoList(QDir::Files, QDir::Name)) {
      recordings::RecordingSpan span;
      if (f.suffix() == given.suffix() && recordings::ExamineRecording(f.absoluteFilePath(), &span))
        spans.push_back(span);
    }
    request.recordings.clear();
    for (const recordings::Trip& t : recordings::GroupTrips(spans)) {
      bool holds = false;
      for (const recordings::RecordingSpan& s : t.recordings)
        holds |= s.path == given.absoluteFilePath();
      if (!holds) continue;
      for (const recordings::RecordingSpan& s : t.recordings) request.recordings.push_back(s.path);
      request.offsets = t.offsets;
      std::fprintf(stderr, "evidence-pack: the trip of %zu recording(s), %.1f s\n",
                   t.recordings.size(), t.durationSeconds);
    }
    if (request.recordings.empty()) {
      std::fprintf(stderr, "evidence-pack: %s: not a recording\n", positional.front().c_str());
      return 1;
    }
  }

  // The overlay and the summary draw with Qt's fonts; nothing is shown.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  toolcli::CatchInterrupts();
  // A file size limit makes a write fail (and the pack be removed) instead of
  // ending the program with the pack half made.
  signal(SIGXFSZ, SIG_IGN);

  QString error;
  const review::PackResult r = review::MakeEvidencePack(
      request, [](double) { return !toolcli::Interrupted(); }, &error);
  if (r == review::PackResult::kCancelled) {
    std::fprintf(stderr, "evidence-pack: interrupted; %s was not made\n",
                 positional.back().c_str());
    return 1;
  }
  if (r != review::PackResult::kDone) {
    std::fprintf(stderr, "evidence-pack: %s\n", qPrintable(error));
    return 1;
  }
  std::printf("%s\n", positional.back().c_str());
  return 0;
}
