#pragma once
// The camera's settings file "HX_Setting.cfg": where the tool finds it, how its
// 16-byte record reads and writes, and the vehicle-number checks of a save.
// No widgets here: the window hands in what the user typed and answers the
// notices through SaveInteraction.

#include <QString>
#include <string>
#include <string_view>

#include "settingstool/DevicePreferences.h"

namespace platform {
class VolumeSource;
}

namespace quillon {

inline constexpr char kSettingsFileName[] = "HX_Setting.cfg";
inline constexpr char kSettingFolderName[] = "SETTING";
inline constexpr char kCardLabel[] = "QRV-SD";
inline constexpr int kDeviceRecordSize = 16;
// The reader looks at no more than this much of a file.
inline constexpr int kDeviceReadLimit = 1024;

// The popup modes of the notices a save can lead to.
enum NoticeMode : int {
  kNoticeOfOwner = -1,   // a popup shows the notice its settings window has set
  kNoticeNotSaved = 0,   // "設定は保存されていません。"
  kNoticeSaved = 1,      // "設定をSDカードに保存しました。"
  kNoticeAskChange = 2,  // "車両ナンバー情報を変更しますか？" YES / NO
  kNoticeBadLength = 3,  // the number must be six characters
  kNoticeBadChars = 4,   // the number holds characters the camera does not take
};

// Finds the card: the first removable volume (in drive order) whose label is
// exactly "QRV-SD". Creates its "SETTING" folder when nothing is there (the
// outcome is not examined: a write-protected card still gives a path, and the
// save reports the failure). True with *path set to the settings file's path
// on the card; false (path untouched) without a card.
bool FindSettingsFile(const platform::VolumeSource& volumes, QString* path);

// The settings path chosen once at start-up: the card's file, otherwise
// "HX_Setting.cfg" beside the program file. folder is the path without its
// last component.
struct SettingsLocation {
  QString path;
  QString folder;
  bool onCard = false;
};
SettingsLocation ChooseSettingsPath(const platform::VolumeSource& volumes,
                                    const QString& programFolder);

// Fills prefs from the first bytes of a settings file (at most kDeviceReadLimit
// are looked at). Returns true when there were at least 9 bytes. Fewer: the
// missing-file defaults with the number "000000".
bool DecodeDeviceRecord(std::string_view bytes, DevicePreferences& prefs);
// The values a missing or too short file gives (video output front, unlike
// the start values and the per-byte fallbacks).
void SetMissingFileDefaults(DevicePreferences& prefs);

// Reads the file at path into prefs, in every case. A missing file (or a
// folder where the file should be) gives the missing-file defaults and six
// spaces; an unreadable file, and anything that is not a regular file (a
// FIFO, a device), counts as empty. True when at least 9 bytes were read.
bool LoadDeviceSettings(const QString& path, DevicePreferences& prefs);

// The 16-byte record: the nine values as digits (three of them one higher than
// held), the six number characters and one space.
std::string FormatDeviceRecord(const DevicePreferences& prefs);

// What a save asks of the window.
class SaveInteraction {
 public:
  virtual ~SaveInteraction() = default;
  // The vehicle-number check box of the window.
  virtual bool VehicleNumberEditOn() const = 0;
  // The text of the vehicle-number field.
  virtual QString VehicleNumberText() const = 0;
  // Shows a notice modally; true when it was answered with YES/OK, false for
  // NO or when it was closed any other way.
  virtual bool ShowNotice(NoticeMode popupMode) = 0;
  // The settings file could not be written: path and the reason in words.
  virtual void ShowFileError(const QString& path, const QString& reason) = 0;
};

enum SaveResult : int {
  kSaveWriteFailed = -1,  // the file could not be written; the window already told the user
  kSaveNotBegun = 0,      // no folder to save into
  kSaveDone = 1,
  kSaveNotSaved = 2,  // the user must correct, or declined, the vehicle number
};
// "WriteFailed", "NotBegun", "Done", "NotSaved".
const char* ResultName(SaveResult result);

// Saves prefs into folder/"HX_Setting.cfg". The vehicle-number checks run
// first (notices 3, 4, then the question 2); the file is touched only after
// them, and is replaced whole through a temporary file in the same folder, so
// a card pulled or full during the write keeps its previous record. prefs
// changes (a new vehicle number) only when the file was written.
SaveResult SaveDeviceSettings(const QString& folder, DevicePreferences& prefs, SaveInteraction& ui);

}  // namespace quillon
