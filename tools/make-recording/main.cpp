// make-recording: builds a recording in our format from video files or test
// patterns, optional audio, and telemetry lines from a lines file, an NMEA log,
// a G-sensor CSV and a recording password.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/make-recording/RecordingWriter.h"
#include "tools/make-recording/TelemetryLines.h"

namespace {

const char kUsage[] =
    "usage: make-recording -o OUT.mp4|OUT.mkv [--front FILE | --pattern [WxH]]\n"
    "                      [--rear FILE | --rear-pattern [WxH]] [--duration SECONDS] [--fps N]\n"
    "                      [--codec h264|mjpeg] [--audio none|tone|FILE] [--pcm]\n"
    "                      [--lines FILE] [--nmea FILE] [--gsensor FILE] [--password TEXT]\n"
    "                      [--style bars|road] [--noise] [--bitrate KBPS] [--faststart]\n"
    "                      [--threads N] [--text-group MS]\n"
    "  Without --rear... the recording has one video stream; --pattern without a size\n"
    "  gives 160x90. Output .mp4/.mov (timed text tx3g) or .mkv (S_TEXT/UTF8); .avi has\n"
    "  no telemetry track. The telemetry lines of each second are written together\n"
    "  (--text-group 1000); --text-group 0 interleaves every line at its own time.\n";

// Returns the exit code, so main can report a problem and stop in one statement.
int Fail(const std::string& message) {
  std::fprintf(stderr, "make-recording: %s\n", message.c_str());
  return 2;
}

// Writes w and h only on success, so a caller's defaults survive a refused text. For "640x360" the
// first strtol must stop exactly at the 'x', index 3, and the second at the end of the string. A
// missing number parses as 0 and fails the range check, which also keeps both values small enough
// for the casts to int.
bool ParseSize(const std::string& s, int* w, int* h) {
  size_t x = s.find('x');
  if (x == std::string::npos) return false;
  char* end = nullptr;
  long a = std::strtol(s.c_str(), &end, 10);
  if (end != s.c_str() + x) return false;
  long b = std::strtol(s.c_str() + x + 1, &end, 10);
  if (*end != '\0' || a <= 0 || b <= 0 || a > 100000 || b > 100000) return false;
  *w = static_cast<int>(a);
  *h = static_cast<int>(b);
  return true;
}

// Lets the option loop look at the next argument without consuming it.
bool IsSize(const char* s) {
  int w, h;
  return s && ParseSize(s, &w, &h);
}

// Returns false only when the log could not be opened or read through, which ends the program.
// Malformed lines merely cause a warning, and the lines that were taken stay in the order.
bool Report(const char* what, const std::string& path, const recording::LogReadResult& r) {
  if (!r.opened) {
    std::fprintf(stderr, "make-recording: cannot read the %s: %s\n", what,
                 r.error.empty() ? ("'" + path + "'").c_str() : r.error.c_str());
    return false;
  }
  if (r.malformed > 0)
    std::fprintf(stderr, "make-recording: %s '%s': %d malformed line(s) skipped (first: line %d)\n",
                 what, path.c_str(), r.malformed, r.firstMalformed);
  return true;
}

}  // namespace

