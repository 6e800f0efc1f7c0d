#pragma once
// The main window of both applications: toolbar, status bar and a splitter with the tree of
// directories on the left and the list of the current directory on the right. The frame applies
// and stores the window's layout, keeps the status bar's two layouts (one message pane while a menu
// is open or a status text shows; three panes with the counts, the size and the image otherwise),
// and handles the commands that belong to the window rather than to the document.

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <cstdint>

#include "app/commands/CommandSet.h"
#include "core/Settings.h"

class QLabel;
class QStatusBar;
class QSplitter;
class QStackedWidget;

namespace components {
class CToolBarEx;
}
namespace views {
class CTreeViewA;
class CListViewA;
}

namespace app {

// "共有%d个对象" or "选择了%d个对象" and the size pane's text, from the items counted.
struct CItemCounts {
    std::uint32_t shown = 0;
    std::uint32_t excluded = 0;
    std::uint64_t kilobytes = 0;
};
enum StatusLayout : int { kNoLayout = -1, kMessageLayout = 1, kPanelLayout = 3 };

class CFrameA : public QMainWindow, public ICommandTarget {
    Q_OBJECT
public:
    // application: 128 builder, 129 explorer (menus, toolbar, accelerators).
    CFrameA(int application, core::CSettings& settings, QWidget* parent = nullptr);
    ~CFrameA() override;

    // Creates the client area, the toolbar and the status bar, loads the settings and applies the
    // layout. False when a part could not be made.
    bool Create();

    CCommandSet& Commands() { return *commands; }
    views::CTreeViewA* Tree() const { return tree; }
    views::CListViewA* List() const { return list; }
    components::CToolBarEx* ToolBar() const { return toolbar; }
    // The view that commands go to: the one that had the focus last.
    QWidget* ActiveView() const { return activeView; }
    void SetActiveView(QWidget* view) { activeView = view; }

    // Status bar.
    void SetStatusLayout(int layout);
    int CurrentStatusLayout() const { return statusLayout; }
    void ShowStatusText(const QString& text);
    void ShowStatusString(std::uint32_t id);
    void ShowDirectoryCounts();
    void ShowSelectionCounts();
    // Counts the list's selection, or the current directory when nothing is selected, into the
    // panes' texts without changing the layout: a status message in force stays.
    void UpdateCounts();
    QString CountsText() const { return countsText; }
    QString SizeText() const { return sizeText; }
    QString MessageText() const;
    // Operations that end with a status message keep it over the closing of their dialog.
    void SetKeepStatusMessage(bool keep) { keepStatusMessage = keep; }
    // A dialog of the program opened or closed.
    void DialogOpened();
    virtual void DialogClosed();
    // Whether one of the program's dialogs is open: a job may be changing the document meanwhile.
    bool DialogOpen() const { return openDialogs > 0; }

    // The document changed: every view shows it again, except the one given.
    virtual void UpdateAllViews(QObject* except = nullptr);
    // The window's title from the document.
    virtual void UpdateTitle() = 0;

    // ICommandTarget: the frame's own commands.
    bool OnCommand(std::uint32_t id) override;
    bool OnUpdateCommand(std::uint32_t id, CCommandState& state) override;

    // Copies the window's current layout into the settings (closing does this before storing).
    void StoreLayout();
    // Closing without the save question, e.g. after the pool could not grow.
    void CloseWithoutAsking();

Q_SIGNALS:
    void Closed();

protected:
    // The views of this application, made when the client area is created.
    virtual bool CreateViews(QSplitter* host) = 0;
    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;
    // The document's part of closing: the save question. False keeps the window open.
    virtual bool QueryCloseDocument() = 0;
    // The image file the third pane shows, the current directory's slot and whether an item counts
    // as excluded.
    virtual QString ImageFileName() const = 0;
    virtual std::uint32_t CurrentDirectory() const = 0;
    // The tree's selection moved to the directory at slot.
    virtual void SetCurrentDirectory(std::uint32_t slot) = 0;
    virtual const core::CDiscTree* DiscTree() const = 0;
    // Whether the document has unsaved changes: the title carries the desktop's mark meanwhile.
    virtual bool DocumentModified() const { return false; }

    void ApplyLayout();
    // Widgets of this application at the right of the status bar, shown in both layouts.
    virtual void AddStatusWidgets(QStatusBar*) {}
    // The rectangle moved and shrunk into the available part of the screen it is on, leaving room
    // for a frame of border around it.
    QRect WithinScreen(QRect wanted, QSize border) const;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

    // Records the views and follows them: the tree's selection moves the list, the list's
    // selection the counts, an activated directory the tree; their menus open here.
    void SetViews(views::CTreeViewA* treeView, views::CListViewA* listView);
    void ShowPopup(int menu, int subMenu, QPoint globalPos);
    // While off, the list's selection changes leave the status bar alone (the explorer selects
    // and refills without counting each step).
    void SetSelectionNotifications(bool on) { selectionNotifications = on; }

    core::CSettings& settings;
    int application;

    // Starts this program again with option ("/CONVERT", "/EXPLORE", "/EDIT").
    void StartProgram(const char* option);

private:
    void CreateStatusBar();
    void RefreshPanes();
    void IdleUpdate();
    CItemCounts SelectionCounts() const;
    void SetListMode(std::uint32_t lvStyle);

    CCommandSet* commands = nullptr;
    components::CToolBarEx* toolbar = nullptr;
    QSplitter* splitter = nullptr;
    views::CTreeViewA* tree = nullptr;
    views::CListViewA* list = nullptr;
    QPointer<QWidget> activeView;
    QStackedWidget* statusStack = nullptr;
    QLabel* messagePane = nullptr;
    QLabel* countsPane = nullptr;
    QLabel* sizePane = nullptr;
    QLabel* imagePane = nullptr;
    int statusLayout = kNoLayout;
    bool keepStatusMessage = false;
    bool selectionNotifications = true;
    bool closingWithoutAsking = false;
    bool menuOpen = false;
    int openDialogs = 0;
    bool placedOnScreen = false;
    QString shownTip;  // the last menu or toolbar prompt shown in the message pane
    QString countsText, sizeText;
};

CItemCounts CountDirectory(const core::CDiscTree& tree, std::uint32_t directory);
QString DirectoryCountsText(const CItemCounts& counts);
QString SelectionCountsText(const CItemCounts& counts);

}  // namespace app
