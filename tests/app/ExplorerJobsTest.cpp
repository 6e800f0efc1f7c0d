// The explorer's long operations behind their progress dialog, and the file manager's drags: an
// extraction and a save on a worker (with and without the dialog, cancelled half-way through a
// file), the list's entries dragged out as extracted files, and a file dropped onto an entry; and
// the names of the Joliet and Rock Ridge trees, shown and extracted.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <thread>

#include "app/DocumentEWindow.h"
#include "app/DocumentXWindow.h"
#include "app/EditCommandsE.h"
#include "app/ExplorerApp.h"
#include "app/ExtractProgressDlg.h"
#include "app/FileDlgEx.h"
#include "app/FrameE.h"
#include "app/QtHost.h"
#include "app/views/DiscSource.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "core/Settings.h"
#include "explore/ExplorerDocument.h"
#include "platform/Registry.h"
#include "tests/app/FrameFixture.h"

using namespace frametest;

namespace {

bool Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The list's entry of this name (compared without case): its model index in column 0.
QModelIndex EntryOf(app::CFrameE& frame, const QString& name)
{
    const auto* model = frame.List()->Model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString().compare(name, Qt::CaseInsensitive) == 0)
            return model->index(row, 0);
    return {};
}

void SelectInList(app::CFrameE& frame, const QStringList& names)
{
    QAbstractItemView* view = frame.List()->CurrentView();
    view->selectionModel()->clearSelection();
    for (const QString& name : names)
        view->selectionModel()->select(EntryOf(frame, name), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    frame.SetActiveView(frame.List());
}

// Counts the progress dialogs that became visible, and keeps the last one's title.
class CShownDialogs : public QObject {
public:
    int count = 0;
    QString title;
    bool cancelOffered = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<app::CExtractProgressDlg*>(watched)) {
                ++count;
                title = dialog->windowTitle();
                cancelOffered = ControlOf<QPushButton>(dialog, app::CExtractProgressDlg::kCancel)->isEnabled();
            }
        return false;
    }
};

}  // namespace

class ExplorerJobsTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir work;
    CAnswers answers;
    CShownDialogs shown;
    QString source;  // files of several chunks each
    QString image;   // zintrax-cli mkimage of source

    QString Path(const QString& name) const { return work.filePath(name); }
    QString Copy(const QString& name)
    {
        const QString copy = Path(name);
        QFile::remove(copy);
        return QFile::copy(image, copy) ? copy : QString();
    }
    QString Folder(const QString& name)
    {
        const QString folder = Path(name);
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        app::Choosers().folder = [folder](QWidget*, const QString&) { return folder; };
        return folder;
    }

