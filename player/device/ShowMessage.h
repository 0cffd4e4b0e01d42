#pragma once
// Showing a catalogue message by key, the way every part of the player does:
// a key whose title or comment is empty shows nothing, and so does a missing,
// empty or unusable "NOTIFY" skin; the caller's default result is returned
// then. Otherwise a CNotifyDlg of the given form (0 notice, 1 confirmation,
// 2 question) runs modally with `parent` as its owner and its result
// (1, 2, 6 or 7) is returned. User-interface thread; blocks in the dialog's
// modal loop until the user answers.

#include <QString>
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
// The same with the failure's reason on a line of its own under the comment
// (ReasonWords of `reason`; nothing added when it is empty).
int ShowMessageByKey(const skin::ApplicationDescription& app, const skin::SkinKey& key, int form,
                     QWidget* parent, int defaultResult, const QString& reason);

// The words a failure's reason is shown in: the system's reason is the text
// after the last ": " of `reason` (the part before names what was being
// done, in the program's words); "No space left on device" and "Permission
// denied" (the system's own texts, whatever its language) become the pack's
// "reason-no-space" and "reason-permission-denied" comments when the pack
// has them, whatever their case. The playback engine's refusal of a
// recording no decoder takes ("no decoder for the video codec NAME", "the
// video codec NAME cannot be played: …") becomes the pack's
// "reason-no-decoder" comment followed by NAME, the codec's own name. Escapes
// the comment drawing would read ("\n", "/n") are broken up, so a reason
// always stays one line.
QString ReasonWords(const skin::ApplicationDescription& app, const QString& reason);

// Tests and tools may answer the dialog instead of a user: the hook gets the
// built dialog and returns its result in place of the modal run. Empty: run it.
using NotifyRunner = std::function<int(CNotifyDlg&)>;
void SetNotifyRunnerForTesting(NotifyRunner runner);

}  // namespace device
