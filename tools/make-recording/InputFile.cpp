/*
 * Tests a path before it is opened, first for existence, then for its kind, then for read
 * permission; the first failing test words the answer.
 */
#include "tools/make-recording/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace recording {

std::string InputFileProblem(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "'" + path + "': " + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "'" + path + "': not a regular file";
  if (::access(path.c_str(), R_OK) != 0) return "'" + path + "': " + std::strerror(errno);
  return {};
}

}  // namespace recording
