// recording-info: what a recording holds and its telemetry exactly as the
// player reads it, for users and for checking our reader against others.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "player/telemetry/StreamSource.h"
#include "player/telemetry/TextData.h"

using telemetry::CGPSData;
using telemetry::CGSensorData;
using telemetry::CTextData;
using telemetry::PinKind;
using telemetry::StreamPin;
using telemetry::StreamSource;

namespace {

const char kUsage[] =
    "usage: recording-info FILE [--streams] [--telemetry] [--at T]... [--gpx]\n"
    "  --streams    container, duration, video, audio and text tracks (the default)\n"
    "  --telemetry  the records as the player parses them, one per line:\n"
    "               M,<time>,<x>,<y>,<z>\n"
    "               G,<time>,<valid>,<year>,<month>,<day>,<hour>,<minute>,<second>,\n"
    "                 <latitude>,<longitude>,<speed>,<course>\n"
    "               P,<text>\n"
    "  --at T       speed and map position the player shows at T ms\n"
    "  --gpx        the valid fixes as a GPX 1.1 track\n";

// Encodes each 16-bit unit by its size as one, two or three bytes. 0x00E9 becomes C3 A9: 0xE9 >> 6
// is 3, added to C0, and the low six bits 0x29 are added to 80. 0x3042 takes the last branch and
// becomes E3 81 82.
std::string Utf8(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Prints the container, then one line per pin in the source's order, then a line for each kind of
// track that is absent, so a missing track is stated and not just left out.
void PrintStreams(const StreamSource& s) {
  std::printf("container: %s\n", s.ContainerName().c_str());
  // Converted to double before the division, which keeps the milliseconds: 61,500 prints as
  // 61.500.
  std::printf("duration: %.3f s\n", static_cast<double>(s.DurationMs()) / 1000.0);
  int audio = 0;
  for (const StreamPin& p : s.Pins()) {
    if (p.kind == PinKind::Video) {
      std::printf("%s: %s %dx%d %.3f fps\n", p.name.c_str(), p.codec.c_str(), p.width, p.height,
                  p.frameRate);
    } else {
      // Every pin that is not video is reported as audio and counted here for the "audio: none"
      // line.
      ++audio;
      std::printf("%s: %s %s, %d Hz, %d channel(s)\n", p.name.c_str(), p.codec.c_str(),
                  p.pcm ? "PCM" : "compressed", p.sampleRate, p.channels);
    }
  }
  if (s.VideoPinCount() == 0) std::printf("video: none\n");
  if (audio == 0) std::printf("audio: none\n");
  if (s.HasTextTrack())
    std::printf("text track: yes (%s)\n", s.TextCodec().c_str());
  else
    std::printf("text track: no\n");
}

// Prints all samples, then all fixes, then the text, so lines are grouped by kind and not merged
// by time. Invalid fixes appear too, with their valid field showing it, and the hour is printed as
// stored. The P line depends on what CTextData::Load returned.
void PrintTelemetry(const CTextData& d, bool textTaken) {
  for (const CGSensorData& m : d.GSensorSamples())
    std::printf("M,%u,%d,%d,%d\n", m.time, m.x, m.y, m.z);
  for (const CGPSData& g : d.GpsFixes())
    std::printf("G,%u,%d,%d,%d,%d,%d,%d,%d,%.6f,%.6f,%.4f,%.4f\n", g.time, g.valid, g.year, g.month,
                g.day, g.hour, g.minute, g.second, g.latitude, g.longitude, g.speed, g.course);
  if (textTaken) std::printf("P,%s\n", Utf8(d.GetText()).c_str());
}

// The position is longitude first, the reverse of the G lines and the GPX attributes. The speed
// line is printed even where there is no position.
void PrintAt(const CTextData& d, uint32_t t) {
  std::printf("speed %.4f\n", d.SpeedAt(t));
  auto pos = d.PositionAt(t);
  if (pos)
    std::printf("position %.6f %.6f\n", pos->longitude, pos->latitude);
  else
    std::printf("position none\n");
}

// Writes a complete GPX document with a single segment. With no valid fix the segment is empty,
// but the XML is still well formed.
void PrintGpx(const CTextData& d) {
  std::printf("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  std::printf(
      "<gpx version=\"1.1\" creator=\"recording-info\" "
      "xmlns=\"http://www.topografix.com/GPX/1/1\">\n");
  std::printf("  <trk>\n    <name>recording</name>\n    <trkseg>\n");
  for (const CGPSData& g : d.GpsFixes()) {
    if (!g.valid) continue;
    std::printf("      <trkpt lat=\"%.7f\" lon=\"%.7f\">", g.GetLatitude(), g.GetLongitude());
    // The fix holds the sentence's UTC hour plus nine; the two-digit year
    // pivots at 80 (there were no GPS fixes before 1980).
    int hour = g.hour - 9;
    // 21 becomes 2021 and 94 becomes 1994.
    int year = g.year < 80 ? 2000 + g.year : 1900 + g.year;
    // The time is written only if every part is in range; otherwise the point keeps its place in
    // the track without one. A stored hour of 30 gives 21 UTC, while a stored 5 gives -4 and drops
    // the time. Second 60 is allowed for leap seconds.
    if (g.year >= 0 && g.month >= 1 && g.month <= 12 && g.day >= 1 && g.day <= 31 && hour >= 0 &&
        hour <= 23 && g.minute >= 0 && g.minute <= 59 && g.second >= 0 && g.second <= 60)
      std::printf("<time>%04d-%02d-%02dT%02d:%02d:%02dZ</time>", year, g.month, g.day, hour,
                  g.minute, g.second);
    std::printf("</trkpt>\n");
  }
  std::printf("    </trkseg>\n  </trk>\n</gpx>\n");
}

// Takes a whole decimal number that fits 32 bits and sets *out only on success. An empty string
// fails on *s, and "12x" fails because the conversion stops before the end.
bool ParseTime(const char* s, uint32_t* out) {
  char* end = nullptr;
  unsigned long long v = std::strtoull(s, &end, 10);
  // strtoull accepts a minus sign and wraps the value, hence the test of the first character. On
  // overflow it returns its largest value, which the 32-bit limit refuses.
  if (!*s || *end != '\0' || v > 0xFFFFFFFFull || s[0] == '-') return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

// Returns 0 on success, 1 when the file cannot be read and 2 for wrong arguments. All arguments
// are checked before the file is touched.
int main(int argc, char** argv) {
  std::string file;
  bool streams = false, telemetry = false, gpx = false;
  std::vector<uint32_t> times;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--streams") {
      streams = true;
    } else if (a == "--telemetry") {
      telemetry = true;
    } else if (a == "--gpx") {
      gpx = true;
    } else if (a == "--at") {
      uint32_t t = 0;
      // The value must parse as a time, so "--at --gpx" is an error and does not swallow the next
      // option.
      if (i + 1 >= argc || !ParseTime(argv[i + 1], &t)) {
        std::fprintf(stderr, "recording-info: --at needs a time in ms (0 to 4294967295)\n");
        return 2;
      }
      ++i;
      times.push_back(t);
    } else if (!a.empty() && a[0] == '-') {
      std::fputs(kUsage, stderr);
      std::fprintf(stderr, "recording-info: unknown option '%s'\n", a.c_str());
      return 2;
    } else if (file.empty()) {
      file = a;
    } else {
      std::fprintf(stderr, "recording-info: one file at a time\n");
      return 2;
    }
  }
  if (file.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  // Without any request the stream report is the default; asking for telemetry, times or GPX alone
  // leaves it out.
  if (!streams && !telemetry && !gpx && times.empty()) streams = true;

  // A FIFO or device would block the open for ever: only regular files (also
  // behind a link) are recordings.
  struct stat st {};
  // If stat itself fails, the run goes on so that Load can report the reason.
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    std::fprintf(stderr, "recording-info: '%s' is not a regular file\n", file.c_str());
    return 1;
  }
  StreamSource source;
  source.SetOption(false);
  if (!source.Load(file, streams)) {
    // The reason as the reader gives it: "permission denied" tells the user to
    // fix the file's rights, not to look for another program.
    std::fprintf(stderr, "recording-info: '%s': %s\n", file.c_str(),
                 telemetry::LoadResultName(source.LastLoadResult()));
    return 1;
  }
  if (streams) PrintStreams(source);
  // For the stream report alone the telemetry is never loaded.
  if (!telemetry && !gpx && times.empty()) return 0;
  if (streams) {
    // The stream report looked into packets; read the lines from a fresh open.
    if (!source.Load(file, false)) return 1;
  }
  CTextData data;
  bool textTaken = data.Load(source);
  if (telemetry) PrintTelemetry(data, textTaken);
  // Times are answered in the order given, repeats included.
  for (uint32_t t : times) PrintAt(data, t);
  // Comes last, so other requested reports stand before the XML; for a file that parses as GPX,
  // ask for --gpx alone.
  if (gpx) PrintGpx(data);
  return 0;
}
