#pragma once
// Telemetry lines as a recording stores them, and the logs they are made
// from: a lines file, an NMEA log and a G-sensor CSV.

#include <cstdint>
#include <string>
#include <vector>

namespace recording {

struct TelemetryLine {
  uint32_t timeMs = 0;
  std::string bytes;  // the line as stored, 8-bit, no line end
};

struct LogReadResult {
  bool opened = false;
  std::string error;  // why it was not opened or not read to its end
  int taken = 0;
  int malformed = 0;       // lines skipped because they could not be read
  int firstMalformed = 0;  // 1-based line number of the first of them
};

// Lines file: one line per telemetry line, "<ms><TAB><bytes>". A line end
// (LF or CR LF) is not part of the bytes; empty lines are ignored.
LogReadResult ReadLinesFile(const std::string& path, std::vector<TelemetryLine>& out);
// NMEA log: every $..RMC sentence becomes a "G" line (the sentence without
// its '$', checksum kept) at its time relative to the log's first RMC
// sentence. Other sentences are ignored; an RMC sentence whose time or date
// cannot be read is malformed.
LogReadResult ReadNmeaLog(const std::string& path, std::vector<TelemetryLine>& out);
// G-sensor CSV: "<ms>,<x g>,<y g>,<z g>" per line; a first line that does not
// start with a number is a header.
LogReadResult ReadGSensorCsv(const std::string& path, std::vector<TelemetryLine>& out);

// The G-sensor line in its fixed-position layout: "MX:+0.50Y:-1.00Z:+0.25"
// (values at positions 3-7, 10-14, 17-21, in g, clamped to +-9.99).
std::string GSensorLine(double xg, double yg, double zg);
// "G" + an RMC sentence (without '$') for a fix; `utcSeconds` is seconds
// since 1970 in UTC, latitude/longitude in signed decimal degrees.
std::string RmcLine(int64_t utcSeconds, int millis, bool valid, double latitude, double longitude,
                    double speedKmh, double courseDeg);
// "P" + the recording text.
std::string TextLine(const std::string& text);

// Sorts by time, keeping the order of lines with equal times.
void SortLines(std::vector<TelemetryLine>& lines);

}  // namespace recording
