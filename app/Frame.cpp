/*
 * Builds the main window around a tree and a list, and keeps both views and the status bar in step
 * with the disc tree. Create needs SetViews to have run by the time it applies the settings, since
 * the layout code uses the list unchecked. A directory change in the tree goes to the list and the
 * counts, and a selection change in the list goes to the counts. The count texts are kept apart
 * from their labels, so a status message can cover the panels and the latest texts return after
 * it. Closing writes the layout back to the settings.
 */
#include "app/Frame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>

#include "app/views/DiscSource.h"
#include "app/views/ListView.h"
#include "app/views/TreeView.h"
#include "components/AboutDlg.h"
#include "components/QtText.h"
#include "components/ToolBarEx.h"
#include "platform/Process.h"

namespace app {

namespace {

// Each id, as decimal text, is its widget's object name. 59392 and 59393 are also the commands
// that show and hide the toolbar and the status bar.
constexpr int kSplitterId = 59648;
constexpr int kToolBarId = 59392;
constexpr int kStatusBarId = 59393;
constexpr int kInitialTreeWidth = 250;
// The address of the user forum is ours to choose.
constexpr const char* kForumAddress = "https://zintrax.example/forum/";

QString Number(std::uint32_t value)
{
    return QString::number(value);
}

// A file counts with its size rounded up to whole KB; a directory counts nothing.
std::uint64_t KilobytesOf(const core::CDiscItem& item)
{
    // Widened before the addition, so adding 1023 cannot wrap a 32-bit size. 0 bytes give 0, 1 and
    // 1024 give 1, and 1025 gives 2.
    return item.IsDirectory() ? 0 : (std::uint64_t{item.size} + 1023) / 1024;
}

}  // namespace

// Counts the direct children only, without descending. Excluded ones add to their own count but
// not to the kilobytes. A directory that does not exist gives all zeros.
CItemCounts CountDirectory(const core::CDiscTree& tree, std::uint32_t directory)
{
    CItemCounts counts;
    const core::CDiscItem* dir = tree.GetItem(directory);
    // Slot 0 ends the sibling chain, so it can never stand for a child here.
    for (std::uint32_t child = dir ? dir->firstChild : 0; child != 0;) {
        const core::CDiscItem* item = tree.GetItem(child);
        // A link to a missing item ends the walk, and what was counted up to there is returned.
        if (!item)
            break;
        if (tree.IsExcluded(*item)) {
            ++counts.excluded;
        } else {
            ++counts.shown;
            counts.kilobytes += KilobytesOf(*item);
        }
        child = item->nextSibling;
    }
    return counts;
}

QString DirectoryCountsText(const CItemCounts& counts)
{
    const std::string shown[] = {std::to_string(counts.shown)};
    QString text = components::Text(61233, shown);
    if (counts.excluded != 0) {
        const std::string excluded[] = {std::to_string(counts.excluded)};
        text += components::Text(61350, excluded);
    }
    return text;
}

QString SelectionCountsText(const CItemCounts& counts)
{
    const std::string shown[] = {std::to_string(counts.shown)};
    return components::Text(61234, shown);
}

CFrameA::CFrameA(int app, core::CSettings& frameSettings, QWidget* parent)
    : QMainWindow(parent), settings(frameSettings), application(app)
{
    commands = new CCommandSet(application, this);
}

CFrameA::~CFrameA() = default;

// The order matters: ApplyLayout uses the splitter, the toolbar and the list, and it reads what
// LoadSettings has just fetched. When the views fail, nothing after them is built.
bool CFrameA::Create()
{
    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(Number(kSplitterId));
    splitter->setChildrenCollapsible(false);
    if (!CreateViews(splitter))
        return false;
    // A first guess, which ApplyLayout replaces when the settings hold a window placement.
    splitter->setSizes({kInitialTreeWidth, 400});
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    QMenuBar* bar = menuBar();
    commands->FillMenuBar(bar);
    toolbar = new components::CToolBarEx(this);
    toolbar->setObjectName(Number(kToolBarId));
    toolbar->setWindowTitle(components::TooltipOf(kToolBarId));
    // The buttons' pictures are 16 x 16 (with twins for scaled screens): the style's larger
    // default would blow them up on a scaled screen and leave them small on a plain one.
    toolbar->setIconSize(QSize(16, 16));
    commands->FillToolBar(toolbar);
    addToolBar(Qt::TopToolBarArea, toolbar);
    CreateStatusBar();
    connect(commands, &CCommandSet::MenuShown, this, [this] {
        // Lets event() tell an empty prompt inside an open menu from the pointer leaving a toolbar
        // button, so the panels do not flash up between two menu items.
        menuOpen = true;
        SetStatusLayout(kMessageLayout);
    });
    connect(commands, &CCommandSet::MenuHidden, this, [this] {
        menuOpen = false;
        SetStatusLayout(kPanelLayout);
    });

    LoadSettings();
    ApplyLayout();

    // The panes follow the document on every idle turn.
    auto* idle = new QTimer(this);
    // Four looks a second bring the image's name and the modified mark up to date without any
    // notice from the document.
    idle->setInterval(250);
    connect(idle, &QTimer::timeout, this, &CFrameA::IdleUpdate);
    idle->start();
    return true;
}

// Wires the two views together. activeView follows the focus and starts as the tree, so it is set
// before either view has been focused.
void CFrameA::SetViews(views::CTreeViewA* treeView, views::CListViewA* listView)
{
    tree = treeView;
    list = listView;
    activeView = treeView;
    connect(tree, &views::CTreeViewA::FocusIn, this, [this] { activeView = tree; });
    connect(list, &views::CListViewA::FocusIn, this, [this] { activeView = list; });
    connect(tree, &views::CTreeViewA::DirectoryChanged, this, [this](std::uint32_t slot) {
        // Comes before the counts, which are taken from CurrentDirectory().
        SetCurrentDirectory(slot);
        list->SetDirectory(slot);
        ShowDirectoryCounts();
    });
    connect(tree, &views::CTreeViewA::ContextMenuRequested, this, &CFrameA::ShowPopup);
    connect(list, &views::CListViewA::ContextMenuRequested, this, &CFrameA::ShowPopup);
    connect(list, &views::CListViewA::SelectionChanged, this, [this] {
        // Off while a command changes the whole selection; that command counts once itself when it
        // is done.
        if (!selectionNotifications)
            return;
        // An emptied selection brings back the directory's counts but leaves activeView as it was.
        if (list->SelectedSlots().empty()) {
            ShowDirectoryCounts();
        } else {
            activeView = list;
            ShowSelectionCounts();
        }
    });
    // Goes through the tree instead of straight to the list, so the tree's DirectoryChanged can
    // update the current directory, the list and the counts together.
    connect(list, &views::CListViewA::DirectoryActivated, this, [this](std::uint32_t slot) { tree->OpenChild(slot); });
}

void CFrameA::ShowPopup(int menu, int subMenu, QPoint globalPos)
{
    if (QMenu* popup = commands->Popup(menu, subMenu, this)) {
        popup->exec(globalPos);
        // exec returns once the menu has closed. Deletion waits for the event loop, so the popup
        // is still alive for whatever is being delivered to it.
        popup->deleteLater();
    }
}

void CFrameA::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(Number(kStatusBarId));
    bar->setSizeGripEnabled(true);
    statusStack = new QStackedWidget(bar);
    messagePane = new QLabel(statusStack);
    messagePane->setObjectName(QStringLiteral("message"));
    auto* panel = new QWidget(statusStack);
    auto* layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    // The panes' widths fit a font whose Chinese characters are 12 pixels wide: they grow with the
    // font in use.
    const double scale = std::max(1.0, bar->fontMetrics().horizontalAdvance(QChar(0x4E2D)) / 12.0);
    // A width of 0 makes a pane take the space left over. With characters 16 pixels wide the scale
    // is 16 / 12, so 360 becomes 480 and 100 becomes 133; narrower fonts never shrink a pane.
    const auto pane = [panel, layout, scale](int id, int width) {
        auto* label = new QLabel(panel);
        label->setObjectName(QString::number(id));
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        if (width > 0)
            label->setFixedWidth(static_cast<int>(width * scale + 0.5));
        layout->addWidget(label, width > 0 ? 0 : 1);
        return label;
    };
    countsPane = pane(104, 360);
    sizePane = pane(105, 100);
    imagePane = pane(106, 0);
    // The message is page 0 and the panels are page 1; SetStatusLayout selects them by these
    // numbers, so the two calls must keep their order.
    statusStack->addWidget(messagePane);
    statusStack->addWidget(panel);
    bar->addWidget(statusStack, 1);
    AddStatusWidgets(bar);
    SetStatusLayout(kPanelLayout);
}

