/*
 * Clicks and calls into views::CTreeViewX and checks which directory is current, which one
 * commands act on, and how often directories are read from their source. The current directory
 * follows the selection and is reported through DirectoryChanged, while a right click moves just
 * the command target. Directories are named by their tree slots, the disc being slot 0. The cases
 * that click show the tree and expand the disc first, because a node under a collapsed parent has
 * no rectangle to aim at.
 */
#include <QSignalSpy>
#include <QtTest>

#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "tests/app/views/ModelFixture.h"
#include "tests/app/views/ViewHelpers.h"

using testing_support::RowNames;

namespace {

QPoint Label(const QTreeView& tree, const QModelIndex& at)
{
    return tree.visualRect(at).center();
}

// The expand button sits in the indentation left of the node.
QPoint Button(const QTreeView& tree, const QModelIndex& at)
{
    // Half an indentation left of the node: with an indentation of 20 and a node starting at x =
    // 40, the click lands at x = 30.
    const QRect rect = tree.visualRect(at);
    return QPoint(rect.left() - tree.indentation() / 2, rect.center().y());
}

}  // namespace

class TreeViewTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newProjectShowsTheDiscAndAnEmptyList();
    void unreadDirectoryIsReadOnce_data();
    void unreadDirectoryIsReadOnce();
    void rightClickNamesTheTarget_data();
    void rightClickNamesTheTarget();
    void selectingAndOpeningDirectories();
    void refreshFollowsTheTree();
};

void TreeViewTest::newProjectShowsTheDiscAndAnEmptyList()
{
    testing_support::CScriptedHost host;
    core::CDocumentX document{host};
    core::CBuilderSettings settings;
    views::CTreeViewX tree(views::BuilderSource(document, settings));
    views::CListViewX list(views::BuilderSource(document, settings));
    QCOMPARE(RowNames(*tree.Model()), QStringList{" (X:)"});
    const QModelIndex disc = tree.Model()->index(0, 0);
    QVERIFY(!disc.data(Qt::DecorationRole).value<QIcon>().isNull());
    // The disc is selected from the start, so CurrentDirectory and CommandTarget have an answer
    // before the user has clicked.
    QVERIFY(tree.selectionModel()->isSelected(disc));
    QCOMPARE(tree.CurrentDirectory(), 0u);
    QCOMPARE(tree.CommandTarget(), 0u);
    QCOMPARE(list.Model()->rowCount(), 0);
    QCOMPARE(list.Mode(), int(views::CListViewA::Details));

    document.volumeLabel = "DATA";
    tree.Refresh();
    QCOMPARE(RowNames(*tree.Model()), QStringList{"DATA (X:)"});
    QCOMPARE(tree.CurrentDirectory(), 0u);
}

void TreeViewTest::unreadDirectoryIsReadOnce_data()
{
    QTest::addColumn<bool>("bySelecting");
    QTest::newRow("selected") << true;
    QTest::newRow("expanded") << false;
}

void TreeViewTest::unreadDirectoryIsReadOnce()
{
    QFETCH(bool, bySelecting);
    testing_support::CProjectOnDisk project;
    int reads = 0;
    // Counting wraps the source so that reads goes up with each directory fetched.
    views::CTreeViewX tree(testing_support::Counting(project.Source(), reads));
    tree.resize(300, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy changed(&tree, &views::CTreeViewA::DirectoryChanged);
    tree.expand(tree.Model()->index(0, 0));
    const QModelIndex docs = tree.Model()->IndexOf(project.docs);
    QVERIFY(tree.Model()->hasChildren(docs));
    // Showing Docs with its expand button has not read it; the button rests on the noted
    // subdirectories alone.
    QCOMPARE(reads, 0);

    // The second click finds the directory already read, so the count stays at 1 both times.
    for (int twice = 0; twice < 2; ++twice) {
        if (bySelecting)
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, Label(tree, docs));
        else
            QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, Button(tree, docs));
        QCOMPARE(reads, 1);
    }
    QCOMPARE(RowNames(*tree.Model(), docs), QStringList{"Sub"});
    if (bySelecting) {
        // Clicking the node that is already selected reports no second change.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed[0][0].toUInt(), project.docs);
        QCOMPARE(tree.CurrentDirectory(), project.docs);
    } else {
        // Expanded twice over its button: open, then closed again; the selection stayed.
        QVERIFY(!tree.isExpanded(docs));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(tree.CurrentDirectory(), 0u);
    }
}

void TreeViewTest::rightClickNamesTheTarget_data()
{
    QTest::addColumn<bool>("onDisc");
    QTest::addColumn<int>("subMenu");
    QTest::newRow("disc") << true << 0;
    QTest::newRow("directory") << false << 1;
}

