/*
 * Builds a command set on a bare main window and checks how it routes commands, keeps its actions'
 * states and fills the menus, toolbars, popups and recent file list. Commands and state questions
 * go down the list of targets that the route function returns, and the first target to answer true
 * ends the search. Fake targets stand at the far end, with answers set by each test and a record
 * of what reached them. The route has to be set first, and UpdateAll or the opening of a menu then
 * has to refresh the states before an ordinary action can be triggered. The expected menus and
 * buttons are compared as lists of command numbers.
 */
#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QToolBar>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "app/commands/CommandSet.h"

using app::CCommandSet;
using app::CCommandState;

namespace {

// Handles the commands it was given; records what reached it.
class CFakeTarget : public app::ICommandTarget {
public:
    // A command this target does not handle is refused without being recorded, so acted lists just
    // what it accepted and shows which target on the route won.
    bool OnCommand(std::uint32_t id) override
    {
        if (!handles.count(id))
            return false;
        acted.push_back(id);
        return true;
    }
    // The callback runs before the lookup, so a test can change the menu while the set is still
    // asking for states. A false return leaves the caller's state as it was and lets the next
    // target answer.
    bool OnUpdateCommand(std::uint32_t id, CCommandState& state) override
    {
        if (id == 57665 && onExitUpdate)
            onExitUpdate();
        const auto it = states.find(id);
        if (it == states.end())
            return false;
        state = it->second;
        return true;
    }
    // Independent of handles: a command may have a state here without being accepted by OnCommand,
    // and the other way round. An entry of {} counts as enabled, which the tests that trigger such
    // actions rely on.
    std::map<std::uint32_t, CCommandState> states;
    std::set<std::uint32_t> handles;
    // In order of arrival with repeats kept, so a command delivered twice would show.
    std::vector<std::uint32_t> acted;
    std::function<void()> onExitUpdate;
};

// Command numbers with 0 for a separator, as a menu or toolbar shows them.
QList<std::uint32_t> Numbers(const QList<QAction*>& actions)
{
    QList<std::uint32_t> numbers;
    // The command number is read back from the object name. A name that is not a number would also
    // give 0 and pass for a separator.
    for (const QAction* action : actions)
        numbers.append(action->isSeparator() ? 0u : action->objectName().toUInt());
    return numbers;
}

// The window with its set; the set is the window's child.
struct CWindow {
    // The initializer uses the window's address, so window has to stay declared before set:
    // members are constructed in order of declaration. The window deletes its child, so nothing
    // here deletes the set.
    explicit CWindow(int application) : set(new CCommandSet(application, &window)) {}
    QMainWindow window;
    CCommandSet* set;
};

}  // namespace

// Qt Test pairs slots by name: a slot ending in _data fills the table, and the slot of the same
// name without the ending then runs once for each row.
class CommandSetTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstTargetThatHandlesWins();
    void unclaimedCommandsAreDisabled();
    void checkedAndRadioStates();
    void actionsCarryTheirTexts();
    void menuBar_data();
    void menuBar();
    void toolbars_data();
    void toolbars();
    void popups_data();
    void popups();
    void recentFiles_data();
    void recentFiles();
    void recentFilesReplaceAndRemove();
    void exitUpdateRebuildsRecentFilesBeforeTheFileMenuOpens();
    void shortcuts_data();
    void shortcuts();
    void keyReachesTheTargetWithoutAMenu();
};

