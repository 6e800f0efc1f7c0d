#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <stdexcept>

#include "components/MessageBox.h"
#include "core/ui/WaitDlg.h"
#include "tests/core/ui/DialogChecks.h"

using core::ui::CWaitDlg;

class WaitDlgTest : public QObject {
    Q_OBJECT
private:
    std::function<host::Answer(const components::CMessageRequest&)> answer;

private Q_SLOTS:
    void initTestCase()
    {
        testing_support::QuietDialogs();
        components::SetMessageBoxAnswerer([this](const components::CMessageRequest& r) { return answer(r); });
    }

    void AWorkerThatEndsClosesTheDialog()
    {
        std::atomic<int> ran{0};
        QVERIFY(CWaitDlg::Run(QStringLiteral("更改属性"), [&](core::CJobGate& gate) { ran = gate.Checkpoint() ? 1 : 2; },
                              nullptr));
        QCOMPARE(ran.load(), 1);
    }

    // An exception that leaves the worker ends the dialog as a failed operation, and nothing else.
    void AWorkerThatThrowsFails()
    {
        bool ran = false;
        QVERIFY(!CWaitDlg::Run(QStringLiteral("更改属性"), [&](core::CJobGate&) {
            ran = true;
            throw std::runtime_error("out of room");
        }, nullptr));
        QVERIFY(ran);
    }

    // While the question is open the worker does not pass its next step; No lets it go on, Yes
    // stops it and the dialog closes when it has ended.
    void TheCancelQuestionHoldsTheWorker()
    {
        std::atomic<long> steps{0};
        CWaitDlg dialog(QStringLiteral("清空文件/目录"), [&](core::CJobGate& gate) {
            while (gate.Checkpoint())
                ++steps;
        }, nullptr);
        QStringList asked;
        bool held = true;
        answer = [&](const components::CMessageRequest& r) {
            asked << r.text;
            const long before = steps.load();
            QTest::qWait(30);
            held = held && steps.load() <= before + 1;  // one step may have been past its checkpoint
            return asked.size() == 1 ? host::Answer::No : host::Answer::Yes;
        };
        QTimer::singleShot(0, &dialog, [&] {
            QTRY_VERIFY(steps.load() > 0);
            QTest::keyClick(&dialog, Qt::Key_Escape);  // No
            const long after = steps.load();
            QTRY_VERIFY(steps.load() > after + 10);      // going on
            dialog.Control<QPushButton>(2)->click();      // Yes
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QVERIFY(held);
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked[0], QStringLiteral("确实要中止当前的操作吗？"));
        QVERIFY(dialog.Finished());
        QVERIFY(dialog.Cancelled());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("清空文件/目录"));
    }

    // The close box of a running worker asks as Cancel does; Yes stops it and the dialog closes.
    void TheCloseBoxAsksWhileTheWorkerRuns()
    {
        std::atomic<long> steps{0};
        CWaitDlg dialog(QStringLiteral("更改属性"), [&](core::CJobGate& gate) {
            while (gate.Checkpoint())
                ++steps;
        }, nullptr);
        QStringList asked;
        answer = [&](const components::CMessageRequest& r) {
            asked << r.text;
            return host::Answer::Yes;
        };
        QTimer::singleShot(0, &dialog, [&] {
            QTRY_VERIFY(steps.load() > 0);
            QVERIFY(!dialog.close());  // held open while the worker stops
        });
        QCOMPARE(dialog.exec(), int(QDialog::Rejected));
        QCOMPARE(asked, QStringList{QStringLiteral("确实要中止当前的操作吗？")});
        QVERIFY(dialog.Finished());
        QVERIFY(dialog.Cancelled());
    }
};

QTEST_MAIN(WaitDlgTest)
#include "WaitDlgTest.moc"
