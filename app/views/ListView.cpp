/*
 * Shows one directory in a pane that switches between an icon view and a details view, both on one
 * model and one selection, so that a mode change keeps the chosen entries. Delegates and the
 * header draw what the styles do not: the tinted sort column, ghosted names, change marks and the
 * sort arrow. Mouse, drag, focus and menu events reach the pane through an event filter on the
 * views and their viewports; the filter handles some and lets the rest through. The two derived
 * panes build on this: one takes any local files dropped on it, the other takes a single file onto
 * a file entry and starts drags out of the window. Sorting is done by the model on a heading
 * click, not by the view.
 */
#include "app/views/ListView.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "res/ui/Images.h"

namespace views {

namespace {

constexpr int kAscendingIcon = 148;
constexpr int kDescendingIcon = 149;
// Painting and DefaultWidth both reserve this side plus the gap, 20 pixels, beside a heading;
// using other numbers in one of them would cut headings off.
constexpr int kArrowSide = 16;
constexpr int kArrowGap = 4;
// Cells of the icon modes: every entry gets the same, so that a directory of thousands lays out
// without measuring each name.
constexpr int kLargeCellWidth = 88;
constexpr int kSmallCellWidth = 180;
// The width of a Chinese character in the font that the default column widths were made for.
constexpr int kReferenceGlyph = 12;

// Falls back to the style's own arrow when the resource gives a null icon, so a sorted column
// keeps a visible sign.
QIcon Arrow(Qt::SortOrder order)
{
    QIcon icon = res::ui::Icon(order == Qt::AscendingOrder ? kAscendingIcon : kDescendingIcon);
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(order == Qt::AscendingOrder ? QStyle::SP_ArrowUp : QStyle::SP_ArrowDown);
    return icon;
}

}  // namespace

// ---- Drawing the entries ----

CEntryDelegate::CEntryDelegate(const QAbstractItemView* detailsView, QObject* parentObject)
    : QStyledItemDelegate(parentObject), details(detailsView)
{
}

void CEntryDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // The base call fills the option first and would overwrite an alignment set before it. Only
    // the large icon mode has its text under the icon; the list modes keep the model's alignment.
    QStyledItemDelegate::initStyleOption(option, index);
    if (const auto* list = qobject_cast<const QListView*>(option->widget); list && list->viewMode() == QListView::IconMode)
        option->displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
}

// Takes the size from the grid where there is one. With an 88 pixel cell the entry is 84 wide,
// which leaves a gap to its neighbour; in the small modes the width comes from the grid but the
// height stays natural. The details view is no QListView and gets the natural size.
QSize CEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QSize natural = QStyledItemDelegate::sizeHint(option, index);
    const auto* list = qobject_cast<const QListView*>(option.widget);
    if (!list || !list->gridSize().isValid())
        return natural;
    if (list->viewMode() == QListView::IconMode)
        return list->gridSize() - QSize(4, 4);
    return {list->gridSize().width() - 4, natural.height()};
}

// The background is filled before the base class paints, since the text and icon go on top of it.
// Hidden entries leave early because their name cell paints its own background.
void CEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (InDetails(option)) {
        if (index.column() == CDirectoryContentsModel::Name && index.data(HiddenRole).toBool()) {
            PaintHiddenName(painter, option, index);
            return;
        }
        // A selected row keeps the selection's colours.
        if (!(option.state & QStyle::State_Selected) && index.data(SortColumnRole).toBool())
            painter->fillRect(option.rect, CDirectoryContentsModel::kSortBackground);
    }
    QStyledItemDelegate::paint(painter, option, index);
}

