/*
 * Builds the actions from the resource tables, then hangs the same QAction objects into menus,
 * toolbars and the window, so a state set once shows everywhere. A triggered action passes its
 * number to Trigger, which offers it to the route's targets in turn and then refreshes every
 * state. Refreshing also runs when a menu opens and on a timer while the window is visible. Asking
 * for the state of Exit can change the recent-file entries, which is why the update methods handle
 * Exit first and read the other actions afterwards.
 */
#include "app/commands/CommandSet.h"

#include "components/MenuImages.h"
#include "components/QtText.h"
#include "res/CommandTable.h"
#include "res/ui/Images.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <algorithm>
#include <string_view>

namespace app {

namespace {

constexpr int kIdleMilliseconds = 250;
constexpr int kRecentCommandCount = static_cast<int>(res::kLastRecentFileCommand - res::kFirstRecentFileCommand + 1);

// Turns a key name from the accelerator table into Qt's key code. Letters and digits are found by
// their distance from A or 0, since Qt numbers them consecutively. "F5" gives n = 5 and so Key_F1
// + 4, whereas "F0", "F25" and "F5x" are unknown. A lone "F" is caught earlier as a letter. Names
// compare case-sensitively, so "delete" is unknown too.
Qt::Key KeyOf(std::string_view name)
{
    if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
        return static_cast<Qt::Key>(Qt::Key_A + (name[0] - 'A'));
    if (name.size() == 1 && name[0] >= '0' && name[0] <= '9')
        return static_cast<Qt::Key>(Qt::Key_0 + (name[0] - '0'));
    if (name.size() >= 2 && name[0] == 'F') {
        int n = 0;
        for (const char c : name.substr(1)) {
            if (c < '0' || c > '9')
                return Qt::Key_unknown;
            n = n * 10 + (c - '0');
        }
        return n >= 1 && n <= 24 ? static_cast<Qt::Key>(Qt::Key_F1 + (n - 1)) : Qt::Key_unknown;
    }
    static constexpr struct {
        std::string_view name;
        Qt::Key key;
    } kNamed[] = {{"Insert", Qt::Key_Insert}, {"Delete", Qt::Key_Delete},     {"Escape", Qt::Key_Escape},
                  {"Home", Qt::Key_Home},     {"End", Qt::Key_End},           {"PageUp", Qt::Key_PageUp},
                  {"PageDown", Qt::Key_PageDown}, {"Enter", Qt::Key_Return}, {"Tab", Qt::Key_Tab},
                  {"Backspace", Qt::Key_Backspace}, {"Space", Qt::Key_Space}};
    for (const auto& named : kNamed)
        if (named.name == name)
            return named.key;
    return Qt::Key_unknown;
}

std::uint32_t CommandOf(const QAction* action)
{
    return action->data().toUInt();
}

}  // namespace

// An unknown key gives an empty sequence even when modifiers are set, and the constructor then
// adds no shortcut for that binding.
QKeySequence KeySequenceOf(const res::CAcceleratorEntry& binding)
{
    const Qt::Key key = KeyOf(binding.key);
    if (key == Qt::Key_unknown)
        return {};
    Qt::KeyboardModifiers modifiers;
    if (binding.modifiers & res::kKeyCtrl)
        modifiers |= Qt::ControlModifier;
    if (binding.modifiers & res::kKeyShift)
        modifiers |= Qt::ShiftModifier;
    if (binding.modifiers & res::kKeyAlt)
        modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, key));
}

