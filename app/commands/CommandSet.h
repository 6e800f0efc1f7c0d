#pragma once
// The commands of a main window as Qt actions, built from the command table: one QAction per
// command number, shared by the menu bar, the toolbar, the context menus and the window's
// keyboard shortcuts, so that texts, keys and states exist once. Triggering an action routes its
// number through the window's command targets; update handlers decide each action's enabled,
// checked and radio state before a menu opens and on an idle timer for the toolbar.

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;
class QTimer;
class QToolBar;
class QWidget;

namespace res {
struct CAcceleratorEntry;
}

namespace app {

struct CCommandState {
    bool enabled = true;
    bool checked = false;
    bool radio = false;  // the radio mark (implies checked)
};

class ICommandTarget {
public:
    virtual ~ICommandTarget() = default;
    // True when this target handles id; it has then acted.
    virtual bool OnCommand(std::uint32_t id) = 0;
    // True when this target handles id; it has then set state (enabled by default). A command that
    // no target claims is disabled.
    virtual bool OnUpdateCommand(std::uint32_t id, CCommandState& state) = 0;
};

// The key sequence of one binding of an accelerator table; empty for a key Qt has no name for.
QKeySequence KeySequenceOf(const res::CAcceleratorEntry& binding);

class CCommandSet : public QObject {
    Q_OBJECT
public:
    // application: 128 (builder) or 129 (explorer): which menu, toolbar and accelerator table.
    // The set becomes a child of window; every action is added to window, so its keys work
    // without a menu (Qt::WindowShortcut).
    CCommandSet(int application, QWidget* window);
    ~CCommandSet() override;

    int Application() const { return resourceId; }
    // nullptr when the table has no such command. A recent-file entry (57616 + j) while it is
    // in the File menu.
    QAction* Action(std::uint32_t id) const;

    // The targets in routing order (frame, active view, document, application), asked anew each
    // time; null entries are skipped.
    void SetRoute(std::function<std::vector<ICommandTarget*>()> route);
    // Routes id: the first target whose OnCommand returns true wins. False when none handled it.
    // Afterwards every state is asked again, so a checked action shows what its handler did.
    bool Trigger(std::uint32_t id);
    // Asks every action's state. Exit (57665) is asked first: its handler may rebuild the
    // recent-file entries. Recent entries that no target claims stay enabled, since they exist
    // only while there is a list to open from.
    void UpdateAll();

    void FillMenuBar(QMenuBar* bar);  // menu 128 or 129
    // Sub-menu subMenu of context menu 146 or 212, a new menu owned by parent; nullptr when the
    // table has no such sub-menu. Its states are asked when it opens.
    QMenu* Popup(int menu, int subMenu, QWidget* parent);
    void FillToolBar(QToolBar* bar);  // toolbar 128 or 129, tooltips and images
    // The top-level menus of the menu bar in order (File first), built with the set.
    QList<QMenu*> Menus() const;
    QMenu* FileMenu() const;

    // The recent-file entries of the File menu: displayTexts are already shortened paths; the set
    // doubles "&", prefixes "&N " (N = (j + 1) mod 10), inserts them above the last separator
    // before Exit with their own separator, ids 57616 + j; triggering routes 57616 + j. An empty
    // list removes the block. The same list again changes nothing.
    void SetRecentFiles(const QStringList& displayTexts);

Q_SIGNALS:
    void MenuShown();   // a menu of the window opened (status bar: message layout)
    // All menus closed again (status bar: panel layout). Sent from the event loop just after the
    // last menu closes, so that moving along the menu bar does not count as closing.
    void MenuHidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* MakeAction(std::uint32_t id);
    void WatchMenu(QMenu* menu);
    void UpdateMenu(QMenu* menu);
    void Update(QAction* action, const std::vector<ICommandTarget*>& targets);
    std::vector<ICommandTarget*> Targets() const;

    int resourceId;
    QPointer<QWidget> owner;
    std::function<std::vector<ICommandTarget*>()> routeFn;
    QHash<std::uint32_t, QAction*> actions;
    QList<QAction*> tableActions;  // in number order
    QActionGroup* viewModes = nullptr;
    QList<QPointer<QMenu>> menus;
    QList<QAction*> recentActions;
    QAction* recentSeparator = nullptr;
    QStringList recentTexts;
    QTimer* idleTimer = nullptr;
    int openMenus = 0;
};

}  // namespace app
