/*
 * Turns three kinds of log into timed telemetry lines and formats such lines from measured values.
 * Each reader loads the whole file through ReadAllLines, appends the lines it accepts to the
 * caller's vector and counts the unreadable ones in its LogReadResult. A bad line does not stop a
 * reader; a file that cannot be opened or read to its end does, and then nothing is appended.
 * Lines are appended in file order, so a caller that mixes logs has to call SortLines afterwards.
 */
#include "tools/make-recording/TelemetryLines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "tools/make-recording/InputFile.h"

namespace recording {
namespace {

// Empty lines are kept, so index plus one is the line number in the file, which the readers report
// for malformed lines.
bool ReadAllLines(const std::string& path, std::vector<std::string>& lines, std::string* error) {
  if (std::string problem = InputFileProblem(path); !problem.empty()) {
    *error = problem;
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "'" + path + "' cannot be opened";
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // getline ends the loop both at the end of the file and on a read error; bad() singles out the
  // error, or a log cut short would pass as complete.
  if (in.bad()) {
    *error = "'" + path + "' could not be read to its end";
    return false;
  }
  return true;
}

bool ParseUnsigned(const std::string& s, uint64_t max, uint64_t* out) {
  // Twelve digits stay far below the 64-bit limit, so v cannot wrap before it is compared with
  // max.
  if (s.empty() || s.size() > 12) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > max) return false;
  *out = v;
  return true;
}

bool ParseDouble(const std::string& s, double* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (!end || *end != '\0' || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

void Malformed(LogReadResult& r, int lineNo) {
  if (r.malformed++ == 0) r.firstMalformed = lineNo;
}

// Empty fields are kept because callers address fields by position: "a,,b" gives three parts. Even
// an empty string gives one part, so f[0] exists.
std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return parts;
}

// Counts days since 1970-01-01 with years that begin in March, which puts the leap day last.
// 2000-01-01 becomes year 1999, era 4, yoe 399, doy 306 and doe 146037, giving 584388 + 146037 -
// 719468 = 10957.
int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

bool TwoDigits(const std::string& s, size_t at, int* out) {
  if (at + 2 > s.size() || s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9')
    return false;
  *out = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

}  // namespace

LogReadResult ReadLinesFile(const std::string& path, std::vector<TelemetryLine>& out) {
  LogReadResult r;
  std::vector<std::string> lines;
  if (!ReadAllLines(path, lines, &r.error)) return r;
  r.opened = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    size_t tab = line.find('\t');
    uint64_t ms = 0;
    // The stored part must be 1 to 1023 bytes long and hold no NUL.
    if (tab == std::string::npos || !ParseUnsigned(line.substr(0, tab), 0xFFFFFFFFull, &ms) ||
        tab + 1 == line.size() || line.find('\0') != std::string::npos ||
        line.size() - tab - 1 >= 1024) {
      Malformed(r, static_cast<int>(i + 1));
      continue;
    }
    out.push_back({static_cast<uint32_t>(ms), line.substr(tab + 1)});
    ++r.taken;
  }
  return r;
}

LogReadResult ReadNmeaLog(const std::string& path, std::vector<TelemetryLine>& out) {
  LogReadResult r;
  std::vector<std::string> lines;
  if (!ReadAllLines(path, lines, &r.error)) return r;
  r.opened = true;
  bool haveFirst = false;
  int64_t firstMs = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    size_t start = line.find('$');
    if (line.empty() || line.find_first_not_of(" \t") == std::string::npos) continue;
    if (start == std::string::npos) {
      Malformed(r, static_cast<int>(i + 1));
      continue;
    }
    line = line.substr(start + 1);
    std::vector<std::string> f = Split(line, ',');
    if (f[0].size() < 5 || f[0].compare(f[0].size() - 3, 3, "RMC") != 0)
      continue;  // other sentence
    int hh, mm, ss, dd, mo, yy;
    // Field 1 holds the time as hhmmss, field 9 the date as ddmmyy. Second 60 is let through for
    // leap seconds. The length limit leaves room for the added "G", so the stored line keeps to
    // the same 1023 bytes as in ReadLinesFile.
    if (f.size() < 10 || !TwoDigits(f[1], 0, &hh) || !TwoDigits(f[1], 2, &mm) ||
        !TwoDigits(f[1], 4, &ss) || !TwoDigits(f[9], 0, &dd) || !TwoDigits(f[9], 2, &mo) ||
        !TwoDigits(f[9], 4, &yy) || hh > 23 || mm > 59 || ss > 60 || mo < 1 || mo > 12 || dd < 1 ||
        dd > 31 || line.size() >= 1023) {
      Malformed(r, static_cast<int>(i + 1));
      continue;
    }
    int millis = 0;
    if (f[1].size() > 7 && f[1][6] == '.') {
      // Parsing starts at the point, so "123519.25" gives 0.25 and 250 ms. A fraction that rounds
      // to 1000 carries into the next second in the sum below.
      double frac = std::atof(f[1].c_str() + 6);
      millis = static_cast<int>(std::lround(frac * 1000.0));
    }
    int64_t ms =
        (DaysFromCivil(2000 + yy, static_cast<unsigned>(mo), static_cast<unsigned>(dd)) * 86400 +
         hh * 3600 + mm * 60 + ss) *
            1000 +
        millis;
    if (!haveFirst) {
      haveFirst = true;
      firstMs = ms;
    }
    int64_t rel = ms - firstMs;
    // Times are unsigned offsets, so a sentence earlier than the first accepted one cannot be
    // stored and counts as malformed.
    if (rel < 0 || rel > 0xFFFFFFFFLL) {
      Malformed(r, static_cast<int>(i + 1));
      continue;
    }
    out.push_back({static_cast<uint32_t>(rel), "G" + line});
    ++r.taken;
  }
  return r;
}

LogReadResult ReadGSensorCsv(const std::string& path, std::vector<TelemetryLine>& out) {
  LogReadResult r;
  std::vector<std::string> lines;
  if (!ReadAllLines(path, lines, &r.error)) return r;
  r.opened = true;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    std::vector<std::string> f = Split(line, ',');
    uint64_t ms = 0;
    double v[3];
    bool ok = f.size() == 4 && ParseUnsigned(f[0], 0xFFFFFFFFull, &ms) &&
              ParseDouble(f[1], &v[0]) && ParseDouble(f[2], &v[1]) && ParseDouble(f[3], &v[2]);
    if (!ok) {
      bool header = i == 0 && !line.empty() && !(line[0] >= '0' && line[0] <= '9');
      if (!header) Malformed(r, static_cast<int>(i + 1));
      continue;
    }
    out.push_back({static_cast<uint32_t>(ms), GSensorLine(v[0], v[1], v[2])});
    ++r.taken;
  }
  return r;
}

std::string GSensorLine(double xg, double yg, double zg) {
  auto value = [](double g) {
    // Clamping first keeps each value five characters wide; 12 would print as +12.00 and push Y
    // and Z out of their positions.
    g = std::clamp(g, -9.99, 9.99);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%+5.2f", g);
    return std::string(buf);
  };
  return "MX:" + value(xg) + "Y:" + value(yg) + "Z:" + value(zg);
}

std::string RmcLine(int64_t utcSeconds, int millis, bool valid, double latitude, double longitude,
                    double speedKmh, double courseDeg) {
  std::time_t t = static_cast<std::time_t>(utcSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  auto nmea = [](double deg, int degDigits, char* out, size_t n) {
    double a = std::fabs(deg);
    int d = static_cast<int>(a);
    double minutes = (a - d) * 60.0;
    // From 59.99995 up, four decimals would print as 60.0000, so the minutes carry into the next
    // degree: latitude 7.9999999 becomes 0800.0000.
    if (minutes >= 59.99995) {
      minutes = 0.0;
      ++d;
    }
    std::snprintf(out, n, "%0*d%07.4f", degDigits, d, minutes);
  };
  char lat[32], lon[32];
  nmea(latitude, 2, lat, sizeof lat);
  nmea(longitude, 3, lon, sizeof lon);
  char body[200];
  std::snprintf(body, sizeof body,
                "GPRMC,%02d%02d%02d.%03d,%c,%s,%c,%s,%c,%.1f,%.1f,%02d%02d%02d,,,A", tm.tm_hour,
                tm.tm_min, tm.tm_sec, millis, valid ? 'A' : 'V', lat, latitude < 0 ? 'S' : 'N', lon,
                longitude < 0 ? 'W' : 'E', speedKmh / 1.852, courseDeg, tm.tm_mday, tm.tm_mon + 1,
                tm.tm_year % 100);
  // The checksum is the XOR of the characters between '$' and '*'. The leading G of the stored
  // line is not part of the sentence and stays out of the sum.
  unsigned char sum = 0;
  for (const char* p = body; *p; ++p) sum ^= static_cast<unsigned char>(*p);
  char line[240];
  std::snprintf(line, sizeof line, "G%s*%02X", body, sum);
  return line;
}

std::string TextLine(const std::string& text) { return "P" + text; }

void SortLines(std::vector<TelemetryLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(), [](const TelemetryLine& a, const TelemetryLine& b) {
    return a.timeMs < b.timeMs;
  });
}

}  // namespace recording