void CEntryDelegate::PaintHiddenName(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt(option);
    // The call is virtual, so a derived delegate's additions, such as the change mark, appear on
    // hidden names too.
    initStyleOption(&opt, index);
    const QWidget* widget = opt.widget;
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const bool selected = (opt.state & QStyle::State_Selected) != 0;
    const bool focused = widget && widget->hasFocus();

    // Starts from the unselected colours; the sort column's tint shows only while the entry is not
    // selected.
    QColor background = index.data(SortColumnRole).toBool() ? CDirectoryContentsModel::kSortBackground
                                                            : opt.palette.color(QPalette::Base);
    QColor text = opt.palette.color(QPalette::ButtonText);
    // A selection in a focused view takes the highlight colours, one in an unfocused view just the
    // button colour behind unchanged text, so the two panes show which of them has the keyboard.
    if (selected && focused) {
        background = opt.palette.color(QPalette::Active, QPalette::Highlight);
        text = opt.palette.color(QPalette::Active, QPalette::HighlightedText);
    } else if (selected) {
        background = opt.palette.color(QPalette::Button);
    }
    painter->save();
    painter->fillRect(opt.rect, background);
    // The icon is the model's ghosted one, drawn as it is: not tinted as a selected icon would be.
    const QRect iconRect = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, widget);
    opt.icon.paint(painter, iconRect, opt.decorationAlignment, QIcon::Normal, QIcon::Off);
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    // The same margin that Qt's common style puts beside item text, so hidden names line up with
    // the names around them.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textArea = textRect.adjusted(margin, 0, -margin, 0);
    painter->setFont(opt.font);
    painter->setPen(text);
    painter->drawText(textArea, static_cast<int>(opt.displayAlignment),
                      opt.fontMetrics.elidedText(opt.text, Qt::ElideRight, textArea.width()));
    // The focus frame is the style's work in ordinary cells; as this cell bypasses the style's
    // item drawing, it has to be asked for separately.
    if (opt.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(opt);
        focus.rect = textRect;
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        focus.backgroundColor = background;
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    painter->restore();
}

// ---- The details heading ----

CSortHeader::CSortHeader(const CDirectoryContentsModel& contentsModel, QWidget* parentWidget)
    : QHeaderView(Qt::Horizontal, parentWidget), contents(contentsModel)
{
    setStretchLastSection(false);
    setHighlightSections(false);
    // Columns keep the widths they were given, however narrow.
    setMinimumSectionSize(0);
}

QIcon CSortHeader::SortIcon(int logicalIndex) const
{
    // A null icon stands for "not the sort column", and paintSection uses it to decide whether to
    // reserve room.
    return logicalIndex == contents.SortColumn() ? Arrow(contents.SortOrder()) : QIcon();
}

void CSortHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    initStyleOptionForIndex(&opt, logicalIndex);
    opt.rect = rect;
    // Indicator, text and icon are emptied after the heading is kept aside, so that the style
    // paints just the section's frame and background.
    opt.sortIndicator = QStyleOptionHeader::None;
    const QString heading = opt.text;
    opt.text.clear();
    opt.icon = QIcon();
    // The style draws the section; the text and the arrow after it are placed here, since the
    // style would put an icon before the text or the arrow at the section's far edge.
    painter->save();
    style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    painter->restore();

    QRect label = style()->subElementRect(QStyle::SE_HeaderLabel, &opt, this);
    // A heading set against the right edge keeps a gap to the heading beside it ("大小" "类型").
    if (opt.textAlignment & Qt::AlignRight)
        label.setRight(label.right() - kArrowGap * 2);
    const QIcon arrow = SortIcon(logicalIndex);
    if (!arrow.isNull())
        label.setRight(label.right() - kArrowSide - kArrowGap);
    const QFontMetrics metrics = fontMetrics();
    const QString shown = metrics.elidedText(heading, Qt::ElideRight, std::max(label.width(), 0));
    // The section's alignment is applied here, to a rectangle as wide as the elided text. The text
    // is then drawn flush left in it, and its right edge tells where the arrow goes.
    const QRect textRect = QStyle::alignedRect(layoutDirection(), opt.textAlignment,
                                               QSize(std::min(metrics.horizontalAdvance(shown), label.width()), label.height()), label);
    style()->drawItemText(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, opt.palette, isEnabled(), shown,
                          QPalette::ButtonText);
    if (!arrow.isNull()) {
        const QRect arrowRect(textRect.right() + 1 + kArrowGap, rect.center().y() - kArrowSide / 2, kArrowSide, kArrowSide);
        // Cut to the section, so that the arrow in a very narrow column does not spill over the
        // next heading.
        arrow.paint(painter, arrowRect.intersected(rect));
    }
}

