#pragma once
// Showing a catalogue message by key, the way every part of the player does:
// a key whose title or comment is empty shows nothing, and so does a missing,
// empty or unusable "NOTIFY" skin; the caller's default result is returned
// then. Otherwise a CNotifyDlg of the given form (0 notice, 1 confirmation,
// 2 question) runs modally with `parent` as its owner and its result
// (1, 2, 6 or 7) is returned. User-interface thread; blocks in the dialog's
// modal loop until the user answers.

#include <functional>

#include "player/skin/SkinKey.h"

class QWidget;

namespace skin {
class ApplicationDescription;
}

namespace device {

class CNotifyDlg;

int ShowMessageByKey(const skin::ApplicationDescription& app, const skin::SkinKey& key, int form,
                     QWidget* parent, int defaultResult);

// Tests and tools may answer the dialog instead of a user: the hook gets the
// built dialog and returns its result in place of the modal run. Empty: run it.
using NotifyRunner = std::function<int(CNotifyDlg&)>;
void SetNotifyRunnerForTesting(NotifyRunner runner);

}  // namespace device
