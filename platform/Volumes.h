#pragma once
// Mounted volumes: what the programs use instead of drive letters, drive types
// and volume labels when they look for the dashcam's card.
//
// A volume's root is its mount point followed by "/" (the root "/" itself stays
// "/"). "Drive order" is the order of the list: mount points sorted by byte
// value, which is stable from one call to the next.

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct VolumeInfo {
  std::string root;        // mount point plus a trailing "/"
  bool removable = false;  // an SD card, a USB stick: the only kind a dashcam card can be
  std::string label;       // the file system's label, "" when it has none or cannot be read
  bool operator==(const VolumeInfo&) const = default;
};

class VolumeSource {
 public:
  virtual ~VolumeSource() = default;
  // The volumes in drive order. Never throws; an unreadable source is an empty list.
  virtual std::vector<VolumeInfo> List() const = 0;
};

// The real volumes of this machine: /proc/self/mountinfo, with removability
// from udisks2 over D-Bus where it runs, otherwise sysfs ("removable" flag,
// mmc/SD and USB buses), and labels from /dev/disk/by-label or udisks2.
class SystemVolumeSource : public VolumeSource {
 public:
  // mountInfoPath and sysRoot can be pointed at fixtures by tests.
  explicit SystemVolumeSource(QString mountInfoPath = "/proc/self/mountinfo",
                              QString sysRoot = "/sys", QString devRoot = "/dev",
                              bool useUdisks = true);
  std::vector<VolumeInfo> List() const override;

 private:
  QString mountInfo_, sysRoot_, devRoot_;
  bool useUdisks_;
};

// A fixed list set by the caller (tests).
class FakeVolumeSource : public VolumeSource {
 public:
  FakeVolumeSource() = default;
  explicit FakeVolumeSource(std::vector<VolumeInfo> v) : volumes_(std::move(v)) {}
  void Set(std::vector<VolumeInfo> v) { volumes_ = std::move(v); }
  std::vector<VolumeInfo> List() const override;  // sorted into drive order

 private:
  std::vector<VolumeInfo> volumes_;
};

// A simulated volume list read from a text file at every List() call, so
// end-to-end tests can present a folder as a removable card and take it away
// again. One volume per line, fields separated by tabs:
//     <folder path> TAB <removable|fixed> TAB <label>
// Empty lines and lines starting with "#" are ignored. A malformed file gives
// an empty list and one line on standard error; a missing file is an empty list.
class SimulatedVolumeSource : public VolumeSource {
 public:
  explicit SimulatedVolumeSource(QString listFile);
  std::vector<VolumeInfo> List() const override;

 private:
  QString file_;
};

// The environment variable and the settings value that point the programs at
// a simulated volume list file instead of the real volumes. The environment
// variable wins; the settings value lives in the suite's shared settings file
// <XDG config home>/VOZeriv Viewer/Platform.ini, section "Volumes", value
// "SimulatedVolumeList".
inline constexpr const char* kSimulatedVolumesEnv = "VX_SIMULATED_VOLUMES";
inline constexpr const char* kSimulatedVolumesSection = "Volumes";
inline constexpr const char* kSimulatedVolumesValue = "SimulatedVolumeList";

// The source the programs use: the simulated list when one is configured,
// otherwise the system's volumes.
std::unique_ptr<VolumeSource> DefaultVolumeSource();

// Reports volumes that appear or disappear, by polling a source. A removal is
// reported within two poll intervals (the default interval is 500 ms).
class VolumeWatcher : public QObject {
  Q_OBJECT
 public:
  explicit VolumeWatcher(std::shared_ptr<VolumeSource> source, int intervalMs = 500,
                         QObject* parent = nullptr);
  void Start();
  void Stop();
  // One poll now (also what the timer runs); tests call it directly.
  void Poll();

 signals:
  void VolumeAdded(const QString& root);
  void VolumeRemoved(const QString& root);

 private:
  std::shared_ptr<VolumeSource> source_;
  std::vector<VolumeInfo> last_;
  QTimer timer_;
};

}  // namespace platform