// The actions come first because the accelerators and menus below look them up by number. Apart
// from the debug assertion, a number other than 129 is taken as 128.
CCommandSet::CCommandSet(int application, QWidget* window)
    : QObject(window), resourceId(application == 129 ? 129 : 128), owner(window)
{
    Q_ASSERT(application == 128 || application == 129);
    viewModes = new QActionGroup(this);
    // At most one mode is checked, and it may also be unchecked. A strictly exclusive group would
    // ignore setChecked(false) on its checked action, so Update could not clear the last mark.
    viewModes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

    for (const res::CCommandEntry& command : res::Commands())
        tableActions.append(MakeAction(command.id));
    for (const res::CAcceleratorEntry& binding : res::Accelerators(resourceId)) {
        QAction* action = actions.value(binding.command);
        const QKeySequence keys = KeySequenceOf(binding);
        // Appended to the keys already there, so a command with several bindings answers to all of
        // them.
        if (action && !keys.isEmpty())
            action->setShortcuts(action->shortcuts() << keys);
    }
    if (owner)
        owner->addActions(tableActions);

    if (const res::CMenuEntry* menu = res::FindMenu(resourceId)) {
        for (const res::CMenuPopup& popup : menu->popups) {
            auto* qmenu = new QMenu(components::FromUtf8(popup.text), owner);
            components::UseMenuStyle(qmenu);
            for (const res::CMenuItem& item : popup.items) {
                if (item.command == res::kSeparator) {
                    qmenu->addSeparator();
                    continue;
                }
                QAction* action = actions.value(item.command);
                if (item.checked)
                    action->setChecked(true);
                qmenu->addAction(action);
            }
            WatchMenu(qmenu);
            menus.append(qmenu);
        }
    }

    idleTimer = new QTimer(this);
    idleTimer->setInterval(kIdleMilliseconds);
    connect(idleTimer, &QTimer::timeout, this, &CCommandSet::UpdateAll);
    if (owner) {
        owner->installEventFilter(this);
        // A window already on screen sends no further Show event, so the event filter would not
        // start the timer for it.
        if (owner->isVisible())
            idleTimer->start();
    }
}

// A menu that the window has already destroyed has left a null QPointer here, and deleting null
// does nothing, so the order in which the two end does not matter.
CCommandSet::~CCommandSet()
{
    // The menus belong to the window so that they open as its popups; they end with the set.
    for (const QPointer<QMenu>& menu : menus)
        delete menu.data();
}

QAction* CCommandSet::MakeAction(std::uint32_t id)
{
    const res::CCommandEntry* command = res::FindCommand(id);
    auto* action = new QAction(command ? components::FromUtf8(command->text) : QString(), this);
    action->setObjectName(QString::number(id));
    // CommandOf reads the number back from here. UpdateMenu passes over actions without such data.
    action->setData(id);
    action->setStatusTip(components::PromptOf(id));
    action->setToolTip(components::TooltipOf(id));
    // Buttons show this text while a command has no picture.
    action->setIconText(components::TooltipOf(id));
    action->setIcon(res::ui::CommandIcon(static_cast<int>(id)));
    action->setShortcutContext(Qt::WindowShortcut);
    if (command && command->check != res::CommandCheck::None)
        action->setCheckable(true);
    if (command && command->check == res::CommandCheck::Radio)
        viewModes->addAction(action);
    connect(action, &QAction::triggered, this, [this, id] { Trigger(id); });
    actions.insert(id, action);
    return action;
}

QAction* CCommandSet::Action(std::uint32_t id) const
{
    return actions.value(id, nullptr);
}

void CCommandSet::SetRoute(std::function<std::vector<ICommandTarget*>()> route)
{
    routeFn = std::move(route);
}

std::vector<ICommandTarget*> CCommandSet::Targets() const
{
    return routeFn ? routeFn() : std::vector<ICommandTarget*>{};
}

// The first target that returns true ends the loop, so no later target is touched after a handler
// that may have destroyed it. UpdateAll uses members of the set and therefore runs only if the set
// survived; the result is a local and can be returned either way.
bool CCommandSet::Trigger(std::uint32_t id)
{
    // A handler may end the window, and the set with it.
    const QPointer<CCommandSet> alive(this);
    bool handled = false;
    for (ICommandTarget* target : Targets())
        if (target && target->OnCommand(id)) {
            handled = true;
            break;
        }
    if (alive)
        UpdateAll();
    return handled;
}

