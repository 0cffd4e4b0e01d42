#include "player/device/InitsetRules.h"

#include "player/device/Passwords.h"

namespace device {

namespace {

bool FitsTheCard(const QString& s) {
  for (QChar c : s)
    if (c.unicode() > 0xFF) return false;
  return true;
}

// What a check refused: the message and the entries that hold the refused
// text (control numbers), which the dialog empties.
struct Refusal {
  QString message;
  std::vector<int> fields;
  bool Refused() const { return !message.isEmpty(); }
};

// The new password and its repetition: both six characters and equal.
Refusal CheckNewPair(const QString& first, const QString& again, int firstField, int againField) {
  Refusal r;
  if (first.size() != 6) r.fields.push_back(firstField);
  if (again.size() != 6) r.fields.push_back(againField);
  if (!r.fields.empty()) {
    r.message = kErrorPassSize;
  } else if (first != again) {
    r.message = kErrorValidPass;
    r.fields = {firstField, againField};
  }
  return r;
}

// The checks of the login half (sub-modes 8 and 32); empty when they pass.
Refusal CheckLoginHalf(const QString& expected, const InitsetEntries& e) {
  if (e.current.size() != 6) return {kErrorPassSize, {kFieldCurrent}};
  if (!LoginPasswordMatches(expected, e.current)) return {kErrorValidPass, {kFieldCurrent}};
  return CheckNewPair(e.newLogin, e.newLoginAgain, kFieldNewLogin, kFieldNewLoginAgain);
}

// The checks of the option-camera half; sub-mode 16 accepts an empty current
// entry (which then matches only an empty expected password), 32 does not.
Refusal CheckOptionCamHalf(const QString& expected, const InitsetEntries& e, bool emptyAllowed) {
  const bool emptyOk = emptyAllowed && e.currentFile.isEmpty();
  if (!emptyOk && e.currentFile.size() != 6) return {kErrorPassSize, {kFieldCurrentFile}};
  if (e.currentFile != expected) return {kErrorValidPass, {kFieldCurrentFile}};
  Refusal r = CheckNewPair(e.newFile, e.newFileAgain, kFieldNewFile, kFieldNewFileAgain);
  if (r.Refused()) return r;
  if (!FitsTheCard(e.newFile)) return {kErrorValidPass, {kFieldNewFile, kFieldNewFileAgain}};
  return {};
}

void Take(InitsetOutcome* out, Refusal r) {
  out->message = std::move(r.message);
  out->refusedFields = std::move(r.fields);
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
      out.refusedFields = {kFieldCurrent};
    } else if (mode == kModeLogin ? !LoginPasswordMatches(firstExpected, e.current)
                                  : e.current != firstExpected) {
      out.message = kErrorValidPass;
      out.refusedFields = {kFieldCurrent};
    } else {
      out.endOk = true;
    }
    return out;
  }
  if (mode != kModeChange) return out;
  out.subMode = InitsetSubModeOf(e.loginChecked, e.fileChecked);
  switch (out.subMode) {
    case kSubModeLogin:
      Take(&out, CheckLoginHalf(firstExpected, e));
      if (out.message.isEmpty()) {
        out.storeLogin = e.newLogin;
        out.endOk = true;
      }
      break;
    case kSubModeOptionCam:
      Take(&out, CheckOptionCamHalf(secondExpected, e, true));
      if (out.message.isEmpty()) {
        out.storeOptionCam = e.newFile;
        out.endOk = true;
      }
      break;
    case kSubModeBoth:
      Take(&out, CheckLoginHalf(firstExpected, e));
      if (!out.message.isEmpty()) break;
      // A new card password the card cannot hold is refused before the
      // login half is stored.
      if (!FitsTheCard(e.newFile)) {
        out.message = kErrorValidPass;
        out.refusedFields = {kFieldNewFile, kFieldNewFileAgain};
        break;
      }
      // The login half is stored at once, even when the other half fails.
      out.storeLogin = e.newLogin;
      Take(&out, CheckOptionCamHalf(secondExpected, e, false));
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