void CFrameA::SetStatusLayout(int layout)
{
    // Without a switch nothing is refreshed, which is why the functions that change the count
    // texts call RefreshPanes themselves.
    if (layout == statusLayout)
        return;
    statusLayout = layout;
    if (layout == kPanelLayout) {
        // The wish to keep a message ends with the message, so it cannot affect a later one.
        keepStatusMessage = false;
        statusStack->setCurrentIndex(1);
        RefreshPanes();
    } else {
        statusStack->setCurrentIndex(0);
    }
}

// The last message stays in its label after the panels return, so a text here does not mean that
// it is visible.
QString CFrameA::MessageText() const
{
    return messagePane->text();
}

void CFrameA::ShowStatusText(const QString& text)
{
    SetStatusLayout(kMessageLayout);
    messagePane->setText(text);
}

void CFrameA::ShowStatusString(std::uint32_t id)
{
    ShowStatusText(components::Text(id));
}

// Without a disc tree the former texts stay, but the panels come back all the same.
void CFrameA::ShowDirectoryCounts()
{
    if (const core::CDiscTree* discTree = DiscTree()) {
        const CItemCounts counts = CountDirectory(*discTree, CurrentDirectory());
        countsText = DirectoryCountsText(counts);
        sizeText = views::FormatSize(counts.kilobytes);
    }
    SetStatusLayout(kPanelLayout);
    RefreshPanes();
}

