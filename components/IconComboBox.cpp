/*
 * Draws a combo box's items itself and keeps disabled ones from staying chosen. Tips and disabled
 * flags live in the model under two extra roles, where the delegate, the key handling and the
 * index guard read them. A change of index reaches OnIndexChanged, which either remembers an
 * enabled choice or queues PutBackEnabledChoice to return to the remembered one. An event filter
 * on the open list handles typed characters and moves the tip with the mouse.
 */
#include "components/IconComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include "components/TipWnd.h"

namespace components {

namespace {

// These start above Qt::UserRole so that they do not collide with the roles Qt uses for text and
// icon.
constexpr int kTipRole = Qt::UserRole + 100;
constexpr int kDisabledRole = Qt::UserRole + 101;
constexpr int kIconSize = 16;
// A disabled item's text while the box itself is enabled.
const QColor kDisabledItemText(192, 192, 192);

// Paints one row from the palette, asking the box for the enabled state instead of relying on the
// style option. The box is also its parent, so the pointer stays good as long as the delegate
// lives.
class CIconItemDelegate : public QStyledItemDelegate {
public:
    explicit CIconItemDelegate(CIconComboBox* owner) : QStyledItemDelegate(owner), combo(owner) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QPalette& colours = option.palette;
        const bool itemEnabled = combo->IsItemEnabled(index.row());
        QColor back;
        QColor fore;
        // The order matters: a disabled box overrides everything, and a disabled item is tested
        // before selection so that it never gets the highlight colours.
        if (!combo->isEnabled()) {
            back = colours.color(QPalette::Button);
            fore = colours.color(QPalette::Disabled, QPalette::Text);
        } else if (!itemEnabled) {
            back = colours.color(QPalette::Active, QPalette::Base);
            fore = kDisabledItemText;
        } else if ((option.state & QStyle::State_Selected) != 0) {
            back = colours.color(QPalette::Active, QPalette::Highlight);
            fore = colours.color(QPalette::Active, QPalette::HighlightedText);
        } else {
            back = colours.color(QPalette::Active, QPalette::Base);
            fore = colours.color(QPalette::Active, QPalette::Text);
        }
        // The painter is shared with other rows, so its font and pen are put back at the end.
        painter->save();
        painter->fillRect(option.rect, back);
        const QRect iconRect(option.rect.left() + CIconComboBox::kIconLeft,
                             option.rect.top() + (option.rect.height() - kIconSize) / 2, kIconSize, kIconSize);
        const QIcon icon = qvariant_cast<QIcon>(index.data(Qt::DecorationRole));
        if (!icon.isNull())
            icon.paint(painter, iconRect);
        QRect textRect = option.rect;
        // QRect::right() is the last pixel inside, hence the + 1: in a row starting at 0 the icon
        // covers 2 to 17 and the text starts at 22.
        textRect.setLeft(iconRect.right() + 1 + CIconComboBox::kTextGap);
        painter->setFont(option.font);
        painter->setPen(fore);
        const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                                           textRect.width());
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
        if ((option.state & QStyle::State_HasFocus) != 0) {
            QStyleOptionFocusRect focus;
            // Copies just the common QStyleOption part, because the item's option and the focus
            // option are different derived types.
            focus.QStyleOption::operator=(option);
            focus.rect = option.rect;
            focus.backgroundColor = back;
            combo->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, combo);
        }
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int textWidth = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
        // Matches the layout in paint plus 4 pixels at the right, so a text 50 pixels wide asks
        // for 2 + 16 + 4 + 50 + 4 = 76.
        const int width = CIconComboBox::kIconLeft + kIconSize + CIconComboBox::kTextGap + textWidth + 4;
        return {width, std::max(kIconSize + 2, option.fontMetrics.height() + 4)};
    }

private:
    CIconComboBox* combo;
};

// Tells characters that search the list from keys that keep their usual meaning: shortcuts,
// control keys and the space bar are refused, Shift is allowed.
bool IsTypedCharacter(const QKeyEvent* event)
{
    if ((event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0)
        return false;
    const QString text = event->text();
    return text.size() == 1 && text.front().isPrint() && !text.front().isSpace();
}

}  // namespace

CIconComboBox::CIconComboBox(QWidget* parent) : QComboBox(parent), tip(new CTipWnd(this))
{
    setIconSize({kIconSize, kIconSize});
    setItemDelegate(new CIconItemDelegate(this));
    // Keys arrive at the view but mouse events at its viewport, so both need the filter.
    view()->installEventFilter(this);
    view()->viewport()->installEventFilter(this);
    connect(this, &QComboBox::currentIndexChanged, this, &CIconComboBox::OnIndexChanged);
}

CIconComboBox::~CIconComboBox() = default;

int CIconComboBox::InsertItem(int position, const QIcon& icon, const QString& text, const QString& tipText)
{
    // Any position outside 0 to count() means the end, not just -1.
    const int at = position < 0 || position > count() ? count() : position;
    insertItem(at, icon, text);
    setItemData(at, tipText, kTipRole);
    return at;
}

