// The builder's properties and statistics commands driven through the real main window: when
// they are enabled in each view, what the properties dialog applies behind the wait dialog, and
// what the statistics dialog counts (reading unread directories, leaving the project unmodified).

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>
#include <filesystem>

#include "app/FrameX.h"
#include "app/MainApp.h"
#include "app/views/DirectoryContentsModel.h"
#include "app/views/DiscTreeModel.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "components/QtText.h"
#include "core/AddContent.h"
#include "core/Document.h"
#include "core/Settings.h"
#include "core/ui/PropertiesDlg.h"
#include "core/ui/StatisticsDlg.h"
#include "platform/Registry.h"
#include "tests/app/BuilderFixture.h"
#include "tests/app/FrameFixture.h"
#include "tests/support/QtTestMain.h"

using namespace frametest;

class PropertiesCommandsTest : public QObject, private CBuilderFixture {
    Q_OBJECT

private:
    core::CDiscTreeX& Tree() { return Doc().Tree(); }
    std::uint32_t Child(std::uint32_t dir, const char* name)
    {
        for (std::uint32_t c = Tree().GetItem(dir)->firstChild; c != 0; c = Tree().GetItem(c)->nextSibling)
            if (Tree().GetItem(c)->Name() == name)
                return c;
        return 0;
    }
    std::uint32_t InRoot(const char* name) { return Child(0, name); }
    void SelectInList(const std::vector<std::uint32_t>& slots)
    {
        auto* list = Frame().List();
        list->CurrentView()->setFocus();
        list->CurrentView()->selectionModel()->clearSelection();
        for (const std::uint32_t slot : slots) {
            const int row = list->Model()->RowOf(slot);
            QVERIFY(row >= 0);
            list->CurrentView()->selectionModel()->select(list->Model()->index(row, 0),
                                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        Frame().SetActiveView(list);
    }
    static bool DatedAs(const core::CDiscItem* item, const std::uint8_t (&date)[6])
    {
        return item && std::memcmp(item->dateTime, date, 6) == 0;
    }

private Q_SLOTS:
    void initTestCase() { SetUpOnce(); }

    // A project of the disk's data/: a.txt, b.txt, README.TXT and sub/ (c.txt and deep/ with
    // d.txt of 1025 bytes), sub/ still unread.
    void init()
    {
        std::filesystem::remove_all(work.filePath("data").toStdString());
        std::filesystem::create_directories(work.filePath("data/sub/deep").toStdString());
        for (const char* name : {"data/a.txt", "data/b.txt", "data/README.TXT", "data/sub/c.txt"})
            WriteFile(work.filePath(name), 10);
        WriteFile(work.filePath("data/sub/deep/d.txt"), 1025);
        QVERIFY(StartBuilder());
        Frame().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Frame()));
        QVERIFY(core::AddDirectoryContents(Doc(), work.filePath("data").toStdString()));
        Frame().UpdateAllViews();
        Doc().SetModified(false);
        QCOMPARE(Frame().List()->Model()->rowCount(), 4);
        QVERIFY(Tree().GetItem(InRoot("sub"))->scanState != core::kRead);
    }

    void cleanup()
    {
        Doc().SetModified(false);
        Frame().close();
        application.reset();
    }

    // Properties: in the tree always (the disc's own on the root), in the list with a selection.
    // Statistics: always, in both.
    void enablingRulesInBothViews()
    {
        const struct {
            const char* where;
            bool list;
            std::vector<const char*> selected;  // list: the entries; tree: the node (none: the disc)
            bool properties;
        } cases[] = {
            {"tree, the disc", false, {}, true},
            {"tree, a directory", false, {"sub"}, true},
            {"list, nothing selected", true, {}, false},
            {"list, one entry", true, {"a.txt"}, true},
            {"list, several entries", true, {"a.txt", "sub"}, true},
        };
        for (const auto& t : cases) {
            if (t.list) {
                SelectInTree(0);
                std::vector<std::uint32_t> slots;
                for (const char* name : t.selected)
                    slots.push_back(InRoot(name));
                SelectInList(slots);
            } else {
                SelectInTree(t.selected.empty() ? 0 : InRoot(t.selected.front()));
            }
            QVERIFY2(Enabled(32794) == t.properties, t.where);
            QVERIFY2(Enabled(32806), t.where);
        }
    }

