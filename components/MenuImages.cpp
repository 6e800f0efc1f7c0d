/*
 * Finds the image of each menu command and draws it in the image column. AttachCommandImages and
 * UseMenuStyle walk the same menu tree, one setting icons on the actions and the other setting the
 * shared style on the menus. When a menu paints, drawControl lets the base style draw an item
 * without its icon and then adds frame and picture itself. Items without an icon stay wholly with
 * the base style.
 */
#include "components/MenuImages.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionMenuItem>
#include <qdrawutil.h>

#include "res/ui/Images.h"

namespace components {

namespace {

constexpr int kImageSize = 16;
// Where the image column of a menu item starts, as the common styles lay it out.
constexpr int kColumnLeft = 4;
constexpr int kMinimumColumn = 20;

QStyle* SharedMenuStyle()
{
    // The application owns the style. QPointer turns null when the style is deleted with it, so a
    // later call makes a new one and does not return a dangling pointer.
    static QPointer<QStyle> style;
    if (!style) {
        style = new CMenuStyle;
        style->setParent(qApp);
    }
    return style;
}

// Visits a menu before its sub-menus. A menu reached through two actions is visited twice, so
// visit must bear repetition.
template <class Visit>
void ForEachMenu(QMenu* menu, const Visit& visit, int depth = 0)
{
    // Menus are shallow; the bound only guards against a menu that contains itself.
    if (!menu || depth > 16)
        return;
    visit(menu);
    for (QAction* action : menu->actions())
        if (QMenu* sub = action->menu())
            ForEachMenu(sub, visit, depth + 1);
}

}  // namespace

int ActionCommand(const QAction* action)
{
    if (!action)
        return 0;
    bool number = false;
    int command = action->data().toInt(&number);
    // Zero and negative numbers count as none: data of 0 with the object name "120" gives 120.
    if (number && command > 0)
        return command;
    command = action->objectName().toInt(&number);
    return number && command > 0 ? command : 0;
}

bool SetCommandImage(QAction* action, int command)
{
    if (!action || command <= 0)
        return false;
    const QIcon image = res::ui::CommandIcon(command);
    // Setting a null icon would clear the one the action may already have.
    if (image.isNull())
        return false;
    action->setIcon(image);
    return true;
}

void AttachCommandImages(QMenu* menu)
{
    ForEachMenu(menu, [](QMenu* each) {
        for (QAction* action : each->actions())
            if (!action->isSeparator() && !action->menu())
                (void)SetCommandImage(action, ActionCommand(action));
    });
}

void UseMenuStyle(QMenu* menu)
{
    ForEachMenu(menu, [](QMenu* each) {
        // setStyle takes no ownership, so many menus can share one style. The comparison spares a
        // menu that already has it from being polished again.
        if (each->style() != SharedMenuStyle())
            each->setStyle(SharedMenuStyle());
    });
}

void CMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || !item || item->icon.isNull() ||
        (item->menuItemType != QStyleOptionMenuItem::Normal && item->menuItemType != QStyleOptionMenuItem::SubMenu)) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    // The base style draws the item without its image and check mark; the image and its frame
    // go into the same column here.
    QStyleOptionMenuItem bare(*item);
    bare.icon = QIcon();
    bare.checked = false;
    QProxyStyle::drawControl(element, &bare, painter, widget);

    const bool enabled = (item->state & State_Enabled) != 0;
    const bool checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    const bool highlighted = enabled && (item->state & State_Selected) != 0;
    // A maxIconWidth of 16 gives a column of 20, just enough for the 16-pixel image and the two
    // pixels its frame adds on each side.
    const int columnWidth = std::max(item->maxIconWidth, kMinimumColumn);
    // visualRect mirrors the column to the other side of the item in a right-to-left menu.
    const QRect column =
        visualRect(item->direction, item->rect,
                   QRect(item->rect.x() + kColumnLeft, item->rect.y(), columnWidth, item->rect.height()));
    QRect image(0, 0, kImageSize, kImageSize);
    image.moveCenter(column.center());
    const QRect frame = image.adjusted(-2, -2, 2, 2);
    const QPalette& colours = item->palette;
    painter->save();
    // Checked goes before highlighted. The patterned ground is left out under a highlight, which
    // it would otherwise cover.
    if (checked) {
        if (!highlighted)
            painter->fillRect(frame, QBrush(colours.color(QPalette::Light), Qt::Dense4Pattern));
        qDrawShadePanel(painter, frame, colours, true, 1);
    } else if (highlighted) {
        qDrawShadePanel(painter, frame, colours, false, 1);
    }
    // The picture is taken in Normal mode for disabled items too, because Embossed needs the real
    // colours and makes the disabled look itself.
    const QPixmap picture =
        item->icon.pixmap(QSize(kImageSize, kImageSize), QIcon::Normal, checked ? QIcon::On : QIcon::Off);
    painter->drawPixmap(image.topLeft(), enabled ? picture : Embossed(picture, colours));
    painter->restore();
}

QPixmap CMenuStyle::Embossed(const QPixmap& image, const QPalette& colours)
{
    if (image.isNull())
        return image;
    // This format is not premultiplied, so the grey test below sees the true colour of a
    // half-transparent pixel.
    const QImage source = image.toImage().convertToFormat(QImage::Format_ARGB32);
    QImage shape(source.size(), QImage::Format_ARGB32);
    shape.fill(Qt::transparent);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            // An opaque pixel of grey 128 joins the shape; a white one, or one with alpha below
            // 128, does not.
            const QRgb pixel = source.pixel(x, y);
            // The light pixels of an image vanish into the menu; the dark ones make its outline.
            if (qAlpha(pixel) >= 128 && qGray(pixel) < 192)
                shape.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    QImage result(source.width() + 1, source.height() + 1, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    const auto tinted = [&shape](const QColor& colour) {
        QImage copy = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&copy);
        // SourceIn keeps the alpha of the shape and replaces its colour, so the fill stays within
        // the outline.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(copy.rect(), colour);
        return copy;
    };
    // The light copy goes first, so the grey one covers it where they overlap and light shows only
    // along the lower right edges.
    painter.drawImage(1, 1, tinted(colours.color(QPalette::Light)));
    painter.drawImage(0, 0, tinted(colours.color(QPalette::Mid)));
    painter.end();
    return QPixmap::fromImage(result);
}

}  // namespace components