// ---- The details view ----

CDetailsView::CDetailsView(const CDirectoryContentsModel& contentsModel, QWidget* parentWidget)
    : QTreeView(parentWidget), contents(contentsModel)
{
}

// Continues the sort column's tint from the last row to the bottom of the viewport, where no cell
// exists for the delegate to paint. It runs after the base class, which would otherwise paint over
// it.
void CDetailsView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    const int column = contents.SortColumn();
    if (header()->isSectionHidden(column))
        return;
    const int rows = contents.rowCount();
    // If the last row ends at pixel 199 in a viewport 300 high, the fill starts at 200 and is 100
    // high. An empty directory is filled from the top; rows that reach past the bottom leave a
    // height of 0 or less and nothing to do.
    const int top = rows > 0 ? visualRect(contents.index(rows - 1, column)).bottom() + 1 : 0;
    const QRect below(header()->sectionViewportPosition(column), top, header()->sectionSize(column),
                      viewport()->height() - top);
    if (below.height() <= 0)
        return;
    QPainter painter(viewport());
    painter.fillRect(below, CDirectoryContentsModel::kSortBackground);
}

// ---- The list pane ----

CListViewA::CListViewA(CDiscSource source, QWidget* parentWidget) : QWidget(parentWidget)
{
    model = new CDirectoryContentsModel(std::move(source), this);

    // Made first because its selection model, created by setModel, is the one the details view is
    // given below.
    iconView = new QListView(this);
    iconView->setModel(model);
    iconView->setResizeMode(QListView::Adjust);

    detailsView = new CDetailsView(*model, this);
    header = new CSortHeader(*model, detailsView);
    detailsView->setHeader(header);
    detailsView->setModel(model);
    // Has to follow setModel, which gives the view a fresh selection model of its own and would
    // undo the sharing. The current entry is shared along with the selection.
    detailsView->setSelectionModel(iconView->selectionModel());
    detailsView->setRootIsDecorated(false);
    detailsView->setItemsExpandable(false);
    detailsView->setUniformRowHeights(true);
    detailsView->setAllColumnsShowFocus(true);
    detailsView->setWordWrap(false);
    // The tree view sets these from its own sorting when it gets the header: set them after it.
    header->setSortIndicatorShown(false);
    header->setSectionsClickable(true);
    header->setSectionsMovable(true);
    // Sections exist only once the header has a model with columns, so the widths are set after
    // setModel and not when the header is made.
    for (int column = 0; column < CDirectoryContentsModel::ColumnCount; ++column)
        header->resizeSection(column, DefaultWidth(column));
    connect(header, &QHeaderView::sectionClicked, this, &CListViewA::ClickHeading);

    delegate = new CEntryDelegate(detailsView, this);
    // Both the view and its viewport are watched: keyboard focus arrives at the view, while mouse,
    // menu and drag events arrive at the viewport.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(iconView), static_cast<QAbstractItemView*>(detailsView)}) {
        view->setItemDelegate(delegate);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        // Renaming is started by its own command, never by a click or F2 here.
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->setTextElideMode(Qt::ElideRight);
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::activated, this, &CListViewA::Activated);
    }
    // One connection is enough for both views because they share the selection model.
    connect(iconView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CListViewA::SelectionChanged);

    stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(iconView);
    stack->addWidget(detailsView);
    // Last, since it uses the stack, both views and the header's pane as built above.
    SetMode(Details);
}

QAbstractItemView* CListViewA::CurrentView() const
{
    return mode == Details ? static_cast<QAbstractItemView*>(detailsView) : iconView;
}