void CCommandSet::Update(QAction* action, const std::vector<ICommandTarget*>& targets)
{
    const std::uint32_t id = CommandOf(action);
    CCommandState state;
    bool claimed = false;
    for (ICommandTarget* target : targets)
        if (target && target->OnUpdateCommand(id, state)) {
            claimed = true;
            break;
        }
    if (!claimed) {
        // With no target claiming it, only a number in the recent-file range stays enabled. The
        // check mark is left as it was.
        action->setEnabled(id >= res::kFirstRecentFileCommand && id <= res::kLastRecentFileCommand);
        return;
    }
    action->setEnabled(state.enabled);
    const bool checked = state.checked || state.radio;
    // QAction ignores setChecked while it is not checkable, so this has to come first. An action
    // made checkable here stays so, and a later unchecked state clears its mark below.
    if (checked && !action->isCheckable())
        action->setCheckable(true);
    if (action->isCheckable())
        action->setChecked(checked);
}

void CCommandSet::UpdateAll()
{
    // The route is asked once and the list serves every action in this pass.
    const std::vector<ICommandTarget*> targets = Targets();
    QAction* exit = actions.value(res::kExitCommand);
    if (exit)
        Update(exit, targets);
    for (QAction* action : std::as_const(tableActions))
        if (action != exit)
            Update(action, targets);
    // Iterates over a copy, because a state handler may lead to SetRecentFiles, which clears
    // recentActions. Actions removed that way are deleted later from the event loop, so the copied
    // pointers hold for this pass.
    for (QAction* action : QList<QAction*>(recentActions))
        Update(action, targets);
}

void CCommandSet::UpdateMenu(QMenu* menu)
{
    const std::vector<ICommandTarget*> targets = Targets();
    if (menu == FileMenu())
        if (QAction* exit = actions.value(res::kExitCommand))
            Update(exit, targets);
    // Read after Exit's update: the recent-file entries may have changed.
    const QList<QAction*> items = menu->actions();
    // Exit was updated above and is left out, so its handler does not run twice for one opening.
    for (QAction* action : items)
        if (!action->isSeparator() && action->data().isValid() && action != actions.value(res::kExitCommand))
            Update(action, targets);
}

void CCommandSet::WatchMenu(QMenu* menu)
{
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Counts open menus, sub-menus and context menus alike. Moving from File to Edit takes the
        // count 1, 0, 1, and the delayed check then finds 1 and sends nothing.
        ++openMenus;
        UpdateMenu(menu);
        Q_EMIT MenuShown();
    });
    connect(menu, &QMenu::aboutToHide, this, [this] {
        if (openMenus > 0)
            --openMenus;
        // Moving along the menu bar closes one menu before the next opens; only a pause with no
        // menu open counts as all menus closed.
        if (openMenus == 0)
            QTimer::singleShot(0, this, [this] {
                if (openMenus == 0)
                    Q_EMIT MenuHidden();
            });
    });
}

void CCommandSet::FillMenuBar(QMenuBar* bar)
{
    for (const QPointer<QMenu>& menu : std::as_const(menus))
        if (menu)
            bar->addMenu(menu.data());
}

// Each call makes a new menu around the shared actions. It is not entered in menus, so the
// destructor leaves it to its parent, or to the caller if parent is null.
QMenu* CCommandSet::Popup(int menu, int subMenu, QWidget* parent)
{
    const res::CMenuEntry* entry = res::FindMenu(menu);
    if (!entry || subMenu < 0 || static_cast<std::size_t>(subMenu) >= entry->popups.size())
        return nullptr;
    auto* popup = new QMenu(parent);
    components::UseMenuStyle(popup);
    for (const res::CMenuItem& item : entry->popups[static_cast<std::size_t>(subMenu)].items) {
        if (item.command == res::kSeparator)
            popup->addSeparator();
        else
            popup->addAction(actions.value(item.command));
    }
    WatchMenu(popup);
    return popup;
}

