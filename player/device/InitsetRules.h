#pragma once
// What the password dialog CInitsetDlg does when OK (or Enter) is pressed, as
// a pure function of its mode, the expected passwords and the six entries.
// The dialog shows the message (when there is one), stores the values the
// outcome names, and ends with OK only when the outcome says so.
//
// Lengths count UTF-16 characters; comparisons are exact over the whole text.
// Threads: any; the login check hashes the entry (tens of milliseconds).

#include <QString>
#include <optional>
#include <vector>

namespace platform {
class SettingsStore;
}

namespace device {

// Dialog modes; during the change mode's OK step the sub-mode says which
// halves are checked.
enum InitsetMode : int { kModeLogin = 1, kModeUnlock = 2, kModeChange = 4 };
enum InitsetSubMode : int {
  kSubModeNone = 0,
  kSubModeLogin = 8,
  kSubModeOptionCam = 16,
  kSubModeBoth = 32
};

// The message keys the dialog shows.
inline constexpr const char* kErrorPassSize = "error-no-passsize";
inline constexpr const char* kErrorValidPass = "error-no-validpass";

// The six entry fields (control numbers 1092-1094, 1098-1100) and the two
// check buttons (1105 login part, 1108 option-camera part).
enum InitsetField : int {
  kFieldCurrent = 1092,
  kFieldNewLogin = 1093,
  kFieldNewLoginAgain = 1094,
  kFieldCurrentFile = 1098,
  kFieldNewFile = 1099,
  kFieldNewFileAgain = 1100,
};
struct InitsetEntries {
  QString current;            // 1092: the current login password, or the only entry
  QString newLogin;           // 1093
  QString newLoginAgain;      // 1094
  QString currentFile;        // 1098: the current option-camera password
  QString newFile;            // 1099
  QString newFileAgain;       // 1100
  bool loginChecked = false;  // 1105
  bool fileChecked = false;   // 1108
};

struct InitsetOutcome {
  bool endOk = false;  // the dialog ends with OK; otherwise it stays open
  QString message;     // a message key to show, or empty
  int subMode = kSubModeNone;
  // Values to store before the message is shown or the dialog ends: the new
  // login password as plain text (StoreLoginPassword keeps only its hash)
  // and the new option-camera password.
  std::optional<QString> storeLogin;
  std::optional<QString> storeOptionCam;
  // With a message: the entries (control numbers) holding the refused text.
  // The dialog empties them, so the user types afresh instead of adding to
  // what was refused; the other entries keep their text.
  std::vector<int> refusedFields;
  bool operator==(const InitsetOutcome&) const = default;
};

int InitsetSubModeOf(bool loginChecked, bool fileChecked);

// firstExpected: the stored login value (login and change modes; a hash is
// checked by hashing the entry) or the recording password (unlock mode).
// secondExpected: the option-camera password (change mode).
// A new option-camera password with a character outside Latin-1 cannot be
// written to the card: it is refused with "error-no-validpass" before
// anything is stored.
InitsetOutcome InitsetOkStep(int mode, const QString& firstExpected, const QString& secondExpected,
                             const InitsetEntries& entries);

// Stores what the outcome names. False when a value could not be stored.
bool ApplyInitsetOutcome(platform::SettingsStore& user, const InitsetOutcome& outcome);

}  // namespace device