void CommandSetTest::firstTargetThatHandlesWins()
{
    CWindow w(128);
    CFakeTarget frame, view, document;
    frame.handles = {32786};
    view.handles = {32778, 32786};
    document.handles = {32778, 57603};
    // The null entry has to be skipped: 57603 is handled by the document alone, which stands
    // behind it. 32786 is handled by both the frame and the view and must stop at the frame, while
    // 32778 passes the frame and stops at the view.
    w.set->SetRoute([&] { return std::vector<app::ICommandTarget*>{&frame, &view, nullptr, &document}; });

    QVERIFY(w.set->Trigger(32778));
    QVERIFY(w.set->Trigger(32786));
    QVERIFY(w.set->Trigger(57603));
    // No target takes this one, and Trigger reports that by returning false.
    QVERIFY(!w.set->Trigger(32780));
    QCOMPARE(frame.acted, (std::vector<std::uint32_t>{32786}));
    QCOMPARE(view.acted, (std::vector<std::uint32_t>{32778}));
    QCOMPARE(document.acted, (std::vector<std::uint32_t>{57603}));

    // An action's trigger goes the same way.
    w.set->SetRoute([&] { return std::vector<app::ICommandTarget*>{&document}; });
    // QAction ignores trigger() while it is disabled, so the document needs a state for the
    // command and UpdateAll has to apply it before the trigger below.
    document.states[32778] = {};
    w.set->UpdateAll();
    w.set->Action(32778)->trigger();
    QCOMPARE(document.acted, (std::vector<std::uint32_t>{57603, 32778}));
}

void CommandSetTest::unclaimedCommandsAreDisabled()
{
    CWindow w(128);
    CFakeTarget frame, document;
    frame.states[32776] = {true, false, false};
    // A target that answers "disabled" has still answered, so the search ends here with the
    // command off.
    frame.states[32778] = {false, false, false};
    document.states[32778] = {true, false, false};  // never asked: the frame claims it first
    w.set->SetRoute([&] { return std::vector<app::ICommandTarget*>{&frame, &document}; });
    w.set->UpdateAll();
    QVERIFY(w.set->Action(32776)->isEnabled());
    QVERIFY(!w.set->Action(32778)->isEnabled());
    // Neither target has a state for this command or the next, and silence from the whole route
    // means disabled.
    QVERIFY(!w.set->Action(32780)->isEnabled());
    QVERIFY(!w.set->Action(32834)->isEnabled());
}

void CommandSetTest::checkedAndRadioStates()
{
    CWindow w(129);
    // Read before any route is set, so this check mark comes from the set's construction.
    QVERIFY(w.set->Action(32892)->isChecked());  // the explorer opens images read-only
    CFakeTarget frame;
    // The three values are enabled, checked and radio, in that order. The view modes below use the
    // third in place of the second, and just 32782 has it on.
    frame.states[59392] = {true, true, false};
    frame.states[59393] = {true, false, false};
    frame.states[32892] = {true, false, false};
    for (const std::uint32_t mode : {32771u, 32772u, 59410u, 32782u})
        frame.states[mode] = {true, false, mode == 32782u};
    w.set->SetRoute([&] { return std::vector<app::ICommandTarget*>{&frame}; });
    w.set->UpdateAll();
    QVERIFY(w.set->Action(59392)->isChecked());
    QVERIFY(!w.set->Action(59393)->isChecked());
    // The target's answer replaces the mark that the action started with.
    QVERIFY(!w.set->Action(32892)->isChecked());
    QVERIFY(w.set->Action(32782)->isChecked());
    QVERIFY(!w.set->Action(32771)->isChecked());
    // The view modes show radio marks.
    QActionGroup* modes = w.set->Action(32782)->actionGroup();
    QVERIFY(modes && modes->isExclusive());
    QCOMPARE(w.set->Action(59410)->actionGroup(), modes);
    QVERIFY(!w.set->Action(59392)->actionGroup());

    // Clicking a mode checks what the handler decides, not what the click toggled.
    frame.handles = {32771};
    // The fake target does not change its states when it acts, so what a real handler would leave
    // behind is put in place before the click. No UpdateAll follows the click.
    frame.states[32782].radio = false;
    frame.states[32771].radio = true;
    w.set->Action(32771)->trigger();
    QVERIFY(w.set->Action(32771)->isChecked());
    QVERIFY(!w.set->Action(32782)->isChecked());
    // A second click on the mode already chosen must leave it checked, where a lone checkable
    // action would toggle off.
    w.set->Action(32771)->trigger();
    QVERIFY(w.set->Action(32771)->isChecked());

    CWindow builder(128);
    QVERIFY(!builder.set->Action(32892)->isChecked());
}