// Does not tell excluded items apart as CountDirectory does: each selected item that exists counts
// as shown. Slots without an item are skipped.
CItemCounts CFrameA::SelectionCounts() const
{
    CItemCounts counts;
    const core::CDiscTree* discTree = DiscTree();
    if (!discTree || !list)
        return counts;
    for (const std::uint32_t slot : list->SelectedSlots()) {
        const core::CDiscItem* item = discTree->GetItem(slot);
        if (!item)
            continue;
        ++counts.shown;
        counts.kilobytes += KilobytesOf(*item);
    }
    return counts;
}

void CFrameA::ShowSelectionCounts()
{
    if (!DiscTree() || !list)
        return;
    const CItemCounts counts = SelectionCounts();
    countsText = SelectionCountsText(counts);
    sizeText = views::FormatSize(counts.kilobytes);
    SetStatusLayout(kPanelLayout);
    RefreshPanes();
}

// Recounts for the selection, or for the directory when nothing is selected. Unlike the two Show
// functions it does not switch the layout: a message stays on screen, and the new texts appear
// when the panels return.
void CFrameA::UpdateCounts()
{
    const core::CDiscTree* discTree = DiscTree();
    if (!discTree || !list)
        return;
    if (list->SelectedSlots().empty()) {
        const CItemCounts counts = CountDirectory(*discTree, CurrentDirectory());
        countsText = DirectoryCountsText(counts);
        sizeText = views::FormatSize(counts.kilobytes);
    } else {
        const CItemCounts counts = SelectionCounts();
        countsText = SelectionCountsText(counts);
        sizeText = views::FormatSize(counts.kilobytes);
    }
    RefreshPanes();
}

void CFrameA::RefreshPanes()
{
    // While a message is shown the labels may be out of date; SetStatusLayout refreshes them on
    // the way back.
    if (statusLayout != kPanelLayout)
        return;
    countsPane->setText(countsText);
    sizePane->setText(sizeText);
    imagePane->setText(ImageFileName());
}

void CFrameA::IdleUpdate()
{
    RefreshPanes();
    setWindowModified(DocumentModified());
}

void CFrameA::DialogOpened()
{
    ++openDialogs;
    SetStatusLayout(kPanelLayout);
}

void CFrameA::DialogClosed()
{
    // Kept from going below zero, so a close without a matching open does not upset later
    // counting.
    openDialogs = std::max(0, openDialogs - 1);
    // A message marked to be kept outlives the dialog; otherwise the panels return after each
    // dialog, even with another still open.
    if (!keepStatusMessage)
        SetStatusLayout(kPanelLayout);
}

// except is the view to leave alone. When that is the list, the counts are not renewed either.
void CFrameA::UpdateAllViews(QObject* except)
{
    if (tree && tree != except)
        tree->Refresh();
    if (list && list != except) {
        list->SetDirectory(CurrentDirectory());
        ShowDirectoryCounts();
    }
}

