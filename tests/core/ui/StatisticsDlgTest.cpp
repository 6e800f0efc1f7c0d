// The statistics dialog over a tree whose directories are still on the disk: the counts it ends
// with, its buttons before and after, and the cancel question holding the count.

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>

#include "components/MessageBox.h"
#include "core/DiskContent.h"
#include "core/ui/StatisticsDlg.h"
#include "tests/core/TreeHelpers.h"
#include "tests/core/ui/DialogChecks.h"
#include "tests/support/ScriptedHost.h"

using core::ui::CStatisticsDlg;

namespace {

void Write(const std::filesystem::path& path, std::size_t bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// Holds the count when it starts reading the disk directory named stop, until released.
class CHoldingHost : public testing_support::CScriptedHost {
public:
    std::string stop;
    std::atomic<bool> holding{false};
    std::promise<void> release;
    std::atomic<int> scanned{0};

    void ShowStatus(host::Status which, std::string_view text) override
    {
        if (which != host::Status::Scanning)
            return;
        ++scanned;
        if (!stop.empty() && text.ends_with(stop)) {
            holding = true;
            release.get_future().wait();
        }
    }
};

QString Shown(const CStatisticsDlg& dialog, int id)
{
    return dialog.Control<QLabel>(id)->text();
}

}  // namespace

class StatisticsDlgTest : public QObject {
    Q_OBJECT
private:
    QTemporaryDir work;
    std::function<host::Answer(const components::CMessageRequest&)> answer;

    // data/ holds one.txt (1 byte), big.txt (1025 bytes) and the unread directories a/ (3 files of
    // 2048 bytes, b/ with one of 0 bytes) and z/ (1 file of 10 bytes).
    std::filesystem::path Data() const { return std::filesystem::path(work.path().toStdString()) / "data"; }

private Q_SLOTS:
    void initTestCase()
    {
        testing_support::QuietDialogs();
        components::SetMessageBoxAnswerer([this](const components::CMessageRequest& r) { return answer(r); });
        Write(Data() / "one.txt", 1);
        Write(Data() / "big.txt", 1025);
        for (const char* name : {"a/1", "a/2", "a/3"})
            Write(Data() / name, 2048);
        Write(Data() / "a/b/empty", 0);
        Write(Data() / "z/ten", 10);
    }

    // Tree mode counts below the directory (not the directory itself), reading what is unread;
    // OK then stands where Cancel stood.
    void TreeModeCountsThroughUnreadDirectories()
    {
        CHoldingHost host;
        core::CDiscTreeX tree(host);
        core::ScanDirectory(tree, 0, Data().string(), false);
        QVERIFY(tree.GetItem(testing_support::ChildNamed(tree, 0, "a"))->scanState != core::kRead);
        CStatisticsDlg dialog(tree, {0, {}}, QStringLiteral("资料 (X:)"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("统计结果"));
        QCOMPARE(Shown(dialog, 1047), QStringLiteral("资料 (X:)"));
        QVERIFY(!dialog.Control<QPushButton>(1)->isVisibleTo(&dialog));
        QVERIFY(dialog.Control<QPushButton>(2)->isVisibleTo(&dialog));
        bool ended = false;
        connect(&dialog, &CStatisticsDlg::Ended, this, [&] { ended = true; });
        dialog.show();
        QTRY_VERIFY(dialog.Finished());
        QVERIFY(ended);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.Control<QPushButton>(1)->isVisible());
        QVERIFY(!dialog.Control<QPushButton>(2)->isVisible());
        // a, b, z; one.txt, big.txt, 1, 2, 3, empty, ten; 1 + 2 + 3 x 2 + 0 + 1 KB.
        QCOMPARE(Shown(dialog, 1023), QStringLiteral("3"));
        QCOMPARE(Shown(dialog, 1024), QStringLiteral("7"));
        QCOMPARE(Shown(dialog, 1025), QStringLiteral("10"));
        QCOMPARE(host.scanned.load(), 3);
        QVERIFY(tree.CheckInvariants());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
    }

