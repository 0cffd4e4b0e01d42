#pragma once
// Small helpers shared by the unit tests.

#include <QString>
#include <string>

namespace vxtest {

// A fresh, empty folder below the build tree's test-tmp/, removed when the
// object goes (set VX_KEEP_TEST_TMP=1 to keep it for a look).
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const QString& path() const { return path_; }
  QString file(const QString& name) const { return path_ + u'/' + name; }

 private:
  QString path_;
};

// A new empty file of its own in the build tree's test-tmp/ (not the shared
// /tmp, where runs of other trees meet), open for writing, for a child
// program's output: its descriptor (the caller closes it and removes the
// file), or -1. *path gets its name.
int MakeTempFile(const char* stem, std::string* path);

std::string ReadFileBytes(const QString& path);
bool WriteFileBytes(const QString& path, const std::string& bytes);
// bin/ of the build, where the programs, tools and data files are.
QString BinDir();
QString SourceDir();

}  // namespace vxtest
