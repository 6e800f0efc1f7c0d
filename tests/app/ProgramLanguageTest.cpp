// Qt's own pieces in the program's language: the default locale and Qt's translation follow
// res::CurrentLanguage, and switching the language replaces the translation rather than stacking it.

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/ProgramLanguage.h"
#include "res/Language.h"

class ProgramLanguageTest : public QObject {
    Q_OBJECT

private:
    // The text Qt gives a standard button: its translation when one is installed.
    static QString CancelText()
    {
        QMessageBox box;
        return box.addButton(QMessageBox::Cancel)->text();
    }

private Q_SLOTS:
    void cleanupTestCase() { res::SetCurrentLanguage(res::Language::Chinese); }

    void localesFollowTheLanguage()
    {
        const QLocale zh = app::ProgramLocale(res::Language::Chinese);
        QCOMPARE(zh.language(), QLocale::Chinese);
        QCOMPARE(zh.territory(), QLocale::China);
        QCOMPARE(app::ProgramLocale(res::Language::English).language(), QLocale::English);
        QVERIFY(app::QtTranslationFile(res::Language::English).isEmpty());
        QVERIFY(app::QtTranslationFile(res::Language::Chinese).endsWith(QStringLiteral("/qtbase_zh_CN.qm")));
    }

    void qtTextsFollowTheLanguage()
    {
        if (!QFileInfo::exists(app::QtTranslationFile(res::Language::Chinese)))
            QSKIP("Qt's translations are not installed (scripts/setup installs them)");
        res::SetCurrentLanguage(res::Language::Chinese);
        QVERIFY(app::UseProgramLanguage());
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        QCOMPARE(CancelText(), QStringLiteral("取消"));
        // Again in the same language: still one translation, the same texts.
        QVERIFY(app::UseProgramLanguage());
        QCOMPARE(CancelText(), QStringLiteral("取消"));

        res::SetCurrentLanguage(res::Language::English);
        QVERIFY(app::UseProgramLanguage());
        QCOMPARE(QLocale().language(), QLocale::English);
        QCOMPARE(CancelText(), QStringLiteral("Cancel"));

        res::SetCurrentLanguage(res::Language::Chinese);
        QVERIFY(app::UseProgramLanguage());
        QCOMPARE(CancelText(), QStringLiteral("取消"));
    }
};

QTEST_MAIN(ProgramLanguageTest)
#include "ProgramLanguageTest.moc"
