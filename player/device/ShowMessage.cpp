#include "player/device/ShowMessage.h"

#include <cerrno>
#include <cstring>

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

QString ReasonWords(const skin::ApplicationDescription& app, const QString& reason) {
  if (reason.isEmpty()) return {};
  const qsizetype colon = reason.lastIndexOf(QStringLiteral(": "));
  QString words = colon < 0 ? reason : reason.mid(colon + 2);
  const struct {
    int err;
    const char* key;
  } known[] = {{ENOSPC, "reason-no-space"}, {EACCES, "reason-permission-denied"}};
  for (const auto& k : known) {
    if (words != QString::fromLocal8Bit(std::strerror(k.err))) continue;
    const skin::MessageText* m = app.FindMessage(skin::SkinKey(k.key));
    if (m && !m->comment.isEmpty()) return m->comment;
  }
  // The comment's drawing reads "\n" and "/n" as line breaks: a zero-width
  // space between them keeps a path in the reason on its line.
  words.replace(QStringLiteral("/n"), QStringLiteral("/") + QChar(0x200B) + u'n');
  words.replace(QStringLiteral("\\n"), QStringLiteral("\\") + QChar(0x200B) + u'n');
  return words;
}

int ShowMessageByKey(const skin::ApplicationDescription& app, const skin::SkinKey& key, int form,
                     QWidget* parent, int defaultResult) {
  return ShowMessageByKey(app, key, form, parent, defaultResult, QString());
}

int ShowMessageByKey(const skin::ApplicationDescription& app, const skin::SkinKey& key, int form,
                     QWidget* parent, int defaultResult, const QString& reason) {
  const skin::MessageText* m = app.FindMessage(key);
  if (!m || !m->IsPresent()) return defaultResult;
  const char* text = app.FindSkinText(skin::SkinKey("NOTIFY"));
  if (!text || !*text) return defaultResult;
  CNotifyDlg dlg(parent);
  if (!dlg.LoadSkin(text, skin::SkinFontDefaults{app.DefaultFontFace(), app.DefaultFontSize()}))
    return defaultResult;
  dlg.SetTitle(m->title);
  const QString words = ReasonWords(app, reason);
  const QString comment = words.isEmpty() ? m->comment : m->comment + QStringLiteral("\\n") + words;
  if (form == CNotifyDlg::kQuestion)
    dlg.SetCenteredComment(comment);
  else
    dlg.SetComment(comment);
  dlg.SetForm(form);
  if (Runner()) return Runner()(dlg);
  return dlg.exec();
}

}  // namespace device
