#include "platform/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

#include "platform/PathBytes.h"
#include "platform/PlatformLog.h"
#include "platform/SafeWrite.h"

namespace platform {

namespace {

// The value is held unescaped; escaping exists only in the file. Sections and entries sit in
// vectors, so a rewrite keeps their order.
struct Entry {
  QString name;
  QString value;
};
struct Section {
  QString name;
  std::vector<Entry> entries;
};

// Values are stored on one line: backslash, CR and LF are escaped.
QString Escape(const QString& v) {
  QString out;
  out.reserve(v.size());
  for (QChar c : v) {
    // The backslash needs escaping too: otherwise a value holding a backslash followed by the
    // letter n would come back as a line feed.
    if (c == u'\\')
      out += QStringLiteral("\\\\");
    else if (c == u'\n')
      out += QStringLiteral("\\n");
    else if (c == u'\r')
      out += QStringLiteral("\\r");
    else
      out += c;
  }
  return out;
}

QString Unescape(const QString& v) {
  QString out;
  out.reserve(v.size());
  for (qsizetype i = 0; i < v.size(); ++i) {
    // Each pair is used up in one step, so an escaped backslash followed by n stays a backslash
    // and an n. An unknown pair gives its second character, and a lone backslash at the end is
    // kept.
    if (v[i] == u'\\' && i + 1 < v.size()) {
      const QChar n = v[++i];
      out += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
    } else {
      out += v[i];
    }
  }
  return out;
}

// Reads what can be read; anything that is not a section header or a
// name=value line inside a section is dropped (and so vanishes at the next
// write), which is how a corrupt file heals.
std::vector<Section> ReadIni(const QString& path) {
  std::vector<Section> sections;
  QFile f(path);
  // A file that cannot be opened gives no sections, the same as an empty one.
  if (!f.open(QIODevice::ReadOnly)) return sections;
  const QString text = QString::fromUtf8(f.readAll());
  Section* current = nullptr;
  for (QString line : text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (line.startsWith(u'[') && line.endsWith(u']') && line.size() > 2) {
      const QString name = line.mid(1, line.size() - 2);
      // A header that comes again, in any letter case, continues the first section of that name.
      // The pointer is taken again after push_back, which may move the sections.
      current = nullptr;
      for (auto& s : sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) current = &s;
      if (!current) {
        sections.push_back({name, {}});
        current = &sections.back();
      }
      continue;
    }
    // The first "=" divides the line, so "a=b=c" is the name "a" with the value "b=c". A line that
    // starts with "=" has no name and is dropped.
    const qsizetype eq = line.indexOf(u'=');
    if (!current || eq <= 0) continue;
    const QString name = line.left(eq);
    // Of several entries with the same name the first one counts, and the later ones are lost at
    // the next write.
    bool seen = false;
    for (const auto& e : current->entries)
      if (e.name.compare(name, Qt::CaseInsensitive) == 0) seen = true;
    if (!seen) current->entries.push_back({name, Unescape(line.mid(eq + 1))});
  }
  return sections;
}

QByteArray FormatIni(const std::vector<Section>& sections) {
  QString out;
  for (const auto& s : sections) {
    out += u'[' + s.name + QStringLiteral("]\n");
    for (const auto& e : s.entries) out += e.name + u'=' + Escape(e.value) + u'\n';
    // The blank line only separates sections; ReadIni skips it because it has no "=".
    out += u'\n';
  }
  return out.toUtf8();
}

QString EnvFolder(const char* var, const QString& fallbackBelowHome) {
  const QString v = qEnvironmentVariable(var);
  // A relative path is ignored in favour of the fallback. Cleaning removes a trailing "/", so
  // callers can append "/" and a name.
  if (!v.isEmpty() && QDir::isAbsolutePath(v)) return QDir::cleanPath(v);
  return QDir::homePath() + u'/' + fallbackBelowHome;
}

// Refuses names that would not read back as written: "a=b" would return as the name "a", and a
// line break would split the entry in two.
bool ValidName(const QString& n) {
  return !n.isEmpty() && !n.contains(u'\n') && !n.contains(u'\r') && !n.contains(u'=') &&
         !n.contains(u']') && !n.startsWith(u'[');
}

}  // namespace

QString UserConfigHome() { return EnvFolder("XDG_CONFIG_HOME", QStringLiteral(".config")); }
QString UserDataHome() { return EnvFolder("XDG_DATA_HOME", QStringLiteral(".local/share")); }

SettingsStore::SettingsStore(QString iniPath, bool ignoreWriteFailures)
    : path_(std::move(iniPath)), ignoreWriteFailures_(ignoreWriteFailures) {
  // A user's file holds password hashes: a file left readable by others (an
  // older version wrote it with the usual mode) is tightened now. The file is
  // opened without following a link, so a link there changes nothing else.
  if (ignoreWriteFailures_) return;
  const int fd = ::open(PathBytes(path_).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0 &&
      ::fchmod(fd, st.st_mode & 0700) != 0)
    qCWarning(lcPlatform, "settings %s: cannot make it private: %s", qPrintable(path_),
              qPrintable(SystemReason(errno)));
  ::close(fd);
}

SettingsStore SettingsStore::ForUser(const QString& company, const QString& program) {
  return SettingsStore(UserConfigHome() + u'/' + company + u'/' + program + QStringLiteral(".ini"));
}

SettingsStore SettingsStore::ForSystem(const QString& company, const QString& program) {
  QString base = qEnvironmentVariable("VX_SYSTEM_CONFIG_DIR");
  if (base.isEmpty()) base = QStringLiteral("/etc/xdg");
  // The last argument changes only the wording of the warning; WriteString still returns false
  // when the write fails.
  return SettingsStore(base + u'/' + company + u'/' + program + QStringLiteral(".ini"), true);
}

QString SettingsStore::GetString(const QString& section, const QString& name) const {
  // Read afresh each time: another process may have written since.
  for (const auto& s : ReadIni(path_)) {
    if (s.name.compare(section, Qt::CaseInsensitive) != 0) continue;
    for (const auto& e : s.entries)
      if (e.name.compare(name, Qt::CaseInsensitive) == 0) return e.value;
  }
  return {};
}

bool SettingsStore::WriteString(const QString& section, const QString& name, const QString& text) {
  if (!ValidName(section) || !ValidName(name)) return false;
  auto sections = ReadIni(path_);
  Section* target = nullptr;
  for (auto& s : sections)
    if (s.name.compare(section, Qt::CaseInsensitive) == 0) target = &s;
  if (!target) {
    sections.push_back({section, {}});
    target = &sections.back();
  }
  bool done = false;
  for (auto& e : target->entries) {
    if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
      e.value = text;  // the first spelling stays
      done = true;
    }
  }
  if (!done) target->entries.push_back({name, text});

  QDir().mkpath(QFileInfo(path_).absolutePath());
  // A user's settings are readable by the user alone; machine-wide markers
  // keep the usual mode so every user's programs can read them.
  WriteRules rules;
  rules.ownerOnly = !ignoreWriteFailures_;
  QString why;
  const bool ok = WriteFileSafely(path_, FormatIni(sections), rules, &why);
  if (!ok)
    qCWarning(lcPlatform, "settings %s: [%s] %s not written%s: %s", qPrintable(path_),
              qPrintable(section), qPrintable(name),
              ignoreWriteFailures_ ? " (ignored, a machine-wide value)" : "", qPrintable(why));
  return ok;
}

}  // namespace platform
