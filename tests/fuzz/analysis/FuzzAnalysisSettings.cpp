// "VerdoVavud.ini" may hold anything. Any bytes must load without a crash, and
// what Load made must survive Save and Load unchanged, unless the folder text
// itself holds a key text or a line break (the search-anywhere rule would
// then read it as another key, as the file format always has).
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>

#include "analyser/analysis/AnalysisSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const QString dir = [] {
    QString d = QDir::tempPath() + QStringLiteral("/vx-fuzz-vv-") + QString::number(getpid());
    QDir().mkpath(d);
    return d;
  }();
  {
    QFile f(dir + QStringLiteral("/VerdoVavud.ini"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    f.write(reinterpret_cast<const char*>(data), qint64(size));
  }
  analysis::AnalysisSettings s;
  s.Load(dir);
  if (s.DataPath.size() > analysis::AnalysisSettings::kDataPathMax) std::abort();
  bool plain =
      !s.DataPath.contains(u'\r') && !s.DataPath.contains(u'\n') && !s.DataPath.contains(u'=');
  if (plain && s.Save(dir)) {
    analysis::AnalysisSettings back;
    back.Load(dir);
    if (!(back == s)) std::abort();
  }
  (void)s.RewriteDataPath(dir);
  return 0;
}
