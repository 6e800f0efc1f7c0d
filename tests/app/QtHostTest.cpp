// The windowed host from a worker thread: questions wait on the worker and are answered on the
// user's thread; status texts are posted, and a burst of them ends with its newest.

#include <QThread>

#include <thread>

#include "app/QtHost.h"
#include "tests/app/FrameFixture.h"

using namespace frametest;

// Calls app::CQtHost from a std::thread while the test's own thread plays the user's thread and
// runs the event loop. Recording callbacks stand in for the message box and the status line, so
// the tests can compare what arrived, on which thread or in which order.
class QtHostTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void questionsFromAWorkerAreAnsweredOnTheUserThread()
    {
        app::CQtHost host;
        QThread* answeredOn = nullptr;
        components::SetMessageBoxAnswerer([&](const components::CMessageRequest& request) {
            answeredOn = QThread::currentThread();
            // Ignore is neither the starting Abort nor the suggested Retry, so it can come only
            // from here, and only if the buttons arrived intact.
            return request.buttons == host::Buttons::AbortRetryIgnore ? host::Answer::Ignore : host::Answer::Ok;
        });
        host::Answer answer = host::Answer::Abort;
        bool done = false;
        std::thread worker([&] {
            platform::CFileError error;
            error.path = "/src/a.txt";
            answer = host.ShowFileError(error, host::Buttons::AbortRetryIgnore, host::Icon::Error, host::Answer::Retry);
            done = true;
        });
        // Runs the event loop until the worker has its answer; joining first would block the very
        // thread that must give it.
        QTRY_VERIFY(done);
        worker.join();
        QCOMPARE(answer, host::Answer::Ignore);
        QCOMPARE(answeredOn, QThread::currentThread());
        components::SetMessageBoxAnswerer(nullptr);
    }

    void statusTextsFromAWorkerEndWithTheNewest()
    {
        app::CQtHost host;
        QStringList shown;
        host.SetHooks({[&](const QString& text) { shown << text; }, nullptr});
        std::thread worker([&] {
            host.ShowStatus(host::Status::WritingDirectory, "/DOCS");
            host.ShowStatus(host::Status::WritingFile, "A.TXT");
        });
        // Joined before events run, so both texts are already sent when the loop starts.
        worker.join();
        QTRY_VERIFY(!shown.isEmpty() && shown.back() == QStringLiteral("正在写入文件“A.TXT”"));
        QVERIFY(shown.size() <= 2);
        if (shown.size() == 2)
            QCOMPARE(shown[0], QStringLiteral("正在写入目录“/DOCS”"));
    }

    void aTextOfTheUserThreadIsNotReplacedByAnOlderOneOfAWorker()
    {
        app::CQtHost host;
        QStringList shown;
        host.SetHooks({[&](const QString& text) { shown << text; }, nullptr});
        std::thread worker([&] { host.ShowStatus(host::Status::WritingFile, "LAST.TXT"); });
        worker.join();
        host.ShowText(QStringLiteral("创建完成！"));
        // Gives the worker's earlier text time to arrive; if it still got through, it would be
        // last in the list.
        QTest::qWait(200);
        QCOMPARE(shown.back(), QStringLiteral("创建完成！"));
    }
};

QTEST_MAIN(QtHostTest)
#include "QtHostTest.moc"