void CFrameA::ApplyLayout()
{
    SetListMode(settings.LVStyle);
    toolbar->SetFlat(settings.FlatToolBar != 0);
    // A placement is used only when its size and WinXY are all non-zero; otherwise the window gets
    // a default size and no position.
    if (settings.WinW != 0 && settings.WinH != 0 && settings.WinXY != 0) {
        // Stored on a larger screen, or with another screen beside this one, the window would
        // reach past the edges: it comes back whole on the screen it is on.
        setGeometry(WithinScreen(QRect(settings.WinX, settings.WinY, settings.WinW, settings.WinH),
                                 frameGeometry().size() - geometry().size()));
        // The splitter may not have its final width yet, so the larger of the two widths is shared
        // out. With TreeW 300, WinW 1000 and a splitter of 640, the tree gets 300 and the list
        // 700. The list is given at least 1.
        const int treeWidth = std::max(0, settings.TreeW);
        const int total = std::max(splitter->width(), settings.WinW);
        splitter->setSizes({treeWidth, std::max(1, total - treeWidth)});
        list->SetColumnWidths(settings.LVCWidth);
        list->SetColumnOrder(settings.LVCOrder);
    } else {
        // The rectangle's corner only serves to find a screen; just the size of the result is
        // used.
        resize(WithinScreen(QRect(QPoint(0, 0), QSize(800, 560)), frameGeometry().size() - geometry().size()).size());
    }
}

// Shrinks wanted to the free area of its screen, less the border, then shifts it inside. On an
// area 1920 wide starting at 0, a window 800 wide at x 1800 ends at 2599, so it moves to 1120 and
// ends at 1919.
QRect CFrameA::WithinScreen(QRect wanted, QSize border) const
{
    const QScreen* on = QGuiApplication::screenAt(wanted.center());
    // The centre lies on no screen, for instance after a monitor was removed: the window's own
    // screen is used, else the primary one. With no screen at all, wanted is returned unchanged.
    if (!on)
        on = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!on)
        return wanted;
    const QRect room = on->availableGeometry();
    wanted.setSize(wanted.size().boundedTo(room.size() - border.expandedTo(QSize(0, 0))));
    if (wanted.right() > room.right())
        wanted.moveRight(room.right());
    if (wanted.bottom() > room.bottom())
        wanted.moveBottom(room.bottom());
    // Left and top are checked after right and bottom, so the upper left corner has the last word.
    if (wanted.left() < room.left())
        wanted.moveLeft(room.left());
    if (wanted.top() < room.top())
        wanted.moveTop(room.top());
    return wanted;
}

void CFrameA::SetListMode(std::uint32_t lvStyle)
{
    // Modes run from 0 to 3; a stored value such as 7 falls back to 1.
    settings.LVStyle = lvStyle <= 3 ? lvStyle : 1;
    list->SetMode(static_cast<int>(settings.LVStyle));
}

void CFrameA::StoreLayout()
{
    settings.TreeW = splitter->sizes().value(0, settings.TreeW);
    // For a maximized window this is the rectangle it returns to, so the full-screen size is not
    // stored as the normal one. WinMAX records the maximized state separately.
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    settings.WinX = normal.x();
    settings.WinY = normal.y();
    settings.WinW = normal.width();
    settings.WinH = normal.height();
    settings.WinMAX = isMaximized() ? 1 : 0;
    settings.LVStyle = static_cast<std::uint32_t>(list->Mode());
    // In the other modes the column order and widths stored earlier stay as they are.
    if (settings.LVStyle == 1) {
        settings.LVCOrder = list->ColumnOrder();
        settings.LVCWidth = list->ColumnWidths();
    }
}

void CFrameA::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window first shown maximized does not use up the single check; it is made at a later show
    // in normal state.
    if (placedOnScreen || isMaximized() || isFullScreen())
        return;
    placedOnScreen = true;
    // Now that the window has its frame, the frame too has to fit.
    const QRect outer = frameGeometry();
    const QRect inside = WithinScreen(outer, QSize(0, 0));
    if (inside == outer)
        return;
    // resize takes the size without the frame, so only the excess is subtracted: if the frame is
    // 60 too tall, the inside loses 60. move, by contrast, places the frame's corner.
    resize(size() - (outer.size() - inside.size()));
    move(inside.topLeft());
}

