#pragma once
// Recordings made at test time for the reader tests: make-recording, ffmpeg
// and the lines a recording is written with.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace telemetry {

struct Line {
  uint32_t time;  // ms from the recording's start
  std::string bytes;
};

// Runs a program (found on PATH when it has no folder) and waits for it; its
// error output goes to `errors`. The exit code, or -1 when it did not run or
// end normally.
int RunProgram(const QString& program, const QStringList& args, QString* errors = nullptr);

// The build's make-recording with `args`.
int MakeRecording(const QStringList& args, QString* errors = nullptr);

// A drive's worth of lines, in the order written: 10 Hz G-sensor, 1 Hz GPS,
// the password, two lines at the same time, 8-bit characters and a tab
// inside a line.
std::vector<Line> SampleLines();

// The lines as make-recording's --lines file ("<ms>\t<line>" a line) in
// `dir`; its path.
QString WriteLinesFile(const vxtest::TempDir& dir, const std::vector<Line>& lines);

}  // namespace telemetry
