/*
 * Shows a short text in a small framed window in the tooltip colours. ShowTip stores the text and
 * sizes the window by sizeHint before showing it.
 */
#include "components/TipWnd.h"

#include <QApplication>
#include <QPainter>

namespace components {

CTipWnd::CTipWnd(QWidget* owner) : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint)
{
    // The window the user works in stays active while the tip appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    setFont(QApplication::font());
    // The tooltip colours, also when the owner's palette says otherwise.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QApplication::palette().color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, QApplication::palette().color(QPalette::ToolTipText));
    setPalette(colours);
    setAutoFillBackground(true);
}

QSize CTipWnd::sizeHint() const
{
    // The flags must match those in paintEvent, or the measured size would not fit the drawn text.
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, 0, 0), Qt::AlignLeft | Qt::TextExpandTabs, text);
    return {bounds.width() + 2 * kMargin, bounds.height() + 2 * kMargin};
}

void CTipWnd::ShowTip(const QString& tip, const QPoint& globalPos)
{
    if (tip.isEmpty()) {
        HideTip();
        return;
    }
    text = tip;
    resize(sizeHint());
    move(globalPos);
    show();
    // A visible tip of unchanged size gets no paint event from resize() or show(), so the new text
    // needs this.
    update();
}

void CTipWnd::HideTip()
{
    hide();
}

void CTipWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // The outline reaches one pixel beyond the rectangle's width: 49 fills a window 50 wide.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.drawText(rect().adjusted(kMargin, kMargin, -kMargin, -kMargin), Qt::AlignLeft | Qt::TextExpandTabs, text);
}

}  // namespace components