    // A right-clicked node is the target of its menu's Properties while the selection stays on
    // the disc; the menu's item is the command's own, with its enabling.
    void theRightClickedNodeIsTheTarget()
    {
        SelectInTree(0);
        auto* tree = Frame().Tree();
        tree->expand(tree->Model()->index(0, 0));
        const std::uint32_t sub = InRoot("sub");
        const QPoint at = tree->visualRect(tree->Model()->IndexOf(sub)).center();
        QAction* properties = Frame().Commands().Action(32794);
        bool offered = false;
        QTimer::singleShot(20, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            offered = menu->actions().contains(properties) && properties->isEnabled();
            menu->close();
        });
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &click);
        QVERIFY(offered);
        QCOMPARE(tree->CommandTarget(), sub);
        QCOMPARE(tree->CurrentDirectory(), 0u);
        QString shown;
        OnNextModal([&shown](QDialog* dialog) {
            shown = ControlOf<QLineEdit>(dialog, 1010)->text();
            dialog->reject();
        });
        properties->trigger();
        QCOMPARE(shown, QStringLiteral("sub"));
    }

    // The tree's root opens the disc's properties instead.
    void theDiscHasItsOwnProperties()
    {
        SelectInTree(0);
        QString title;
        OnNextModal([&title](QDialog* dialog) {
            title = dialog->windowTitle();
            dialog->reject();
        });
        QVERIFY(Frame().Commands().Trigger(32794));
        QCOMPARE(title, components::Text(61218));
        QVERIFY(!Doc().IsModified());
    }

    // Several files with only the attribute ticked and hidden chosen: every one hidden, nothing
    // else changed; the list keeps them selected.
    void severalFilesMadeHidden()
    {
        const std::uint32_t a = InRoot("a.txt"), b = InRoot("b.txt"), readme = InRoot("README.TXT");
        const core::CDiscItem before = *Tree().GetItem(a);
        SelectInList({a, b});
        bool shown = false;
        OnNextModal([&shown](QDialog* dialog) {
            shown = qobject_cast<core::ui::CPropertiesDlg*>(dialog) != nullptr;
            QVERIFY(!ControlOf<QCheckBox>(dialog, 1026)->isEnabled());
            ControlOf<QCheckBox>(dialog, 1081)->setChecked(true);
            ControlOf<QRadioButton>(dialog, 1316)->setChecked(true);
            Click(dialog, 1);
        });
        QVERIFY(Frame().Commands().Trigger(32794));
        QVERIFY(shown);
        for (const std::uint32_t slot : {a, b})
            QCOMPARE(Tree().GetItem(slot)->attributes, core::kAttrHidden);
        QCOMPARE(Tree().GetItem(readme)->attributes, std::uint8_t{0});
        QVERIFY(DatedAs(Tree().GetItem(a), before.dateTime));
        QCOMPARE(Tree().GetItem(a)->Name(), std::string_view("a.txt"));
        QCOMPARE(Tree().GetItem(a)->size, before.size);
        QVERIFY(Doc().IsModified());
        QCOMPARE(Frame().List()->SelectedSlots(), (std::vector<std::uint32_t>{a, b}));
        QVERIFY(Tree().CheckInvariants());
    }

    // A directory of the tree with a new date typed in the user's date format and its
    // subdirectories included: every item below it takes the date, the unread ones read from
    // the disk with it already set.
    void aDirectoryDatedWithEverythingBelow()
    {
        Doc().settings.DateFormat = core::kDayMonthYear;
        const std::uint32_t sub = InRoot("sub");
        SelectInTree(sub);
        QCOMPARE(Frame().Tree()->CommandTarget(), sub);
        Doc().SetModified(false);
        OnNextModal([](QDialog* dialog) {
            ControlOf<QCheckBox>(dialog, 1027)->setChecked(true);
            QVERIFY(ControlOf<QCheckBox>(dialog, 1012)->isChecked());
            SetText(dialog, 1011, QStringLiteral("4-3-2002 5:6:7"));
            Click(dialog, 1);
        });
        QVERIFY(Frame().Commands().Trigger(32794));
        const std::uint8_t date[6] = {102, 3, 4, 5, 6, 7};
        const std::uint32_t deep = Child(sub, "deep");
        QVERIFY(deep != 0);
        QCOMPARE(Tree().GetItem(deep)->scanState, core::kRead);
        for (const std::uint32_t slot : {sub, Child(sub, "c.txt"), deep, Child(deep, "d.txt")})
            QVERIFY2(DatedAs(Tree().GetItem(slot), date), Tree().GetItem(slot)->Name().data());
        QVERIFY(!DatedAs(Tree().GetItem(InRoot("a.txt")), date));
        QVERIFY(Doc().IsModified());
        // The list shows the new dates, and the tree the directory read meanwhile.
        QCOMPARE(Frame().List()->Model()->Directory(), sub);
        const int row = Frame().List()->Model()->RowOf(Child(sub, "c.txt"));
        QCOMPARE(Frame().List()->Model()->index(row, views::CDirectoryContentsModel::Date).data().toString(),
                 QStringLiteral("04-03-2002 05:06:07"));
        QVERIFY(Frame().Tree()->Model()->IndexOf(deep).isValid());
        QVERIFY(Tree().CheckInvariants());
    }

    // One entry renamed and resized (an empty file) through the dialog; cancelled, nothing changes.
    void oneEntryRenamedAndResized()
    {
        QVERIFY(core::AddEmptyFile(Doc(), "new.dat", 0));
        Frame().UpdateAllViews();
        Doc().SetModified(false);
        const std::uint32_t item = InRoot("new.dat");
        QVERIFY(item != 0);
        SelectInList({item});
        OnNextModal([](QDialog* dialog) { Click(dialog, 2); });
        QVERIFY(Frame().Commands().Trigger(32794));
        QVERIFY(!Doc().IsModified());

        OnNextModal([](QDialog* dialog) {
            ControlOf<QCheckBox>(dialog, 1026)->setChecked(true);
            SetText(dialog, 1010, QStringLiteral("报告.dat"));
            QVERIFY(ControlOf<QCheckBox>(dialog, 1079)->isEnabled());
            ControlOf<QCheckBox>(dialog, 1079)->setChecked(true);
            SetText(dialog, 1080, QStringLiteral("5000"));
            Click(dialog, 1);
        });
        QVERIFY(Frame().Commands().Trigger(32794));
        QCOMPARE(components::FromSystem(Tree().GetItem(item)->Name()), QStringLiteral("报告.dat"));
        QCOMPARE(Tree().GetItem(item)->size, 5000u);
        QVERIFY(Doc().IsModified());
        QCOMPARE(Frame().List()->SelectedSlots(), std::vector<std::uint32_t>{item});
        QCOMPARE(Frame().List()->Model()->index(Frame().List()->Model()->RowOf(item), 0).data().toString(),
                 QStringLiteral("报告.dat"));
    }

    // Statistics of the disc reads the unread directories and counts them; the project holds
    // them afterwards, the tree shows them, and it is not marked modified.
    void statisticsReadUnreadDirectoriesWithoutModifying()
    {
        SelectInTree(0);
        QStringList counts;
        QString subject;
        OnNextModal([&](QDialog* dialog) {
            auto* statistics = qobject_cast<core::ui::CStatisticsDlg*>(dialog);
            QVERIFY(statistics);
            QTRY_VERIFY(statistics->Finished());
            QVERIFY(ControlOf<QPushButton>(dialog, 1)->isVisible());
            subject = ControlOf<QLabel>(dialog, 1047)->text();
            for (int id : {1023, 1024, 1025})
                counts << ControlOf<QLabel>(dialog, id)->text();
            Click(dialog, 1);
        });
        QVERIFY(Frame().Commands().Trigger(32806));
        QCOMPARE(subject, QStringLiteral(" (X:)"));
        // sub, deep; a.txt, b.txt, README.TXT, c.txt, d.txt: 4 x 1 KB and 2 KB.
        QCOMPARE(counts, (QStringList{QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("6")}));
        QVERIFY(!Doc().IsModified());
        const std::uint32_t sub = InRoot("sub");
        QCOMPARE(Tree().GetItem(sub)->scanState, core::kRead);
        Frame().Tree()->expand(Frame().Tree()->Model()->IndexOf(sub));
        QVERIFY(Frame().Tree()->Model()->IndexOf(Child(sub, "deep")).isValid());

        // The list's selection: each entry counts, a directory counted through.
        SelectInList({InRoot("a.txt"), sub});
        counts.clear();
        OnNextModal([&](QDialog* dialog) {
            auto* statistics = qobject_cast<core::ui::CStatisticsDlg*>(dialog);
            QVERIFY(statistics);
            QTRY_VERIFY(statistics->Finished());
            subject = ControlOf<QLabel>(dialog, 1047)->text();
            for (int id : {1023, 1024, 1025})
                counts << ControlOf<QLabel>(dialog, id)->text();
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QVERIFY(Frame().Commands().Trigger(32806));
        QCOMPARE(subject, components::Text(61264, std::vector<std::string>{"2"}));
        QCOMPARE(counts, (QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")}));
        QVERIFY(!Doc().IsModified());
    }
};

int main(int argc, char** argv)
{
    return testing_support::RunQtTest<PropertiesCommandsTest>(argc, argv);
}

#include "PropertiesCommandsTest.moc"