void TreeViewTest::rightClickNamesTheTarget()
{
    QFETCH(bool, onDisc);
    testing_support::CProjectOnDisk project;
    views::CTreeViewX tree(project.Source());
    tree.resize(300, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.expand(tree.Model()->index(0, 0));
    // Another directory than the target is selected, so that the right click can be seen to move
    // the target and leave the selection.
    tree.SelectDirectory(project.emptyDir);
    const std::uint32_t target = onDisc ? 0 : project.docs;
    QSignalSpy menus(&tree, &views::CTreeViewA::ContextMenuRequested);
    const QPoint at = Label(tree, tree.Model()->IndexOf(target));
    testing_support::RightClick(tree.viewport(), at);

    QFETCH(int, subMenu);
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus[0][0].toInt(), 146);
    QCOMPARE(menus[0][1].toInt(), subMenu);
    QCOMPARE(menus[0][2].toPoint(), tree.viewport()->mapToGlobal(at));
    QCOMPARE(tree.CommandTarget(), target);
    QCOMPARE(tree.CurrentDirectory(), project.emptyDir);
    // Empty space below the nodes offers no menu; moving the selection retargets.
    testing_support::RightClick(tree.viewport(), QPoint(5, tree.viewport()->height() - 5));
    QCOMPARE(menus.size(), 1);
    // In the disc run the target is 0 already; the directory run is the one that shows it changing
    // back.
    tree.SelectDirectory(0);
    QCOMPARE(tree.CommandTarget(), 0u);
}

void TreeViewTest::selectingAndOpeningDirectories()
{
    testing_support::CProjectOnDisk project;
    int reads = 0;
    views::CTreeViewX tree(testing_support::Counting(project.Source(), reads));
    QSignalSpy changed(&tree, &views::CTreeViewA::DirectoryChanged);

    // Activating a list entry opens the selected node and moves into the entry.
    tree.OpenChild(project.docs);
    QVERIFY(tree.isExpanded(tree.Model()->index(0, 0)));
    QCOMPARE(tree.CurrentDirectory(), project.docs);
    // One read, for Docs: the disc's own entries were in the project already.
    QCOMPARE(reads, 1);

    // The ancestors of a deeper directory are opened (and read) on the way to it.
    const std::uint32_t sub = project.Child(project.docs, "SUB");
    // Back to a closed tree, so that selecting Sub has to open the parents itself.
    tree.collapseAll();
    tree.SelectDirectory(0);
    tree.SelectDirectory(sub);
    QVERIFY(tree.isExpanded(tree.Model()->IndexOf(project.docs)));
    QCOMPARE(tree.CurrentDirectory(), sub);
    // Docs is not read again; the second read is for Sub.
    QCOMPARE(reads, 2);
    QCOMPARE(RowNames(*tree.Model(), tree.Model()->IndexOf(sub)), QStringList{"Deep"});
    // One signal for each move: to Docs, to the disc and to Sub.
    QCOMPARE(changed.size(), 3);
    QCOMPARE(changed.back()[0].toUInt(), sub);

    // A node without child nodes stays where it is.
    tree.SelectDirectory(project.emptyDir);
    tree.OpenChild(sub);
    QCOMPARE(tree.CurrentDirectory(), project.emptyDir);
    // Nothing to select for a file or an excluded directory.
    tree.SelectDirectory(project.readme);
    tree.SelectDirectory(project.secretDir);
    // Neither has a node in the model, so both requests leave the selection alone.
    QCOMPARE(tree.CurrentDirectory(), project.emptyDir);
}

void TreeViewTest::refreshFollowsTheTree()
{
    testing_support::CProjectOnDisk project;
    views::CTreeViewX tree(project.Source());
    // Selecting Docs reads it, and only then does the project hold SUB for the lookup below.
    tree.SelectDirectory(project.docs);
    const std::uint32_t sub = project.Child(project.docs, "SUB");
    tree.SelectDirectory(sub);
    QSignalSpy changed(&tree, &views::CTreeViewA::DirectoryChanged);

    auto added = testing_support::DirRecord("ADDED");
    project.tree().Insert(0, added, false);
    project.document.volumeLabel = "DATA";
    // Added sorts ahead of Docs and shifts its row from 0 to 1, so open nodes and the selection
    // have to be restored by directory, not by row. The current directory is still the same one,
    // hence no signal.
    tree.Refresh();
    QCOMPARE(RowNames(*tree.Model()), QStringList{"DATA (X:)"});
    QCOMPARE(RowNames(*tree.Model(), tree.Model()->index(0, 0)), (QStringList{"Added", "Docs", "Empty"}));
    QVERIFY(tree.isExpanded(tree.Model()->IndexOf(project.docs)));
    QCOMPARE(tree.CurrentDirectory(), sub);
    QCOMPARE(changed.size(), 0);

    // The selected directory is removed: its parent takes the selection.
    project.tree().Remove(sub, true);
    tree.Refresh();
    QCOMPARE(tree.CurrentDirectory(), project.docs);
    // This time the current directory really changes, so exactly one signal names the parent.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].toUInt(), project.docs);
    QCOMPARE(RowNames(*tree.Model(), tree.Model()->IndexOf(project.docs)), QStringList{});
}

QTEST_MAIN(TreeViewTest)
#include "TreeViewTest.moc"
