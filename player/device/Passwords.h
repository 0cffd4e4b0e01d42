#pragma once
// The player's two passwords: how the login password is stored and checked,
// the option-camera lock of the open recording, and the store's values.
//
// The login password is kept in the settings store only as a libsodium
// Argon2id string (crypto_pwhash_str with the interactive limits: about 64 MiB
// and a few tens of milliseconds per hash or check). A stored value not in
// that form was left by an earlier installation and is taken as the plain
// password; the next change replaces it by its hash.
// The option-camera password is six characters of plain text, because the
// camera must read it back from the card: the card file is written again from
// the stored value at the end of every successful change (the login-only one
// included, see FinishPasswordChange), and the recordings the camera writes
// carry it in clear as well, so a one-way hash could not serve. The settings
// file holding it is readable by its owner alone (platform::SettingsStore).
//
// Threads: any thread; nothing here keeps state except what the caller passes.

#include <QString>
#include <optional>

#include "player/device/DashcamCard.h"

namespace platform {
class SettingsStore;
}

namespace device {

// The store's section and values. The login password is read under
// "LogInPassword"; the default is written under "LoginPassword" (names ignore
// letter case, so both name one value).
inline constexpr const char* kPasswordSection = "K7_QX_DATA";
inline constexpr const char* kLoginValue = "LogInPassword";
inline constexpr const char* kDefaultLoginValue = "LoginPassword";
inline constexpr const char* kOptionCamValue = "OptionCamPassword";

// The default login password of this installation: the value
// "DefaultLoginPassword" of section "Installation" in the machine-wide store
// (SettingsStore::ForSystem("VOZeriv Viewer", "Torvane")) when it is six
// decimal digits, else the build's setting VX_DEFAULT_LOGIN_PASSWORD.
inline constexpr const char* kInstallationSection = "Installation";
inline constexpr const char* kDefaultLoginSetting = "DefaultLoginPassword";
QString BuildDefaultLoginPassword();
QString DefaultLoginPassword(const platform::SettingsStore& installation);
bool IsSixDigits(const QString& text);

// The stored form of a login password: "$argon2id$…" with a fresh salt.
// Empty when hashing failed (out of memory).
QString HashLoginPassword(const QString& plain);
// Whether a stored login value is a password hash rather than a legacy plain text.
bool IsHashedLoginValue(const QString& stored);
// Does the entry match the stored login value? A hash is checked by hashing
// the entry (crypto_pwhash_str_verify); a legacy value is compared exactly.
bool LoginPasswordMatches(const QString& stored, const QString& entry);

// Start-up: the stored login value, or, when it is empty, the default's hash
// stored under "LoginPassword" and returned. Should the hash fail, nothing is
// stored and the plain default is returned so this start can still log in.
QString EnsureLoginPassword(platform::SettingsStore& user, const QString& defaultPassword);
// A changed login password: its hash replaces the stored value (a legacy
// plain value included). False when hashing or the write failed.
bool StoreLoginPassword(platform::SettingsStore& user, const QString& plain);
bool StoreOptionCamPassword(platform::SettingsStore& user, const QString& password);

// OptionCameraLock: whether the open recording's rear picture is guarded.
enum OptionCameraLock : int { kLockNone = 0, kLockLocked = 1, kLockUnlocked = 2 };

// The main window's password state.
struct PasswordState {
  QString loginPassword;      // the stored login value (hash or legacy text)
  QString optionCamPassword;  // expected current option-camera password
  QString recordingPassword;  // the open recording's password text
  QString unlockedPassword;   // the recording password last entered correctly
  int lock = kLockNone;
};

// After every successful open. `storedOptionCam` is the store's value read
// now; `hasRecordingPassword` says the recording's first text line was taken.
// With a recording password: the expected option-camera password falls back
// to it when none is stored, and the lock moves 0→1, 1→1, 2→0 (empty
// password), 2→1 (another password than the unlocked one), 2→2 (the same).
// Without one the lock is 0. Returns the new lock, which the layout gets.
int UpdateOptionCameraLock(PasswordState& state, const QString& storedOptionCam,
                           bool hasRecordingPassword, const QString& recordingPassword);
// `playing`: the engine is running or paused (playback::RunningOrPaused).
// Must a view command that shows the rear picture ask for the recording
// password first? Only with a recording open, playback running or paused and
// the lock 1; otherwise the command goes ahead at once.
bool UnlockNeeded(const PasswordState& state, bool recordingOpen, bool playing);
// The unlock dialog ended with OK: lock 2, the recording password remembered.
void MarkUnlocked(PasswordState& state);
// The password change (and the capture and unlock commands) act only with a
// recording open and playback running or paused.
bool PlaybackActive(bool recordingOpen, bool playing);
// After a change dialog ended with OK: both values re-read from the store.
void ReloadPasswords(PasswordState& state, const platform::SettingsStore& user);
// The end of a successful change: ReloadPasswords, then, when the card was
// found before the dialog (cardPasswordFile not empty), the card file written
// from the option-camera password just read — on every successful change,
// also when only the login password changed. Nothing when there is no card.
// On kWriteFailed the window shows *errorText and ends the command there
// (playback stays paused); the stored passwords stay changed.
std::optional<CardFileResult> FinishPasswordChange(PasswordState& state,
                                                   const platform::SettingsStore& user,
                                                   const QString& cardPasswordFile,
                                                   QString* errorText = nullptr);

}  // namespace device
