// The builder's editing commands driven through the real main window: delete in both views with
// and without the confirmation, renaming by label editing with the disc label's rule, and update.

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QCheckBox>
#include <QListView>
#include <QRadioButton>
#include <QMimeData>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/FrameX.h"
#include "components/QtText.h"
#include "app/MainApp.h"
#include "app/views/DirectoryContentsModel.h"
#include "app/views/DiscSource.h"
#include "app/views/DiscTreeModel.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "core/AddContent.h"
#include "core/Document.h"
#include "core/Settings.h"
#include "platform/Registry.h"
#include "tests/app/BuilderFixture.h"
#include "tests/app/FrameFixture.h"
#include "tests/support/QtTestMain.h"

using namespace frametest;

namespace {

QString TextOf(std::uint32_t id)
{
    return components::Text(id);
}

// A drag of dragged over pos of view, as the desktop sends it; true when the place accepts it.
// With drop, the items are then let go there.
bool DragTo(QAbstractItemView* view, QPoint pos, const views::CDraggedSlots& dragged, bool drop)
{
    std::unique_ptr<QMimeData> data(views::EncodeDraggedSlots(dragged));
    QDragEnterEvent enter(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(pos, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    const bool accepted = move.isAccepted();
    if (drop) {
        QDropEvent release(QPointF(pos), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &release);
    } else {
        QDragLeaveEvent leave;
        QApplication::sendEvent(view->viewport(), &leave);
    }
    return accepted;
}

}  // namespace

class EditCommandsTest : public QObject, private CBuilderFixture {
    Q_OBJECT

private:
    std::uint32_t InRoot(const char* name)
    {
        for (std::uint32_t c = Doc().Tree().GetItem(0)->firstChild; c != 0; c = Doc().Tree().GetItem(c)->nextSibling)
            if (Doc().Tree().GetItem(c)->Name() == name)
                return c;
        return 0;
    }
    // Selects the root's entries named in the list and makes the list the active view.
    void SelectInList(const QStringList& names)
    {
        auto* list = Frame().List();
        list->CurrentView()->setFocus();
        list->CurrentView()->selectionModel()->clearSelection();
        for (const QString& name : names) {
            const int row = list->Model()->RowOf(InRoot(name.toUtf8().constData()));
            QVERIFY(row >= 0);
            list->CurrentView()->selectionModel()->select(list->Model()->index(row, 0),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        Frame().SetActiveView(list);
    }
    // The open edit box of view: an earlier one may still wait for its deletion, hidden.
    QLineEdit* Editor(QWidget* view)
    {
        for (QLineEdit* edit : view->findChildren<QLineEdit*>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { SetUpOnce(); }

    // A project of the disk's data/: a.txt, b.txt, README.TXT and the directory sub/ (c.txt).
    void init()
    {
        WriteSampleData();
        QVERIFY(StartBuilder());
        Frame().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Frame()));
        QVERIFY(core::AddDirectoryContents(Doc(), work.filePath("data").toStdString()));
        Frame().UpdateAllViews();
        Doc().SetModified(false);
        QCOMPARE(Frame().List()->Model()->rowCount(), 4);
    }

    void cleanup()
    {
        Doc().SetModified(false);
        Frame().close();
        application.reset();
    }

    void deleteInTheListAsksUnlessNoConfirm()
    {
        SelectInList({"a.txt", "sub"});
        QVERIFY(Enabled(32778));
        answers.answers = {host::Answer::No};
        QVERIFY(Frame().Commands().Trigger(32778));
        QCOMPARE(answers.texts, QStringList{TextOf(61215)});
        QVERIFY(InRoot("a.txt") != 0);
        QVERIFY(!Doc().IsModified());

        answers.answers = {host::Answer::Yes};
        QVERIFY(Frame().Commands().Trigger(32778));
        QCOMPARE(InRoot("a.txt"), 0u);
        QCOMPARE(InRoot("sub"), 0u);
        QVERIFY(Doc().IsModified());
        QCOMPARE(Frame().List()->Model()->rowCount(), 2);
        QCOMPARE(Frame().Tree()->Model()->rowCount(Frame().Tree()->Model()->index(0, 0)), 0);
        QVERIFY(Doc().Tree().CheckInvariants());

        // Nothing selected: the command is disabled, and asked anyway it says so.
        Frame().List()->CurrentView()->selectionModel()->clearSelection();
        QVERIFY(!Enabled(32778));
        answers.texts.clear();
        QVERIFY(Frame().Commands().Trigger(32778));
        QCOMPARE(answers.texts, QStringList{TextOf(61214)});

        Doc().settings.NoConfirm = 1;
        SelectInList({"b.txt"});
        answers.texts.clear();
        QVERIFY(Frame().Commands().Trigger(32778));
        QVERIFY(answers.texts.isEmpty());
        QCOMPARE(InRoot("b.txt"), 0u);
    }

    void deleteInTheTreeRefusesTheRoot()
    {
        SelectInTree(0);
        QVERIFY(!Enabled(32778));
        QVERIFY(Frame().Commands().Trigger(32778));
        QCOMPARE(answers.texts, QStringList{TextOf(61217)});

        const std::uint32_t sub = InRoot("sub");
        SelectInTree(sub);
        QCOMPARE(Frame().Tree()->CurrentDirectory(), sub);
        QVERIFY(Enabled(32778));
        answers.texts.clear();
        answers.answers = {host::Answer::Yes};
        QVERIFY(Frame().Commands().Trigger(32778));
        QCOMPARE(answers.texts, QStringList{TextOf(61216)});
        QCOMPARE(InRoot("sub"), 0u);
        QCOMPARE(Frame().Tree()->CurrentDirectory(), 0u);
        QCOMPARE(Frame().List()->Model()->Directory(), 0u);
        QCOMPARE(Frame().List()->Model()->rowCount(), 3);
        QVERIFY(Doc().IsModified());
    }

    void renameAListEntryByLabelEditing()
    {
        SelectInList({"README.TXT"});
        QVERIFY(Enabled(32834));
        QVERIFY(Frame().Commands().Trigger(32834));
        QAbstractItemView* view = Frame().List()->CurrentView();
        QLineEdit* editor = Editor(view);
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("README.TXT"));  // the stored name, not the one shown
        // Delete goes to the edit box, not to the delete command.
        editor->setCursorPosition(0);
        QTest::keyClick(editor, Qt::Key_Delete);
        QCOMPARE(editor->text(), QStringLiteral("EADME.TXT"));
        QVERIFY(InRoot("README.TXT") != 0);
        editor->setText(QStringLiteral("readme.txt"));  // case only: applied
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(InRoot("readme.txt") != 0);
        QCoreApplication::processEvents();  // the views show the new name once the edit box has gone
        QVERIFY(Doc().IsModified());
        QVERIFY(Doc().Tree().CheckInvariants());

        // A name of another entry goes through the rename question; skipped, nothing changes.
        Doc().SetModified(false);
        SelectInList({"a.txt"});
        QVERIFY(Frame().Commands().Trigger(32834));
        editor = Editor(Frame().List()->CurrentView());
        QVERIFY(editor);
        editor->setText(QStringLiteral("B.TXT"));
        bool asked = false;
        OnNextModal([&asked](QDialog* dialog) {
            asked = true;
            dialog->reject();
        });
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(asked);
        QTRY_VERIFY(!Editor(Frame().List()->CurrentView()));
        QVERIFY(InRoot("a.txt") != 0);
        QVERIFY(!Doc().IsModified());

        // Several entries: no rename.
        SelectInList({"a.txt", "b.txt"});
        QVERIFY(!Enabled(32834));
    }

    void renameTheRootSetsTheVolumeLabel()
    {
        const struct {
            const char* typed;
            const char* label;
            bool modified;
        } cases[] = {
            {"Data (X:)", "Data", true},
            {"Backup (X:)  ", "Backup", true},
            {"backup", "Backup", false},
        };
        Doc().volumeLabel = "Old";
        for (const auto& t : cases) {
            Doc().SetModified(false);
            SelectInTree(0);
            QVERIFY(Frame().Commands().Trigger(32834));
            QLineEdit* editor = Editor(Frame().Tree());
            QVERIFY(editor);
            editor->setText(QString::fromUtf8(t.typed));
            QTest::keyClick(editor, Qt::Key_Return);  // the edit box commits from the event loop
            QTRY_VERIFY(!Editor(Frame().Tree()));
            QCOMPARE(QString::fromStdString(Doc().volumeLabel), QString::fromUtf8(t.label));
            QCOMPARE(Doc().IsModified(), t.modified);
            const auto* model = Frame().Tree()->Model();
            QCOMPARE(model->data(model->index(0, 0)).toString(), QString::fromUtf8(t.label) + " (X:)");
        }
    }

    void renameADirectoryInTheTreeMovesItsNode()
    {
        const std::uint32_t sub = InRoot("sub");
        SelectInTree(sub);
        QVERIFY(Frame().Commands().Trigger(32834));
        QLineEdit* editor = Editor(Frame().Tree());
        QVERIFY(editor);
        editor->setText(QStringLiteral("zz"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(Doc().Tree().GetItem(sub)->Name(), std::string_view("zz"));
        // The node shows the stored name and stays selected, the list still shows its entries.
        const auto* model = Frame().Tree()->Model();
        QTRY_COMPARE(model->data(model->IndexOf(sub)).toString(), QStringLiteral("zz"));
        QCOMPARE(Frame().Tree()->CurrentDirectory(), sub);
        QCOMPARE(Frame().List()->Model()->rowCount(), 1);
        QVERIFY(Doc().IsModified());
    }

    // The places a drag is offered: tree nodes whose directory may take every dragged item,
    // directory entries of the list, and the list's empty area for a tree node only.
    void dropsAcceptOnlyValidTargets()
    {
        QVERIFY(core::AddEmptyDirectory(Doc(), "other"));
        Doc().SetModified(false);
        Frame().UpdateAllViews();
        Frame().Tree()->expandAll();
        const std::uint32_t sub = InRoot("sub"), other = InRoot("other"), a = InRoot("a.txt"), b = InRoot("b.txt");
        auto* tree = Frame().Tree();
        auto node = [&](std::uint32_t slot) { return tree->visualRect(tree->Model()->IndexOf(slot)).center(); };
        auto* list = Frame().List()->CurrentView();
        auto entry = [&](std::uint32_t slot) {
            return list->visualRect(Frame().List()->Model()->index(Frame().List()->Model()->RowOf(slot), 0)).center();
        };
        const QPoint emptyArea(list->viewport()->width() / 2, list->viewport()->height() - 5);
        const struct {
            const char* what;
            QAbstractItemView* view;
            QPoint at;
            views::CDraggedSlots dragged;
            bool accepted;
        } cases[] = {
            {"a node onto itself", tree, node(sub), {true, {sub}}, false},
            {"a node onto its parent", tree, node(0), {true, {sub}}, false},
            {"a node onto another", tree, node(other), {true, {sub}}, true},
            {"entries onto a node", tree, node(sub), {false, {a, b}}, true},
            {"entries with one already there", tree, node(0), {false, {a, sub}}, false},
            {"an entry onto a directory entry", list, entry(sub), {false, {a}}, true},
            {"an entry onto a file entry", list, entry(b), {false, {a}}, false},
            {"an entry onto the empty area", list, emptyArea, {false, {a}}, false},
            {"a node onto the empty area of its parent", list, emptyArea, {true, {sub}}, false},
        };
        for (const auto& t : cases)
            QVERIFY2(DragTo(t.view, t.at, t.dragged, false) == t.accepted, t.what);
        QVERIFY(!Doc().IsModified());

        // Let go: list entries onto the node of sub; its entries there, the list shows what is left.
        QVERIFY(DragTo(tree, node(sub), {false, {a, b}}, true));
        QTRY_COMPARE(Frame().List()->Model()->rowCount(), 3);  // README.TXT, other, sub
        QCOMPARE(Doc().Tree().GetItem(a)->parent, sub);
        QCOMPARE(Doc().Tree().GetItem(b)->parent, sub);
        QVERIFY(Doc().IsModified());

        // A node onto the list's empty area moves it into the directory shown.
        Frame().Tree()->SelectDirectory(sub);
        QTRY_COMPARE(Frame().List()->Model()->Directory(), sub);
        QVERIFY(DragTo(list, emptyArea, {true, {other}}, true));
        QTRY_COMPARE(Doc().Tree().GetItem(other)->parent, sub);
        QTRY_COMPARE(Frame().List()->Model()->rowCount(), 4);  // a.txt, b.txt, c.txt, other
        QVERIFY(Doc().Tree().CheckInvariants());
    }

    // The icon modes take the same drops: the item moves, not its icon.
    void dropsInTheIconMode()
    {
        Frame().List()->SetMode(0);
        auto* list = Frame().List()->CurrentView();
        QCOMPARE(list, static_cast<QAbstractItemView*>(Frame().List()->IconView()));
        QApplication::processEvents();
        const std::uint32_t sub = InRoot("sub"), a = InRoot("a.txt");
        auto entry = [&](std::uint32_t slot) {
            return list->visualRect(Frame().List()->Model()->index(Frame().List()->Model()->RowOf(slot), 0)).center();
        };
        QVERIFY(!DragTo(list, entry(InRoot("b.txt")), {false, {a}}, false));
        QVERIFY(DragTo(list, entry(sub), {false, {a}}, true));
        QTRY_COMPARE(Doc().Tree().GetItem(a)->parent, sub);
        QTRY_COMPARE(Frame().List()->Model()->rowCount(), 3);
    }

    void moveIsEnabledForASelection()
    {
        SelectInList({"a.txt"});
        QVERIFY(Enabled(32777));
        Frame().List()->CurrentView()->selectionModel()->clearSelection();
        QVERIFY(!Enabled(32777));
        SelectInTree(0);
        QVERIFY(!Enabled(32777));
        SelectInTree(InRoot("sub"));
        QVERIFY(Enabled(32777));
    }

    // Emptying behind the wait dialog, after the emptying question while EmptyPrompt is set.
    void emptyDropsSourcesAndCapsSizes()
    {
        Doc().settings.EmptyPrompt = 0;
        Doc().settings.EmptySize = 0;
        SelectInList({"a.txt"});
        QVERIFY(Enabled(32839));
        QVERIFY(Frame().Commands().Trigger(32839));
        const auto* a = Doc().Tree().GetItem(InRoot("a.txt"));
        QCOMPARE(a->size, 0u);
        QVERIFY(a->SourcePath().empty());
        QVERIFY(!Doc().Tree().GetItem(InRoot("b.txt"))->SourcePath().empty());
        QVERIFY(Doc().IsModified());

        // Asked: keeping the sizes, for the directory of a tree node (read from the disk first).
        Doc().settings.EmptyPrompt = 1;
        const std::uint32_t sub = InRoot("sub");
        SelectInTree(sub);
        OnNextModal([](QDialog* dialog) {
            ControlOf<QRadioButton>(dialog, 1309)->setChecked(true);
            ControlOf<QCheckBox>(dialog, 1321)->setChecked(true);
            dialog->accept();
        });
        QCOMPARE(Frame().Tree()->CurrentDirectory(), sub);
        QVERIFY(Frame().Commands().Trigger(32839));
        QCOMPARE(Frame().List()->Model()->Directory(), sub);
        QCOMPARE(Doc().settings.EmptyPrompt, 0u);
        const auto c = Frame().List()->Model()->Slot(0);
        QCOMPARE(Doc().Tree().GetItem(c)->size, 10u);
        QVERIFY(Doc().Tree().GetItem(c)->SourcePath().empty());
        QCOMPARE(Doc().settings.EmptyPrompt, 0u);
        QCOMPARE(Doc().settings.EmptySize, -1);

        // Cancelled in the question: nothing changes.
        Doc().settings.EmptyPrompt = 1;
        SelectInTree(0);
        SelectInList({"b.txt"});
        OnNextModal([](QDialog* dialog) { dialog->reject(); });
        QVERIFY(Frame().Commands().Trigger(32839));
        QVERIFY(!Doc().Tree().GetItem(InRoot("b.txt"))->SourcePath().empty());
        Frame().List()->CurrentView()->selectionModel()->clearSelection();
        QVERIFY(!Enabled(32839));
    }

    void updateCountsTheChangesOfTheSelection()
    {
        WriteFile(work.filePath("data/a.txt"), 5000);
        std::filesystem::last_write_time(work.filePath("data/a.txt").toStdString(),
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
        std::filesystem::remove(work.filePath("data/b.txt").toStdString());
        SelectInTree(0);
        QVERIFY(Enabled(32859));
        QVERIFY(Frame().Commands().Trigger(32859));
        QCOMPARE(InRoot("b.txt"), 0u);
        QCOMPARE(Doc().Tree().GetItem(InRoot("a.txt"))->size, 5000u);
        QVERIFY(Doc().IsModified());
        const std::string three[] = {"3"};  // a.txt's size and time, b.txt gone
        QCOMPARE(Frame().MessageText(), components::Text(61336, three));

        // Nothing changed: the modified flag stays as it was.
        Doc().SetModified(false);
        SelectInList({"a.txt"});
        QVERIFY(Enabled(32859));
        QVERIFY(Frame().Commands().Trigger(32859));
        QVERIFY(!Doc().IsModified());
        Frame().List()->CurrentView()->selectionModel()->clearSelection();
        QVERIFY(!Enabled(32859));
    }
};

int main(int argc, char** argv)
{
    return testing_support::RunQtTest<EditCommandsTest>(argc, argv);
}

#include "EditCommandsTest.moc"
