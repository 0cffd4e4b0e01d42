/*
 * Writes, reads and checks requests to play a file from a given position. The JSON line and the
 * command line's pair go through the same two checks, FromSeconds for the position and
 * ResolvedRecording for the file, but only the JSON route also requires the file to lie below an
 * allowed root. The position is checked first, so a bad one fails before the file system is
 * touched.
 */
#include "player/app/OpenAtRequest.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

namespace app {

namespace {

// `why` may be null. It is written on failure only, so callers must judge by the returned
// optional, not by this text.
void Say(QString* why, const QString& text) {
  if (why) *why = text;
}

std::optional<std::chrono::milliseconds> FromSeconds(double s) {
  // NaN would pass both comparisons, so the finite test is needed. The upper bound also keeps the
  // product small enough for llround: 86400 gives 86400000 ms.
  if (!std::isfinite(s) || s < 0 || s > kMaxSeconds) return std::nullopt;
  return std::chrono::milliseconds(std::llround(s * 1000.0));
}

// The file as it really is: links resolved, a regular file we can read.
std::optional<QString> ResolvedRecording(const QString& file, QString* why) {
  // A relative path would depend on the working directory of whichever process reads it.
  if (file.isEmpty() || !QDir::isAbsolutePath(file)) {
    Say(why, QStringLiteral("the file is not an absolute path"));
    return std::nullopt;
  }
  const QFileInfo info(file);
  const QString resolved = info.canonicalFilePath();
  // canonicalFilePath() is empty for a missing file and for a link whose target is missing.
  if (resolved.isEmpty()) {
    Say(why, QStringLiteral("the file does not exist"));
    return std::nullopt;
  }
  const QFileInfo real(resolved);
  if (!real.isFile() || !real.isReadable()) {
    Say(why, QStringLiteral("the file is not a readable regular file"));
    return std::nullopt;
  }
  return resolved;
}

// `resolvedFile` must already be canonical, since only the root is resolved here.
bool Inside(const QString& resolvedFile, const QString& root) {
  QString r = QFileInfo(root).canonicalFilePath();
  // Without this test a missing root would become "/" below and every file would count as inside.
  if (r.isEmpty()) return false;
  // The closing slash keeps the root "/media/card" from matching "/media/card2/a.avi".
  if (!r.endsWith(u'/')) r += u'/';
  return resolvedFile.startsWith(r);
}

}  // namespace

// A relative `file` is completed from the sender's working directory. The receiver looks members
// up by name, so their order in the line does not matter.
QByteArray FormatOpenAt(const QString& file, double seconds) {
  QJsonObject o;
  o[QStringLiteral("open")] = QFileInfo(file).absoluteFilePath();
  o[QStringLiteral("at")] = seconds;
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<std::chrono::milliseconds> ParseOpenAtSeconds(const QString& text) {
  // Digits with an optional fraction only: no sign, exponent, "inf" or "nan".
  static const QRegularExpression plain(QStringLiteral("^[0-9]{1,6}(\\.[0-9]{1,3})?$"));
  if (!plain.match(text).hasMatch()) return std::nullopt;
  // The pattern still lets "999999" through; FromSeconds refuses it as above kMaxSeconds.
  return FromSeconds(text.toDouble());
}

std::optional<OpenAtRequest> ParseOpenAt(const QByteArray& line, const QStringList& allowedRoots,
                                         QString* why) {
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(line, &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) {
    Say(why, QStringLiteral("not a JSON object"));
    return std::nullopt;
  }
  const QJsonObject o = doc.object();
  // A missing member is neither string nor number and fails here, and so does any additional
  // member. A whole number such as 12 passes isDouble().
  if (o.size() != 2 || !o.value(QStringLiteral("open")).isString() ||
      !o.value(QStringLiteral("at")).isDouble()) {
    Say(why, QStringLiteral("not an open request"));
    return std::nullopt;
  }
  const auto at = FromSeconds(o.value(QStringLiteral("at")).toDouble());
  if (!at) {
    Say(why, QStringLiteral("the position is out of range"));
    return std::nullopt;
  }
  const auto file = ResolvedRecording(o.value(QStringLiteral("open")).toString(), why);
  if (!file) return std::nullopt;
  // The result carries the resolved path, the same one that was compared with the roots. An empty
  // list of roots refuses every file.
  for (const QString& root : allowedRoots)
    if (Inside(*file, root)) return OpenAtRequest{*file, *at};
  Say(why, QStringLiteral("the file is outside the folders the player lists"));
  return std::nullopt;
}

std::optional<OpenAtRequest> OpenAtFromArguments(const QString& seconds, const QString& file,
                                                 QString* why) {
  const auto at = ParseOpenAtSeconds(seconds);
  if (!at) {
    Say(why, QStringLiteral("the position is not a number of seconds from 0 to 86400"));
    return std::nullopt;
  }
  // Made absolute first, so a relative name typed by the user gets past the absolute path check.
  const auto resolved = ResolvedRecording(QFileInfo(file).absoluteFilePath(), why);
  if (!resolved) return std::nullopt;
  return OpenAtRequest{*resolved, *at};
}

// `given` must not be null. None with *given false means that the option is absent; with *given
// true, that its pair is bad.
std::optional<OpenAtRequest> FindOpenAtArguments(const QStringList& arguments, bool* given,
                                                 QString* why) {
  *given = false;
  for (int i = 1; i < arguments.size(); ++i) {
    if (arguments.at(i) == QLatin1String("--")) break;
    if (arguments.at(i) != QLatin1String(kOpenAtOption)) continue;
    *given = true;
    // With the option at index 1, both values need at least four arguments, the program included.
    if (i + 2 >= arguments.size()) {
      Say(why, QStringLiteral("--open-at needs SECONDS and FILE"));
      return std::nullopt;
    }
    return OpenAtFromArguments(arguments.at(i + 1), arguments.at(i + 2), why);
  }
  return std::nullopt;
}

}  // namespace app