void CCommandSet::FillToolBar(QToolBar* bar)
{
    for (const std::uint32_t button : res::ToolbarButtons(resourceId)) {
        if (button == res::kSeparator)
            bar->addSeparator();
        else
            bar->addAction(actions.value(button));
    }
}

QList<QMenu*> CCommandSet::Menus() const
{
    QList<QMenu*> list;
    for (const QPointer<QMenu>& menu : menus)
        if (menu)
            list.append(menu.data());
    return list;
}

// Relies on the menu table listing File first. The result is null when no menu was built or the
// window has already destroyed it.
QMenu* CCommandSet::FileMenu() const
{
    return menus.isEmpty() ? nullptr : menus.first().data();
}

void CCommandSet::SetRecentFiles(const QStringList& displayTexts)
{
    QMenu* file = FileMenu();
    // An unchanged list returns here, so repeated refreshes do not rebuild the entries under an
    // open menu.
    if (!file || displayTexts == recentTexts)
        return;

    // Removed entries may be the very action whose trigger is running: they go later.
    for (QAction* action : std::as_const(recentActions)) {
        file->removeAction(action);
        // The number is freed at once, while the object lives on until the event loop runs,
        // because the new entries below are registered under the same numbers.
        actions.remove(CommandOf(action));
        action->deleteLater();
    }
    recentActions.clear();
    if (recentSeparator) {
        file->removeAction(recentSeparator);
        recentSeparator->deleteLater();
        recentSeparator = nullptr;
    }
    // Stored before the empty check, so that a second empty list counts as unchanged.
    recentTexts = displayTexts;
    if (displayTexts.isEmpty())
        return;

    // The block goes above the separator that stands before Exit.
    const QList<QAction*> items = file->actions();
    // For Open, Save, separator, Exit, the last is found at index 3 and before becomes the
    // separator at 2. The menu then reads Open, Save, new separator, entries, old separator, Exit.
    // Without Exit it stays null, and insertAction appends at the end.
    QAction* before = nullptr;
    const auto exitAt = items.indexOf(actions.value(res::kExitCommand));
    if (exitAt > 0 && items[exitAt - 1]->isSeparator())
        before = items[exitAt - 1];
    else if (exitAt >= 0)
        before = items[exitAt];

    recentSeparator = new QAction(this);
    recentSeparator->setSeparator(true);
    file->insertAction(before, recentSeparator);
    // Texts beyond the command numbers reserved for recent files get no entry.
    const int count = std::min(static_cast<int>(displayTexts.size()), kRecentCommandCount);
    for (int j = 0; j < count; ++j) {
        const std::uint32_t id = res::kFirstRecentFileCommand + static_cast<std::uint32_t>(j);
        QString text = displayTexts[j];
        // A single "&" would mark a shortcut letter and vanish from the text: "R&D" has to become
        // "R&&D" to show as written.
        text.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first entry gets "&1 ", the tenth "&0 " because 10 % 10 is 0. The path is joined
        // after arg has run, so a "%1" within a file name is left alone.
        auto* action = new QAction(QStringLiteral("&%1 ").arg((j + 1) % 10) + text, this);
        action->setObjectName(QString::number(id));
        action->setData(id);
        action->setStatusTip(components::PromptOf(id));
        connect(action, &QAction::triggered, this, [this, id] { Trigger(id); });
        // Each entry goes in front of the same action, so they end up in list order.
        file->insertAction(before, action);
        actions.insert(id, action);
        recentActions.append(action);
    }
}

// Stops the periodic refresh while the window is hidden. The event itself is only observed and
// goes on to the window.
bool CCommandSet::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == owner.data()) {
        if (event->type() == QEvent::Show)
            idleTimer->start();
        else if (event->type() == QEvent::Hide)
            idleTimer->stop();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace app