void CommandSetTest::actionsCarryTheirTexts()
{
    CWindow w(128);
    const QAction* newDocument = w.set->Action(57600);
    QVERIFY(newDocument);
    QCOMPARE(newDocument->objectName(), QString("57600"));
    // The key after the tab is part of the text alone: the shortcuts table expects no key sequence
    // for 57600.
    QCOMPARE(newDocument->text(), QString("新建(&N)\tCtrl+N"));
    QCOMPARE(newDocument->statusTip(), QString("新建文档"));
    QCOMPARE(newDocument->toolTip(), QString("新建"));
    // Without a line feed the prompt is the tooltip too.
    QCOMPARE(w.set->Action(32859)->toolTip(), QString("更新文件的信息"));
    QCOMPARE(w.set->Action(32840)->iconText(), QString("上级目录"));
    // Action returns null for a number the set does not hold. 57616 is the first recent file's
    // number, which has no action until SetRecentFiles is given a name.
    QVERIFY(!w.set->Action(1));
    QVERIFY(!w.set->Action(57616));
}

void CommandSetTest::menuBar_data()
{
    QTest::addColumn<int>("application");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<QList<std::uint32_t>>>("items");
    // Both programs show the same five titles. The lists in each row follow the order of these
    // titles, with 0 for a separator.
    const QStringList titles{"文件(&F)", "编辑(&E)", "工具(&T)", "查看(&V)", "帮助(&H)"};
    const QList<std::uint32_t> view{59392, 59393, 0, 32771, 32772, 59410, 32782};
    const QList<std::uint32_t> help{57670, 32865, 0, 57664};
    QTest::newRow("builder") << 128 << titles
                             << QList<QList<std::uint32_t>>{
                                    {57600, 57601, 57603, 57604, 32780, 0, 32843, 32842, 32864, 0, 57665},
                                    {32893, 32894, 0, 32776, 32775, 32774, 0, 32835, 32836, 0, 32778, 32777, 32839, 0,
                                     32859, 32794},
                                    {32786, 32787, 0, 32806, 32788, 0, 32837},
                                    view,
                                    help};
    QTest::newRow("explorer") << 129 << titles
                              << QList<QList<std::uint32_t>>{{57601, 57603, 57602, 0, 32892, 0, 32842, 32864, 0, 57665},
                                                             {57641, 32839, 57643, 0, 32880},
                                                             {32786, 32787, 0, 32788, 0, 32837},
                                                             view,
                                                             help};
}

void CommandSetTest::menuBar()
{
    QFETCH(int, application);
    QFETCH(QStringList, titles);
    QFETCH(QList<QList<std::uint32_t>>, items);
    CWindow w(application);
    QMenuBar bar;
    w.set->FillMenuBar(&bar);
    QStringList shownTitles;
    QList<QList<std::uint32_t>> shownItems;
    for (QAction* top : bar.actions()) {
        shownTitles.append(top->text());
        QVERIFY(top->menu());
        shownItems.append(Numbers(top->menu()->actions()));
    }
    QCOMPARE(shownTitles, titles);
    QCOMPARE(shownItems, items);
    // FileMenu has to be the very menu shown first in the bar, since the recent files are inserted
    // through it.
    QCOMPARE(w.set->FileMenu(), bar.actions().first()->menu());
}

void CommandSetTest::toolbars_data()
{
    QTest::addColumn<int>("application");
    QTest::addColumn<QList<std::uint32_t>>("buttons");
    QTest::newRow("builder") << 128
                             << QList<std::uint32_t>{57600, 57601, 57603, 32780, 0,     32776, 32775, 32774, 0,
                                                     32835, 32836, 0,     32778, 32794, 0,     32840, 32806, 32788,
                                                     0,     32771, 32772, 59410, 32782, 0,     57664, 57665};
    QTest::newRow("explorer") << 129
                              << QList<std::uint32_t>{57601, 57603, 57602, 0,     32880, 0,     57641,
                                                      32839, 57643, 0,     32840, 32837, 32788, 0,
                                                      32771, 32772, 59410, 32782, 0,     57664, 57665};
}

