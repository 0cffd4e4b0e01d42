// export-clip: a recording's front or rear camera, or both side by side or
// the rear as a picture in the front's, whole or a time range, with the
// recording's time, speed and position burnt in or cut unchanged, as the
// player's export does it.
#include <sys/stat.h>

#include <QGuiApplication>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/PathBytes.h"
#include "player/capture/OverlayExport.h"
#include "tools/common/ToolCommandLine.h"

namespace {

const char kUsage[] =
    "usage: export-clip FILE OUT [--from S --to S] [--overlay] [--channel front|rear|both|pip]\n"
    "                   [--corner top-left|top-right|bottom-left|bottom-right]\n"
    "  --from S, --to S  the range in seconds (either alone: from the start, to the end)\n"
    "  --overlay         burn the recording's time, speed and position into the picture\n"
    "                    (re-encoded as H.264); without it one camera is cut unchanged,\n"
    "                    starting at the keyframe at or before --from\n"
    "  --channel C       front (the first video stream, the default), rear, both (side by\n"
    "                    side, each at its own size) or pip (the rear small in the front's\n"
    "                    picture); both and pip are re-encoded as H.264\n"
    "  --corner K        the overlay's corner (default top-right, away from the camera's\n"
    "                    own date stamp at the lower left)\n"
    "The sound goes along in every case. OUT is an MP4 file; it is written in full or\n"
    "not at all.\n";

int Usage(const std::string& why) { return toolcli::UsageError("export-clip", kUsage, why); }

}  // namespace

int main(int argc, char** argv) {
  capture::ExportRequest request;
  std::string file, out;
  toolcli::TimeRange range;
  for (int i = 1; i < argc; ++i) {
    std::string why;
    const toolcli::RangeOption ranged = toolcli::TakeRangeOption(argc, argv, &i, &range, &why);
    if (ranged == toolcli::RangeOption::kWrong) return Usage(why);
    if (ranged == toolcli::RangeOption::kTaken) continue;
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--overlay") {
      request.overlay = true;
    } else if (a == "--channel") {
      if (i + 1 >= argc) return Usage("--channel needs front, rear, both or pip");
      const std::string c = argv[++i];
      if (!capture::ParseExportChannel(QString::fromLocal8Bit(c.c_str()), &request.channel))
        return Usage("unknown channel '" + c + "' (front, rear, both or pip)");
    } else if (a == "--corner") {
      if (i + 1 >= argc)
        return Usage("--corner needs top-left, top-right, bottom-left or bottom-right");
      const std::string c = argv[++i];
      if (!capture::ParseOverlayCorner(QString::fromLocal8Bit(c.c_str()), &request.corner))
        return Usage("unknown corner '" + c +
                     "' (top-left, top-right, bottom-left or bottom-right)");
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return Usage("unknown option '" + a + "'");
    } else if (file.empty()) {
      file = a;
    } else if (out.empty()) {
      out = a;
    } else {
      return Usage("one recording and one output only ('" + a + "')");
    }
  }
  if (file.empty() || out.empty()) return Usage("a recording and an output file are needed");
  // Only what was given: the request's own defaults mean the whole recording.
  if (range.hasFrom) request.fromSeconds = range.from;
  if (range.hasTo) request.toSeconds = range.to;
  if (range.Backwards()) return Usage("--to must lie after --from");

  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    std::fprintf(stderr, "export-clip: %s: %s\n", file.c_str(), std::strerror(errno));
    return 1;
  }
  if (!S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "export-clip: %s: not a regular file\n", file.c_str());
    return 1;
  }

  // The overlay's fonts need a QGuiApplication; nothing is shown.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  toolcli::CatchInterrupts();

  // The names as bytes, whatever they are: a recording named with bytes
  // that are not UTF-8 is opened by exactly those bytes.
  request.source = platform::PathFromBytes(file.c_str(), qsizetype(file.size()));
  request.target = platform::PathFromBytes(out.c_str(), qsizetype(out.size()));
  QString error;
  const capture::ExportResult r = capture::ExportRecording(
      request, [](double) { return !toolcli::Interrupted(); }, &error);
  if (r == capture::ExportResult::kCancelled) {
    std::fprintf(stderr, "export-clip: interrupted; %s was not written\n", out.c_str());
    return 1;
  }
  if (r != capture::ExportResult::kDone) {
    std::fprintf(stderr, "export-clip: %s: %s\n", file.c_str(), qPrintable(error));
    return 1;
  }
  return 0;
}
