// The builder's main window driven as a person would: start-up modes, the status bar, the save
// question, and one whole session from a new project to a built image checked by isoinfo.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>

#include <cstdlib>
#include <filesystem>

#include "app/CapacityMeter.h"
#include "app/DocumentXWindow.h"
#include "app/FrameX.h"
#include "app/IconTheme.h"
#include "app/MainApp.h"
#include "app/QtHost.h"
#include "app/views/DiscTreeModel.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "core/Document.h"
#include "core/Settings.h"
#include "platform/Registry.h"
#include "tests/app/FrameFixture.h"
#include "tests/support/QtTestMain.h"

using namespace frametest;

namespace {

// Starts the real application object in process, drives its window through command ids, menu
// signals and posted events, and checks the outcome in the widgets, the document, the registry and
// the disk. Options are written to the registry before Start, because that is where the window
// picks them up. Message boxes are answered from one shared queue, file choosers are replaced by
// functions, and other modal dialogs are handled by a function that must be armed before the
// command that opens them, since that command returns only when the dialog has closed. The cases
// share one temporary directory, so their file names must not clash.
platform::CRegistry& Registry()
{
    return platform::CRegistry::Instance();
}

// Creates the key first because init has just deleted it; calling this several times in a row is
// fine. The value is unsigned, so a negative coordinate is passed as its 32-bit wrapped form.
void SetOption(const char* name, std::uint32_t value)
{
    Registry().CreateKey(platform::Hive::CurrentUser, core::kBuilderKey);
    Registry().SetDWord(platform::Hive::CurrentUser, core::kBuilderKey, name, value);
}

// Reads the first top-level row of the tree's model rather than the painted widget. The text is
// the volume label followed by " (X:)", so a project without a label gives just that, leading
// space included.
QString RootLabel(app::CFrameX& frame)
{
    const auto* model = frame.Tree()->Model();
    return model->data(model->index(0, 0)).toString();
}

// Finds the label by its object name, which is the decimal pane id. A missing pane gives an empty
// string, so a comparison with the expected text fails instead of dereferencing null.
QString Pane(app::CFrameX& frame, int id)
{
    auto* label = frame.statusBar()->findChild<QLabel*>(QString::number(id));
    return label ? label->text() : QString();
}

// Looks for the action named 57616, the first slot of the recent list; later slots are not
// examined.
bool HasRecentEntries(app::CFrameX& frame)
{
    QMenu* file = frame.Commands().FileMenu();
    // Emitting the signal by hand makes the window refresh the menu without popping it up. This
    // has side effects that cases rely on: it drops a recent file that failed to open and switches
    // the status bar to its message layout.
    Q_EMIT file->aboutToShow();
    for (QAction* action : file->actions())
        if (action->objectName() == QLatin1String("57616"))
            return true;
    return false;
}

}  // namespace

