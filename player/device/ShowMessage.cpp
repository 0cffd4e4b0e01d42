/*
 * Looks up a message and the dialog skin, fills a CNotifyDlg and returns its answer; each failed
 * lookup or load returns the caller's default before anything is shown.
 */
#include "player/device/ShowMessage.h"

#include "player/device/NotifyDlg.h"
#include "player/skin/ApplicationDescription.h"

namespace device {

namespace {
NotifyRunner& Runner() {
  static NotifyRunner runner;
  return runner;
}
}  // namespace

void SetNotifyRunnerForTesting(NotifyRunner runner) { Runner() = std::move(runner); }

int ShowMessageByKey(const skin::ApplicationDescription& app, const skin::SkinKey& key, int form,
                     QWidget* parent, int defaultResult) {
  const skin::MessageText* m = app.FindMessage(key);
  if (!m || !m->IsPresent()) return defaultResult;
  const char* text = app.FindSkinText(skin::SkinKey("NOTIFY"));
  if (!text || !*text) return defaultResult;
  CNotifyDlg dlg(parent);
  if (!dlg.LoadSkin(text, skin::SkinFontDefaults{app.DefaultFontFace(), app.DefaultFontSize()}))
    return defaultResult;
  dlg.SetTitle(m->title);
  // The question form shows a different comment control from the other two, so the text must go to
  // the matching setter or the comment would appear empty.
  if (form == CNotifyDlg::kQuestion)
    dlg.SetCenteredComment(m->comment);
  else
    dlg.SetComment(m->comment);
  dlg.SetForm(form);
  if (Runner()) return Runner()(dlg);
  return dlg.exec();
}

}  // namespace device
