#include <QLineEdit>
#include <QtTest>

#include <atomic>
#include <cstdint>
#include <limits>
#include <thread>

#include "components/JobDialog.h"
#include "components/JobProgress.h"
#include "components/MessageBox.h"
#include "components/QtText.h"
#include "components/RelayedProgress.h"

namespace {
constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();

class CTestJobDialog : public components::CJobDialog {
public:
    CTestJobDialog() : components::CJobDialog(219, nullptr) {}
    bool running = true;
    int asked = 0;

protected:
    bool JobRunning() const override { return running; }
    void AskToStop() override { ++asked; }
};
}  // namespace

class JobProgressTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void PercentIsExactAndRoundsDown_data()
    {
        QTest::addColumn<quint64>("done");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<int>("whenNoTotal");
        QTest::addColumn<int>("percent");
        QTest::newRow("nothing to do") << quint64(0) << quint64(0) << 0 << 0;
        QTest::newRow("nothing to do, counted whole") << quint64(5) << quint64(0) << 100 << 100;
        QTest::newRow("start") << quint64(0) << quint64(7) << 100 << 0;
        // A floating-point quotient gives 28.999... here.
        QTest::newRow("29 of 100") << quint64(29) << quint64(100) << 0 << 29;
        QTest::newRow("one third") << quint64(1) << quint64(3) << 0 << 33;
        QTest::newRow("two thirds") << quint64(2) << quint64(3) << 0 << 66;
        QTest::newRow("one byte short") << quint64(4294967295) << quint64(4294967296) << 0 << 99;
        QTest::newRow("all") << quint64(4294967296) << quint64(4294967296) << 0 << 100;
        QTest::newRow("more than all") << quint64(4) << quint64(3) << 0 << 133;
        QTest::newRow("largest total, half") << quint64(kMost / 2) << quint64(kMost) << 0 << 49;
        QTest::newRow("largest total, all") << quint64(kMost) << quint64(kMost) << 0 << 100;
        QTest::newRow("largest total, one short") << quint64(kMost - 1) << quint64(kMost) << 0 << 99;
        QTest::newRow("beyond int") << quint64(kMost) << quint64(1) << 0 << std::numeric_limits<int>::max();
    }
    void PercentIsExactAndRoundsDown()
    {
        QFETCH(quint64, done);
        QFETCH(quint64, total);
        QFETCH(int, whenNoTotal);
        QFETCH(int, percent);
        QCOMPARE(components::JobPercent(done, total, whenNoTotal), percent);
    }

    // Steps gather until the whole percentage changes or, with an interval, until they have waited
    // that long; what is handed over adds up to what was done.
    void BatchHandsOverOnPercentOrInterval()
    {
        components::CProgressBatch batch(0, 200);
        batch.SetTotal(100000);
        std::uint64_t step = 0;
        QVERIFY(batch.Add(1, 1000, step));  // the first step shows 0 %
        QCOMPARE(step, 1u);
        QVERIFY(!batch.Add(1, 1100, step));
        QVERIFY(batch.Add(1, 1200, step));  // waited 200 ms
        QCOMPARE(step, 2u);
        QVERIFY(!batch.Add(0, 1300, step));  // a step of nothing, with nothing waiting
        QVERIFY(!batch.Add(3, 1350, step));
        QCOMPARE(batch.TakeUnsent(1360), 3u);
        QCOMPARE(batch.TakeUnsent(1370), 0u);
        QVERIFY(!batch.Add(1, 1500, step));  // 140 ms since the last hand-over
        QVERIFY(batch.Add(993, 1710, step));  // 1000 of 100000: 1 %
        QCOMPARE(step, 994u);

        // Without an interval only the percentage counts; an empty count is whole at once, also
        // with no bytes, and a new total starts over.
        components::CProgressBatch plain(100, 0);
        plain.SetTotal(1000);
        QVERIFY(plain.Add(0, 0, step));
        QCOMPARE(step, 0u);
        QVERIFY(!plain.Add(9, 999999, step));
        QVERIFY(plain.Add(1, 999999, step));
        QCOMPARE(step, 10u);
        plain.SetTotal(0);
        QVERIFY(plain.Add(0, 0, step));
        QVERIFY(!plain.Add(0, 0, step));
    }

    // The job waits at its gate while the question is open; Yes stops it, No lets it go on, and a
    // pause of the user's own outlives No when asked to.
    void StopQuestionHoldsTheGateAndAnswers_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("keepPause");
        QTest::newRow("yes") << true << false;
        QTest::newRow("no") << false << false;
        QTest::newRow("yes while paused") << true << true;
        QTest::newRow("no while paused") << false << true;
    }
    void StopQuestionHoldsTheGateAndAnswers()
    {
        QFETCH(bool, yes);
        QFETCH(bool, keepPause);
        core::CJobGate gate;
        components::CStopQuestion question;
        QStringList asked;
        bool openMeanwhile = false, askedAgain = true;
        bool passed = false, yesNo = false;
        std::thread worker;
        components::SetMessageBoxAnswerer([&](const components::CMessageRequest& r) {
            asked << r.text;
            openMeanwhile = question.Open();
            askedAgain = question.Ask(nullptr, gate);
            // A worker reaching its next step now waits there for the answer.
            worker = std::thread([&] { passed = gate.Checkpoint(); });
            yesNo = r.buttons == host::Buttons::YesNo;
            return yes ? host::Answer::Yes : host::Answer::No;
        });
        const bool stopped = question.Ask(nullptr, gate, 61960, keepPause);
        QCOMPARE(stopped, yes);
        QCOMPARE(gate.Aborted(), yes);
        QVERIFY(!question.Open());
        QVERIFY(openMeanwhile);
        QVERIFY(!askedAgain);
        QVERIFY(yesNo);
        QCOMPARE(asked, QStringList{components::Text(61960)});
        if (!yes && keepPause)
            gate.Resume();  // the user's Resume
        worker.join();
        QCOMPARE(passed, !yes);
        components::SetMessageBoxAnswerer({});
    }

    // While the job runs, Esc and the close box ask instead of closing; afterwards they close.
    void JobDialogAsksWhileTheJobRuns()
    {
        components::DialogEnvironment().animate = false;
        CTestJobDialog dialog;
        dialog.show();
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        QCOMPARE(dialog.asked, 2);
        QVERIFY(dialog.isVisible());
        dialog.running = false;
        dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(dialog.asked, 2);
    }

    // The worker's reports reach the window's thread in their order: a count still waiting goes
    // before the text that follows it, and a sink without a text receiver drops texts.
    void RelayedReportsArriveInOrder()
    {
        QObject relay;
        QStringList seen;
        const components::CRelayedProgress::CReceivers receivers{
            [&](const QString& text) { seen << QStringLiteral("text ") + text; },
            [&](std::uint64_t bytes) { seen << QStringLiteral("total %1").arg(bytes); },
            [&](std::uint64_t bytes) { seen << QStringLiteral("advance %1").arg(bytes); }};
        components::CRelayedProgress sink(&relay, receivers, 0, 1000000);
        components::CRelayedProgress quiet(&relay, {{}, receivers.total, receivers.advance}, 100, 0);
        std::atomic<bool> ended{false};
        std::thread worker([&] {
            sink.SetTotal(1000);
            sink.Advance(5);
            sink.Advance(1);  // waits: still 0 %
            sink.SetJobText(components::CStopQuestion::kReallyAbort);
            sink.SetJobText(std::string_view("A.TXT"));
            quiet.SetJobText(std::string_view("B.TXT"));
            quiet.SetTotal(0);
            quiet.Advance(0);
            ended = true;
            QMetaObject::invokeMethod(&relay, [] {}, Qt::QueuedConnection);
        });
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        worker.join();
        QCOMPARE(seen, (QStringList{QStringLiteral("total 1000"), QStringLiteral("advance 5"),
                                    QStringLiteral("advance 1"),
                                    QStringLiteral("text ") + components::Text(components::CStopQuestion::kReallyAbort),
                                    QStringLiteral("text A.TXT"), QStringLiteral("total 0"),
                                    QStringLiteral("advance 0")}));
    }

    void ReadOnlyLineTakesNoFocus()
    {
        QWidget parent;
        QLineEdit* line = components::MakeReadOnlyLine(&parent);
        QCOMPARE(line->parent(), &parent);
        QVERIFY(line->isReadOnly());
        QCOMPARE(line->focusPolicy(), Qt::NoFocus);
    }
};

QTEST_MAIN(JobProgressTest)
#include "JobProgressTest.moc"