void CommandSetTest::toolbars()
{
    QFETCH(int, application);
    QFETCH(QList<std::uint32_t>, buttons);
    CWindow w(application);
    QToolBar bar;
    w.set->FillToolBar(&bar);
    QCOMPARE(Numbers(bar.actions()), buttons);
    // The first button differs by program, 57600 in the builder and 57601 in the explorer, so its
    // tooltip shows which layout was built.
    QCOMPARE(bar.actions().first()->toolTip(), application == 128 ? QString("新建") : QString("打开"));
}

void CommandSetTest::popups_data()
{
    QTest::addColumn<int>("menu");
    QTest::addColumn<int>("subMenu");
    QTest::addColumn<QList<std::uint32_t>>("items");
    // Sub-menus count from 0, so menu 146 has 0 to 2 and asking for 3 must give no popup. An empty
    // list in a row means that null is expected.
    QTest::newRow("builder root") << 146 << 0 << QList<std::uint32_t>{32859, 32794, 32806};
    QTest::newRow("builder item") << 146 << 1 << QList<std::uint32_t>{32778, 32777, 32839, 32859, 32794, 32806};
    QTest::newRow("builder space") << 146 << 2 << QList<std::uint32_t>{32776, 32775, 32774, 32835, 32836};
    QTest::newRow("explorer tree") << 212 << 0 << QList<std::uint32_t>{32839, 57643, 32880};
    QTest::newRow("explorer list") << 212 << 1 << QList<std::uint32_t>{57641, 32839, 57643, 32880};
    QTest::newRow("no such sub-menu") << 146 << 3 << QList<std::uint32_t>{};
    QTest::newRow("no such menu") << 128 << -1 << QList<std::uint32_t>{};
}

void CommandSetTest::popups()
{
    QFETCH(int, menu);
    QFETCH(int, subMenu);
    QFETCH(QList<std::uint32_t>, items);
    // The menu number decides the program: 146 gets the builder's set and any other number the
    // explorer's, the row with menu 128 included.
    CWindow w(menu == 146 ? 128 : 129);
    // The test owns the popup. Being declared after w, it is destroyed before the window and the
    // set whose actions it shows.
    std::unique_ptr<QMenu> popup(w.set->Popup(menu, subMenu, &w.window));
    if (items.isEmpty()) {
        QVERIFY(!popup);
        return;
    }
    QVERIFY(popup);
    QCOMPARE(Numbers(popup->actions()), items);
    // The popup shares the window's actions, and asks their states when it opens.
    QCOMPARE(popup->actions().first(), w.set->Action(items.first()));
    CFakeTarget view;
    // Just the first entry gets a state, so after opening it must be enabled and the last one
    // disabled. The two are different actions because each row that gets this far has at least
    // three entries.
    view.states[items.first()] = {};
    w.set->SetRoute([&] { return std::vector<app::ICommandTarget*>{&view}; });
    QSignalSpy shown(w.set, &CCommandSet::MenuShown);
    QSignalSpy hidden(w.set, &CCommandSet::MenuHidden);
    popup->popup(QPoint(0, 0));
    // MenuShown must have arrived by the time popup() returns, while MenuHidden below may come
    // later through the event loop.
    QCOMPARE(shown.count(), 1);
    QVERIFY(popup->actions().first()->isEnabled());
    QVERIFY(!popup->actions().last()->isEnabled());
    popup->hide();
    QTRY_COMPARE(hidden.count(), 1);
}

void CommandSetTest::recentFiles_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("none") << QStringList{} << QStringList{};
    // A single ampersand in an action's text marks the access key, so those in a file name are
    // doubled to be shown as they are. The one before the number is left single and makes the
    // digit the key.
    QTest::newRow("one") << QStringList{"A&B.XCD"} << QStringList{"&1 A&&B.XCD"};
    QTest::newRow("four") << QStringList{"a.XCD", "C:\\...\\b.XCD", "&&.XCD", "d.XCD"}
                          << QStringList{"&1 a.XCD", "&2 C:\\...\\b.XCD", "&3 &&&&.XCD", "&4 d.XCD"};
}

