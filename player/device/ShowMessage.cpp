#include "player/device/ShowMessage.h"

#include <QRegularExpression>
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

namespace {

// The comment drawing reads "\n" and "/n" as line breaks: a zero-width
// space between them keeps a path in the reason on its line.
QString OneLine(QString words) {
  words.replace(QStringLiteral("/n"), QStringLiteral("/") + QChar(0x200B) + u'n');
  words.replace(QStringLiteral("\\n"), QStringLiteral("\\") + QChar(0x200B) + u'n');
  return words;
}

// The playback engine's refusal of a recording whose video no decoder takes:
// the codec's name, or empty for any other reason.
QString RefusedCodec(const QString& reason) {
  static const QRegularExpression refusal(QStringLiteral(
      "^(?:no decoder for the video codec (.+)|the video codec (.+?) cannot be played: .*)$"));
  const QRegularExpressionMatch m = refusal.match(reason);
  if (!m.hasMatch()) return {};
  return m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
}

}  // namespace

QString ReasonWords(const skin::ApplicationDescription& app, const QString& reason) {
  if (reason.isEmpty()) return {};
  // A codec refusal keeps the codec's name, which sits before the decoder's
  // own words: the user learns which kind of file it was.
  const QString codec = RefusedCodec(reason);
  if (!codec.isEmpty()) {
    const skin::MessageText* m = app.FindMessage(skin::SkinKey("reason-no-decoder"));
    return OneLine(m && !m->comment.isEmpty() ? m->comment + u' ' + codec : reason);
  }
  const qsizetype colon = reason.lastIndexOf(QStringLiteral(": "));
  QString words = colon < 0 ? reason : reason.mid(colon + 2);
  const struct {
    int err;
    const char* key;
  } known[] = {{ENOSPC, "reason-no-space"}, {EACCES, "reason-permission-denied"}};
  for (const auto& k : known) {
    // The engine says "permission denied" in lower case, the system with a
    // capital: both are the same reason.
    if (words.compare(QString::fromLocal8Bit(std::strerror(k.err)), Qt::CaseInsensitive) != 0)
      continue;
    const skin::MessageText* m = app.FindMessage(skin::SkinKey(k.key));
    if (m && !m->comment.isEmpty()) return m->comment;
  }
  return OneLine(words);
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