private Q_SLOTS:
    void initTestCase()
    {
        components::DialogEnvironment().animate = false;
        answers.Install();
        qApp->installEventFilter(&shown);
        source = Path(QStringLiteral("src"));
        QVERIFY(QDir().mkpath(source + QStringLiteral("/data/inner")));
        // Each file takes several 64 KiB chunks, so a job can be stopped inside one.
        WriteFile(source + QStringLiteral("/data/a.bin"), 200000, 'a');
        WriteFile(source + QStringLiteral("/data/b.bin"), 300000, 'b');
        WriteFile(source + QStringLiteral("/data/c.bin"), 100000, 'c');
        WriteFile(source + QStringLiteral("/data/inner/d.txt"), 5000, 'd');
        WriteFile(source + QStringLiteral("/top.txt"), 3000, 't');
        image = Path(QStringLiteral("jobs.iso"));
        QVERIFY(Run(QStringLiteral(ZINTRAX_CLI), {QStringLiteral("mkimage"), QStringLiteral("-o"), image, QStringLiteral("-V"),
                                                   QStringLiteral("JOBS"), QStringLiteral("-q"), source}));
    }

    void init()
    {
        platform::CRegistry::Instance().DeleteKey(platform::Hive::CurrentUser, core::kExplorerKey);
        answers.answers.clear();
        answers.texts.clear();
        shown.count = 0;
        app::CExtractProgressDlg::ReportHook() = {};
    }

    void cleanup()
    {
        app::CExtractProgressDlg::ShowDelay() = 300;
        app::CExtractProgressDlg::ReportHook() = {};
    }

    // A directory extracted from the tree: byte for byte either way; the dialog appears only when
    // the job is still running once the delay has passed, and is gone again afterwards.
    void extractionShowsTheDialogOnlyWhenItTakesAWhile_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("dialogs");
        QTest::addRow("quick") << 600000 << 0;
        QTest::addRow("slow") << 0 << 1;
    }

    void extractionShowsTheDialogOnlyWhenItTakesAWhile()
    {
        QFETCH(int, delay);
        QFETCH(int, dialogs);
        app::CExtractProgressDlg::ShowDelay() = delay;
        app::CExplorerApp application({shell::StartMode::Explorer, image.toStdString()});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        const QString folder = Folder(QStringLiteral("out-%1").arg(dialogs));
        frame.Tree()->OpenChild(EntryOf(frame, QStringLiteral("data")).data(views::IndexRole).toUInt());
        frame.SetActiveView(frame.Tree());
        QVERIFY(frame.Commands().Trigger(32880));
        QCOMPARE(shown.count, dialogs);
        QCOMPARE(frame.MessageText(), QStringLiteral("共提取了4个文件！"));
        for (const char* name : {"a.bin", "b.bin", "c.bin", "inner/d.txt"})
            QCOMPARE(Contents(folder + QLatin1Char('/') + QLatin1String(name)),
                     Contents(source + QStringLiteral("/data/") + QLatin1String(name)));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!frame.JobRunning());
        QVERIFY(answers.texts.isEmpty());
        // The count stays over the worker's last file name, which was still on its way.
        QTest::qWait(150);
        QCOMPARE(frame.MessageText(), QStringLiteral("共提取了4个文件！"));
        frame.close();
    }

    // Cancel pressed while the worker is inside b.bin: a.bin stays whole, b.bin is removed, c.bin
    // is never begun, and the status bar names the file that went.
    void cancelRemovesOnlyTheFileBeingWritten()
    {
        app::CExtractProgressDlg::ShowDelay() = 0;
        std::atomic<bool> held{false};
        app::CExtractProgressDlg::ReportHook() = [&held](core::CJobGate& gate, const std::string& path, std::uint64_t written) {
            if (path.ends_with("b.bin") && written > 0 && !held.exchange(true))
                gate.Pause();  // the worker waits after this chunk
        };
        app::CExplorerApp application({shell::StartMode::Explorer, image.toStdString()});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        const QString folder = Folder(QStringLiteral("out-cancel"));
        frame.Tree()->OpenChild(EntryOf(frame, QStringLiteral("data")).data(views::IndexRole).toUInt());
        SelectInList(frame, {QStringLiteral("a.bin"), QStringLiteral("b.bin"), QStringLiteral("c.bin")});
        answers.answers = {host::Answer::Yes};
        int percent = -1;
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<app::CExtractProgressDlg*>(QApplication::activeModalWidget());
            if (!held.load() || !dialog)
                return;
            // The bar follows the worker on the dialog's own timer.
            percent = ControlOf<QProgressBar>(dialog, app::CExtractProgressDlg::kProgress)->value();
            if (percent <= 0)
                return;
            press.stop();
            Click(dialog, app::CExtractProgressDlg::kCancel);
        });
        press.start(20);
        QVERIFY(frame.Commands().Trigger(32880));
        QVERIFY(held.load());
        QCOMPARE(answers.texts, QStringList{QStringLiteral("确实要中止当前的操作吗？")});
        QCOMPARE(Contents(folder + QStringLiteral("/a.bin")), Contents(source + QStringLiteral("/data/a.bin")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/b.bin")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/c.bin")));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("a.bin")});
        QCOMPARE(frame.MessageText(), QStringLiteral("已取消提取。未写完的文件“%1/b.bin”已删除。").arg(folder));
        // a.bin and one chunk of b.bin of the three files' 600000 bytes: 265536 bytes.
        QCOMPARE(percent, 44);
        frame.close();
    }

    // Esc and the close box of a running job ask the stop question: No lets the job go on to its
    // end, Yes stops it at its next step. A count past the whole (a file written twice) shows a
    // full bar, never more.
    void escAndTheCloseBoxAskWhileTheJobRuns_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::addColumn<bool>("yes");
        QTest::addRow("Esc, No") << false << false;
        QTest::addRow("close box, No") << true << false;
        QTest::addRow("close box, Yes") << true << true;
    }

    void escAndTheCloseBoxAskWhileTheJobRuns()
    {
        QFETCH(bool, closeBox);
        QFETCH(bool, yes);
        app::CExtractProgressDlg::ShowDelay() = 0;
        answers.answers = {yes ? host::Answer::Yes : host::Answer::No};
        std::atomic<bool> go{false};
        const auto job = [&go](core::CJobGate& gate, app::CJobProgress& progress) {
            progress.SetTotal(100);
            progress.FileWritten("/out/x", 60);
            progress.FileWritten("/out/x", 0);  // written again from its start
            progress.FileWritten("/out/x", 60);
            while (!go.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return gate.Checkpoint();
        };
        int percent = -1;
        bool stillShown = false;
        int tries = 0;
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<app::CExtractProgressDlg*>(QApplication::activeModalWidget());
            percent = dialog ? ControlOf<QProgressBar>(dialog, app::CExtractProgressDlg::kProgress)->value() : -1;
            if (percent != 100 && ++tries < 500)
                return;
            press.stop();
            if (dialog) {
                if (closeBox)
                    dialog->close();
                else
                    QTest::keyClick(dialog, Qt::Key_Escape);
                stillShown = dialog->isVisible();
            }
            go = true;
        });
        press.start(10);
        const auto outcome = app::CExtractProgressDlg::Run(nullptr, job);
        QCOMPARE(percent, 100);
        QVERIFY(stillShown);
        QCOMPARE(answers.texts, QStringList{QStringLiteral("确实要中止当前的操作吗？")});
        QVERIFY(outcome.shown);
        QCOMPARE(outcome.cancelled, yes);
        QCOMPARE(outcome.result, !yes);
    }

    // A save of pending changes runs behind the dialog with the save's title; the changes reach
    // the image and the document is saved.
    void saveRunsBehindTheDialog()
    {
        app::CExtractProgressDlg::ShowDelay() = 0;
        const QString copy = Copy(QStringLiteral("save.iso"));
        app::CExplorerApp application({shell::StartMode::Explorer, {}});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        QVERIFY(frame.DocumentWindow().OpenPath(copy.toStdString(), false));
        SelectInList(frame, {QStringLiteral("top.txt")});
        QVERIFY(frame.Commands().Trigger(32839));
        QVERIFY(application.Document()->IsModified());
        QVERIFY(frame.Commands().Trigger(57603));
        QCOMPARE(shown.count, 1);
        QCOMPARE(shown.title, QStringLiteral("保存修改"));
        QVERIFY(shown.cancelOffered);
        QVERIFY(!application.Document()->IsModified());
        QCOMPARE(frame.MessageText(), QStringLiteral("文件已经保存！"));
        frame.close();
        // The file's bytes in the image are zero now: nothing of its fill is left (its fill byte
        // counted, as the few names that hold one add far fewer than a file does).
        const QByteArray bytes = Contents(copy);
        QVERIFY(bytes.count('t') < 3000);
        QVERIFY(bytes.count('a') >= 200000);
    }

    // Cancel during a save of three emptied files, held after the first: that one is written, the
    // other two stay pending, and so does the document's modified state.
    void cancelledSaveKeepsTheRestPending()
    {
        app::CExtractProgressDlg::ShowDelay() = 0;
        std::atomic<bool> held{false};
        app::CExtractProgressDlg::ReportHook() = [&held](core::CJobGate& gate, const std::string&, std::uint64_t written) {
            if (written > 0 && !held.exchange(true))
                gate.Pause();
        };
        const QString copy = Copy(QStringLiteral("save-cancel.iso"));
        app::CExplorerApp application({shell::StartMode::Explorer, {}});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        QVERIFY(frame.DocumentWindow().OpenPath(copy.toStdString(), false));
        frame.Tree()->OpenChild(EntryOf(frame, QStringLiteral("data")).data(views::IndexRole).toUInt());
        SelectInList(frame, {QStringLiteral("a.bin"), QStringLiteral("b.bin"), QStringLiteral("c.bin")});
        QVERIFY(frame.Commands().Trigger(32839));
        answers.answers = {host::Answer::Yes};
        QTimer press;
        QObject::connect(&press, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<app::CExtractProgressDlg*>(QApplication::activeModalWidget());
            if (!held.load() || !dialog)
                return;
            press.stop();
            Click(dialog, app::CExtractProgressDlg::kCancel);
        });
        press.start(20);
        QVERIFY(frame.Commands().Trigger(57603));
        QVERIFY(held.load());
        QVERIFY(application.Document()->IsModified());
        QCOMPARE(frame.MessageText(), QStringLiteral("已取消保存。尚未写入的修改仍然等待保存。"));
        int pending = 0;
        for (const char* name : {"a.bin", "b.bin", "c.bin"})
            pending += application.Document()->Tree().Fields(EntryOf(frame, QLatin1String(name)).data(views::IndexRole).toUInt())
                           .changeState == core::kEmptied;
        QCOMPARE(pending, 2);
        application.Document()->SetModified(false);
        frame.close();
        const QByteArray bytes = Contents(copy);
        const int kept = int(bytes.count('a') >= 200000) + int(bytes.count('b') >= 300000) + int(bytes.count('c') >= 100000);
        QCOMPARE(kept, 2);
    }

    // The list's selection dragged out: the data name the files and folders extracted into a fresh
    // folder of their own, whole, under their names.
    void dragOutCarriesTheExtractedFiles()
    {
        app::CExplorerApp application({shell::StartMode::Explorer, image.toStdString()});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        SelectInList(frame, {QStringLiteral("top.txt"), QStringLiteral("data")});
        std::unique_ptr<QMimeData> data(frame.EditCommands().DragOutData());
        QVERIFY(data);
        const QList<QUrl> urls = data->urls();
        QCOMPARE(urls.size(), 2);
        QStringList names;
        for (const QUrl& url : urls) {
            QVERIFY(url.isLocalFile());
            names << QFileInfo(url.toLocalFile()).fileName();
        }
        QCOMPARE(names, (QStringList{QStringLiteral("data"), QStringLiteral("top.txt")}));
        const QString folder = QFileInfo(urls[0].toLocalFile()).absolutePath();
        QVERIFY(folder.startsWith(QDir::tempPath()));
        QCOMPARE(Contents(folder + QStringLiteral("/top.txt")), Contents(source + QStringLiteral("/top.txt")));
        QCOMPARE(Contents(folder + QStringLiteral("/data/inner/d.txt")), Contents(source + QStringLiteral("/data/inner/d.txt")));
        // A second drag gets a folder of its own.
        std::unique_ptr<QMimeData> again(frame.EditCommands().DragOutData());
        QVERIFY(again && QFileInfo(again->urls().value(0).toLocalFile()).absolutePath() != folder);
        frame.close();
    }

    // A press on one of the selected entries and a move start a drag out of the whole selection;
    // a press and release without a move selects the entry alone, as the view always does.
    void aMoveFromTheSelectionStartsADragOut()
    {
        app::CQtHost host;
        explore::CDocumentE document(host);
        QVERIFY(document.LoadFromPath(image.toStdString(), true));
        const core::CSettings settings;
        views::CListViewE list(views::ExplorerSource(document, settings), [] { return true; });
        list.SetMode(views::CListViewA::Details);
        list.SetDirectory(0);
        list.resize(700, 400);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        auto* view = list.DetailsView();
        const auto rowOf = [&](const QString& name) {
            for (int row = 0; row < list.Model()->rowCount(); ++row)
                if (list.Model()->index(row, 0).data().toString() == name)
                    return list.Model()->index(row, 0);
            return QModelIndex();
        };
        const auto mouse = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
            QMouseEvent event(type, at, view->viewport()->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
        };
        for (const char* name : {"top.txt", "data"})
            view->selectionModel()->select(rowOf(QLatin1String(name)), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QSignalSpy started(&list, &views::CListViewE::DragOutStarted);
        const QPoint at = view->visualRect(rowOf(QStringLiteral("top.txt"))).center();
        mouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
        mouse(QEvent::MouseMove, at + QPoint(1, 0), Qt::LeftButton);
        QCOMPARE(started.count(), 0);
        mouse(QEvent::MouseMove, at + QPoint(QApplication::startDragDistance() + 5, 0), Qt::LeftButton);
        QCOMPARE(started.count(), 1);
        QCOMPARE(list.SelectedSlots().size(), 2u);
        mouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
        // A click on one of them without a drag: that one alone.
        const QPoint onData = view->visualRect(rowOf(QStringLiteral("data"))).center();
        view->selectionModel()->select(rowOf(QStringLiteral("top.txt")), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        mouse(QEvent::MouseButtonPress, onData, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, onData, Qt::NoButton);
        QCOMPARE(started.count(), 1);
        QCOMPARE(list.SelectedSlots(), std::vector<std::uint32_t>{rowOf(QStringLiteral("data")).data(views::IndexRole).toUInt()});
    }

    // One file dropped from the file manager onto a file's entry opens the replacement dialog with
    // that file chosen; onto a directory, with several files, or read-only it is not taken.
    void dropOntoAFileEntryOffersTheReplacement()
    {
        const QString copy = Copy(QStringLiteral("drop.iso"));
        const QString dropped = Path(QStringLiteral("new-top.txt"));
        WriteFile(dropped, 1000, 'n');
        app::CExplorerApp application({shell::StartMode::Explorer, {}});
        QVERIFY(application.Start());
        app::CFrameE& frame = *application.Frame();
        QVERIFY(frame.DocumentWindow().OpenPath(copy.toStdString(), false));
        frame.List()->SetMode(views::CListViewA::Details);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QString offered;
        long offeredSize = -1;
        app::ReplaceChooser() = [&](QWidget*, const QStringList&, long size, const QString& preselected) {
            offered = preselected;
            offeredSize = size;
            return app::CReplaceChoice{preselected, true, size};
        };
        auto* view = frame.List()->DetailsView();
        const auto drop = [&](const QString& name, const QList<QUrl>& urls) {
            auto* data = new QMimeData;
            data->setUrls(urls);
            const QPoint at = view->visualRect(EntryOf(frame, name)).center();
            QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &enter);
            QDropEvent event(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &event);
            const bool taken = event.isAccepted();
            delete data;
            return taken;
        };
        const QUrl file = QUrl::fromLocalFile(dropped);
        QVERIFY(!drop(QStringLiteral("data"), {file}));
        QVERIFY(!drop(QStringLiteral("top.txt"), {file, QUrl::fromLocalFile(source + QStringLiteral("/top.txt"))}));
        QVERIFY(offered.isEmpty());
        QVERIFY(drop(QStringLiteral("top.txt"), {file}));
        QCOMPARE(offered, dropped);
        QCOMPARE(offeredSize, 3000L);
        QCOMPARE(EntryOf(frame, QStringLiteral("top.txt")).siblingAtColumn(4).data().toString(), dropped);
        QVERIFY(application.Document()->IsModified());
        // The real dialog shows the dropped file chosen.
        app::CFileDlgEx dialog(&frame, {QStringLiteral("Text (*.txt)"), QStringLiteral("All (*)")}, 3000, dropped);
        QCOMPARE(dialog.selectedFiles(), QStringList{dropped});
        // Read-only, nothing is replaced by a drop.
        application.Document()->SetModified(false);
        application.Document()->readOnly = true;
        offered.clear();
        QVERIFY(!drop(QStringLiteral("top.txt"), {file}));
        QVERIFY(offered.isEmpty());
        frame.close();
    }

    // Names the primary tree can only hold as "____": the Joliet names (or, without a Joliet tree,
    // the Rock Ridge ones) are shown, browsed and extracted, and the batch tool lists the same.
    void otherTreesNamesShownAndExtracted_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addRow("Joliet") << QStringLiteral("-J");
        QTest::addRow("Rock Ridge") << QStringLiteral("-R");
    }

    void otherTreesNamesShownAndExtracted()
    {
        QFETCH(QString, option);
        const QString tree = Path(QStringLiteral("chinese"));
        QDir(tree).removeRecursively();
        QVERIFY(QDir().mkpath(tree + QStringLiteral("/中文目录/更深一层")));
        WriteFile(tree + QStringLiteral("/中文文件名.txt"), 2100, 'z');
        WriteFile(tree + QStringLiteral("/MixedCase.Txt"), 10, 'm');
        WriteFile(tree + QStringLiteral("/中文目录/更深一层/很深的文件.dat"), 70000, 'd');
        const QString made = Path(QStringLiteral("chinese") + option + QStringLiteral(".iso"));
        QVERIFY(Run(QStringLiteral("genisoimage"), {QStringLiteral("-quiet"), QStringLiteral("-input-charset"), QStringLiteral("utf-8"),
                                                    option, QStringLiteral("-o"), made, tree}));
        {
            app::CExplorerApp application({shell::StartMode::Explorer, made.toStdString()});
            QVERIFY(application.Start());
            app::CFrameE& frame = *application.Frame();
            QStringList names;
            for (int row = 0; row < frame.List()->Model()->rowCount(); ++row)
                names << frame.List()->Model()->index(row, 0).data().toString();
            names.sort();
            QCOMPARE(names, (QStringList{QStringLiteral("MixedCase.Txt"), QStringLiteral("中文文件名.txt"), QStringLiteral("中文目录")}));
            frame.Tree()->OpenChild(EntryOf(frame, QStringLiteral("中文目录")).data(views::IndexRole).toUInt());
            QVERIFY(EntryOf(frame, QStringLiteral("更深一层")).isValid());
            const QString folder = Folder(QStringLiteral("out-names") + option);
            frame.Tree()->SelectDirectory(0);
            SelectInList(frame, {QStringLiteral("中文文件名.txt"), QStringLiteral("中文目录")});
            QVERIFY(frame.Commands().Trigger(32880));
            QCOMPARE(Contents(folder + QStringLiteral("/中文文件名.txt")), Contents(tree + QStringLiteral("/中文文件名.txt")));
            QCOMPARE(Contents(folder + QStringLiteral("/中文目录/更深一层/很深的文件.dat")),
                     Contents(tree + QStringLiteral("/中文目录/更深一层/很深的文件.dat")));
            frame.close();
        }
        // The batch tool, once the window has let the image go, goes by the same names.
        QProcess ls;
        ls.start(QStringLiteral(ZINTRAX_CLI), {QStringLiteral("ls"), QStringLiteral("-R"), made});
        QVERIFY(ls.waitForFinished(60000));
        const QString listing = QString::fromUtf8(ls.readAllStandardOutput());
        QVERIFY2(listing.contains(QStringLiteral("\t/中文目录/更深一层/很深的文件.dat\n")), qPrintable(listing));
        QVERIFY2(listing.contains(QStringLiteral("\t/MixedCase.Txt\n")), qPrintable(listing));
    }
};

QTEST_MAIN(ExplorerJobsTest)
#include "ExplorerJobsTest.moc"