// Brings the icon view into the given mode or raises the details view. An unknown style is ignored
// and leaves the present mode.
void CListViewA::SetMode(int lvStyle)
{
    if (lvStyle < LargeIcons || lvStyle > List)
        return;
    // Asked before the stack switches: hiding the focused view takes its focus away, and the
    // answer would be lost.
    const bool hadFocus = HasFocusInside();
    // The view mode and the movement switch the icon view's drags and drops off; they stay as set.
    const bool dragging = iconView->dragEnabled(), dropping = iconView->viewport()->acceptDrops();
    mode = lvStyle;
    // A row fits the taller of the font and the small icon plus 4 pixels: a font 14 high gives 20,
    // one 22 high gives 26.
    const int line = std::max(fontMetrics().height(), kArrowSide) + 4;
    switch (mode) {
    case LargeIcons:
        iconView->setViewMode(QListView::IconMode);
        // The view mode sets the flow and the wrapping only while nobody has set them: after the
        // list mode's top-to-bottom flow they have to be set back by hand.
        iconView->setFlow(QListView::LeftToRight);
        iconView->setWrapping(true);
        iconView->setMovement(QListView::Static);
        iconView->setIconSize(QSize(32, 32));
        // The icon, two lines of text and 12 pixels of spacing: with a font 14 high, 32 + 28 + 12
        // = 72.
        iconView->setGridSize(QSize(kLargeCellWidth, 32 + 2 * fontMetrics().height() + 12));
        iconView->setWordWrap(true);
        break;
    case SmallIcons:
        iconView->setViewMode(QListView::ListMode);
        iconView->setFlow(QListView::LeftToRight);
        iconView->setWrapping(true);
        iconView->setIconSize(QSize(16, 16));
        iconView->setGridSize(QSize(kSmallCellWidth, line));
        iconView->setWordWrap(false);
        break;
    case List:
        iconView->setViewMode(QListView::ListMode);
        // Entries run down and wrap into a new column at the bottom; the small icon mode above
        // differs just in running across first.
        iconView->setFlow(QListView::TopToBottom);
        iconView->setWrapping(true);
        iconView->setIconSize(QSize(16, 16));
        iconView->setGridSize(QSize(kSmallCellWidth, line));
        iconView->setWordWrap(false);
        break;
    default:
        break;
    }
    iconView->setUniformItemSizes(true);
    iconView->setResizeMode(QListView::Adjust);
    // Put back after the switch above, which may have changed them; without this, dragging would
    // stop working after a mode change.
    iconView->setDragEnabled(dragging);
    iconView->viewport()->setAcceptDrops(dropping);
    stack->setCurrentWidget(CurrentView());
    if (hadFocus)
        CurrentView()->setFocus();
    // The two views scroll separately, so the current entry may lie outside the visible part of
    // the one just raised.
    if (const QModelIndex current = CurrentView()->currentIndex(); current.isValid())
        CurrentView()->scrollTo(current);
}

void CListViewA::SetDirectory(std::uint32_t slot)
{
    model->SetDirectory(slot);
    // Emitted here as well as through the connection, because a selection model that is reset
    // along with its model clears itself without reporting it.
    Q_EMIT SelectionChanged();
}

void CListViewA::Refresh()
{
    model->Refresh();
    // The tint below the last row belongs to no cell, so it is repainted explicitly in case the
    // number of rows has changed.
    detailsView->viewport()->update();
    Q_EMIT SelectionChanged();
}

void CListViewA::ClickHeading(int column)
{
    if (column < 0 || column >= CDirectoryContentsModel::ColumnCount)
        return;
    // A click on a column sorted upwards turns it downwards; any other click sorts upwards. Three
    // clicks on Size, starting from Name, thus give ascending, descending, ascending.
    const bool turn = column == model->SortColumn() && model->SortOrder() == Qt::AscendingOrder;
    model->sort(column, turn ? Qt::DescendingOrder : Qt::AscendingOrder);
    header->viewport()->update();
    detailsView->viewport()->update();
}

