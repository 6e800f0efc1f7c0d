#include "components/ToolBarEx.h"

#include <QActionEvent>
#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolButton>
#include <qdrawutil.h>

namespace components {

namespace {

// Paints the buttons' panels from their states alone: the bar turns auto-raise on for the flat look
// (the style then marks a button raised only under the mouse) and off for the raised look.
class CToolButtonStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element != PE_PanelButtonTool) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        const QPalette& colours = option->palette;
        const bool down = (option->state & State_Sunken) != 0;
        const bool on = (option->state & State_On) != 0;
        const bool raised = (option->state & State_Raised) != 0;
        if (on && !down) {
            // A checked button lies on the halftone of the face and the highlight.
            painter->fillRect(option->rect, colours.button());
            painter->fillRect(option->rect, QBrush(colours.color(QPalette::Light), Qt::Dense4Pattern));
        } else if (down || raised) {
            painter->fillRect(option->rect, colours.button());
        }
        if (down || on)
            qDrawShadePanel(painter, option->rect, colours, true, 1);
        else if (raised)
            qDrawShadePanel(painter, option->rect, colours, false, 1);
    }
};

QStyle* ButtonStyle()
{
    // One for the whole program; the application owns it, so it outlives every button.
    static QPointer<QStyle> style;
    if (!style) {
        style = new CToolButtonStyle;
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

CToolBarEx::CToolBarEx(QWidget* parent) : CToolBarEx(QString(), parent) {}

CToolBarEx::CToolBarEx(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
    setFont(SmallFont());
}

QFont CToolBarEx::SmallFont()
{
    QFont font = QApplication::font();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(std::max(7.0, font.pointSizeF() * 0.9));
    else if (font.pixelSize() > 0)
        font.setPixelSize(std::max(9, font.pixelSize() * 9 / 10));
    font.setWeight(QFont::Normal);
    return font;
}

void CToolBarEx::SetFlat(bool value)
{
    if (value == flat)
        return;
    flat = value;
    for (QAction* action : actions())
        Prepare(widgetForAction(action));
    updateGeometry();
    update();
    if (QWidget* around = parentWidget())
        around->update();
}

void CToolBarEx::actionEvent(QActionEvent* event)
{
    QToolBar::actionEvent(event);
    if (event->type() == QEvent::ActionAdded)
        Prepare(widgetForAction(event->action()));
}

void CToolBarEx::Prepare(QWidget* widget) const
{
    auto* button = qobject_cast<QToolButton*>(widget);
    if (!button)
        return;
    if (button->style() != ButtonStyle())
        button->setStyle(ButtonStyle());
    button->setAutoRaise(flat);
    button->update();
}

}  // namespace components
