/*
 * Holds the rules behind the password dialogs: hashing and checking the login, reading and writing
 * the stored values, and moving the option-camera lock. The functions keep no password themselves;
 * the caller passes the store and a PasswordState. UpdateOptionCameraLock runs at each open,
 * UnlockNeeded reads the lock it left, and MarkUnlocked records the password that later opens are
 * compared with. After a change, FinishPasswordChange refreshes the state first and writes the
 * card from it.
 */
#include "player/device/Passwords.h"

#include <sodium.h>

#include <QByteArray>

#include "platform/SettingsStore.h"

#ifndef VX_DEFAULT_LOGIN_PASSWORD
#error "the build names the default login password (VX_DEFAULT_LOGIN_PASSWORD)"
#endif

namespace device {

namespace {

// The static runs sodium_init once, even with several threads. It returns 1 when the library was
// already initialised, so only a negative result is a failure.
bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

// Compares with ASCII digits on purpose: QChar::isDigit would also accept full-width digits such
// as those of a Japanese keyboard.
bool IsSixDigits(const QString& text) {
  if (text.size() != 6) return false;
  for (QChar c : text)
    if (c < u'0' || c > u'9') return false;
  return true;
}

QString BuildDefaultLoginPassword() { return QStringLiteral(VX_DEFAULT_LOGIN_PASSWORD); }

// A missing or malformed setting, such as five digits, falls back to the build's value.
QString DefaultLoginPassword(const platform::SettingsStore& installation) {
  const QString v = installation.GetString(kInstallationSection, kDefaultLoginSetting);
  return IsSixDigits(v) ? v : BuildDefaultLoginPassword();
}

QString HashLoginPassword(const QString& plain) {
  if (!SodiumReady()) return QString();
  const QByteArray bytes = plain.toUtf8();
  // The result is a terminated ASCII string that carries its own salt and cost settings, so
  // checking needs nothing else stored.
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                            crypto_pwhash_ALG_ARGON2ID13) != 0)
    return QString();
  return QString::fromLatin1(out);
}

// Argon2i strings are recognised as well, although HashLoginPassword makes only Argon2id ones.
bool IsHashedLoginValue(const QString& stored) {
  return stored.startsWith(QLatin1String(crypto_pwhash_argon2id_STRPREFIX)) ||
         stored.startsWith(QLatin1String(crypto_pwhash_argon2i_STRPREFIX));
}

bool LoginPasswordMatches(const QString& stored, const QString& entry) {
  // This branch also serves the plain default that EnsureLoginPassword returns when hashing fails.
  if (!IsHashedLoginValue(stored)) return stored == entry;
  if (!SodiumReady()) return false;
  const QByteArray hash = stored.toLatin1();
  const QByteArray bytes = entry.toUtf8();
  return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                  static_cast<unsigned long long>(bytes.size())) == 0;
}

QString EnsureLoginPassword(platform::SettingsStore& user, const QString& defaultPassword) {
  const QString stored = user.GetString(kPasswordSection, kLoginValue);
  if (!stored.isEmpty()) return stored;
  const QString hash = HashLoginPassword(defaultPassword);
  if (hash.isEmpty()) return defaultPassword;
  user.WriteString(kPasswordSection, kDefaultLoginValue, hash);
  return hash;
}

bool StoreLoginPassword(platform::SettingsStore& user, const QString& plain) {
  const QString hash = HashLoginPassword(plain);
  // Stops before the write, so a failed hash leaves the old login password in force.
  if (hash.isEmpty()) return false;
  return user.WriteString(kPasswordSection, kLoginValue, hash);
}

bool StoreOptionCamPassword(platform::SettingsStore& user, const QString& password) {
  return user.WriteString(kPasswordSection, kOptionCamValue, password);
}

// An unlock carries over to the next recording only if its password is the same. After unlocking
// 123456, another recording with 123456 stays at 2, while one with 654321 goes to 1. A recording
// without a password in between sets 0, and the next one with 123456 is locked again.
int UpdateOptionCameraLock(PasswordState& state, const QString& storedOptionCam,
                           bool hasRecordingPassword, const QString& recordingPassword) {
  state.optionCamPassword = storedOptionCam;
  if (!hasRecordingPassword) {
    state.lock = kLockNone;
    return state.lock;
  }
  state.recordingPassword = recordingPassword;
  // The fallback lives in the state only; the store is not written.
  if (state.optionCamPassword.isEmpty()) state.optionCamPassword = recordingPassword;
  if (state.lock == kLockUnlocked) {
    if (recordingPassword.isEmpty())
      state.lock = kLockNone;
    else if (recordingPassword != state.unlockedPassword)
      state.lock = kLockLocked;
  } else {
    // Reached from 0 and 1 alike, and here an empty recording password locks too.
    state.lock = kLockLocked;
  }
  return state.lock;
}

bool PlaybackActive(bool recordingOpen, bool playing) { return recordingOpen && playing; }

bool UnlockNeeded(const PasswordState& state, bool recordingOpen, bool playing) {
  return PlaybackActive(recordingOpen, playing) && state.lock == kLockLocked;
}

// Copies the recording's password, because recordingPassword is overwritten at the next open that
// has one.
void MarkUnlocked(PasswordState& state) {
  state.lock = kLockUnlocked;
  state.unlockedPassword = state.recordingPassword;
}

// Replaces both values as stored, so a fallback taken from a recording is lost here.
void ReloadPasswords(PasswordState& state, const platform::SettingsStore& user) {
  state.loginPassword = user.GetString(kPasswordSection, kLoginValue);
  state.optionCamPassword = user.GetString(kPasswordSection, kOptionCamValue);
}

std::optional<CardFileResult> FinishPasswordChange(PasswordState& state,
                                                   const platform::SettingsStore& user,
                                                   const QString& cardPasswordFile,
                                                   QString* errorText) {
  // Must come before the card is written, which would otherwise get the password from before the
  // change.
  ReloadPasswords(state, user);
  if (cardPasswordFile.isEmpty()) return std::nullopt;
  return WriteCardPasswordFile(cardPasswordFile, state.optionCamPassword, errorText);
}

}  // namespace device