// Serves the first layout and stored widths that are missing. A column outside the table gets 0; a
// negative one becomes huge in the cast and fails the same test.
int CListViewA::DefaultWidth(int column) const
{
    const auto at = static_cast<std::size_t>(column);
    if (at >= CDirectoryContentsModel::kDefaultWidths.size())
        return 0;
    // The default widths fit a font whose Chinese characters are 12 pixels wide: they grow with
    // the font in use, and a column always shows its whole heading beside the sort arrow.
    const QFontMetrics metrics = header->fontMetrics();
    // With a character 16 pixels wide the scale is 16 / 12, so the name column's 200 becomes 267
    // and the type column's 48 becomes 64. A smaller font does not shrink them, as the scale stays
    // at 1 or more.
    const double scale = std::max(1.0, metrics.horizontalAdvance(QChar(0x4E2D)) / double(kReferenceGlyph));
    int width = static_cast<int>(std::lround(CDirectoryContentsModel::kDefaultWidths[at] * scale));
    const QString heading = model->headerData(column, Qt::Horizontal).toString();
    const int margins = 2 * (header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 2);
    // Room for the arrow is counted in every column, since a click can make it the sort column.
    width = std::max(width, metrics.horizontalAdvance(heading) + margins + kArrowSide + kArrowGap);
    // A type name is several characters long ("纯文本文档"): the narrow type column takes six.
    if (column == CDirectoryContentsModel::Type)
        width = std::max(width, metrics.horizontalAdvance(QString(6, QChar(0x4E2D))) + margins);
    return width;
}

// Listed by logical column, whatever order the user has dragged them into, so that widths and
// order can be stored and restored independently.
std::array<int, 5> CListViewA::ColumnWidths() const
{
    std::array<int, 5> widths{};
    for (std::size_t column = 0; column < widths.size(); ++column)
        widths[column] = header->sectionSize(static_cast<int>(column));
    return widths;
}

// A width of 0 or less means none was stored and selects the default, so a column cannot be
// restored to an invisible width.
void CListViewA::SetColumnWidths(const std::array<int, 5>& widths)
{
    for (std::size_t column = 0; column < widths.size(); ++column)
        header->resizeSection(static_cast<int>(column),
                              widths[column] > 0 ? widths[column] : DefaultWidth(static_cast<int>(column)));
}

// The inverse view of the header: element 0 is the logical column shown leftmost.
std::array<int, 5> CListViewA::ColumnOrder() const
{
    std::array<int, 5> order{};
    for (std::size_t position = 0; position < order.size(); ++position)
        order[position] = header->logicalIndex(static_cast<int>(position));
    return order;
}

void CListViewA::SetColumnOrder(const std::array<int, 5>& order)
{
    std::array<int, 5> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // Accepts only a permutation of 0 to 4. A list such as 0, 0, 1, 2, 3 is dropped whole and the
    // present order stays, because moving by it would leave the columns in a jumble.
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != static_cast<int>(i))
            return;
    // Fills positions from the left; the column wanted next is at its place or to the right of it,
    // so finished positions are not disturbed. For 2, 0, 1, 3, 4 the first step moves column 2 to
    // the front and the others then already fit.
    for (std::size_t position = 0; position < order.size(); ++position)
        header->moveSection(header->visualIndex(order[position]), static_cast<int>(position));
}

// Gives the selected slots in the order of the rows shown, each once, not in the order they were
// selected.
std::vector<std::uint32_t> CListViewA::SelectedSlots() const
{
    // By ranges, not by index: selecting thousands of entries makes few ranges.
    std::vector<int> rows;
    // A range counts if it covers the name column, which stands for its row; ranges over other
    // columns alone would add rows twice or wrongly.
    for (const QItemSelectionRange& range : iconView->selectionModel()->selection())
        if (range.left() <= CDirectoryContentsModel::Name && range.right() >= CDirectoryContentsModel::Name)
            for (int row = range.top(); row <= range.bottom(); ++row)
                rows.push_back(row);
    // Sorting puts equal rows side by side, which std::unique needs to remove rows that lie in two
    // ranges.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<std::uint32_t> slots;
    slots.reserve(rows.size());
    for (const int row : rows)
        slots.push_back(model->Slot(row));
    return slots;
}