void CFrameA::CloseWithoutAsking()
{
    // The close waits for the event loop, so the caller finishes first. It still passes through
    // closeEvent, which skips the question but stores the layout.
    closingWithoutAsking = true;
    QTimer::singleShot(0, this, &QWidget::close);
}

void CFrameA::closeEvent(QCloseEvent* event)
{
    // A refusal leaves the window open and the settings unwritten.
    if (!closingWithoutAsking && !QueryCloseDocument()) {
        event->ignore();
        return;
    }
    StoreLayout();
    SaveSettings();
    event->accept();
    // Sent after the settings are saved, so listeners can add their own stored data at this point.
    Q_EMIT Closed();
}

bool CFrameA::event(QEvent* event)
{
    // Menu prompts: the message layout shows them while a menu item is highlighted.
    if (event->type() == QEvent::StatusTip) {
        const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
        if (!tip.isEmpty()) {
            ShowStatusText(tip);
            // Remembered so that only this very prompt is taken away later.
            shownTip = tip;
        } else if (!menuOpen && statusLayout == kMessageLayout && messagePane->text() == shownTip) {
            // The pointer left a toolbar button: its prompt goes with it, and the panels return.
            // A status text that an operation showed since then stays.
            shownTip.clear();
            SetStatusLayout(kPanelLayout);
        }
        // Not passed on: QMainWindow would show the tip as the status bar's temporary message,
        // which hides the stacked panes.
        return true;
    }
    return QMainWindow::event(event);
}

// Starts this same executable again with another option. Nothing happens when its path is unknown,
// and a failed start is not reported.
void CFrameA::StartProgram(const char* option)
{
    const std::string program = platform::ExecutablePath();
    if (program.empty())
        return;
    (void)platform::Processes().Start(platform::CProcessStart{{program, option}, {}, false});
}

bool CFrameA::OnCommand(std::uint32_t id)
{
    switch (id) {
    case 32842: StartProgram("/CONVERT"); return true;
    case 32864: StartProgram("/EDIT"); return true;
    case 32865: (void)platform::Processes().ShellOpen(kForumAddress); return true;
    case 57664: {
        components::CAboutDlg about(this);
        about.exec();
        return true;
    }
    case 59392: toolbar->setVisible(!toolbar->isVisible()); return true;
    case 59393: statusBar()->setVisible(!statusBar()->isVisible()); return true;
    // The ids do not follow the order of the modes; OnUpdateCommand repeats the same pairs for the
    // radio marks, so both must change together.
    case 32771: SetListMode(0); return true;
    case 32772: SetListMode(2); return true;
    case 59410: SetListMode(3); return true;
    case 32782: SetListMode(1); return true;
    case 32786:
        // Silences the SelectionChanged handler during the change; the selection is then counted
        // once below.
        selectionNotifications = false;
        list->SelectAll();
        selectionNotifications = true;
        activeView = list;
        ShowSelectionCounts();
        return true;
    case 32787:
        selectionNotifications = false;
        list->InvertSelection();
        selectionNotifications = true;
        activeView = list;
        ShowSelectionCounts();
        return true;
    case 32837:
        UpdateAllViews();
        return true;
    case 32840: {
        const core::CDiscTree* discTree = DiscTree();
        const std::uint32_t current = CurrentDirectory();
        // Goes up one level by selecting the parent in the tree. Slot 0 is left where it is, and
        // the command still counts as handled.
        if (discTree && current != 0)
            if (const core::CDiscItem* item = discTree->GetItem(current))
                tree->SelectDirectory(item->parent);
        return true;
    }
    default: return false;
    }
}

// True means the command is known here. The first group leaves state as it came in, while the
// others report visibility or the current list mode.
bool CFrameA::OnUpdateCommand(std::uint32_t id, CCommandState& state)
{
    switch (id) {
    case 32842:
    case 32864:
    case 32865:
    case 57664:
    case 32786:
    case 32787:
    case 32837:
    case 32840: return true;
    case 59392: state.checked = toolbar->isVisible(); return true;
    case 59393: state.checked = statusBar()->isVisible(); return true;
    case 32771: state.radio = list->Mode() == 0; return true;
    case 32772: state.radio = list->Mode() == 2; return true;
    case 59410: state.radio = list->Mode() == 3; return true;
    case 32782: state.radio = list->Mode() == 1; return true;
    default: return false;
    }
}

}  // namespace app