// Collects the options into one RecordingOrder, checks what can only be judged once all of them
// are known, appends the telemetry from each source, sorts it and hands the order to
// WriteRecording. Exit code 0 means success or help, 2 any failure reported here.
int main(int argc, char** argv) {
  recording::RecordingOrder order;
  std::string linesPath, nmeaPath, gsensorPath, password;
  bool havePassword = false;
  std::string style = "bars";
  bool noise = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and moves i onto it, so the loop's own ++i
    // continues behind it. Returns false when the option is the last argument.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "-o") {
      if (!value(&order.output)) return Fail("-o needs a file name");
    } else if (a == "--front" || a == "--rear") {
      if (!value(&v)) return Fail(a + " needs a file");
      // File and pattern options fill the same source, so for each camera the last one given
      // decides the kind.
      auto& src = a == "--front" ? order.front : order.rear;
      src.kind = recording::VideoSource::Kind::File;
      src.path = v;
    } else if (a == "--pattern" || a == "--rear-pattern") {
      auto& src = a == "--pattern" ? order.front : order.rear;
      src.kind = recording::VideoSource::Kind::Pattern;
      src.width = 160;
      src.height = 90;
      // The size is optional: "--pattern 640x360" consumes it, "--pattern --fps 25" keeps 160x90,
      // and any other word without a leading dash is an error rather than a silently ignored size.
      if (i + 1 < argc && IsSize(argv[i + 1]))
        ParseSize(argv[++i], &src.width, &src.height);
      else if (i + 1 < argc && argv[i + 1][0] != '-')
        return Fail(a + ": size must look like 640x360");
    } else if (a == "--duration") {
      if (!value(&v)) return Fail("--duration needs seconds");
      char* end = nullptr;
      order.durationSeconds = std::strtod(v.c_str(), &end);
      // Written as !(x > 0) so that NaN is refused too; an empty value parses as 0 and fails the
      // same test. The upper limit is one day.
      if (*end != '\0' || !(order.durationSeconds > 0) || order.durationSeconds > 24 * 3600)
        return Fail("--duration must be a number of seconds above 0");
    } else if (a == "--fps") {
      if (!value(&v)) return Fail("--fps needs a number");
      char* end = nullptr;
      long n = std::strtol(v.c_str(), &end, 10);
      // No separate check for missing digits is needed: an empty value gives 0, which is below the
      // range.
      if (*end != '\0' || n < 1 || n > 240) return Fail("--fps must be between 1 and 240");
      order.fps = static_cast<int>(n);
    } else if (a == "--codec") {
      if (!value(&v)) return Fail("--codec needs h264 or mjpeg");
      if (v == "h264")
        order.codec = recording::VideoCodec::H264;
      else if (v == "mjpeg")
        order.codec = recording::VideoCodec::Mjpeg;
      else
        return Fail("unsupported codec '" + v + "': use h264 or mjpeg");
    } else if (a == "--audio") {
      if (!value(&v)) return Fail("--audio needs none, tone or a file");
      if (v == "none")
        order.audio.kind = recording::AudioSource::Kind::None;
      else if (v == "tone")
        order.audio.kind = recording::AudioSource::Kind::Tone;
      else {
        // Whatever is not "none" or "tone" is taken as a path, so a file with one of those names
        // needs a form such as ./tone.
        order.audio.kind = recording::AudioSource::Kind::File;
        order.audio.path = v;
      }
    } else if (a == "--pcm") {
      order.audio.pcm = true;
    } else if (a == "--lines") {
      if (!value(&linesPath)) return Fail("--lines needs a file");
    } else if (a == "--nmea") {
      if (!value(&nmeaPath)) return Fail("--nmea needs a file");
    } else if (a == "--gsensor") {
      if (!value(&gsensorPath)) return Fail("--gsensor needs a file");
    } else if (a == "--password") {
      if (!value(&password)) return Fail("--password needs a text");
      havePassword = true;
    } else if (a == "--style") {
      if (!value(&style) || (style != "bars" && style != "road"))
        return Fail("--style must be bars or road");
    } else if (a == "--faststart") {
      order.indexFirst = true;
    } else if (a == "--noise") {
      noise = true;
    } else if (a == "--bitrate") {
      if (!value(&v)) return Fail("--bitrate needs kbit/s");
      // atoi gives 0 for text without a leading number, which the range check then refuses.
      order.bitrateKbps = std::atoi(v.c_str());
      if (order.bitrateKbps < 1 || order.bitrateKbps > 200000)
        return Fail("--bitrate must be 1 to 200000 kbit/s");
    } else if (a == "--text-group") {
      if (!value(&v)) return Fail("--text-group needs milliseconds");
      char* end = nullptr;
      long ms = std::strtol(v.c_str(), &end, 10);
      // Here 0 is a valid setting, so the test for no digits at all is needed; without it an empty
      // value would pass as 0 and turn grouping off.
      if (end == v.c_str() || *end != '\0' || ms < 0 || ms > 60000)
        return Fail("--text-group must be 0 to 60000 ms");
      order.textGroupMs = static_cast<int>(ms);
    } else if (a == "--threads") {
      if (!value(&v)) return Fail("--threads needs a number");
      order.encoderThreads = std::atoi(v.c_str());
    } else {
      std::fputs(kUsage, stderr);
      return Fail("unknown argument '" + a + "'");
    }
  }
  if (order.output.empty()) {
    std::fputs(kUsage, stderr);
    return Fail("no output file (-o)");
  }
  if (order.front.kind == recording::VideoSource::Kind::None)
    return Fail("no front video: give --front FILE or --pattern");
  // Style and noise go to both cameras after the loop, so their place among the options does not
  // matter.
  for (auto* src : {&order.front, &order.rear}) {
    src->style = style == "road" ? recording::PatternStyle::Road : recording::PatternStyle::Bars;
    src->noise = noise;
  }
  if (order.rear.kind != recording::VideoSource::Kind::None) order.rear.rearView = true;
  if (order.audio.pcm && order.audio.kind == recording::AudioSource::Kind::None)
    std::fprintf(stderr, "make-recording: --pcm without --audio: no audio written\n");

  // Each reader appends to order.lines before Report looks at its result. The sequence of sources
  // here also settles which line comes first when times are equal, as the later sort is stable.
  if (!linesPath.empty() &&
      !Report("lines file", linesPath, recording::ReadLinesFile(linesPath, order.lines)))
    return 2;
  if (!nmeaPath.empty() &&
      !Report("NMEA log", nmeaPath, recording::ReadNmeaLog(nmeaPath, order.lines)))
    return 2;
  if (!gsensorPath.empty() &&
      !Report("G-sensor CSV", gsensorPath, recording::ReadGSensorCsv(gsensorPath, order.lines)))
    return 2;
  // The flag tells an empty password, which is an error, from one that was not given.
  if (havePassword) {
    if (password.empty() || password.find('\0') != std::string::npos)
      return Fail("--password must not be empty");
    // Only a warning: the password is still stored in full.
    if (password.size() > 7)
      std::fprintf(
          stderr, "make-recording: the player reads only the first 7 characters of the password\n");
    // Appended last at time 0, so after sorting it follows the other lines that also have time 0.
    order.lines.push_back({0, recording::TextLine(password)});
  }
  // The writer expects lines in time order, but the sources were appended one after another: NMEA
  // lines at 0 and 1000 and G-sensor lines at 0 and 100 end up as 0 (NMEA), 0 (G-sensor), 100,
  // 1000.
  recording::SortLines(order.lines);

  {
    std::string lower = order.output;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 can be where char is signed. Only this copy is lowered; the output name
    // keeps its spelling.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".avi") == 0 && !order.lines.empty())
      std::fprintf(stderr,
                   "make-recording: AVI carries no telemetry track: %zu line(s) not written\n",
                   order.lines.size());
  }
  std::string error;
  recording::WriteReport report;
  if (!recording::WriteRecording(order, &error, &report)) return Fail(error);
  // The counts come from the writer's report, so they tell what was written rather than what was
  // asked for.
  std::printf("%s: %d video stream(s)%s%s, %s, %d telemetry line(s)\n", order.output.c_str(),
              report.videoStreams, report.frontRemuxed ? ", front remuxed" : "",
              report.rearRemuxed ? ", rear remuxed" : "",
              report.audio ? (order.audio.pcm ? "PCM audio" : "AAC audio") : "no audio",
              report.textSamples);
  return 0;
}