void CListViewA::SelectAll()
{
    const int rows = model->rowCount();
    // An empty directory has no last row, and row -1 would give an invalid index. One range over
    // all rows and columns is selected, which stays cheap for large directories.
    if (rows > 0)
        iconView->selectionModel()->select(
            QItemSelection(model->index(0, 0), model->index(rows - 1, CDirectoryContentsModel::ColumnCount - 1)),
            QItemSelectionModel::ClearAndSelect);
}

// Toggling the full range inverts each entry in one step and one change of selection, with the
// same guard for an empty directory.
void CListViewA::InvertSelection()
{
    const int rows = model->rowCount();
    if (rows > 0)
        iconView->selectionModel()->select(
            QItemSelection(model->index(0, 0), model->index(rows - 1, CDirectoryContentsModel::ColumnCount - 1)),
            QItemSelectionModel::Toggle);
}

// Compares with the application's focus widget, since focus normally sits on one of the inner
// views and not on this pane.
bool CListViewA::HasFocusInside() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

// Answers a double click or Enter from either view. For a file nothing is emitted; the slot is
// taken by row, so the column that was hit does not matter.
void CListViewA::Activated(const QModelIndex& at)
{
    if (at.isValid() && at.data(IsDirectoryRole).toBool())
        Q_EMIT DirectoryActivated(model->Slot(at.row()));
}

// The plain pane has no menu; derived panes override this. The event filter still swallows the
// menu event.
void CListViewA::EntryMenu(bool, QPoint) {}

// The viewports must accept drops for Qt to deliver drag events at all, and the flag makes the
// event filter act on them; one without the other has no effect.
void CListViewA::AcceptFileDrops()
{
    acceptFiles = true;
    iconView->viewport()->setAcceptDrops(true);
    detailsView->viewport()->setAcceptDrops(true);
}

void CListViewA::SetDelegate(CEntryDelegate* replacement)
{
    // Views do not own their delegates. Both are given the new one before the old is deleted, so
    // neither is left pointing at a dead object.
    iconView->setItemDelegate(replacement);
    detailsView->setItemDelegate(replacement);
    delete delegate;
    delegate = replacement;
    delegate->setParent(this);
}

QAbstractItemView* CListViewA::ViewOfViewport(const QObject* viewport) const
{
    if (viewport == iconView->viewport())
        return iconView;
    if (viewport == detailsView->viewport())
        return detailsView;
    return nullptr;
}

// Keeps the local files of a drag and drops other addresses, so a mixed drag gives a shorter list.
// Null data or data without URLs gives an empty one.
QStringList CListViewA::LocalPaths(const QMimeData* data)
{
    QStringList paths;
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths << url.toLocalFile();
    return paths;
}

