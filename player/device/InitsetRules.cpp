#include "player/device/InitsetRules.h"

#include "player/device/Passwords.h"

namespace device {

namespace {

bool FitsTheCard(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 0xFF) return false;
  return true;
}

// The checks of the login half (sub-modes 8 and 32); empty when they pass.
QString CheckLoginHalf(const QString& expected, const InitsetEntries& e) {
  if (e.current.size() != 6) return kErrorPassSize;
  if (!LoginPasswordMatches(expected, e.current)) return kErrorValidPass;
  if (e.newLogin.size() != 6 || e.newLoginAgain.size() != 6) return kErrorPassSize;
  if (e.newLogin != e.newLoginAgain) return kErrorValidPass;
  return QString();
}

// The checks of the option-camera half; sub-mode 16 accepts an empty current
// entry (which then matches only an empty expected password), 32 does not.
QString CheckOptionCamHalf(const QString& expected, const InitsetEntries& e, bool emptyAllowed) {
  const bool emptyOk = emptyAllowed && e.currentFile.isEmpty();
  if (!emptyOk && e.currentFile.size() != 6) return kErrorPassSize;
  if (e.currentFile != expected) return kErrorValidPass;
  if (e.newFile.size() != 6 || e.newFileAgain.size() != 6) return kErrorPassSize;
  if (e.newFile != e.newFileAgain) return kErrorValidPass;
  if (!FitsTheCard(e.newFile)) return kErrorValidPass;
  return QString();
}

}  // namespace

int InitsetSubModeOf(bool loginChecked, bool fileChecked) {
  if (loginChecked && fileChecked) return kSubModeBoth;
  if (loginChecked) return kSubModeLogin;
  if (fileChecked) return kSubModeOptionCam;
  return kSubModeNone;
}

InitsetOutcome InitsetOkStep(int mode, const QString& firstExpected, const QString& secondExpected,
                             const InitsetEntries& e) {
  InitsetOutcome out;
  if (mode == kModeLogin || mode == kModeUnlock) {
    if (e.current.size() != 6) {
      out.message = kErrorPassSize;
    } else if (mode == kModeLogin ? !LoginPasswordMatches(firstExpected, e.current)
                                  : e.current != firstExpected) {
      out.message = kErrorValidPass;
    } else {
      out.endOk = true;
    }
    return out;
  }
  if (mode != kModeChange) return out;
  out.subMode = InitsetSubModeOf(e.loginChecked, e.fileChecked);
  switch (out.subMode) {
    case kSubModeLogin:
      out.message = CheckLoginHalf(firstExpected, e);
      if (out.message.isEmpty()) {
        out.storeLogin = e.newLogin;
        out.endOk = true;
      }
      break;
    case kSubModeOptionCam:
      out.message = CheckOptionCamHalf(secondExpected, e, true);
      if (out.message.isEmpty()) {
        out.storeOptionCam = e.newFile;
        out.endOk = true;
      }
      break;
    case kSubModeBoth:
      out.message = CheckLoginHalf(firstExpected, e);
      if (!out.message.isEmpty()) break;
      // A new card password the card cannot hold is refused before the
      // login half is stored.
      if (!FitsTheCard(e.newFile)) {
        out.message = kErrorValidPass;
        break;
      }
      // The login half is stored at once, even when the other half fails.
      out.storeLogin = e.newLogin;
      out.message = CheckOptionCamHalf(secondExpected, e, false);
      if (out.message.isEmpty()) {
        out.storeOptionCam = e.newFile;
        out.endOk = true;
      }
      break;
    default:
      break;  // nothing checked: nothing happens, the dialog stays open
  }
  return out;
}

bool ApplyInitsetOutcome(platform::SettingsStore& user, const InitsetOutcome& outcome) {
  bool ok = true;
  if (outcome.storeLogin) ok = StoreLoginPassword(user, *outcome.storeLogin) && ok;
  if (outcome.storeOptionCam) ok = StoreOptionCamPassword(user, *outcome.storeOptionCam) && ok;
  return ok;
}

}  // namespace device