void CommandSetTest::recentFiles()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, texts);
    CWindow w(128);
    QMenu* file = w.set->FileMenu();
    const QList<QAction*> before = file->actions();
    w.set->SetRecentFiles(files);

    // These nine entries stand before the recent files. The separator added for them takes index
    // 9, so file j is at 10 + j, and a second separator and 57665 close the menu.
    QList<std::uint32_t> expected{57600, 57601, 57603, 57604, 32780, 0, 32843, 32842, 32864};
    QStringList shown;
    if (!files.isEmpty()) {
        expected.append(0);
        for (int j = 0; j < files.size(); ++j) {
            expected.append(57616u + static_cast<std::uint32_t>(j));
            shown.append(file->actions()[10 + j]->text());
        }
    }
    expected.append({0, 57665});
    QCOMPARE(Numbers(file->actions()), expected);
    QCOMPARE(shown, texts);
    if (files.isEmpty()) {
        // Compares the action pointers, so the menu must hold the same objects as before and not
        // merely the same numbers.
        QCOMPARE(file->actions(), before);
        return;
    }

    // An entry routes its own number and prompts with its string.
    QAction* last = w.set->Action(57616u + static_cast<std::uint32_t>(files.size() - 1));
    QVERIFY(last);
    QCOMPARE(last->statusTip(), QString("打开这个文档"));
    CFakeTarget application;
    // The target gets no state for the entry, so the trigger works only if a recent file is
    // enabled without being claimed. With four files the last number is 57619.
    application.handles = {57616u + static_cast<std::uint32_t>(files.size() - 1)};
    w.set->SetRoute([&] { return std::vector<app::ICommandTarget*>{&application}; });
    last->trigger();
    QCOMPARE(application.acted, (std::vector<std::uint32_t>{*application.handles.begin()}));
}

void CommandSetTest::recentFilesReplaceAndRemove()
{
    CWindow w(128);
    QMenu* file = w.set->FileMenu();
    const QList<QAction*> before = file->actions();
    w.set->SetRecentFiles({"a", "b", "c", "d"});
    w.set->SetRecentFiles({"e"});
    // One separator and one entry: the second call replaces the four earlier files and does not
    // add to them.
    QCOMPARE(file->actions().size(), before.size() + 2);
    QCOMPARE(file->actions()[10]->text(), QString("&1 e"));
    // Entries beyond the new list lose their actions in the set too, not just their places in the
    // menu.
    QVERIFY(!w.set->Action(57617));
    w.set->SetRecentFiles({});
    // An empty list takes the separator away as well, leaving the menu exactly as it began.
    QCOMPARE(file->actions(), before);
    QVERIFY(!w.set->Action(57616));
}

void CommandSetTest::exitUpdateRebuildsRecentFilesBeforeTheFileMenuOpens()
{
    CWindow w(129);
    CFakeTarget application;
    application.states[57665] = {};
    QStringList list{"x.iso"};
    // Opening the menu asks for the state of 57665, and that question calls SetRecentFiles. The
    // set therefore has to bear its File menu changing in the middle of its own update. The list
    // is captured by reference, so a later change to it shows at the next opening.
    application.onExitUpdate = [&] { w.set->SetRecentFiles(list); };
    w.set->SetRoute([&] { return std::vector<app::ICommandTarget*>{&application}; });
    QMenuBar bar;
    w.set->FillMenuBar(&bar);
    QMenu* file = w.set->FileMenu();
    QSignalSpy shown(w.set, &CCommandSet::MenuShown);
    QSignalSpy hidden(w.set, &CCommandSet::MenuHidden);

    file->popup(QPoint(0, 0));
    QCOMPARE(shown.count(), 1);
    QAction* entry = w.set->Action(57616);
    QVERIFY(entry);
    QVERIFY(file->actions().contains(entry));
    QVERIFY(entry->isEnabled());  // no target claims it, yet it stays usable
    // An ordinary command that no target claims is still disabled by the same update.
    QVERIFY(!w.set->Action(57601)->isEnabled());
    file->hide();
    QTRY_COMPARE(hidden.count(), 1);

    list.prepend("y.iso");
    file->popup(QPoint(0, 0));
    // The explorer's File menu has eight entries before the recent files and their separator at
    // index 8, so the first file is at 9. The newly prepended name takes the number 1 and moves
    // the older one to 2.
    QCOMPARE(file->actions()[9]->text(), QString("&1 y.iso"));
    QCOMPARE(file->actions()[10]->text(), QString("&2 x.iso"));
    file->hide();
}