// Returning true ends an event here; false passes it on to the view. Events of objects other than
// the viewports go to the base class, apart from the focus notice.
bool CListViewA::eventFilter(QObject* watched, QEvent* event)
{
    // Reported and then passed on, because the view itself still has to react to gaining the
    // focus.
    if (event->type() == QEvent::FocusIn && (watched == iconView || watched == detailsView)) {
        Q_EMIT FocusIn();
        return false;
    }
    QAbstractItemView* view = ViewOfViewport(watched);
    if (!view)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ContextMenu: {
        const auto* menu = static_cast<QContextMenuEvent*>(event);
        // A mouse menu belongs to the entry under the pointer. One called by the keyboard has no
        // useful position, so it belongs to the current entry.
        if (menu->reason() == QContextMenuEvent::Mouse) {
            EntryMenu(view->indexAt(menu->pos()).isValid(), menu->globalPos());
        } else {
            const QModelIndex current = view->currentIndex();
            // The current entry may have been deselected; the menu then counts as one for the
            // empty area and opens at the viewport's corner.
            const bool onEntry = current.isValid() && view->selectionModel()->isSelected(current);
            const QPoint at = onEntry ? view->visualRect(current).center() : QPoint(0, 0);
            EntryMenu(onEntry, view->viewport()->mapToGlobal(at));
        }
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        if (!acceptFiles)
            return false;
        // One cast serves all three events, as Qt's drag-enter and drag-move events derive from
        // the drop event.
        auto* drag = static_cast<QDropEvent*>(event);
        const QStringList paths = LocalPaths(drag->mimeData());
        if (paths.isEmpty())
            return false;  // not from the file manager: the view's own drag and drop
        // The files stay where they are: the project only notes their paths.
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        // Entering and moving are answered exactly like the drop, so the pointer shows beforehand
        // that it will be taken; the paths are reported once, at the drop.
        if (event->type() == QEvent::Drop)
            Q_EMIT FilesDropped(paths);
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

CListViewX::CListViewX(CDiscSource source, QWidget* parentWidget) : CListViewA(std::move(source), parentWidget)
{
    AcceptFileDrops();
}

void CListViewX::EntryMenu(bool onEntry, QPoint globalPos)
{
    // The second argument tells the two menus apart: 1 when opened on an entry, 2 on the empty
    // area.
    Q_EMIT ContextMenuRequested(kMenu, onEntry ? 1 : 2, globalPos);
}

// Adds a change mark to the name cell's icon. The function is asked at each painting, so marks
// appear or vanish with the state it reports, without a new delegate.
CMarkedEntryDelegate::CMarkedEntryDelegate(const QAbstractItemView* detailsView, std::function<bool()> shown,
                                           QObject* parent)
    : CEntryDelegate(detailsView, parent), marksShown(std::move(shown))
{
}

void CMarkedEntryDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    CEntryDelegate::initStyleOption(option, index);
    const int state = index.data(ChangeStateRole).toInt();
    // Cheap tests come before the callback and the pixmap work, since this runs for each cell
    // painted or measured.
    if (index.column() != CDirectoryContentsModel::Name || state == core::kUnchanged || !marksShown())
        return;
    // The mark stands to the left of the icon, as a state image does, at the small icons' size.
    const QSize iconSize = option->decorationSize;
    // At most 16 pixels, and less if the icon is lower, so that the mark cannot stick out of the
    // combined picture.
    const int mark = std::min(16, iconSize.height());
    const qreal ratio = option->widget ? option->widget->devicePixelRatioF() : 1.0;
    // For a 32 by 32 icon the picture is 48 by 32 with the mark at its lower left, from y = 16. On
    // a screen with ratio 2 it holds 96 by 64 device pixels, which keeps it sharp, while drawing
    // still uses the logical size.
    QPixmap both(QSize(mark + iconSize.width(), iconSize.height()) * ratio);
    both.setDevicePixelRatio(ratio);
    both.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed on; a pixmap must not be
        // copied into an icon while it is still being painted.
        QPainter painter(&both);
        // The state is added to a base number, so the mark icons must stay numbered in the order
        // of the change states.
        res::ui::Icon(205 + state).paint(&painter, QRect(0, iconSize.height() - mark, mark, mark));
        option->icon.paint(&painter, QRect(mark, 0, iconSize.width(), iconSize.height()));
    }
    option->icon = QIcon(both);
    // The wider size goes with the wider picture: with the old one the style would squeeze both
    // into the icon's place instead of moving the name to the right.
    option->decorationSize = QSize(mark + iconSize.width(), iconSize.height());
}

CListViewE::CListViewE(CDiscSource source, std::function<bool()> readOnlyNow, QWidget* parentWidget)
    : CListViewA(std::move(source), parentWidget), readOnly(std::move(readOnlyNow))
{
    // The delegate asks the pane's own readOnly each time, so marks are shown just while the image
    // can be changed. SetDelegate also disposes of the base pane's delegate.
    SetDelegate(new CMarkedEntryDelegate(DetailsView(), [this] { return !readOnly(); }, this));
    // Set directly and not through AcceptFileDrops: this class judges drags in its own filter, and
    // the base flag stays off.
    IconView()->viewport()->setAcceptDrops(true);
    DetailsView()->viewport()->setAcceptDrops(true);
}

