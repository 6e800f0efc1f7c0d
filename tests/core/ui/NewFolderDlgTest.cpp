/*
 * Checks the dialog that asks for the name of a new directory, or the name and size of a new file.
 * Tests fill the name field 1020 and the size field 1078 and press button 1. Input that is taken
 * closes the dialog, and Name and Size give the result; otherwise it stays open and shows a
 * message. An answerer set once for all tests collects the messages and replies OK, so no box
 * waits for a user, and init empties the list before each row.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "components/MessageBox.h"
#include "core/ui/NewFolderDlg.h"
#include "tests/core/ui/DialogChecks.h"

using core::ui::CNewFolderDlg;

class NewFolderDlgTest : public QObject {
    Q_OBJECT
private:
    QStringList messages;

private Q_SLOTS:
    void initTestCase()
    {
        testing_support::QuietDialogs();
        components::SetMessageBoxAnswerer([this](const components::CMessageRequest& r) {
            messages << r.text;
            return host::Answer::Ok;
        });
    }
    void init() { messages.clear(); }

    void TwoForms_data()
    {
        QTest::addColumn<bool>("file");
        QTest::addColumn<QString>("title");
        QTest::newRow("directory") << false << QStringLiteral("添加新目录");
        QTest::newRow("file") << true << QStringLiteral("添加新文件");
    }
    void TwoForms()
    {
        QFETCH(bool, file);
        QFETCH(QString, title);
        CNewFolderDlg dialog(file ? CNewFolderDlg::Form::File : CNewFolderDlg::Form::Directory);
        dialog.show();
        QCOMPARE(dialog.windowTitle(), title);
        // The size can be edited for a file only.
        QCOMPARE(dialog.Control(1078)->isEnabled(), file);
        QCOMPARE(dialog.Control(1020)->toolTip(), QStringLiteral("需要添加的新文件/目录的名称"));
        const QStringList cut = testing_support::CutOffTexts(dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));

        dialog.Control<QLineEdit>(1020)->setText(QStringLiteral("新建"));
        dialog.Control<QPushButton>(1)->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The name comes back as GBK, two bytes for each of the two characters.
        QCOMPARE(dialog.Name(), std::string("\xD0\xC2\xBD\xA8"));
        // The size was left as the dialog opened it, so a file without a typed size gets 0 and no
        // message.
        QCOMPARE(dialog.Size(), 0u);
        QVERIFY(messages.isEmpty());
    }

    void SizeMustBeAWholeNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<uint>("size");
        QTest::newRow("number") << "4096" << true << 4096u;
        QTest::newRow("blanks around") << " 42 " << true << 42u;
        // The largest signed 32-bit number is the limit. One more is refused, although Size itself
        // is unsigned.
        QTest::newRow("largest") << "2147483647" << true << 2147483647u;
        QTest::newRow("empty") << "" << false << 0u;
        QTest::newRow("letters") << "12x" << false << 0u;
        QTest::newRow("fraction") << "1.5" << false << 0u;
        QTest::newRow("negative") << "-5" << false << 0u;
        QTest::newRow("too large") << "2147483648" << false << 0u;
    }
    void SizeMustBeAWholeNumber()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        QFETCH(uint, size);
        CNewFolderDlg dialog(CNewFolderDlg::Form::File);
        dialog.show();
        // setText goes past the field's input filter, so letters and signs reach the check made on
        // OK. The last test uses key presses and meets the filter instead.
        dialog.Control<QLineEdit>(1078)->setText(typed);
        dialog.Control<QPushButton>(1)->click();
        QCOMPARE(dialog.isVisible(), !taken);
        QCOMPARE(messages, taken ? QStringList() : QStringList{QStringLiteral("请键入一个整数。")});
        // After a refusal the size stays 0; nothing of "12x" or "1.5" is kept.
        QCOMPARE(dialog.Size(), size);
    }

    void NamesWithASlashANulOrAControlCharacterAreRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("taken");
        QTest::newRow("plain") << QStringLiteral("a b~c.d") << true;
        QTest::newRow("Chinese") << QStringLiteral("中文") << true;
        QTest::newRow("slash") << QStringLiteral("a/b") << false;
        // The length is given because the text would otherwise end at the NUL, leaving just "a",
        // which is a valid name.
        QTest::newRow("NUL") << QString::fromUtf8("a\0b", 3) << false;
        QTest::newRow("tab") << QStringLiteral("a\tb") << false;
        QTest::newRow("escape") << QStringLiteral("\x1b") << false;
        // Delete is 0x7F, above the printable ASCII characters, so a test for codes below 0x20
        // alone would miss it.
        QTest::newRow("delete") << QStringLiteral("a\x7f") << false;
    }
    void NamesWithASlashANulOrAControlCharacterAreRefused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, taken);
        for (const auto form : {CNewFolderDlg::Form::Directory, CNewFolderDlg::Form::File}) {
            // init runs once per row and not per form, so the messages of the first form must be
            // cleared here.
            messages.clear();
            CNewFolderDlg dialog(form);
            dialog.show();
            dialog.Control<QLineEdit>(1020)->setText(typed);
            dialog.Control<QPushButton>(1)->click();
            QCOMPARE(dialog.isVisible(), !taken);
            if (taken) {
                QVERIFY(messages.isEmpty());
                continue;
            }
            QCOMPARE(messages.size(), 1);
            // Compares the start and the reason only, which leaves out the rest of the message's
            // wording.
            QVERIFY2(messages[0].startsWith(QStringLiteral("名称“")) &&
                         messages[0].contains(QStringLiteral("含有“/”、空字符或控制字符，不能使用")),
                     qPrintable(messages[0]));
        }
    }

    void TheSizeFieldTakesDigitsOnly()
    {
        CNewFolderDlg dialog(CNewFolderDlg::Form::File);
        dialog.show();
        auto* edit = dialog.Control<QLineEdit>(1078);
        // Emptied first, so that the result holds the typed characters alone.
        edit->clear();
        // Each character arrives as its own key press and is filtered in turn: the minus and the a
        // are dropped, 1 and 2 stay.
        QTest::keyClicks(edit, QStringLiteral("-1a2"));
        QCOMPARE(edit->text(), QStringLiteral("12"));
    }
};

QTEST_MAIN(NewFolderDlgTest)
#include "NewFolderDlgTest.moc"