void CommandSetTest::shortcuts_data()
{
    QTest::addColumn<int>("application");
    QTest::addColumn<std::uint32_t>("command");
    QTest::addColumn<QList<QKeySequence>>("keys");
    // The u suffix matters: Qt Test checks each value against its column's type, and a plain
    // literal would be an int.
    QTest::newRow("delete") << 128 << 32778u << QList<QKeySequence>{QKeySequence(Qt::Key_Delete)};
    QTest::newRow("insert") << 128 << 32776u << QList<QKeySequence>{QKeySequence(Qt::Key_Insert)};
    QTest::newRow("ctrl insert") << 128 << 32774u << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Insert)};
    QTest::newRow("shift insert") << 128 << 32775u << QList<QKeySequence>{QKeySequence(Qt::SHIFT | Qt::Key_Insert)};
    QTest::newRow("alt insert") << 128 << 32836u << QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_Insert)};
    QTest::newRow("alt shift insert") << 128 << 32835u << QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_Insert)};
    QTest::newRow("rename") << 128 << 32834u << QList<QKeySequence>{QKeySequence(Qt::Key_F2)};
    // The order counts, as the whole list is compared, and Qt treats the first sequence as the
    // primary one.
    QTest::newRow("exit") << 129 << 57665u << QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_X), QKeySequence(Qt::CTRL | Qt::Key_Q)};
    // The same key is the builder's undo in the next row. The two do not clash, because a set is
    // built for one program and assigns only that program's keys.
    QTest::newRow("restore") << 129 << 57643u << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z)};
    QTest::newRow("undo") << 128 << 32893u << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Z)};
    QTest::newRow("redo") << 128 << 32894u << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
    QTest::newRow("new has none") << 128 << 57600u << QList<QKeySequence>{};
    // The action must exist even here, without keys: the test checks the pointer before it
    // compares the list.
    QTest::newRow("explorer has no delete") << 129 << 32778u << QList<QKeySequence>{};
    QTest::newRow("builder has no replace") << 128 << 57641u << QList<QKeySequence>{};
}

void CommandSetTest::shortcuts()
{
    QFETCH(int, application);
    QFETCH(std::uint32_t, command);
    QFETCH(QList<QKeySequence>, keys);
    CWindow w(application);
    QAction* action = w.set->Action(command);
    QVERIFY(action);
    QCOMPARE(action->shortcuts(), keys);
    QCOMPARE(action->shortcutContext(), Qt::WindowShortcut);
    // A window shortcut works only through a widget that holds the action. 32834 is in none of the
    // builder menus, popups or toolbar listed above, so F2 depends on the window holding it.
    QVERIFY(w.window.actions().contains(action));
}

void CommandSetTest::keyReachesTheTargetWithoutAMenu()
{
    CWindow w(128);
    CFakeTarget view;
    view.handles = {32778};
    view.states[32778] = {};
    w.set->SetRoute([&] { return std::vector<app::ICommandTarget*>{&view}; });
    // A disabled action's shortcut does not fire, so without this update the Delete key could not
    // be relied on to reach the target.
    w.set->UpdateAll();
    w.window.show();
    w.window.activateWindow();
    // Qt matches window shortcuts against the active window, so the keys must wait until
    // activation has really happened.
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    QTest::keyClick(&w.window, Qt::Key_Delete);
    QTest::keyClick(&w.window, Qt::Key_Insert);  // disabled: nobody claims it
    QCOMPARE(view.acted, (std::vector<std::uint32_t>{32778}));
}

QTEST_MAIN(CommandSetTest)
#include "CommandSetTest.moc"