    // List mode: each entry counts, a directory is counted through.
    void ListModeCountsTheEntries()
    {
        CHoldingHost host;
        core::CDiscTreeX tree(host);
        core::ScanDirectory(tree, 0, Data().string(), false);
        const std::uint32_t entries[] = {testing_support::ChildNamed(tree, 0, "one.txt"),
                                         testing_support::ChildNamed(tree, 0, "big.txt"),
                                         testing_support::ChildNamed(tree, 0, "z")};
        CStatisticsDlg dialog(tree, {0, {std::begin(entries), std::end(entries)}}, QString());
        QCOMPARE(Shown(dialog, 1047), QStringLiteral("3 个文件/目录"));
        dialog.show();
        QTRY_VERIFY(dialog.Finished());
        QCOMPARE(Shown(dialog, 1023), QStringLiteral("1"));
        QCOMPARE(Shown(dialog, 1024), QStringLiteral("3"));
        QCOMPARE(Shown(dialog, 1025), QStringLiteral("4"));  // 1 + 2 + 1
    }

    // Cancel holds the count while it asks: No lets it end with its full counts; Yes closes the
    // dialog once the count has stopped, before it read the rest.
    void TheCancelQuestionHoldsTheCount_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No goes on") << false;
        QTest::newRow("Yes stops") << true;
    }
    void TheCancelQuestionHoldsTheCount()
    {
        QFETCH(bool, yes);
        CHoldingHost host;
        host.stop = "/a";
        core::CDiscTreeX tree(host);
        core::ScanDirectory(tree, 0, Data().string(), false);
        CStatisticsDlg dialog(tree, {0, {}}, QString());
        QStringList asked;
        bool held = true;
        answer = [&](const components::CMessageRequest& r) {
            asked << r.text;
            host.release.set_value();  // the count reads a/ and waits before its first entry
            QTest::qWait(50);
            held = held && host.scanned.load() == 1 && !dialog.Finished();
            return yes ? host::Answer::Yes : host::Answer::No;
        };
        QTimer::singleShot(0, &dialog, [&] {
            QTRY_VERIFY(host.holding.load());  // the count is reading a/ when Cancel is pressed
            dialog.Control<QPushButton>(2)->click();
            if (yes)
                return;
            QTRY_VERIFY(dialog.Finished());
            QVERIFY(dialog.isVisible());
            QCOMPARE(Shown(dialog, 1024), QStringLiteral("7"));
            dialog.Control<QPushButton>(1)->click();
        });
        const int result = dialog.exec();
        QVERIFY(held);
        QCOMPARE(asked, QStringList{QStringLiteral("确实要中止当前的操作吗？")});
        QCOMPARE(result, int(yes ? QDialog::Rejected : QDialog::Accepted));
        QCOMPARE(dialog.Cancelled(), yes);
        QCOMPARE(host.scanned.load(), yes ? 1 : 3);
        QVERIFY(tree.CheckInvariants());
    }

    // The close box asks as Cancel does while the count runs; once it has ended it closes the
    // dialog as OK does.
    void TheCloseBoxAsksWhileCountingAndActsAsOkAfter()
    {
        CHoldingHost host;
        host.stop = "/a";
        core::CDiscTreeX tree(host);
        core::ScanDirectory(tree, 0, Data().string(), false);
        CStatisticsDlg dialog(tree, {0, {}}, QString());
        QStringList asked;
        answer = [&](const components::CMessageRequest& r) {
            asked << r.text;
            host.release.set_value();
            return host::Answer::No;
        };
        bool shownAfterQuestion = false;
        QTimer::singleShot(0, &dialog, [&] {
            QTRY_VERIFY(host.holding.load());
            dialog.close();
            shownAfterQuestion = dialog.isVisible();
            QTRY_VERIFY(dialog.Finished());
            dialog.close();
        });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QVERIFY(shownAfterQuestion);
        QCOMPARE(asked, QStringList{QStringLiteral("确实要中止当前的操作吗？")});
        QCOMPARE(Shown(dialog, 1024), QStringLiteral("7"));
    }
};

QTEST_MAIN(StatisticsDlgTest)
#include "StatisticsDlgTest.moc"
