#pragma once
// The language the suite's programs speak: Japanese (the camera's own) or
// English. One setting for all three programs: the value "Language" of the
// section "Settings" in the player's user settings store
// (<config>/VOZeriv Viewer/Torvane.ini), else in the machine-wide store of the
// same name (a packager's default):
//   "ja"   Japanese
//   "en"   English
//   "auto" (the default, also for an empty or unknown value) the desktop's
//          language: Japanese when the first of the user's languages
//          (LANGUAGE, LC_ALL, LC_MESSAGES, LANG) is Japanese, English for any
//          other, and the program's own language when none is chosen (the C
//          locale): Japanese for the player and the settings tool, English
//          for the analyser.

#include <QString>
#include <QStringList>

namespace platform {

enum class Language { kJapanese, kEnglish };

inline constexpr const char* kLanguageSection = "Settings";
inline constexpr const char* kLanguageValue = "Language";

// The rule above for a setting's text and the user's languages in order
// (as QLocale::uiLanguages gives them: "ja-JP", "en-US", "de").
Language ResolveLanguage(const QString& setting, const QStringList& uiLanguages,
                         Language own = Language::kJapanese);
// The rule applied to this user's settings and desktop, for a program whose
// own texts are in `own`.
Language ChosenLanguage(Language own = Language::kJapanese);
// "ja" or "en": the suffix of the packs and translation files.
const char* LanguageCode(Language language);

// Loads the translations of `language` into the running application (call
// once, after the QCoreApplication exists): Qt's own (qtbase_ja.qm from Qt's
// translation folder, Debian's qt6-translations-l10n: file dialogs, standard
// buttons, message boxes) and, when `catalog` is given, the program's own
// <data folder>/translations/<catalog>_<code>.qm (pass it only for a language
// the program's source texts are not in). English needs no Qt translation. Returns false when a
// file that the language needs is missing; the program then runs on with the texts it has.
// `dataFolder` replaces the data folder (tests).
bool InstallTranslations(Language language, const char* catalog,
                         const QString& dataFolder = QString());

}  // namespace platform
