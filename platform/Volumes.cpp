/*
 * Lists mounted volumes with their removable flag and label, and reports which ones come and go.
 * DefaultVolumeSource() chooses between the simulated text file and the real mount table; both
 * give roots ending in "/" and sort them the same way. For a real mount, the table supplies path
 * and device number, udisks2 or sysfs the removable flag, and the by-label links the label.
 * VolumeWatcher works with whatever source it is given, keeps the last list and compares it with a
 * new one at each poll.
 */
#include "platform/Volumes.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "platform/SettingsStore.h"

namespace platform {

namespace {

// Compares bytes without regard to locale, so "/mnt/B/" comes before "/mnt/a/"; equal roots keep
// the order in which they were found.
void SortIntoDriveOrder(std::vector<VolumeInfo>& v) {
  std::stable_sort(v.begin(), v.end(),
                   [](const VolumeInfo& a, const VolumeInfo& b) { return a.root < b.root; });
}

// "/media/card" becomes "/media/card/", while "/" stays as it is. Roots are compared as exact
// strings, so all of them need this one form.
std::string WithTrailingSlash(std::string p) {
  if (p.empty() || p.back() != '/') p.push_back('/');
  return p;
}

// mountinfo escapes space, tab, newline and backslash as \ooo octal.
std::string UnescapeOctal(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // "\040" gives 0*64 + 4*8 + 0 = 32, a space. A sequence that is cut short or not octal is
    // copied unchanged.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7' && s[i + 2] >= '0' &&
        s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
      out.push_back(char((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// udev writes labels in /dev/disk/by-label with \xNN escapes.
std::string UnescapeHex(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // "\x20" gives 32, a space. Both digits are checked first, so stoi cannot throw, and each
    // escape yields one byte, which puts a multi-byte UTF-8 character back together piece by
    // piece.
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 3]))) {
      out.push_back(char(std::stoi(s.substr(i + 2, 2), nullptr, 16)));
      i += 3;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Runs of spaces count as one separator, so no field is empty. Split before unescaping: a space
// inside a mount point is still "\040" at this stage and does not break the field.
std::vector<std::string> SplitSpaces(const std::string& line) {
  std::vector<std::string> f;
  std::string cur;
  for (char c : line) {
    if (c == ' ') {
      if (!cur.empty()) f.push_back(cur);
      cur.clear();
    } else {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) f.push_back(cur);
  return f;
}

// A file that cannot be opened reads as empty, which callers see as "flag not set". Trimming drops
// the newline that sysfs puts after a value.
QString ReadSmallFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(f.read(4096)).trimmed();
}

// Whether the block device (a sysfs folder of /sys/dev/block/M:m) is removable
// by sysfs alone: its own or its disk's "removable" flag, or a device that
// hangs off an SD/MMC or USB bus (card readers report removable 0 for a card).
bool SysfsRemovable(const QString& sysBlockDir) {
  const QFileInfo dev(sysBlockDir);
  // Resolves the M:m link to the device's real folder, whose path names the buses it hangs on; the
  // test for "/mmc" and "/usb" below depends on that.
  const QString real = dev.canonicalFilePath();
  if (real.isEmpty()) return false;
  if (ReadSmallFile(real + QStringLiteral("/removable")) == QLatin1String("1")) return true;
  // A partition's folder lies inside its disk's folder, so the flag is looked up one level higher.
  if (QFileInfo::exists(real + QStringLiteral("/partition")) &&
      ReadSmallFile(QFileInfo(real).absolutePath() + QStringLiteral("/removable")) ==
          QLatin1String("1"))
    return true;
  return real.contains(QLatin1String("/mmc")) || real.contains(QLatin1String("/usb"));
}

// Removability from udisks2, when it runs: the block device's drive object
// says Removable or MediaRemovable.
enum class Removability { Unknown, Fixed, Removable };

// Unknown means that udisks2 gave no usable answer about the block device, and sends the caller to
// sysfs. Once the drive is known, a property that cannot be read counts as false.
Removability UdisksRemovable(const QString& devName) {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return Removability::Unknown;
  const QString blockPath = QStringLiteral("/org/freedesktop/UDisks2/block_devices/") + devName;
  QDBusInterface block(QStringLiteral("org.freedesktop.UDisks2"), blockPath,
                       QStringLiteral("org.freedesktop.DBus.Properties"), bus);
  if (!block.isValid()) return Removability::Unknown;
  // Keeps a service that does not answer from holding up the listing for D-Bus's much longer
  // default timeout.
  block.setTimeout(500);
  QDBusReply<QVariant> drive =
      block.call(QStringLiteral("Get"), QStringLiteral("org.freedesktop.UDisks2.Block"),
                 QStringLiteral("Drive"));
  if (!drive.isValid()) return Removability::Unknown;
  const QString drivePath = drive.value().value<QDBusObjectPath>().path();
  // udisks2 gives "/" for a block device that belongs to no drive.
  if (drivePath.isEmpty() || drivePath == QLatin1String("/")) return Removability::Fixed;
  QDBusInterface drv(QStringLiteral("org.freedesktop.UDisks2"), drivePath,
                     QStringLiteral("org.freedesktop.DBus.Properties"), bus);
  drv.setTimeout(500);
  // Either property is enough: a built-in card reader can be a fixed drive with a removable
  // medium.
  for (const char* prop : {"Removable", "MediaRemovable"}) {
    QDBusReply<QVariant> r =
        drv.call(QStringLiteral("Get"), QStringLiteral("org.freedesktop.UDisks2.Drive"),
                 QString::fromLatin1(prop));
    if (r.isValid() && r.value().toBool()) return Removability::Removable;
  }
  return Removability::Fixed;
}

}  // namespace

SystemVolumeSource::SystemVolumeSource(QString mountInfoPath, QString sysRoot, QString devRoot,
                                       bool useUdisks)
    : mountInfo_(std::move(mountInfoPath)),
      sysRoot_(std::move(sysRoot)),
      devRoot_(std::move(devRoot)),
      useUdisks_(useUdisks) {}

std::vector<VolumeInfo> SystemVolumeSource::List() const {
  std::vector<VolumeInfo> out;
  QFile f(mountInfo_);
  if (!f.open(QIODevice::ReadOnly)) return out;

  // Labels: /dev/disk/by-label/<label> links to the device node.
  std::map<QString, std::string> labelByDevice;
  const QDir byLabel(devRoot_ + QStringLiteral("/disk/by-label"));
  for (const QFileInfo& link :
       byLabel.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    // The resolved name, such as "sdb1", is the key under which devName looks the label up later.
    const QString target = link.canonicalFilePath();
    if (!target.isEmpty())
      labelByDevice[QFileInfo(target).fileName()] = UnescapeHex(link.fileName().toStdString());
  }

  std::map<std::string, bool> seenRoots;
  while (!f.atEnd()) {
    const std::string line = f.readLine(65536).trimmed().toStdString();
    const auto fields = SplitSpaces(line);
    // id parent major:minor root mountpoint options [optional...] - fstype source superopts
    auto dash = std::find(fields.begin(), fields.end(), std::string("-"));
    // The number of optional fields varies, so what follows them is counted from the "-". In "36
    // 25 8:17 / /media/card rw - vfat /dev/sdb1 rw" the device number is field 2, the mount point
    // field 4 and the source two places after the dash.
    if (fields.size() < 6 || dash == fields.end() || dash + 2 >= fields.end()) continue;
    const std::string source = *(dash + 2);
    if (source.rfind("/dev/", 0) != 0) continue;  // only real block devices carry cards
    const std::string mountPoint = UnescapeOctal(fields[4]);
    const std::string root = WithTrailingSlash(mountPoint);
    // The first line for a mount point wins, so each root is listed once.
    if (seenRoots.count(root)) continue;
    seenRoots[root] = true;

    const QString majMin = QString::fromStdString(fields[2]);
    const QString sysDir = sysRoot_ + QStringLiteral("/dev/block/") + majMin;
    // The kernel's name from sysfs is preferred because the source may be an alias, such as a
    // /dev/mapper name for dm-0. The source's last part serves when sysfs has no entry for the
    // number.
    const QString devName = QFileInfo(QFileInfo(sysDir).canonicalFilePath()).fileName().isEmpty()
                                ? QFileInfo(QString::fromStdString(source)).fileName()
                                : QFileInfo(QFileInfo(sysDir).canonicalFilePath()).fileName();
    VolumeInfo v;
    v.root = root;
    const Removability removable = useUdisks_ ? UdisksRemovable(devName) : Removability::Unknown;
    // sysfs is asked only when udisks2 is off or gave no answer; a Fixed from udisks2 is final.
    v.removable = removable == Removability::Unknown ? SysfsRemovable(sysDir)
                                                     : removable == Removability::Removable;
    auto it = labelByDevice.find(devName);
    if (it != labelByDevice.end()) v.label = it->second;
    out.push_back(std::move(v));
  }
  SortIntoDriveOrder(out);
  return out;
}

std::vector<VolumeInfo> FakeVolumeSource::List() const {
  auto v = volumes_;
  SortIntoDriveOrder(v);
  return v;
}

SimulatedVolumeSource::SimulatedVolumeSource(QString listFile) : file_(std::move(listFile)) {}

std::vector<VolumeInfo> SimulatedVolumeSource::List() const {
  std::vector<VolumeInfo> out;
  QFile f(file_);
  if (!f.open(QIODevice::ReadOnly)) return out;
  int lineNo = 0;
  while (!f.atEnd()) {
    // Skipped lines count too, so the number in the message matches the file.
    ++lineNo;
    // Only the line end is cut off, because a trailing tab has meaning: "/tmp/card\tremovable\t"
    // has three parts, the last an empty label.
    QByteArray raw = f.readLine(65536);
    while (raw.endsWith('\n') || raw.endsWith('\r')) raw.chop(1);
    if (raw.trimmed().isEmpty() || raw.startsWith('#')) continue;
    const QList<QByteArray> parts = raw.split('\t');
    const bool kindOk = parts.size() >= 2 && (parts[1] == "removable" || parts[1] == "fixed");
    if (parts.size() < 2 || parts.size() > 3 || !kindOk || parts[0].isEmpty() ||
        !parts[0].startsWith('/')) {
      std::fprintf(
          stderr,
          "simulated volume list %s: line %d is not <folder>\\t<removable|fixed>\\t<label>; "
          "no volumes are listed\n",
          qPrintable(file_), lineNo);
      // Drops the volumes from earlier good lines as well.
      return {};
    }
    VolumeInfo v;
    v.root = WithTrailingSlash(parts[0].toStdString());
    v.removable = parts[1] == "removable";
    v.label = parts.size() == 3 ? parts[2].toStdString() : std::string();
    out.push_back(std::move(v));
  }
  SortIntoDriveOrder(out);
  return out;
}

std::unique_ptr<VolumeSource> DefaultVolumeSource() {
  QString file = qEnvironmentVariable(kSimulatedVolumesEnv);
  if (file.isEmpty()) {
    const SettingsStore shared(UserConfigHome() + QStringLiteral("/VOZeriv Viewer/Platform.ini"));
    file = shared.GetString(QString::fromLatin1(kSimulatedVolumesSection),
                            QString::fromLatin1(kSimulatedVolumesValue));
  }
  if (!file.isEmpty()) return std::make_unique<SimulatedVolumeSource>(file);
  return std::make_unique<SystemVolumeSource>();
}

VolumeWatcher::VolumeWatcher(std::shared_ptr<VolumeSource> source, int intervalMs, QObject* parent)
    : QObject(parent), source_(std::move(source)) {
  timer_.setInterval(intervalMs);
  connect(&timer_, &QTimer::timeout, this, &VolumeWatcher::Poll);
  // The starting list raises no signals; volumes already mounted must be taken from the source's
  // List().
  if (source_) last_ = source_->List();
}

void VolumeWatcher::Start() { timer_.start(); }
void VolumeWatcher::Stop() { timer_.stop(); }

void VolumeWatcher::Poll() {
  if (!source_) return;
  auto now = source_->List();
  // Only roots are compared, so a changed label or removable flag alone raises no signal.
  auto has = [](const std::vector<VolumeInfo>& list, const std::string& root) {
    return std::any_of(list.begin(), list.end(),
                       [&](const VolumeInfo& v) { return v.root == root; });
  };
  // last_ is replaced before any signal goes out, so a slot that calls Poll() compares against the
  // new list and does not report the same change again.
  const auto before = std::move(last_);
  last_ = now;
  // Removals go first: a change from "/media/a/" to "/media/b/" reports a gone, then b added.
  for (const auto& v : before)
    if (!has(now, v.root)) emit VolumeRemoved(QString::fromStdString(v.root));
  for (const auto& v : now)
    if (!has(before, v.root)) emit VolumeAdded(QString::fromStdString(v.root));
}

}  // namespace platform
