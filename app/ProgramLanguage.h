#pragma once
// The program's language on Qt's side: the default locale (the type names the MIME database gives,
// Qt's own number and date texts) and Qt's translation of its own pieces (file dialogs, standard
// buttons, Qt's message texts), both following res::CurrentLanguage.

#include <QLocale>
#include <QString>

#include "res/Language.h"

namespace app {

// The locale the windows use for language: Simplified Chinese (China); for English the desktop's
// own locale when it is an English one, else English (United States).
QLocale ProgramLocale(res::Language language);

// The file of Qt's translation for language in Qt's translations folder, or an empty text when
// Qt's texts need none (English, its source language).
QString QtTranslationFile(res::Language language);

// Makes the current language the default locale and installs Qt's translation for it into the
// application (once; again only when the language changed). False when the translation was needed
// but could not be loaded (the distribution's Qt translations are not installed): Qt's pieces then
// stay in English, the program's own texts are not affected.
bool UseProgramLanguage();

}  // namespace app
