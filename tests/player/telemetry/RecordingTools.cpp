/*
 * Runs child programs for the tests and supplies the drive lines their recordings carry.
 * SampleLines builds the list, WriteLinesFile stores it in a temporary directory, and that path
 * goes into the arguments for MakeRecording, which works through RunProgram. RunProgram blocks
 * until the child has ended, so its output can be read on return.
 */
#include "tests/player/telemetry/RecordingTools.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace telemetry {

int RunProgram(const QString& program, const QStringList& args, QString* errors) {
  std::vector<std::string> argv8 = {program.toStdString()};
  for (const QString& a : args) argv8.push_back(a.toStdString());
  std::vector<char*> argv;
  // These pointers go into argv8's strings, so argv8 must be complete first: a later push_back
  // could move them.
  for (std::string& a : argv8) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string errPath;
  const int errFd = vxtest::MakeTempFile("vx-run-err", &errPath);
  if (errFd < 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = -1;
  if (rc == 0) waitpid(pid, &status, 0);
  close(errFd);
  // Read after waitpid, once the child has written everything; a file, unlike a pipe, cannot fill
  // up and block it.
  if (errors)
    *errors = QString::fromStdString(vxtest::ReadFileBytes(QString::fromStdString(errPath)));
  unlink(errPath.c_str());
  if (rc != 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int MakeRecording(const QStringList& args, QString* errors) {
  return RunProgram(QStringLiteral(VX_BIN_DIR "/make-recording"), args, errors);
}

std::vector<Line> SampleLines() {
  std::vector<Line> lines;
  lines.push_back({0, "P12AB3456"});
  for (uint32_t t = 0; t < 2500; t += 100) {
    char m[64];
    // Cast before the minus, since negating an unsigned value would wrap; t = 800 gives
    // MX:+0.10Y:-0.20Z:+1.00.
    std::snprintf(m, sizeof m, "MX:%+5.2fY:%+5.2fZ:%+5.2f", static_cast<int>(t % 700) / 1000.0,
                  -static_cast<int>(t % 300) / 1000.0, 1.0);
    lines.push_back({t, m});
    if (t % 1000 == 0) {
      char g[128];
      std::snprintf(g, sizeof g,
                    "GPRMC,0830%02u.000,A,3539.%04u,N,13945.1234,E,%u.0,90.0,030514,,,A*00",
                    t / 1000, 1000 + t, 10 + t / 100);
      lines.push_back({t, g});
    }
  }
  // Follows the 2400 ms line, so the list is not in time order; sort it stably before comparing.
  lines.push_back({1234, "X\xe9\xfc\tbytes kept as they are"});
  lines.push_back({2345, "Mlast"});
  return lines;
}

QString WriteLinesFile(const vxtest::TempDir& dir, const std::vector<Line>& lines) {
  std::string text;
  for (const Line& l : lines) text += std::to_string(l.time) + "\t" + l.bytes + "\n";
  QString path = dir.file(QStringLiteral("lines.txt"));
  vxtest::WriteFileBytes(path, text);
  return path;
}

}  // namespace telemetry
