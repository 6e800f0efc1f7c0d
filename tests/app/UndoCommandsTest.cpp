// Undo and redo of the builder's edits through the real main window: Ctrl+Z and Ctrl+Shift+Z
// after delete, rename and move, the two Edit menu items enabled only when there is something to
// undo or redo, the modified mark following the saved state, and New and Open starting afresh.

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/DocumentXWindow.h"
#include "app/FrameX.h"
#include "app/MainApp.h"
#include "app/UndoCommands.h"
#include "app/views/DirectoryContentsModel.h"
#include "app/views/DiscSource.h"
#include "app/views/DiscTreeModel.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "core/AddContent.h"
#include "core/Document.h"
#include "core/Settings.h"
#include "core/ui/WaitDlg.h"
#include "platform/Registry.h"
#include "tests/app/BuilderFixture.h"
#include "tests/app/FrameFixture.h"

using namespace frametest;

namespace {

constexpr std::uint32_t kUndo = app::CUndoCommands::kUndo;
constexpr std::uint32_t kRedo = app::CUndoCommands::kRedo;

// Notes whether a wait dialog was shown.
class CWaitWatcher : public QObject {
public:
    bool shown = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<core::ui::CWaitDlg*>(watched))
            shown = true;
        return false;
    }
};

std::string Bytes(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

class UndoCommandsTest : public QObject, private CBuilderFixture {
    Q_OBJECT

private:
    std::uint32_t In(std::uint32_t dir, const char* name)
    {
        for (std::uint32_t c = Doc().Tree().GetItem(dir)->firstChild; c != 0; c = Doc().Tree().GetItem(c)->nextSibling)
            if (Doc().Tree().GetItem(c)->Name() == name)
                return c;
        return 0;
    }
    // The names the list shows, in its order.
    QStringList Listed()
    {
        QStringList names;
        const auto* model = Frame().List()->Model();
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->data(model->index(row, 0), Qt::EditRole).toString();
        return names;
    }
    void SelectInList(const char* name)
    {
        auto* list = Frame().List();
        list->CurrentView()->setFocus();
        list->CurrentView()->selectionModel()->clearSelection();
        const int row = list->Model()->RowOf(In(0, name));
        QVERIFY(row >= 0);
        list->CurrentView()->selectionModel()->select(list->Model()->index(row, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Frame().SetActiveView(list);
    }
    // The two items as the Edit menu shows them when it opens: its first two entries.
    QPair<bool, bool> MenuStates()
    {
        QMenu* edit = Frame().Commands().Menus().at(1);
        edit->popup(QPoint(0, 0));
        const QList<QAction*> items = edit->actions();
        const QPair<bool, bool> states{items.at(0)->isEnabled(), items.at(1)->isEnabled()};
        edit->hide();
        Frame().activateWindow();
        [&] {
            QVERIFY(QTest::qWaitForWindowActive(&Frame()));
            QCOMPARE(items.at(0), Frame().Commands().Action(kUndo));
            QCOMPARE(items.at(1), Frame().Commands().Action(kRedo));
        }();
        return states;
    }
    void Press(Qt::KeyboardModifiers modifiers)
    {
        // This platform leaves a closed menu or dialog the active window, where a desktop gives
        // the main window back its activation.
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        Frame().Commands().UpdateAll();  // the idle timer's work, at once
        QTest::keyClick(Frame().List()->CurrentView(), Qt::Key_Z, modifiers);
        QCoreApplication::processEvents();
    }
    void Undo() { Press(Qt::ControlModifier); }
    void Redo() { Press(Qt::ControlModifier | Qt::ShiftModifier); }

private Q_SLOTS:
    void initTestCase() { SetUpOnce(); }

    // A saved project of the disk's data/: a.txt, b.txt, README.TXT and the directory sub/ (c.txt).
    void init()
    {
        WriteSampleData();
        QVERIFY(StartBuilder());
        Frame().show();
        Frame().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&Frame()));
        Doc().settings.NoConfirm = 1;
        QVERIFY(core::AddDirectoryContents(Doc(), work.filePath("data").toStdString()));
        Frame().UpdateAllViews();
        const QString path = work.filePath("p.XCD");
        app::Choosers().saveProject = [path](QWidget*, const QString&) { return path; };
        QVERIFY(Frame().DocumentWindow().PromptSave());
        Frame().DocumentWindow().Undo().Clear();  // the project as saved is where the test starts
        QVERIFY(!Doc().IsModified());
    }

    void cleanup()
    {
        Doc().SetModified(false);
        Frame().close();
        application.reset();
    }

    void keysTakeBackDeleteRenameAndMoveInTurn()
    {
        const QString saved = work.filePath("p.XCD");
        const std::string start = Bytes(saved);
        QCOMPARE(MenuStates(), qMakePair(false, false));

        SelectInList("a.txt");
        QVERIFY(Frame().Commands().Trigger(32778));
        QCOMPARE(In(0, "a.txt"), 0u);
        QCOMPARE(MenuStates(), qMakePair(true, false));

        auto* list = Frame().List()->Model();
        QVERIFY(list->setData(list->index(list->RowOf(In(0, "README.TXT")), 0), QStringLiteral("zz.txt")));
        QCoreApplication::processEvents();

        const std::uint32_t sub = In(0, "sub"), b = In(0, "b.txt");
        std::unique_ptr<QMimeData> dragged(views::EncodeDraggedSlots({false, {b}}));
        auto* tree = Frame().Tree()->Model();
        tree->dropMimeData(dragged.get(), Qt::MoveAction, -1, 0, tree->IndexOf(sub));
        QCoreApplication::processEvents();
        QCOMPARE(In(sub, "b.txt"), b);
        const QStringList edited{"sub", "zz.txt"};
        QTRY_COMPARE(Listed(), edited);
        QVERIFY(Doc().IsModified());

        const struct {
            QStringList listed;
            bool modified;
        } back[] = {
            {{"sub", "b.txt", "zz.txt"}, true},                // the move undone
            {{"sub", "b.txt", "README.TXT"}, true},            // the rename
            {{"sub", "a.txt", "b.txt", "README.TXT"}, false},  // the delete: as saved
        };
        for (const auto& t : back) {
            Undo();
            QCOMPARE(Listed(), t.listed);
            QCOMPARE(In(sub, "b.txt"), 0u);
            QCOMPARE(Doc().IsModified(), t.modified);
            QCOMPARE(Frame().isWindowModified(), t.modified);
            QVERIFY(Doc().Tree().CheckInvariants());
        }
        QCOMPARE(MenuStates(), qMakePair(false, true));
        Undo();  // nothing left to undo: nothing happens
        QCOMPARE(Listed().size(), 4);
        QVERIFY(Doc().SaveToPath(work.filePath("again.XCD").toStdString()));
        QCOMPARE(Bytes(work.filePath("again.XCD")), start);

        for (int i = 0; i < 3; ++i)
            Redo();
        QCOMPARE(Listed(), edited);
        QCOMPARE(In(sub, "b.txt"), b);
        QCOMPARE(MenuStates(), qMakePair(true, false));
        QVERIFY(Doc().IsModified());
    }

    void savingKeepsTheStepsAndTheSavedStateIsUnmodified()
    {
        SelectInList("b.txt");
        QVERIFY(Frame().Commands().Trigger(32778));
        QVERIFY(Frame().Commands().Trigger(57603));  // save
        QVERIFY(!Doc().IsModified());
        QCOMPARE(MenuStates(), qMakePair(true, false));
        Undo();
        QVERIFY(In(0, "b.txt") != 0);
        QVERIFY(Doc().IsModified());
        QVERIFY(Frame().isWindowModified());
        Redo();
        QCOMPARE(In(0, "b.txt"), 0u);
        QVERIFY(!Doc().IsModified());
        QVERIFY(!Frame().isWindowModified());

        // Open starts afresh: nothing to undo in the project opened.
        QVERIFY(Frame().DocumentWindow().OpenPath(work.filePath("p.XCD").toStdString()));
        QCOMPARE(MenuStates(), qMakePair(false, false));

        // So does New, once its dialog is answered.
        SelectInList("a.txt");
        QVERIFY(Frame().Commands().Trigger(32778));
        answers.answers = {host::Answer::No};  // the save question
        OnNextModal([](QDialog* dialog) { dialog->accept(); });
        QVERIFY(Frame().Commands().Trigger(57600));
        QCOMPARE(Doc().Tree().GetItem(0)->firstChild, 0u);
        QCOMPARE(MenuStates(), qMakePair(false, false));
    }

    // A directory read for showing it is not an edit: undoing the edit before it leaves it unread
    // again, and the views read it anew when they show it.
    void aDirectoryReadMeanwhileIsDroppedByUndo()
    {
        const std::uint32_t sub = In(0, "sub");
        QVERIFY(Doc().Tree().GetItem(sub)->scanState != core::kRead);
        SelectInList("a.txt");
        QVERIFY(Frame().Commands().Trigger(32778));
        Frame().Tree()->SelectDirectory(sub);  // reads it
        QCOMPARE(Doc().Tree().GetItem(sub)->scanState, core::kRead);
        QCOMPARE(Listed(), QStringList{"c.txt"});
        Undo();
        QVERIFY(In(0, "a.txt") != 0);
        QVERIFY(Doc().Tree().CheckInvariants());
        QVERIFY(!Doc().IsModified());
        // The list still shows sub, read again.
        QCOMPARE(Frame().List()->Model()->Directory(), sub);
        QCOMPARE(Listed(), QStringList{"c.txt"});
    }

    // An update that walks more items than the user's thread may be held for runs behind the wait
    // dialog; what it changed is one step to undo, as any other edit.
    void aLargeUpdateRunsBehindTheWaitDialogAndIsUndone()
    {
        const QString many = work.filePath("many");
        std::filesystem::create_directories(many.toStdString());
        for (int i = 0; i < 5100; ++i)
            WriteFile(many + QStringLiteral("/f%1").arg(i), 1);
        QVERIFY(core::AddDirectory(Doc(), many.toStdString()));
        const std::uint32_t dir = In(0, "many");
        Frame().UpdateAllViews();
        Frame().Tree()->SelectDirectory(dir);  // read
        Frame().DocumentWindow().Undo().Clear();
        Doc().SetModified(false);
        const std::uint32_t grown = In(dir, "f7");
        QCOMPARE(Doc().Tree().GetItem(grown)->size, 1u);
        WriteFile(many + QStringLiteral("/f7"), 5);

        CWaitWatcher watcher;
        qApp->installEventFilter(&watcher);
        Frame().Tree()->SelectDirectory(0);
        Frame().Tree()->setFocus();
        Frame().SetActiveView(Frame().Tree());
        QVERIFY(Frame().Commands().Trigger(32859));
        qApp->removeEventFilter(&watcher);
        QVERIFY(watcher.shown);
        QCOMPARE(Doc().Tree().GetItem(grown)->size, 5u);
        QVERIFY(Doc().IsModified());

        Undo();
        QCOMPARE(Doc().Tree().GetItem(grown)->size, 1u);
        QVERIFY(!Doc().IsModified());
        QVERIFY(Doc().Tree().CheckInvariants());
    }
};

QTEST_MAIN(UndoCommandsTest)
#include "UndoCommandsTest.moc"
