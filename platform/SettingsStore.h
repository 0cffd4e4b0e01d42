#pragma once
// Named sections of named string values, kept in an INI file.
//
// This is what the programs use instead of the registry: the player's per-user
// settings under the company key "VOZeriv Viewer", and machine-wide markers.
// Section and value names compare without regard to letter case, and the first
// spelling ever stored is the one kept in the file. A value that does not exist
// reads as the empty string. Every write rewrites the whole file through a
// temporary file in the same folder and a rename, so a crash or a full disk
// never leaves a half-written file behind; a missing, empty or corrupt file
// reads as empty values and is rewritten whole on the next write.
// A per-user file holds password hashes: it is written readable by its owner
// alone (0600), and one found readable by others is tightened when the store
// is made (at the program's start). Machine-wide files keep the usual mode.

#include <QString>

namespace platform {

class SettingsStore {
 public:
  // The store in the given INI file. When ignoreWriteFailures is set, a failed
  // write is silently ignored (machine-wide values); WriteString still returns
  // whether the value reached the file.
  explicit SettingsStore(QString iniPath, bool ignoreWriteFailures = false);

  // <XDG config home>/<company>/<program>.ini (XDG_CONFIG_HOME, else ~/.config).
  static SettingsStore ForUser(const QString& company, const QString& program);
  // The machine-wide store: <system config>/<company>/<program>.ini where the
  // system config folder is VX_SYSTEM_CONFIG_DIR when set, else /etc/xdg.
  // Writes that fail (no permission) are ignored.
  static SettingsStore ForSystem(const QString& company, const QString& program);

  QString GetString(const QString& section, const QString& name) const;
  bool WriteString(const QString& section, const QString& name, const QString& text);

  const QString& FilePath() const { return path_; }

 private:
  QString path_;
  bool ignoreWriteFailures_ = false;
};

// <XDG config home>: XDG_CONFIG_HOME when set and absolute, else $HOME/.config.
QString UserConfigHome();
// <XDG data home>: XDG_DATA_HOME when set and absolute, else $HOME/.local/share.
QString UserDataHome();

}  // namespace platform
