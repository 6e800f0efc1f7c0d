/*
 * Drives the build progress dialog through real builds on a worker thread and checks its texts,
 * buttons, result and the image left on disk. A test makes a CProject, opens the dialog on its job
 * with a clock read from now, and lets the event loop run until the awaited state appears. To act
 * in the middle of a build it uses AtFirstPercent, which runs while the worker waits. Message
 * boxes are replaced by a function that records the request in asked and returns answer. The
 * project is declared before the dialog, because the job points into it and has to outlive the
 * dialog.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

#include "components/DialogBase.h"
#include "components/MessageBox.h"
#include "core/DiskContent.h"
#include "image/ImageTypeList.h"
#include "image/ui/BuildProgressDlg.h"
#include "tests/support/ScriptedHost.h"

using image::ui::CBuildProgressDlg;

namespace {

// A real project over a temporary directory: two small files, a subdirectory the build reads
// itself, and one file of several transfer chunks so the job reports many steps.
struct CProject {
    // Separate directories, so the image being written never turns up in the tree being read.
    QTemporaryDir source, target;
    testing_support::CScriptedHost host;
    // Declaration order matters here: the tree is built on host and the job points at the tree.
    // Members are destroyed in reverse, so the job and its engine go first.
    core::CDiscTreeX tree{host};
    image::CBuildJob job;

    explicit CProject(const QString& imageName = QStringLiteral("disc.iso"))
    {
        host.recordStatus = false;
        Write(QStringLiteral("A.TXT"), QByteArray("alpha"));
        QDir(source.path()).mkdir(QStringLiteral("SUB"));
        Write(QStringLiteral("SUB/B.TXT"), QByteArray("beta"));
        // In chunks of 262144 bytes this makes sixteen steps, which leaves plenty of the job to
        // come after the first percentage.
        Write(QStringLiteral("BIG.BIN"), QByteArray(4 * 1024 * 1024, 'x'));
        // The files must be on disk by now, since the scan records what it finds.
        core::ScanDirectory(tree, 0, source.path().toStdString(), false);
        job.imagePath = ImagePath(imageName).toStdString();
        // The engine is created from the image path, so the path has to be set first.
        job.engine = image::CImageTypeList().CreateEngine(job.imagePath, host);
        job.tree = &tree;
        job.label = "DISC";
    }
    void Write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(source.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QString ImagePath(const QString& name) const { return target.filePath(name); }
    QString Image() const { return QString::fromStdString(job.imagePath); }
};

QString TextOf(const CBuildProgressDlg& dialog, int id)
{
    return dialog.Control<QLineEdit>(id)->text();
}

QPushButton* Button(const CBuildProgressDlg& dialog, int id)
{
    return dialog.Control<QPushButton>(id);
}

}  // namespace

class BuildProgressDlgTest : public QObject {
    Q_OBJECT
private:
    // Milliseconds. Time stands still unless a test moves it, which makes the elapsed-time texts
    // exact.
    std::uint64_t now = 0;
    host::Answer answer = host::Answer::No;
    QList<components::CMessageRequest> asked;

    std::unique_ptr<CBuildProgressDlg> Open(CProject& project, QWidget* mainWindow)
    {
        // The lambda reads the member at each call, so a test that changes now is seen at the
        // dialog's next reading.
        return std::make_unique<CBuildProgressDlg>(project.job, mainWindow, [this] { return now; });
    }
    // Does action once, at the first percentage the dialog shows: the worker waits in that report
    // meanwhile, so whatever action does takes effect before the job moves on.
    static void AtFirstPercent(CBuildProgressDlg& dialog, std::function<void()> action)
    {
        // Shared because the connected lambda goes on using the flag after this function has
        // returned.
        auto done = std::make_shared<bool>(false);
        QObject::connect(&dialog, &CBuildProgressDlg::PercentChanged, &dialog, [done, action](int) {
            // The flag is set before action runs, so a percentage reported from within action
            // cannot start it a second time.
            if (!std::exchange(*done, true))
                action();
        });
    }
    static bool Succeeded(const CBuildProgressDlg& dialog)
    {
        // Close becoming visible is the sign of success: a failed or cancelled job finishes the
        // dialog by itself instead. A hidden dialog has no visible children, so this needs the
        // dialog to be shown.
        return Button(dialog, CBuildProgressDlg::kClose)->isVisible();
    }

private Q_SLOTS:
    void initTestCase()
    {
        components::DialogEnvironment().animate = false;
        // Answers without opening a box, so a click on Cancel returns at once with the question
        // already recorded.
        components::SetMessageBoxAnswerer([this](const components::CMessageRequest& r) {
            asked << r;
            return answer;
        });
    }
    void init()
    {
        // Runs before every test function and every data row, so times and question counts start
        // from zero in each.
        now = 0;
        asked.clear();
    }

    void SucceededShowsCloseAndRestoresTheMainTitle()
    {
        CProject project;
        QWidget mainWindow;
        mainWindow.setWindowTitle(QStringLiteral("ZINTRA Extension - 无标题"));
        auto dialog = Open(project, &mainWindow);
        QCOMPARE(Button(*dialog, CBuildProgressDlg::kClose)->isEnabled(), false);
        QSignalSpy status(dialog.get(), &CBuildProgressDlg::StatusText);
        QStringList mainTitles;
        // Samples the main window's title during the build, because the title is back to its old
        // text once the dialog is gone.
        connect(dialog.get(), &CBuildProgressDlg::PercentChanged, this,
                [&] { mainTitles << mainWindow.windowTitle(); });
        dialog->show();
        QTRY_VERIFY(Succeeded(*dialog));

        // Without this check the loop below would pass even if no percentage had been reported.
        QVERIFY(!mainTitles.isEmpty());
        // Expects titles of the form "[40%] " followed by the window's own title.
        for (const QString& title : mainTitles)
            QVERIFY2(title.startsWith(QLatin1Char('[')) && title.endsWith(QStringLiteral("%] ZINTRA Extension - 无标题")),
                     qPrintable(title));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("创建虚拟光盘 - 100%"));
        QCOMPARE(TextOf(*dialog, CBuildProgressDlg::kImageName), QStringLiteral("虚拟光盘名称：") + project.Image());
        QCOMPARE(TextOf(*dialog, CBuildProgressDlg::kStatusLine), QStringLiteral("创建完成！"));
        QCOMPARE(TextOf(*dialog, CBuildProgressDlg::kTimeLine), QStringLiteral("累计时间：0秒"));
        QCOMPARE(dialog->Control<QProgressBar>(CBuildProgressDlg::kProgress)->value(), 100);
        QVERIFY(!Button(*dialog, CBuildProgressDlg::kCancel)->isVisible());
        QVERIFY(Button(*dialog, CBuildProgressDlg::kClose)->isEnabled());
        QVERIFY(Button(*dialog, CBuildProgressDlg::kClose)->hasFocus());
        QVERIFY(!Button(*dialog, CBuildProgressDlg::kPause)->isEnabled());
        QVERIFY(!Button(*dialog, CBuildProgressDlg::kResume)->isEnabled());
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("创建完成！"));
        QVERIFY(dialog->isVisible());  // waits for the user

        Button(*dialog, CBuildProgressDlg::kClose)->click();
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        // Destroying the dialog also drops the connection that appends to mainTitles.
        dialog.reset();
        QCOMPARE(mainWindow.windowTitle(), QStringLiteral("ZINTRA Extension - 无标题"));
        const QFileInfo image(project.Image());
        QVERIFY(image.exists());
        QCOMPARE(image.size() % 2048, 0);
        // 4 MiB of BIG.BIN plus 16 leading sectors is 4227072 bytes; directories and the two small
        // files make the image larger still.
        QVERIFY(image.size() > 4 * 1024 * 1024 + 16 * 2048);
        QVERIFY(asked.isEmpty());
    }

    void FailedEndsWithCancel_data()
    {
        QTest::addColumn<QString>("target");
        // The first row fails because the parent directory does not exist, the second because a
        // directory already has the image's name.
        QTest::newRow("missing directory") << QStringLiteral("none/disc.iso");
        QTest::newRow("target is a directory") << QStringLiteral("taken.iso");
    }
    void FailedEndsWithCancel()
    {
        QFETCH(QString, target);
        CProject project(target);
        // Made for both rows, though it matters just to the second. It has to exist before the
        // dialog is shown and the job tries to open its target.
        QDir(project.target.path()).mkdir(QStringLiteral("taken.iso"));
        QWidget mainWindow;
        mainWindow.setWindowTitle(QStringLiteral("ZINTRA Extension"));
        auto dialog = Open(project, &mainWindow);
        // Both spies are attached before show, as a job that fails on opening its target can end
        // very soon.
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        QSignalSpy status(dialog.get(), &CBuildProgressDlg::StatusText);
        dialog->show();
        // No button is pressed: failure ends the dialog on its own. The object is still alive
        // afterwards, so its controls can be read below.
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->Running());
        QCOMPARE(TextOf(*dialog, CBuildProgressDlg::kStatusLine), QStringLiteral("创建失败！"));
        QCOMPARE(status.count(), 1);
        QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("创建失败！"));
        QCOMPARE(project.host.Count(testing_support::CHostEvent::Kind::FileError), 1u);
        // Tests for a file rather than for existence, since in the second row the directory of
        // that name is still there.
        QVERIFY(!QFileInfo(project.Image()).isFile());
        dialog.reset();
        QCOMPARE(mainWindow.windowTitle(), QStringLiteral("ZINTRA Extension"));
    }

    void PauseHoldsTheWorkerAndStopsTheClock()
    {
        CProject project;
        auto dialog = Open(project, nullptr);
        auto* bar = dialog->Control<QProgressBar>(CBuildProgressDlg::kProgress);
        AtFirstPercent(*dialog, [&] {
            // Moved before the click, so that the pause begins at 2000 and not at 0.
            now = 2000;  // two seconds of running time
            Button(*dialog, CBuildProgressDlg::kPause)->click();
        });
        dialog->show();
        QTRY_VERIFY(Button(*dialog, CBuildProgressDlg::kResume)->isVisible());
        QVERIFY(!Button(*dialog, CBuildProgressDlg::kPause)->isVisible());
        const int held = bar->value();
        // Work must remain, or an unchanged bar would prove nothing about the worker being held.
        QVERIFY(held < 100);
        // Give a worker that did not hold every chance to move on.
        QTest::qWait(100);
        QCOMPARE(bar->value(), held);
        QVERIFY(dialog->Running());

        // Set before Resume is clicked: 12000 in all, less the 10000 between pause and resume,
        // leaves the 2000 that show as 2 seconds.
        now = 12000;  // ten seconds paused do not count
        Button(*dialog, CBuildProgressDlg::kResume)->click();
        QVERIFY(Button(*dialog, CBuildProgressDlg::kPause)->isVisible());
        QVERIFY(!Button(*dialog, CBuildProgressDlg::kResume)->isVisible());
        QTRY_VERIFY(Succeeded(*dialog));
        QCOMPARE(TextOf(*dialog, CBuildProgressDlg::kTimeLine), QStringLiteral("累计时间：2秒"));
    }

    void CancelAsksFirst_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("pausedBefore");
        QTest::addColumn<bool>("yes");
        // The rows cover the three ways to cancel, both answers, and a worker that is running or
        // already held by the user.
        QTest::newRow("button, No, after a pause") << "button" << true << false;
        QTest::newRow("Esc, No, after a pause") << "escape" << true << false;
        QTest::newRow("Esc, No, running") << "escape" << false << false;
        QTest::newRow("close box, Yes, after a pause") << "close" << true << true;
        QTest::newRow("button, Yes, running") << "button" << false << true;
    }
    void CancelAsksFirst()
    {
        QFETCH(QString, how);
        QFETCH(bool, pausedBefore);
        QFETCH(bool, yes);
        answer = yes ? host::Answer::Yes : host::Answer::No;
        CProject project;
        auto dialog = Open(project, nullptr);
        QSignalSpy finished(dialog.get(), &QDialog::finished);
        QSignalSpy status(dialog.get(), &CBuildProgressDlg::StatusText);
        // All three ways must lead to the same question, so the checks that follow do not depend
        // on how.
        const auto cancel = [&] {
            if (how == QLatin1String("button"))
                Button(*dialog, CBuildProgressDlg::kCancel)->click();
            else if (how == QLatin1String("escape"))
                QTest::keyClick(dialog.get(), Qt::Key_Escape);
            else
                dialog->close();
        };
        bool askedWhileRunning = false;
        // With a pause, this callback just presses Pause, and cancel is called later from the test
        // body. Without one, cancel is called right here, so the question comes up in mid-build.
        AtFirstPercent(*dialog, [&] {
            if (pausedBefore) {
                Button(*dialog, CBuildProgressDlg::kPause)->click();
                return;
            }
            cancel();
            // Set after cancel has returned, so once the wait below sees it, the question has been
            // both asked and answered.
            askedWhileRunning = true;
        });
        dialog->show();
        if (pausedBefore) {
            QTRY_VERIFY(Button(*dialog, CBuildProgressDlg::kResume)->isVisible());
            cancel();
        } else {
            QTRY_VERIFY(askedWhileRunning);
        }
        // One attempt to cancel asks exactly once.
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.at(0).text, QStringLiteral("确实要中止当前的操作吗？"));
        QCOMPARE(asked.at(0).buttons, host::Buttons::YesNo);
        QCOMPARE(asked.at(0).icon, host::Icon::Question);

        if (yes) {
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
            // Cancelled, not failed: the dialog and the main window's status bar say so.
            QCOMPARE(TextOf(*dialog, CBuildProgressDlg::kStatusLine), QStringLiteral("已取消创建。"));
            QCOMPARE(status.count(), 1);
            QCOMPARE(status.at(0).at(0).toString(), QStringLiteral("已取消创建。"));
            // An aborted build must not leave a partial image behind.
            QVERIFY(!QFileInfo::exists(project.Image()));
            return;
        }
        if (pausedBefore) {
            // No leaves the user's pause in force: the worker stays held, the line says so, and
            // only Resume lets the job go on.
            auto* bar = dialog->Control<QProgressBar>(CBuildProgressDlg::kProgress);
            // Read after the answer was given; if No had released the worker, the bar could move
            // during the wait that follows.
            const int held = bar->value();
            QTest::qWait(100);
            QCOMPARE(bar->value(), held);
            QVERIFY(Button(*dialog, CBuildProgressDlg::kResume)->isVisible());
            QVERIFY(!Button(*dialog, CBuildProgressDlg::kPause)->isVisible());
            QCOMPARE(TextOf(*dialog, CBuildProgressDlg::kStatusLine), QStringLiteral("已暂停。单击“继续”接着创建。"));
            QVERIFY(dialog->Running());
            Button(*dialog, CBuildProgressDlg::kResume)->click();
            QVERIFY(Button(*dialog, CBuildProgressDlg::kPause)->isVisible());
            QVERIFY(TextOf(*dialog, CBuildProgressDlg::kStatusLine) != QStringLiteral("已暂停。单击“继续”接着创建。"));
        }
        QTRY_VERIFY(Succeeded(*dialog));
        // Success leaves the dialog open for the user, so it has not finished yet.
        QCOMPARE(finished.count(), 0);
        QVERIFY(QFileInfo(project.Image()).isFile());
        // Once the job has ended, Esc no longer asks.
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        // Esc rejects the dialog even though the image was built; the result tells how it was
        // closed, not how the job ended.
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(asked.size(), 1);
    }

    void DestroyedWhileRunningAbortsTheJob()
    {
        CProject project;
        auto dialog = Open(project, nullptr);
        // Pausing parks the worker in the middle of its job, so the destructor has to release it
        // as well as stop it.
        AtFirstPercent(*dialog, [&] { Button(*dialog, CBuildProgressDlg::kPause)->click(); });
        dialog->show();
        QTRY_VERIFY(Button(*dialog, CBuildProgressDlg::kResume)->isVisible());
        dialog.reset();
        // Checked without waiting: by the time the destructor returns, the job must have been
        // aborted and its image removed.
        QVERIFY(project.job.engine->Aborted());
        QVERIFY(!QFileInfo::exists(project.Image()));
    }

    void RunBuildDialogRunsModally_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("built and closed") << QStringLiteral("disc.iso") << true;
        QTest::newRow("failed") << QStringLiteral("none/disc.iso") << false;
    }
    void RunBuildDialogRunsModally()
    {
        QFETCH(QString, target);
        QFETCH(bool, succeeds);
        CProject project(target);
        QWidget mainWindow;
        // Plays the user: presses Close once it is offered.
        QTimer user;
        // RunBuildDialog blocks until its dialog ends, so the click has to come from a timer
        // served by the dialog's own event loop.
        connect(&user, &QTimer::timeout, this, [] {
            // The dialog is created inside the call, so it is found as the active modal widget;
            // the cast gives null until it is up.
            auto* dialog = qobject_cast<CBuildProgressDlg*>(QApplication::activeModalWidget());
            // In the failing row this never becomes true, and the dialog ends without a click.
            if (dialog && Succeeded(*dialog))
                Button(*dialog, CBuildProgressDlg::kClose)->click();
        });
        user.start(10);
        QStringList texts;
        const bool result =
            image::ui::RunBuildDialog(project.job, &mainWindow, [&](const QString& text) { texts << text; });
        QCOMPARE(result, succeeds);
        // A single status text is expected, the final one, in either outcome.
        QCOMPARE(texts, QStringList{succeeds ? QStringLiteral("创建完成！") : QStringLiteral("创建失败！")});
        QCOMPARE(QFileInfo(project.Image()).isFile(), succeeds);
    }
};

QTEST_MAIN(BuildProgressDlgTest)
#include "BuildProgressDlgTest.moc"