// Qt Test runs initTestCase once, then init before each case and before each data row. Cases build
// their own application object, so what passes from one to the next is the registry, the temporary
// directory and the installed choosers.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object and is removed with it, not between cases. A new case needs
    // file names that no other case uses.
    QTemporaryDir work;
    // The installed answerer keeps a pointer to this object, so it must stay in place while
    // message boxes can appear. Once the queue is empty, a box gets its own default answer.
    CAnswers answers;

    // Only joins the name to the directory. Nothing is created, so subdirectories need mkpath
    // before a file is written into them.
    QString Path(const QString& name) const { return work.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        components::DialogEnvironment().animate = false;
        // Installing once is enough: init empties the queue and the recorded texts but leaves the
        // object that the answerer points to.
        answers.Install();
    }

    void init()
    {
        // Drops what an earlier case stored, such as the window position, the list style or the
        // chosen disc capacity, so that the next one starts from the defaults.
        Registry().DeleteKey(platform::Hive::CurrentUser, core::kBuilderKey);
        answers.answers.clear();
        answers.texts.clear();
        // With 0, Start opens no properties dialog, which would otherwise wait for a handler. This
        // also brings back the key just deleted; the cases that set ExtFilter write into it
        // without creating it.
        SetOption("Startup", 0);
    }

    void emptyStartShowsUntitledProject()
    {
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        app::CFrameX& frame = *application.Frame();
        // windowTitle returns the raw text, so Qt's [*] placeholder is still in it. Whether the
        // mark is drawn is a separate state, read with isWindowModified.
        QCOMPARE(frame.windowTitle(), QStringLiteral("ZINTRA Extension - 无标题[*]"));
        QVERIFY(!frame.isWindowModified());
        QCOMPARE(RootLabel(frame), QStringLiteral(" (X:)"));
        QCOMPARE(frame.List()->Model()->rowCount(), 0);
        QCOMPARE(Pane(frame, 104), QStringLiteral("共有0个对象"));
        // A first start: the details view and a tree pane of 250 pixels.
        QCOMPARE(frame.List()->Mode(), 1);
        QCOMPARE(application.Document()->settings.TreeW, 250);
        // The capacity meter counts the empty project without being asked.
        QTRY_VERIFY(frame.CapacityMeter()->HasCount());
        // An empty project still needs some sectors for the volume itself, so the check allows up
        // to 64 sectors of 2048 bytes, 131072 bytes, instead of asking for zero.
        QVERIFY(frame.CapacityMeter()->ProjectBytes() < 64 * 2048);
        QVERIFY(!frame.CapacityMeter()->OverLimit());
        frame.close();
    }

    void startupOptionAsksForTheDiscProperties()
    {
        SetOption("Startup", 1);
        QString caption;
        // Armed before Start because the dialog runs inside it. The handler fires from the
        // dialog's own event loop while Start is still waiting.
        OnNextModal([&](QDialog* dialog) {
            caption = dialog->windowTitle();
            SetText(dialog, 1000, QStringLiteral("DATA"));
            Click(dialog, 1);
        });
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        // The caption stays empty if no dialog came up, so this also proves that one was shown.
        QCOMPARE(caption, QStringLiteral("光盘属性"));
        QCOMPARE(RootLabel(*application.Frame()), QStringLiteral("DATA (X:)"));
        application.Frame()->close();
    }

    void projectOnTheCommandLineIsOpenedAndRemembered()
    {
        const QString project = Path(QStringLiteral("cmd.XCD"));
        {
            // A separate host and document write the project and are gone before the application
            // starts, so the file on the disk is the only thing passed on.
            app::CQtHost host;
            core::CDocumentX doc(host);
            doc.volumeLabel = "CMD";
            QVERIFY(doc.SaveToPath(project.toStdString()));
        }
        app::CMainApp application({shell::StartMode::BuilderWithFile, {}}, {project.toStdString()});
        QVERIFY(application.Start());
        QCOMPARE(application.Document()->Path(), project.toStdString());
        QCOMPARE(application.Frame()->windowTitle(), QStringLiteral("ZINTRA Extension - ") + project + QStringLiteral("[*]"));
        QCOMPARE(RootLabel(*application.Frame()), QStringLiteral("CMD (X:)"));
        QVERIFY(HasRecentEntries(*application.Frame()));
        application.Frame()->close();
    }

    // Seeds one recent entry, then starts twice. The install start must hide the list without
    // erasing it, which the ordinary start afterwards proves by still showing it.
    void installStartHasNoRecentFiles()
    {
        const std::string recentKey = std::string(app::CMainApp::kApplicationKey) + "\\Recent File List";
        Registry().CreateKey(platform::Hive::CurrentUser, recentKey);
        // The file does not exist, which does not matter here: an entry is dropped only after an
        // attempt to open it has failed.
        Registry().SetString(platform::Hive::CurrentUser, recentKey, "File1",
                             Path(QStringLiteral("old.XCD")).toStdString());
        // Points the user's data directory into the temporary tree, so it has to be set before the
        // install start. It stays set for the rest of the process.
        qputenv("XDG_DATA_HOME", Path(QStringLiteral("data")).toUtf8());
        app::CMainApp application({shell::StartMode::Install, {}}, {});
        QVERIFY(application.Start());
        QVERIFY(!HasRecentEntries(*application.Frame()));
        application.Frame()->close();

        app::CMainApp again({shell::StartMode::Builder, {}}, {});
        QVERIFY(again.Start());
        QVERIFY(HasRecentEntries(*again.Frame()));
        again.Frame()->close();
    }

    void addCommandsAndDropsFillTheCurrentDirectory()
    {
        QDir().mkpath(Path(QStringLiteral("add/sub")));
        WriteFile(Path(QStringLiteral("add/one.txt")), 10);
        WriteFile(Path(QStringLiteral("add/two.txt")), 20);
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        app::CFrameX& frame = *application.Frame();
        // Reads the names afresh from the model on each call. Sorting makes the comparison
        // independent of the view's order and goes by character code, so the Chinese name comes
        // after the Latin ones.
        const auto names = [&] {
            QStringList list;
            for (int row = 0; row < frame.List()->Model()->rowCount(); ++row)
                list << frame.List()->Model()->index(row, 0).data().toString();
            list.sort();
            return list;
        };

        // Replaces the file chooser for the whole process, not just for this window. A later case
        // that uses the same command must set its own function first.
        app::Choosers().files = [&](QWidget*, const QString&) {
            return QStringList{Path(QStringLiteral("add/one.txt")), Path(QStringLiteral("add/two.txt"))};
        };
        QVERIFY(frame.Commands().Trigger(32774));
        app::Choosers().folder = [&](QWidget*, const QString&) { return Path(QStringLiteral("add/sub")); };
        // This command adds the chosen folder itself, so "sub" appears as one item. Command 32776,
        // used by other cases, adds the folder's contents instead.
        QVERIFY(frame.Commands().Trigger(32775));
        OnNextModal([](QDialog* dialog) {
            SetText(dialog, 1020, QStringLiteral("空目录"));
            Click(dialog, 1);
        });
        QVERIFY(frame.Commands().Trigger(32835));
        // Four items by now: the two files, "sub" and the new directory. The empty file comes with
        // the next command.
        QTRY_COMPARE(names().size(), 4);
        OnNextModal([](QDialog* dialog) {
            SetText(dialog, 1020, QStringLiteral("empty.bin"));
            SetText(dialog, 1078, QStringLiteral("4096"));
            Click(dialog, 1);
        });
        QVERIFY(frame.Commands().Trigger(32836));
        QCOMPARE(names(), (QStringList{QStringLiteral("empty.bin"), QStringLiteral("one.txt"), QStringLiteral("sub"),
                                       QStringLiteral("two.txt"), QStringLiteral("空目录")}));

        // The same file dropped twice from the file manager gives two items of that name.
        QMimeData files;
        files.setUrls({QUrl::fromLocalFile(Path(QStringLiteral("add/one.txt")))});
        // An item view gets its drag and drop events on the viewport, so they are sent there and
        // not to the view itself.
        QWidget* viewport = frame.List()->CurrentView()->viewport();
        for (int i = 0; i < 2; ++i) {
            // A real drag enters a widget before it drops, so each round sends both events, in
            // that order.
            QDragEnterEvent enter({20, 20}, Qt::CopyAction, &files, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &enter);
            QDropEvent drop({20, 20}, Qt::CopyAction, &files, Qt::LeftButton, {});
            QApplication::sendEvent(viewport, &drop);
        }
        // One copy came from the add command and two from the drops. Equal names are neither
        // merged nor refused.
        QCOMPARE(names().count(QStringLiteral("one.txt")), 3);
        QVERIFY(application.Document()->IsModified());
        // Clearing the flag lets the window close without the save question. Cases that leave a
        // changed project behind do the same.
        application.Document()->SetModified(false);
        frame.close();
    }

    void viewModesSetTheListAndTheirMarks()
    {
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        app::CFrameX& frame = *application.Frame();
        // The mode numbers do not follow the command order. Mode 1, the one a first start uses,
        // comes last, so it too is reached by a real change.
        const std::pair<std::uint32_t, int> modes[] = {{32771, 0}, {32772, 2}, {59410, 3}, {32782, 1}};
        for (const auto& [command, mode] : modes) {
            QVERIFY(frame.Commands().Trigger(command));
            QCOMPARE(frame.List()->Mode(), mode);
            // Goes through the four commands after each switch, so it catches an old mark that
            // stayed on as well as a new one that is missing.
            for (const auto& [other, unused] : modes)
                QCOMPARE(frame.Commands().Action(other)->isChecked(), other == command);
        }
        frame.close();
    }

    void recentFilesOpenAndAFailedOneGoesAtTheNextMenu()
    {
        const QString good = Path(QStringLiteral("recent.XCD"));
        {
            app::CQtHost host;
            core::CDocumentX doc(host);
            doc.volumeLabel = "RECENT";
            QVERIFY(doc.SaveToPath(good.toStdString()));
        }
        const std::string recentKey = std::string(app::CMainApp::kApplicationKey) + "\\Recent File List";
        Registry().CreateKey(platform::Hive::CurrentUser, recentKey);
        // The missing file takes the first slot and the good one the second, which makes command
        // 57617 open the good one.
        Registry().SetString(platform::Hive::CurrentUser, recentKey, "File1", Path(QStringLiteral("gone.XCD")).toStdString());
        Registry().SetString(platform::Hive::CurrentUser, recentKey, "File2", good.toStdString());
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        app::CFrameX& frame = *application.Frame();
        QVERIFY(HasRecentEntries(frame));

        // Opening moves the entry to the front, so the order becomes good, gone. The same command
        // id then stands for the missing file when it is triggered again.
        QVERIFY(frame.Commands().Trigger(57617));
        QCOMPARE(RootLabel(frame), QStringLiteral("RECENT (X:)"));
        // Opening moved it to the front; the missing one fails and is dropped when the menu opens.
        QVERIFY(frame.Commands().Trigger(57617));
        // Still two entries after the failure. Trigger returned true as well: it reports that the
        // command ran, not that the file opened.
        QCOMPARE(application.RecentFiles()->Entries().size(), 2u);
        // This call is what drops the failed entry, by emitting the menu's signal. The two checks
        // below depend on it running first; with one entry left, the second slot has no action any
        // more.
        QVERIFY(HasRecentEntries(frame));
        QCOMPARE(application.RecentFiles()->Entries(), std::vector<std::string>{good.toStdString()});
        QCOMPARE(frame.Commands().Action(57617), nullptr);
        frame.close();
    }

    void statusBarLayoutsFollowMenusTextsAndDialogs()
    {
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        app::CFrameX& frame = *application.Frame();
        QCOMPARE(frame.CurrentStatusLayout(), int(app::kPanelLayout));
        frame.ShowStatusString(61334);
        QCOMPARE(frame.CurrentStatusLayout(), int(app::kMessageLayout));
        QCOMPARE(frame.MessageText(), QStringLiteral("文件已经保存！"));
        // A dialog of the program shows the panels while it is open, and after it unless an
        // operation asked to keep its message.
        int layoutInside = 0;
        // Reads the layout while the dialog is open. Trigger returns only after the reject, so the
        // value is set by the time it is compared.
        OnNextModal([&](QDialog* dialog) {
            layoutInside = frame.CurrentStatusLayout();
            dialog->reject();
        });
        QVERIFY(frame.Commands().Trigger(57664));
        QCOMPARE(layoutInside, int(app::kPanelLayout));
        QCOMPARE(frame.CurrentStatusLayout(), int(app::kPanelLayout));
        Q_EMIT frame.Commands().FileMenu()->aboutToShow();
        QCOMPARE(frame.CurrentStatusLayout(), int(app::kMessageLayout));
        Q_EMIT frame.Commands().FileMenu()->aboutToHide();
        // Waits on the event loop, because the panels need not be back at the moment the menu
        // hides.
        QTRY_COMPARE(frame.CurrentStatusLayout(), int(app::kPanelLayout));
        frame.close();
    }

    void countsLeaveOutExcludedItems()
    {
        QDir().mkpath(Path(QStringLiteral("counts")));
        WriteFile(Path(QStringLiteral("counts/a.txt")), 1);
        WriteFile(Path(QStringLiteral("counts/b.txt")), 1025);
        WriteFile(Path(QStringLiteral("counts/c.txt")), 0);
        WriteFile(Path(QStringLiteral("counts/d.bak")), 10);
        WriteFile(Path(QStringLiteral("counts/e.bak")), 10);
        Registry().SetString(platform::Hive::CurrentUser, core::kBuilderKey, "ExtFilter", "bak");
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        app::Choosers().folder = [&](QWidget*, const QString&) { return Path(QStringLiteral("counts")); };
        QVERIFY(application.Frame()->Commands().Trigger(32776));
        QCOMPARE(Pane(*application.Frame(), 104), QStringLiteral("共有3个对象（不包括2个被排除的对象）"));
        // Sizes are rounded up to whole kilobytes file by file, then added: 1 byte gives 1, 1025
        // bytes give 2 and the empty file gives 0, 3 in total. Rounding the sum of 1026 bytes
        // would give 2. The two excluded files do not count.
        QCOMPARE(Pane(*application.Frame(), 105), QStringLiteral("3KB"));
        QCOMPARE(application.Frame()->List()->Model()->rowCount(), 3);
        // Cancel in the save question keeps the window and stores nothing.
        answers.answers = {host::Answer::Cancel};
        application.Document()->settings.LVStyle = 0;
        // Adding the folder changed the project, so closing asks. After Cancel, close returns
        // false, and the changed list style must not have reached the registry yet.
        QVERIFY(!application.Frame()->close());
        QVERIFY(application.Frame()->isVisible());
        QVERIFY(!Registry().ValueExists(platform::Hive::CurrentUser, core::kBuilderKey, "LVStyle"));
        // No throws the project changes away but still lets the window close, and it is that real
        // close which stores the settings.
        answers.answers = {host::Answer::No};
        QVERIFY(application.Frame()->close());
        QVERIFY(Registry().ValueExists(platform::Hive::CurrentUser, core::kBuilderKey, "LVStyle"));
    }

    void emulatorListGetsTheImageOnlyAfterASuccess()
    {
        const char* list = "Software\\Logicraft\\Virtual CD-ROM";
        Registry().CreateKey(platform::Hive::LocalMachine, list);
        // Must be there before the first read, because the index lambda below dereferences the
        // value without testing for it. init does not clear this hive.
        Registry().SetString(platform::Hive::LocalMachine, list, "ContainerIndex", "C:\\old.fcd");
        SetOption("SendFCD", 1);
        // Leaves out the question before the build, so no answer has to be queued. The
        // whole-session case below keeps the question and queues Ok.
        SetOption("NoConfirm", 1);
        WriteFile(Path(QStringLiteral("one.txt")), 3000);
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        app::CFrameX& frame = *application.Frame();
        frame.DocumentWindow().AddDropped({Path(QStringLiteral("one.txt"))});
        const auto index = [&] { return *Registry().GetString(platform::Hive::LocalMachine, list, "ContainerIndex"); };

        // A target that cannot be created: the build fails and the list stays as it was.
        application.Document()->targetImage = Path(QStringLiteral("missing/dir/x.FCD")).toStdString();
        // No dialog handler is armed here: the failed build has to return by itself. Trigger still
        // gives true, so the failure shows only in the status text, the list and the missing file.
        QVERIFY(frame.Commands().Trigger(32780));
        QCOMPARE(index(), std::string("C:\\old.fcd"));
        QVERIFY(!std::filesystem::exists(application.Document()->targetImage));
        QCOMPARE(frame.MessageText(), QStringLiteral("创建失败！"));

        const std::string image = Path(QStringLiteral("listed.FCD")).toStdString();
        application.Document()->targetImage = image;
        OnNextModal([&](QDialog* dialog) {
            auto* close = ControlOf<QPushButton>(dialog, 1);
            // Polls inside the dialog's own event loop, so the build goes on meanwhile. The button
            // becomes visible only when the build has finished; 20 seconds is the limit.
            QTRY_VERIFY_WITH_TIMEOUT(close->isVisible(), 20000);
            close->click();
        });
        QVERIFY(frame.Commands().Trigger(32780));
        // The new path is appended after a semicolon and the old entry is kept in front of it.
        QCOMPARE(index(), "C:\\old.fcd;" + image);
        QCOMPARE(frame.MessageText(), QStringLiteral("创建完成！"));
        application.Document()->SetModified(false);
        frame.close();
    }

    void titleMarksUnsavedChanges()
    {
        WriteFile(Path(QStringLiteral("mark.txt")), 10);
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        app::CFrameX& frame = *application.Frame();
        QVERIFY(!frame.isWindowModified());
        frame.DocumentWindow().AddDropped({Path(QStringLiteral("mark.txt"))});
        // The mark follows the change through the event loop, so this waits. After the save below
        // it must be gone at once.
        QTRY_VERIFY(frame.isWindowModified());
        app::Choosers().saveProject = [&](QWidget*, const QString&) { return Path(QStringLiteral("mark.XCD")); };
        QVERIFY(frame.Commands().Trigger(57603));
        QVERIFY(!frame.isWindowModified());
        frame.close();
    }

    void toolbarPromptGoesWithThePointer()
    {
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        app::CFrameX& frame = *application.Frame();
        // Qt sends this event when the pointer reaches an action, with its prompt, and again with
        // an empty text when it leaves. Sending it to the frame stands for both.
        const auto tip = [&](const QString& text) {
            QStatusTipEvent event(text);
            QApplication::sendEvent(&frame, &event);
        };
        tip(QStringLiteral("新建文档"));
        QCOMPARE(frame.CurrentStatusLayout(), int(app::kMessageLayout));
        QCOMPARE(frame.MessageText(), QStringLiteral("新建文档"));
        tip(QString());
        QCOMPARE(frame.CurrentStatusLayout(), int(app::kPanelLayout));
        QCOMPARE(Pane(frame, 104), QStringLiteral("共有0个对象"));
        // A status text shown after the prompt stays when the pointer leaves.
        tip(QStringLiteral("新建文档"));
        frame.ShowStatusString(61334);
        tip(QString());
        QCOMPARE(frame.CurrentStatusLayout(), int(app::kMessageLayout));
        QCOMPARE(frame.MessageText(), QStringLiteral("文件已经保存！"));
        frame.close();
    }

    void buildAsksBeforeReplacingAnImage()
    {
        SetOption("NoConfirm", 1);
        WriteFile(Path(QStringLiteral("payload.txt")), 5000);
        const QString image = Path(QStringLiteral("existing.ISO"));
        // The size of 123 bytes is the witness: unchanged after No, and replaced by something
        // larger than the payload after Yes.
        WriteFile(image, 123, 'o');
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        app::CFrameX& frame = *application.Frame();
        frame.DocumentWindow().AddDropped({Path(QStringLiteral("payload.txt"))});
        application.Document()->targetImage = image.toStdString();

        // No: nothing is built and the file stays as it was.
        answers.answers = {host::Answer::No};
        bool dialogShown = false;
        // Twenty tries left means 21 polls of 10 ms, about 210 ms. The 300 ms wait below outlasts
        // them, which proves that no dialog came and leaves no handler behind. With the default of
        // 400 this one would still be polling and would reject the progress dialog of the second
        // build.
        OnNextModal([&](QDialog* dialog) {
            dialogShown = true;
            dialog->reject();
        }, 20);
        QVERIFY(frame.Commands().Trigger(32780));
        QCOMPARE(answers.texts, QStringList{QStringLiteral("“") + image + QStringLiteral("”已存在。是否替换？")});
        QCOMPARE(QFileInfo(image).size(), 123);
        QTest::qWait(300);
        QVERIFY(!dialogShown);

        // Yes: the build replaces it.
        answers.answers = {host::Answer::Yes};
        // The texts pile up until cleared, so without this the count of 1 below would also include
        // the first question.
        answers.texts.clear();
        OnNextModal([&](QDialog* dialog) {
            auto* close = ControlOf<QPushButton>(dialog, 1);
            QTRY_VERIFY_WITH_TIMEOUT(close->isVisible(), 20000);
            close->click();
        });
        QVERIFY(frame.Commands().Trigger(32780));
        QCOMPARE(answers.texts.size(), 1);
        QVERIFY(QFileInfo(image).size() > 5000);
        // The counts come back under the build's status message as soon as the panels do.
        QCOMPARE(frame.MessageText(), QStringLiteral("创建完成！"));
        frame.SetStatusLayout(app::kPanelLayout);
        QCOMPARE(Pane(frame, 104), QStringLiteral("共有1个对象"));
        // The payload's 5000 bytes are 4.88 KB, rounded up to 5.
        QCOMPARE(Pane(frame, 105), QStringLiteral("5KB"));
        application.Document()->SetModified(false);
        frame.close();
    }

    void windowStaysWithinTheScreen_data()
    {
        QTest::addColumn<QRect>("stored");
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        QTest::newRow("larger than the screen") << QRect(room.topLeft(), room.size() * 2);
        // Starts 100 pixels short of the right edge, so a width of 600 runs 499 pixels past it,
        // and a height of 400 runs 349 past the bottom.
        QTest::newRow("past the right and bottom") << QRect(room.right() - 100, room.bottom() - 50, 600, 400);
        QTest::newRow("above and left of it") << QRect(room.left() - 500, room.top() - 300, 640, 480);
        QTest::newRow("already inside") << QRect(room.left() + 10, room.top() + 10, 320, 240);
    }
    // Runs once for each row of the data function, with init in between, so the stored values come
    // only from that row.
    void windowStaysWithinTheScreen()
    {
        QFETCH(QRect, stored);
        SetOption("WinXY", 1);
        // A position left of or above the origin wraps when stored: -500 becomes 4294966796, and
        // it has to be read back as a signed number.
        SetOption("WinX", static_cast<std::uint32_t>(stored.x()));
        SetOption("WinY", static_cast<std::uint32_t>(stored.y()));
        SetOption("WinW", static_cast<std::uint32_t>(stored.width()));
        SetOption("WinH", static_cast<std::uint32_t>(stored.height()));
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        app::CFrameX& frame = *application.Frame();
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        // The window with its frame, as the platform draws it.
        QVERIFY2(room.contains(frame.frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.frameGeometry().x()).arg(frame.frameGeometry().y())
                                .arg(frame.frameGeometry().width()).arg(frame.frameGeometry().height())));
        const QRect outer = frame.frameGeometry(), inner = frame.geometry();
        // The width of the window's decoration on each side, taken from the live window because it
        // depends on the platform.
        const QMargins border(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                              outer.bottom() - inner.bottom());
        // The stored rectangle is the inner one, so the border is added before asking whether it
        // fits. With a 30-pixel title bar, the "already inside" row at 10 pixels from the top
        // would start 20 above the room and go to the second branch. There the size may shrink but
        // not grow.
        if (room.contains(stored.marginsAdded(border)))
            QCOMPARE(frame.geometry(), stored);
        else
            QVERIFY(frame.width() <= stored.width() && frame.height() <= stored.height());
        frame.close();
    }

    void capacityMeterCountsUnreadDirectories()
    {
        // 300 MB on the disk two levels down, and 500 MB beside it: sparse files, so the test
        // writes nothing. Neither directory is read into the project by the count.
        const QString top = Path(QStringLiteral("meter"));
        QDir().mkpath(top + QStringLiteral("/deep/deeper"));
        // resize extends the file without writing data. A failing QVERIFY in here leaves only the
        // lambda, not the case.
        const auto sparse = [](const QString& path, qint64 bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.resize(bytes));
        };
        // The product is computed as int before it is widened; 300 MB and 500 MB fit, but 2048 MB
        // would overflow.
        sparse(top + QStringLiteral("/deep/deeper/a.bin"), 300 * 1024 * 1024);
        sparse(top + QStringLiteral("/deep/b.bin"), 500 * 1024 * 1024);
        WriteFile(top + QStringLiteral("/deep/skip.bak"), 4096);
        Registry().SetString(platform::Hive::CurrentUser, core::kBuilderKey, "ExtFilter", "bak");
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        app::CFrameX& frame = *application.Frame();
        app::CCapacityMeter* meter = frame.CapacityMeter();
        QVERIFY(meter);
        QVERIFY(frame.statusBar()->findChild<app::CCapacityMeter*>());
        QCOMPARE(meter->Disc(), app::CCapacityMeter::kDefaultDisc);

        app::Choosers().folder = [&](QWidget*, const QString&) { return top; };
        QVERIFY(frame.Commands().Trigger(32775));
        QTRY_VERIFY(meter->HasCount() && !meter->Counting());
        // The meter may still hold the count of the empty project, for which the check above
        // already passes. Waiting for the sum of 300 and 500 MB makes sure the new count has
        // arrived.
        QTRY_VERIFY(meter->ProjectBytes() > 800ull * 1024 * 1024);
        // The files' sectors and a few for the volume and its directories; the excluded file is
        // not there.
        QVERIFY(meter->ProjectBytes() < 800ull * 1024 * 1024 + 64 * 2048);
        const core::CDiscItem* added = application.Document()->Tree().GetItem(
            application.Document()->Tree().GetItem(0)->firstChild);
        QVERIFY(added && added->IsDirectory());
        // The count must walk the disk by itself. If it read the directory into the project, this
        // state would have changed.
        QVERIFY(added->scanState != core::kRead);
        QVERIFY(meter->OverLimit());
        QVERIFY(meter->Text().endsWith(QStringLiteral(" / 703.1 MB")));

        // A DVD holds it; the choice is remembered for the next start.
        auto* choice = meter->findChild<QComboBox*>(QStringLiteral("capacity-choice"));
        QVERIFY(choice);
        choice->setCurrentIndex(2);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so it is
        // emitted here by hand. Without it the meter would not learn of the change.
        Q_EMIT choice->activated(2);
        QCOMPARE(meter->Disc(), 2);
        QVERIFY(!meter->OverLimit());
        QCOMPARE(*Registry().GetDWord(platform::Hive::CurrentUser, core::kBuilderKey, "DiscCapacity"), 2u);
        application.Document()->SetModified(false);
        frame.close();

        // The second application gets the choice from the registry alone, since it shares no
        // window or document with the first.
        app::CMainApp again({shell::StartMode::Builder, {}}, {});
        QVERIFY(again.Start());
        QCOMPARE(again.Frame()->CapacityMeter()->Disc(), 2);
        again.Frame()->close();
    }

    void typeIconsComeFromAnInstalledTheme()
    {
        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        // Which themes are present depends on the machine, so the case is skipped rather than
        // failed without the fallback one. QSKIP leaves the function at once.
        if (!app::IconThemeInstalled(QString::fromLatin1(app::kFallbackIconTheme)))
            QSKIP("the fallback icon theme is not installed here");
        QVERIFY(app::IconThemeInstalled(QIcon::themeName()));
        QVERIFY(QIcon::hasThemeIcon(QStringLiteral("text-x-generic")));
        QVERIFY(QIcon::hasThemeIcon(QStringLiteral("folder")));
        application.Frame()->close();
    }

    void wholeSessionBuildsAnImageThatIsoinfoReads()
    {
        // A source tree with a subdirectory, read on demand.
        QDir().mkpath(Path(QStringLiteral("src/docs/deep")));
        WriteFile(Path(QStringLiteral("src/readme.txt")), 1000);
        WriteFile(Path(QStringLiteral("src/docs/manual.txt")), 70000, 'm');
        WriteFile(Path(QStringLiteral("src/docs/deep/z.bin")), 5, 'z');
        const QString image = Path(QStringLiteral("out/session.ISO"));
        QDir().mkpath(Path(QStringLiteral("out")));
        const QString project = Path(QStringLiteral("session.XCD"));

        app::CMainApp application({shell::StartMode::Builder, {}}, {});
        QVERIFY(application.Start());
        app::CFrameX& frame = *application.Frame();

        // New: the new-disc dialog names the image and its type.
        OnNextModal([&](QDialog* dialog) {
            auto* types = ControlOf<QComboBox>(dialog, 1117);
            QVERIFY(types);
            // findText gives -1 when no entry matches, which would clear the selection, so the
            // text must match the dialog's entry exactly.
            types->setCurrentIndex(types->findText(QStringLiteral("ISO9660 CDROM Image (*.ISO)")));
            SetText(dialog, 1001, image);
            SetText(dialog, 1000, QStringLiteral("SESSION"));
            Click(dialog, 1);
        });
        QVERIFY(frame.Commands().Trigger(57600));
        QCOMPARE(application.Document()->targetImage, image.toStdString());
        QCOMPARE(RootLabel(frame), QStringLiteral("SESSION (X:)"));

        app::Choosers().folder = [&](QWidget*, const QString&) { return Path(QStringLiteral("src")); };
        QVERIFY(frame.Commands().Trigger(32776));
        QVERIFY(application.Document()->IsModified());
        // Two rows, the docs directory and readme.txt: the contents of src were added, not src
        // itself.
        QCOMPARE(frame.List()->Model()->rowCount(), 2);

        app::Choosers().saveProject = [&](QWidget*, const QString&) { return project; };
        QVERIFY(frame.Commands().Trigger(57603));
        QVERIFY(!application.Document()->IsModified());
        QCOMPARE(frame.windowTitle(), QStringLiteral("ZINTRA Extension - ") + project + QStringLiteral("[*]"));

        // A fresh project, then the saved one opened again.
        OnNextModal([&](QDialog* dialog) { Click(dialog, 1); });
        QVERIFY(frame.Commands().Trigger(57600));
        QCOMPARE(frame.List()->Model()->rowCount(), 0);
        app::Choosers().openProject = [&](QWidget*) { return project; };
        QVERIFY(frame.Commands().Trigger(57601));
        QCOMPARE(frame.List()->Model()->rowCount(), 2);
        // The image path is part of the project file, so it comes back on opening and the build
        // below needs no new target.
        QCOMPARE(application.Document()->targetImage, image.toStdString());

        // Build: confirm, then close the progress dialog once it says it is done.
        answers.answers = {host::Answer::Ok};
        OnNextModal([&](QDialog* dialog) {
            auto* close = ControlOf<QPushButton>(dialog, 1);
            QVERIFY(close);
            QTRY_VERIFY_WITH_TIMEOUT(close->isVisible() && close->isEnabled(), 20000);
            close->click();
        });
        QVERIFY(frame.Commands().Trigger(32780));
        QVERIFY(std::filesystem::exists(image.toStdString()));
        QCOMPARE(frame.windowTitle(), QStringLiteral("ZINTRA Extension - ") + project + QStringLiteral("[*]"));

        QProcess isoinfo;
        isoinfo.start(QStringLiteral("isoinfo"), {QStringLiteral("-f"), QStringLiteral("-i"), image});
        // Needs isoinfo on the search path. If it cannot be started, waitForFinished returns false
        // and the case fails instead of skipping.
        QVERIFY(isoinfo.waitForFinished(20000));
        // Upper case makes the check independent of which form of the names isoinfo lists.
        // Searching for a part of the text also tolerates a version suffix after a name.
        const QString listing = QString::fromUtf8(isoinfo.readAllStandardOutput()).toUpper();
        QVERIFY2(listing.contains(QStringLiteral("/DOCS/DEEP/Z.BIN")), qPrintable(listing));
        QVERIFY(listing.contains(QStringLiteral("/README.TXT")));
        QVERIFY(listing.contains(QStringLiteral("/DOCS/MANUAL.TXT")));
        QProcess extract;
        extract.start(QStringLiteral("isoinfo"), {QStringLiteral("-i"), image, QStringLiteral("-x"),
                                                  QStringLiteral("/docs/manual.txt")});
        QVERIFY(extract.waitForFinished(20000));
        const QByteArray bytes = extract.readAllStandardOutput();
        // On the disc the file fills 35 sectors of 2048 bytes, 71680 bytes. Getting exactly 70000
        // back shows that the recorded length is right and no padding is returned.
        QCOMPARE(bytes.size(), 70000);
        QCOMPARE(bytes, QByteArray(70000, 'm'));
        frame.close();
    }
};

// The moc include below has to stay in this source file, because the test class with its Q_OBJECT
// is defined here and not in a header.
int main(int argc, char** argv)
{
    return testing_support::RunQtTest<MainWindowTest>(argc, argv);
}

#include "MainWindowTest.moc"
