/*
 * Looks up the captions of a dialog's unnumbered labels by dialog number and position, and
 * compares them with the expected text. The table covers both ends of the range and dialogs with
 * nothing to return, where the answer is an empty string. A second test switches the global
 * language and back.
 */
#include <QTest>

#include <cstddef>
#include <limits>

#include "components/QtText.h"
#include "res/Language.h"

// The unnumbered labels of a dialog by their position, as the dialogs ask for them.
class QtTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void UnnumberedCaptionByPosition_data()
    {
        QTest::addColumn<int>("dialog");
        QTest::addColumn<qulonglong>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first") << 144 << qulonglong{0} << QStringLiteral("目录数:");
        QTest::newRow("last") << 144 << qulonglong{1} << QStringLiteral("文件数:");
        QTest::newRow("one past the last") << 144 << qulonglong{2} << QString();
        // The largest index would wrap to 0 if 1 were added to it, so a bounds check written that
        // way would fail here.
        QTest::newRow("far past the last") << 144 << qulonglong{std::numeric_limits<std::size_t>::max()} << QString();
        // Numbered captions (the title among them) are not counted as unnumbered ones.
        QTest::newRow("a dialog with numbered captions only") << 140 << qulonglong{0} << QString();
        QTest::newRow("no such dialog") << 9999 << qulonglong{0} << QString();
    }

    void UnnumberedCaptionByPosition()
    {
        QFETCH(int, dialog);
        QFETCH(qulonglong, index);
        QFETCH(QString, expected);
        const QString caption = components::UnnumberedCaption(dialog, static_cast<std::size_t>(index));
        QCOMPARE(caption, expected);
    }

    void UnnumberedCaptionFollowsTheLanguage()
    {
        // The language is shared by the whole process. It is restored before the first comparison,
        // because a failing QCOMPARE returns at once and would leave English set for later tests.
        const res::Language before = res::CurrentLanguage();
        res::SetCurrentLanguage(res::Language::English);
        const QString english = components::UnnumberedCaption(144, 1);
        res::SetCurrentLanguage(before);
        QCOMPARE(english, QStringLiteral("Files:"));
        QCOMPARE(components::UnnumberedCaption(144, 1), QStringLiteral("文件数:"));
    }
};

QTEST_GUILESS_MAIN(QtTextTest)
#include "QtTextTest.moc"
