#pragma once
// The dashcam's card: finding it among the mounted volumes, and the card
// password file the camera reads its option-camera password from.
//
// Threads: the user-interface thread (the callers show the wait cursor while
// FindDashcamCard reads the volume list). Nothing here keeps state.

#include <QString>

#include "platform/SafeWrite.h"

namespace platform {
class VolumeSource;
}

namespace device {

// The label the camera gives its card, compared exactly (letter case too).
inline constexpr const char* kCardLabel = "QRV-SD";
// The card's settings folder at its root and the password file inside it.
inline constexpr const char* kSettingFolder = "SETTING";
inline constexpr const char* kCardPasswordFileName = "HX_PW.cfg";

// The first removable volume (in drive order) labelled exactly "QRV-SD" is
// the card; fixed disks with that label and later cards are never taken.
// Creates the "SETTING" folder at the card's root when nothing of that name
// exists there (a failure to create it is not examined: the later write of
// the password file reports it). On true, *passwordFile is
// <root>SETTING/HX_PW.cfg, whether that file exists or not; on false it is
// left unchanged.
bool FindDashcamCard(const platform::VolumeSource& volumes, QString* passwordFile);

// The rules of a write into a card file at path (<root>SETTING/NAME): its
// folder must resolve inside <root>, and a link at NAME is refused.
platform::WriteRules CardFileRules(const QString& path);

enum class CardFileResult {
  kWritten,             // the file holds the six bytes
  kNoPassword,          // no option-camera password is stored: nothing written
  kUnsuitablePassword,  // not six characters, or one outside Latin-1: nothing written
  kWriteFailed,         // the card refused the write (read-only, full, pulled)
};

// Writes the option-camera password as the card password file: exactly six
// bytes, its characters in Latin-1, no terminator, no line end. The bytes go
// to a temporary file beside the target, flushed, which is then renamed over
// the old file, so a card pulled or full mid-write keeps the old password.
// A "SETTING" folder that is a link leading off the card, or a link in the
// file's place, is refused (kWriteFailed, nothing written anywhere).
// On kWriteFailed *errorText (when given) holds the system's reason.
CardFileResult WriteCardPasswordFile(const QString& path, const QString& optionCamPassword,
                                     QString* errorText = nullptr);

}  // namespace device
