/*
 * Supplies tests with scratch folders, temporary files, whole-file byte access and the paths of
 * the build and source trees. Scratch paths lie under one base, set by a macro at build time or
 * else taken from the system's temp folder. A TempDir creates its folder on construction and
 * removes it on destruction, while MakeTempFile leaves cleanup to its caller.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUuid>
#include <cstdlib>

namespace vxtest {

namespace {

QString TestTmpBase() {
#ifdef VX_TEST_TMP
  return QStringLiteral(VX_TEST_TMP);
#else
  return QDir::tempPath() + QStringLiteral("/vx-test-tmp");
#endif
}

}  // namespace

TempDir::TempDir() {
  const QString base = TestTmpBase();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QString name =
      info ? QString::fromUtf8(info->test_suite_name()) + u'.' + QString::fromUtf8(info->name())
           : QStringLiteral("test");
  // Parameterised tests have slashes in their names, which would nest folders: Suite/0 becomes
  // Suite_0.
  name.replace(u'/', u'_');
  path_ = base + u'/' + name + u'-' + QUuid::createUuid().toString(QUuid::Id128).left(8);
  QDir().mkpath(path_);
}

TempDir::~TempDir() {
  if (qEnvironmentVariableIsEmpty("VX_KEEP_TEST_TMP")) QDir(path_).removeRecursively();
}

int MakeTempFile(const char* stem, std::string* path) {
  const QString base = TestTmpBase();
  QDir().mkpath(base);
  // mkstemp overwrites the six trailing X characters in place, so the name must be a writable
  // buffer.
  std::string name = QFile::encodeName(base).toStdString() + '/' + stem + "-XXXXXX";
  const int fd = ::mkstemp(name.data());
  *path = fd >= 0 ? name : std::string();
  return fd;
}

std::string ReadFileBytes(const QString& path) {
  QFile f(path);
  // A file that cannot be opened reads the same as an empty one.
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return std::string(b.constData(), size_t(b.size()));
}

bool WriteFileBytes(const QString& path, const std::string& bytes) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

QString BinDir() {
#ifdef VX_BIN_DIR
  return QStringLiteral(VX_BIN_DIR);
#else
  return qEnvironmentVariable("VX_BIN_DIR");
#endif
}

QString SourceDir() {
#ifdef VX_SOURCE_DIR
  return QStringLiteral(VX_SOURCE_DIR);
#else
  return qEnvironmentVariable("VX_SOURCE_DIR");
#endif
}

}  // namespace vxtest
