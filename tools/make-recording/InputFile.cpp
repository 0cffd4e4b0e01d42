/*
 * Reports whether a path is a readable regular file, and creates empty temporary files next to a
 * target, giving failures as text.
 */
#include "tools/make-recording/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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

std::string CreateTemporaryBeside(const std::string& path, std::string* error) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The process ID keeps two processes apart and the counter two threads of one: out.mp4 may get
    // out.mp4.part-812-0.
    const std::string temp =
        path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return temp;
    }
    // Only a name already taken is worth another try; other errors would most likely come back.
    if (errno != EEXIST) {
      if (error) *error = "cannot create '" + temp + "': " + std::strerror(errno);
      return {};
    }
  }
  if (error) *error = "cannot find a free temporary name beside '" + path + "'";
  return {};
}

}  // namespace recording
