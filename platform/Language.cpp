/*
 * Picks the language of the user interface and installs the matching translations. The user's
 * stored setting comes first, then the machine-wide one, then the system's list of languages, with
 * the caller's own language as the last resort. The result then selects the catalog files, which
 * need an existing QCoreApplication to be installed into.
 */
#include "platform/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "platform/PlatformLog.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"

namespace platform {

// Any setting other than ja or en, such as auto or an empty one, falls through to the system's
// first language: ja-JP gives Japanese, de-DE gives English rather than own.
Language ResolveLanguage(const QString& setting, const QStringList& uiLanguages, Language own) {
  const QString v = setting.trimmed().toLower();
  if (v == QLatin1String("ja")) return Language::kJapanese;
  if (v == QLatin1String("en")) return Language::kEnglish;
  // The C locale names no language: the program keeps its own.
  if (uiLanguages.isEmpty()) return own;
  const QString first = uiLanguages.first();
  if (first == QLatin1String("C") || first == QLatin1String("POSIX")) return own;
  return first.startsWith(QLatin1String("ja")) ? Language::kJapanese : Language::kEnglish;
}

Language ChosenLanguage(Language own) {
  const QString company = QStringLiteral("VOZeriv Viewer"), program = QStringLiteral("Torvane");
  const QString section = QString::fromLatin1(kLanguageSection);
  const QString name = QString::fromLatin1(kLanguageValue);
  QString v = SettingsStore::ForUser(company, program).GetString(section, name);
  if (v.trimmed().isEmpty() ||
      v.trimmed().compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0) {
    // A user's auto does not hide the machine's value: with ja stored there the result is
    // Japanese. A blank machine value leaves v as it was.
    const QString machine = SettingsStore::ForSystem(company, program).GetString(section, name);
    if (!machine.trimmed().isEmpty()) v = machine;
  }
  return ResolveLanguage(v, QLocale::system().uiLanguages(), own);
}

const char* LanguageCode(Language language) {
  return language == Language::kJapanese ? "ja" : "en";
}

bool InstallTranslations(Language language, const char* catalog, const QString& dataFolder) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  const QString code = QString::fromLatin1(LanguageCode(language));
  bool ok = true;
  // Only Japanese needs Qt's own catalog, since Qt's built-in texts are English.
  if (language == Language::kJapanese) {
    // Parented to the application: they live as long as it does.
    auto* qt = new QTranslator(app);
    if (qt->load(QStringLiteral("qtbase_") + code,
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      QCoreApplication::installTranslator(qt);
    } else {
      qCWarning(lcPlatform) << "Qt's Japanese translations (qt6-translations-l10n) not found in"
                            << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
      delete qt;
      ok = false;
    }
  }
  if (catalog) {
    const QString file = QString::fromLatin1(catalog) + u'_' + code;
    const QString folder =
        (dataFolder.isEmpty() ? DataFolder() : dataFolder) + QStringLiteral("/translations");
    // Qt searches the translator installed last first, so this catalog goes before Qt's. A failed
    // load makes the result false but leaves the other translator installed.
    auto* own = new QTranslator(app);
    if (own->load(file, folder)) {
      QCoreApplication::installTranslator(own);
    } else {
      qCWarning(lcPlatform) << "translation" << file << "not found in" << folder;
      delete own;
      ok = false;
    }
  }
  return ok;
}

}  // namespace platform
