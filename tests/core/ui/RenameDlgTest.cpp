/*
 * Drives the rename question through its control numbers and checks what it writes back into the
 * request it was given. Each test puts a new request in the shared member, opens a dialog on it,
 * works the edit, check box and buttons, then reads the policy and the entered name from that same
 * request. Message boxes are answered by a handler installed once before the tests, which records
 * their texts, so a refusal can be checked without a box waiting for the user.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "components/MessageBox.h"
#include "core/ui/RenameDlg.h"
#include "tests/core/ui/DialogChecks.h"

using core::ui::CRenameDlg;

class RenameDlgTest : public QObject {
    Q_OBJECT
private:
    // The dialog writes its result here while it is open and as it closes, so this is set anew
    // before a dialog is built; a name left by an earlier run would break the checks that expect
    // an empty one.
    host::CRenameRequest request;
    QStringList messages;

    static host::CRenameRequest Request()
    {
        host::CRenameRequest r;
        // The names are given as GBK bytes, two per Chinese character, while the edits are
        // compared with Unicode text, so the tests also cover the conversion in both directions.
        r.proposedName = "\xD6\xD0\xCE\xC4.txt";  // "中文.txt"
        r.newSource = "/new/\xD6\xD0\xCE\xC4.txt";
        r.existingSource = "/old/\xD6\xD0\xCE\xC4.txt";
        r.policy = 3;  // whatever the command held before asking
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        testing_support::QuietDialogs();
        components::SetMessageBoxAnswerer([this](const components::CMessageRequest& r) {
            messages << r.text;
            return host::Answer::Ok;
        });
    }

    // A name that cannot name an item is refused and the question stays open on it; a good one then goes.
    void NamesWithASlashOrAControlCharacterAreRefused()
    {
        // The explicit length 1 makes a string holding one NUL character; without it the text
        // would be empty and another case would be tested.
        for (const QString& typed : {QStringLiteral("a/b"), QStringLiteral("a\nb"), QString::fromUtf8("\0", 1)}) {
            messages.clear();
            request = Request();
            CRenameDlg dialog(request);
            dialog.show();
            dialog.Control<QLineEdit>(1020)->setText(typed);
            dialog.Control<QPushButton>(1)->click();
            QVERIFY(dialog.isVisible());
            QCOMPARE(messages.size(), 1);
            QVERIFY(messages[0].contains(QStringLiteral("不能使用")));
            // The refused text must not reach the request, even though OK was pressed.
            QVERIFY(request.enteredName.empty());
            dialog.Control<QLineEdit>(1020)->setText(QStringLiteral("ok.txt"));
            dialog.Control<QPushButton>(1)->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(request.enteredName, std::string("ok.txt"));
        }
    }

    void OpeningShowsTheConflictAndAsksAnew()
    {
        request = Request();
        CRenameDlg dialog(request);
        dialog.show();
        // The request came in with 3, the value for replacing all; opening must drop it to 0, or
        // an old answer would count for this conflict.
        QCOMPARE(request.policy, 0);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("重命名"));
        QCOMPARE(dialog.Control<QLineEdit>(1020)->text(), QStringLiteral("中文.txt"));
        QCOMPARE(dialog.Control<QLineEdit>(1021)->text(), QStringLiteral("/new/中文.txt"));
        QCOMPARE(dialog.Control<QLineEdit>(1022)->text(), QStringLiteral("/old/中文.txt"));
        QVERIFY(dialog.Control<QLineEdit>(1021)->isReadOnly());
        QVERIFY(dialog.Control<QLineEdit>(1022)->isReadOnly());
        QCOMPARE(dialog.Control(1020)->toolTip(), QStringLiteral("输入新的名称"));
        const QStringList cut = testing_support::CutOffTexts(dialog);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }

    void OkWaitsForAChangeOfTheName()
    {
        request = Request();
        CRenameDlg dialog(request);
        dialog.show();
        auto* ok = dialog.Control<QPushButton>(1);
        QVERIFY(!ok->isEnabled());
        QTest::keyClick(dialog.Control<QLineEdit>(1020), Qt::Key_Return);  // the disabled default does nothing
        QVERIFY(dialog.isVisible());
        // The character travels as the event's text, because no key code stands for it. It goes
        // straight to the edit, whose whole name is still selected.
        QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("新"));
        QCoreApplication::sendEvent(dialog.Control<QLineEdit>(1020), &typed);
        QVERIFY(ok->isEnabled());
        ok->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(request.enteredName, std::string("\xD0\xC2"));  // typing replaced the selected name
        QCOMPARE(request.policy, 0);
    }

    void EachAnswerSettlesThePolicy_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("policy");
        // A positive policy covers later conflicts too, a negative one this conflict only: replace
        // gives 3 or -3, ignore 2 or -2. OK uses 1 or 0 instead.
        QTest::newRow("ok") << "ok" << false << 0;
        QTest::newRow("ok, all") << "ok" << true << 1;
        QTest::newRow("replace") << "replace" << false << -3;
        QTest::newRow("replace, all") << "replace" << true << 3;
        QTest::newRow("ignore") << "ignore" << false << -2;
        QTest::newRow("ignore, all") << "ignore" << true << 2;
        QTest::newRow("escape") << "escape" << false << -2;
        QTest::newRow("escape, all") << "escape" << true << 2;
        QTest::newRow("close box") << "close" << false << -2;
        QTest::newRow("close box, all") << "close" << true << 2;
    }
    void EachAnswerSettlesThePolicy()
    {
        QFETCH(QString, answer);
        QFETCH(bool, all);
        QFETCH(int, policy);
        request = Request();
        CRenameDlg dialog(request);
        dialog.show();
        auto* box = dialog.Control<QCheckBox>(1046);
        // The box writes the policy at once, 1 when ticked and 0 when cleared, before a button is
        // pressed. Rows without "all" click twice, which also proves that the tick can be taken
        // back.
        box->click();
        QCOMPARE(request.policy, 1);
        if (!all) {
            box->click();
            QCOMPARE(request.policy, 0);
        }
        // The name is changed for every answer: OK needs it to become enabled, and for the others
        // it shows that an edited name is dropped.
        dialog.Control<QLineEdit>(1020)->setText(QStringLiteral("b.txt"));
        if (answer == "ok")
            dialog.Control<QPushButton>(1)->click();
        else if (answer == "replace")
            dialog.Control<QPushButton>(1082)->click();
        else if (answer == "ignore")
            dialog.Control<QPushButton>(2)->click();
        else if (answer == "escape")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(request.policy, policy);
        QCOMPARE(request.enteredName, answer == "ok" ? std::string("b.txt") : std::string());
    }
};

// Supplies main with a QApplication, which widgets need, and runs the private slots. The generated
// moc source is included after it because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(RenameDlgTest)
#include "RenameDlgTest.moc"
