#include "tests/player/telemetry/RecordingTools.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace telemetry {

int RunProgram(const QString& program, const QStringList& args, QString* errors) {
  std::vector<std::string> argv8 = {program.toStdString()};
  for (const QString& a : args) argv8.push_back(a.toStdString());
  std::vector<char*> argv;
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
  if (errors)
    *errors = QString::fromStdString(vxtest::ReadFileBytes(QString::fromStdString(errPath)));
  unlink(errPath.c_str());
  if (rc != 0 || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int MakeRecording(const QStringList& args, QString* errors) {
  return RunProgram(QStringLiteral(VX_BIN_DIR "/make-recording"), args, errors);
}

QString WriteLinesFile(const vxtest::TempDir& dir, const std::vector<Line>& lines) {
  std::string text;
  for (const Line& l : lines) text += std::to_string(l.time) + "\t" + l.bytes + "\n";
  QString path = dir.file(QStringLiteral("lines.txt"));
  vxtest::WriteFileBytes(path, text);
  return path;
}

}  // namespace telemetry
