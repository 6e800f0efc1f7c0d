/*
 * Checks the dialog that asks what size emptied files get, by driving its controls through their
 * numbers. 1309 is the choice to keep sizes, 1319 the choice to cap them, 1320 the field for the
 * cap and 1321 the box for not asking again. Opening copies the settings into the controls, and
 * accepting writes them back into the same object.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include "core/ui/EmptyFilesDlg.h"
#include "tests/core/ui/DialogChecks.h"

using core::ui::CEmptyFilesDlg;

class EmptyFilesDlgTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { testing_support::QuietDialogs(); }

    void OpensOnTheOptions()
    {
        core::CSettings settings;
        settings.EmptySize = -1;
        // The setting and the box run opposite ways: 1 leaves the box clear, 0 ticks it.
        settings.EmptyPrompt = 1;
        {
            CEmptyFilesDlg dialog(settings);
            QVERIFY(dialog.Control<QRadioButton>(1309)->isChecked());
            QVERIFY(!dialog.Control<QLineEdit>(1320)->isEnabled());
            QVERIFY(!dialog.Control<QCheckBox>(1321)->isChecked());
            QCOMPARE(dialog.windowTitle(), QStringLiteral("清空文件/目录"));
        }
        settings.EmptySize = 64;
        settings.EmptyPrompt = 0;
        CEmptyFilesDlg dialog(settings);
        QVERIFY(dialog.Control<QRadioButton>(1319)->isChecked());
        QVERIFY(dialog.Control<QLineEdit>(1320)->isEnabled());
        QCOMPARE(dialog.Control<QLineEdit>(1320)->text(), QStringLiteral("64"));
        QVERIFY(dialog.Control<QCheckBox>(1321)->isChecked());
        // The field must follow the choice while the dialog is open, not just when it opens.
        dialog.Control<QRadioButton>(1309)->setChecked(true);
        QVERIFY(!dialog.Control<QLineEdit>(1320)->isEnabled());
    }

    void OkStoresTheChoice_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("doNotAsk");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("prompt");
        // With keep chosen, the typed 12 is ignored and -1 is stored.
        QTest::newRow("keep") << true << "12" << false << -1 << 1;
        QTest::newRow("cap 0, do not ask") << false << "0" << true << 0 << 0;
        QTest::newRow("cap 300") << false << "300" << false << 300 << 1;
        QTest::newRow("cap of nothing") << false << "" << false << 0 << 1;
    }
    void OkStoresTheChoice()
    {
        QFETCH(bool, keep);
        QFETCH(QString, typed);
        QFETCH(bool, doNotAsk);
        QFETCH(int, size);
        QFETCH(int, prompt);
        core::CSettings settings;
        // No row expects 5, so a dialog that stored nothing would fail them all.
        settings.EmptySize = 5;
        CEmptyFilesDlg dialog(settings);
        dialog.Control<QRadioButton>(keep ? 1309 : 1319)->setChecked(true);
        dialog.Control<QLineEdit>(1320)->setText(typed);
        dialog.Control<QCheckBox>(1321)->setChecked(doNotAsk);
        dialog.accept();
        QCOMPARE(settings.EmptySize, size);
        QCOMPARE(int(settings.EmptyPrompt), prompt);
    }
};

QTEST_MAIN(EmptyFilesDlgTest)
#include "EmptyFilesDlgTest.moc"