void CIconComboBox::EnableItem(int index, bool enabled)
{
    if (index < 0 || index >= count())
        return;
    // The flag is stored inverted, so an item that never had it set reads as enabled.
    setItemData(index, !enabled, kDisabledRole);
    // Without the model's enabled flag the list's own mouse and arrow-key handling passes the item
    // by; the guard on the chosen index catches every other way in.
    if (auto* items = qobject_cast<QStandardItemModel*>(model()))
        if (QStandardItem* item = items->item(index, modelColumn()))
            item->setEnabled(enabled);
}

bool CIconComboBox::IsItemEnabled(int index) const
{
    return index >= 0 && index < count() && !itemData(index, kDisabledRole).toBool();
}

QString CIconComboBox::ItemTip(int index) const
{
    return itemData(index, kTipRole).toString();
}

void CIconComboBox::OnIndexChanged(int index)
{
    // No choice at all is accepted too, and it clears the remembered one.
    if (index < 0 || IsItemEnabled(index)) {
        lastEnabled = index < 0 ? QPersistentModelIndex()
                                : QPersistentModelIndex(model()->index(index, modelColumn(), rootModelIndex()));
        return;
    }
    // Put the previous choice back only once this change has reached every listener, so that
    // they hear the two changes in their true order.
    if (checkQueued)
        return;
    // Several disabled choices before the event loop runs share a single queued check.
    checkQueued = true;
    QMetaObject::invokeMethod(this, &CIconComboBox::PutBackEnabledChoice, Qt::QueuedConnection);
}

void CIconComboBox::PutBackEnabledChoice()
{
    // Cleared first, so that a change made from here on can queue a new check.
    checkQueued = false;
    // By now the owner may have chosen an enabled item or none, and that choice stands.
    if (currentIndex() < 0 || IsItemEnabled(currentIndex()))
        return;
    // The remembered item may have been removed or disabled since; the box is then left with no
    // choice, and no activated signal follows.
    const int previous = lastEnabled.isValid() && IsItemEnabled(lastEnabled.row()) ? lastEnabled.row() : -1;
    setCurrentIndex(previous);
    if (previous < 0)
        return;
    // setCurrentIndex does not emit these two itself, so they are sent by hand as if the user had
    // chosen.
    Q_EMIT activated(previous);
    Q_EMIT textActivated(itemText(previous));
}

int CIconComboBox::TipItem() const
{
    // tipItem also holds an item without a tip text, so only a visible window counts.
    return tip->isVisible() ? tipItem : -1;
}

int CIconComboBox::MatchCharacter(const QString& character, int from) const
{
    const int items = count();
    for (int step = 1; step <= items; ++step) {
        // The search starts after from and tries from itself last: with 4 items and from 2 the
        // rows are 3, 0, 1, 2. A negative from starts at row 0, and an empty list never reaches
        // the division.
        const int row = ((from < 0 ? -1 : from) + step) % items;
        if (itemText(row).startsWith(character, Qt::CaseInsensitive))
            return row;
    }
    return -1;
}

void CIconComboBox::keyPressEvent(QKeyEvent* event)
{
    if (isEditable() || !IsTypedCharacter(event)) {
        QComboBox::keyPressEvent(event);
        return;
    }
    event->accept();
    const int match = MatchCharacter(event->text(), currentIndex());
    // The search is not carried on past a disabled match, and a match on the current item sends no
    // signals.
    if (match < 0 || match == currentIndex() || !IsItemEnabled(match))
        return;
    setCurrentIndex(match);
    Q_EMIT activated(match);
    Q_EMIT textActivated(itemText(match));
}

bool CIconComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (IsTypedCharacter(key)) {
            const int match = MatchCharacter(key->text(), view()->currentIndex().row());
            // In the open list this only moves the highlight; the box's own index stays as it is.
            if (match >= 0 && IsItemEnabled(match))
                view()->setCurrentIndex(model()->index(match, modelColumn(), rootModelIndex()));
            // Swallowed even without a match, so the view's own keyboard search does not act on
            // the character as well.
            return true;
        }
    } else if (watched == view()->viewport()) {
        if (event->type() == QEvent::MouseMove) {
            const QModelIndex under = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            ShowItemTip(under.isValid() ? under.row() : -1);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            ShowItemTip(-1);
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void CIconComboBox::ShowItemTip(int index)
{
    // Mouse moves within one item end here, so the tip is not shown again for each of them.
    if (index == tipItem)
        return;
    tipItem = index;
    const QString text = index >= 0 ? ItemTip(index) : QString();
    if (text.isEmpty()) {
        tip->HideTip();
        return;
    }
    // visualRect is in viewport coordinates, hence the mapping to the screen below. With 16-pixel
    // icons the tip starts 2 + 16 + 6 = 24 pixels from the item's left edge.
    const QRect item = view()->visualRect(model()->index(index, modelColumn(), rootModelIndex()));
    // Under the item, where its text starts.
    const QPoint at(item.left() + kIconLeft + iconSize().width() + kTipGap, item.bottom() + 1);
    tip->ShowTip(text, view()->viewport()->mapToGlobal(at));
}

void CIconComboBox::showPopup()
{
    // Forgets the last item, so that pointing at the same one in the newly opened list shows its
    // tip again.
    ShowItemTip(-1);
    QComboBox::showPopup();
}

void CIconComboBox::hidePopup()
{
    ShowItemTip(-1);
    QComboBox::hidePopup();
}

}  // namespace components
