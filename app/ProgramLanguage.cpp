/*
 * Keeps Qt's default locale and one installed translator in step with the program's language.
 * UseProgramLanguage records the language it last handled, so repeated calls load a translation
 * again only after a change.
 */
#include "app/ProgramLanguage.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace app {

namespace {

struct CInstalled {
    // The application object is its parent and may delete it first; the pointer then becomes null
    // instead of dangling.
    QPointer<QTranslator> translator;
    bool done = false;
    res::Language language = res::Language::Chinese;
};

CInstalled& Installed()
{
    static CInstalled installed;
    return installed;
}

}  // namespace

QLocale ProgramLocale(res::Language language)
{
    if (language == res::Language::English) {
        const QLocale desktop = QLocale::system();
        // A British desktop keeps its own formats, while a German one gets those of the United
        // States.
        return desktop.language() == QLocale::English ? desktop : QLocale(QLocale::English, QLocale::UnitedStates);
    }
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

QString QtTranslationFile(res::Language language)
{
    if (language == res::Language::English)
        return {};
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_zh_CN.qm"));
}

bool UseProgramLanguage()
{
    const res::Language language = res::CurrentLanguage();
    QLocale::setDefault(ProgramLocale(language));
    CInstalled& installed = Installed();
    // A failed load is remembered too: the translator is null and the file name is not empty, so
    // later calls return false without trying again.
    if (installed.done && installed.language == language)
        return installed.translator || QtTranslationFile(language).isEmpty();
    delete installed.translator;  // removes itself from the application
    installed.done = true;
    installed.language = language;
    const QString file = QtTranslationFile(language);
    if (file.isEmpty())
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(file)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed.translator = translator;
    return true;
}

}  // namespace app