// Finds the file entry that a dragged file would replace, or 0 when there is none. 0 is free for
// this because it is the disc's slot, which is not an entry of a list; path is written only on
// success.
std::uint32_t CListViewE::ReplaceTarget(const QAbstractItemView* view, QPoint pos, const QMimeData* dragged,
                                        QString& path) const
{
    const QStringList paths = LocalPaths(dragged);
    // Exactly one local path is taken, since one entry can have one replacement, and it must name
    // an existing file, not a folder.
    if (paths.size() != 1 || readOnly() || !QFileInfo(paths[0]).isFile())
        return 0;
    const QModelIndex at = view->indexAt(pos);
    if (!at.isValid())
        return 0;
    // The pointer may be over any column, so the roles are asked of the row's first cell.
    if (at.siblingAtColumn(0).data(IsDirectoryRole).toBool())
        return 0;
    path = paths[0];
    return at.siblingAtColumn(0).data(IndexRole).toUInt();
}

// Sees the viewport events before the base filter, remembers a press on a selected entry and turns
// it into a drag out once the pointer has moved far enough. Mouse events are otherwise passed on,
// so clicking works as usual.
bool CListViewE::eventFilter(QObject* watched, QEvent* event)
{
    QAbstractItemView* view = watched == IconView()->viewport()      ? static_cast<QAbstractItemView*>(IconView())
                              : watched == DetailsView()->viewport() ? static_cast<QAbstractItemView*>(DetailsView())
                                                                     : nullptr;
    if (!view)
        return CListViewA::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The view handles the press as ever (a press on one of several selected entries selects
        // it alone); the selection it had comes back if the press becomes a drag.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex at = view->indexAt(mouse->position().toPoint());
        // A press with Ctrl or Shift is left out, because there it changes the selection. The test
        // runs before the view sees the press, while the old selection is still in place.
        pressedOnSelection = mouse->button() == Qt::LeftButton && at.isValid() &&
                             view->selectionModel()->isSelected(at) && mouse->modifiers() == Qt::NoModifier;
        if (pressedOnSelection)
            selectionAtPress = view->selectionModel()->selection();
        pressedAt = mouse->position().toPoint();
        return false;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressedOnSelection || !(mouse->buttons() & Qt::LeftButton))
            return false;
        // Small shaking during a click stays below the platform's drag distance and must not start
        // a drag.
        if ((mouse->position().toPoint() - pressedAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        // Cleared before the signal, so that moves arriving during or after the drag do not start
        // a second one.
        pressedOnSelection = false;
        // By now the view has reduced the selection to the pressed entry; the saved one is put
        // back first, so that whoever handles the signal drags all the entries.
        view->selectionModel()->select(selectionAtPress, QItemSelectionModel::ClearAndSelect);
        Q_EMIT DragOutStarted();
        return true;
    }
    case QEvent::MouseButtonRelease:
        pressedOnSelection = false;
        return false;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // Qt gives a drag a source widget only when it began in this application, so a null source
        // means it came from another program.
        if (drop->source() != nullptr)
            return false;  // our own drag out: nothing to drop here
        QString path;
        const std::uint32_t slot = ReplaceTarget(view, drop->position().toPoint(), drop->mimeData(), path);
        // A refused move or drop is still consumed, or the view's own handling might accept it.
        // Past this point a drop has a real slot, since slot 0 gets through only on entering.
        if (slot == 0 && event->type() != QEvent::DragEnter) {
            drop->ignore();
            return true;
        }
        // Entering anywhere is let in, so that moving on to a file's entry can still be taken.
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (event->type() == QEvent::Drop)
            Q_EMIT FileDroppedOnEntry(slot, path);
        return true;
    }
    default:
        return CListViewA::eventFilter(watched, event);
    }
}

// Uses the same menu number on an entry and on the empty area, so the first argument is ignored.
void CListViewE::EntryMenu(bool, QPoint globalPos)
{
    Q_EMIT ContextMenuRequested(kMenu, 1, globalPos);
}

}  // namespace views
