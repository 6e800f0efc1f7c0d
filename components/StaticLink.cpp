/*
 * Makes a label act as a link. A left press is accepted so that the release arrives, and the
 * release calls Open, which hands Target() to the custom opener if one is set and otherwise to the
 * desktop.
 */
#include "components/StaticLink.h"

#include <QApplication>
#include <QMouseEvent>

#include "components/QtText.h"
#include "platform/Process.h"

namespace components {

namespace {

CStaticLink::Opener& CustomOpener()
{
    static CStaticLink::Opener opener;
    return opener;
}

bool OpenThroughDesktop(const QString& target)
{
    // ShellOpen is given the target in the system code page, hence the conversion.
    return platform::Processes().ShellOpen(ToSystem(target));
}

}  // namespace

CStaticLink::CStaticLink(QWidget* parent) : CStaticLink(QString(), parent) {}

CStaticLink::CStaticLink(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // As plain text, a label with "<" or "&" in it is shown as it stands and not read as markup.
    setTextFormat(Qt::PlainText);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, LinkColour());
    setPalette(colours);
    setCursor(Qt::PointingHandCursor);
    setAutoFillBackground(false);
}

void CStaticLink::SetTarget(const QString& value)
{
    target = value;
}

QString CStaticLink::Target() const
{
    return target.isEmpty() ? text() : target;
}

void CStaticLink::SetOpener(Opener opener)
{
    CustomOpener() = std::move(opener);
}

bool CStaticLink::Open()
{
    const QString where = Target();
    const bool opened = CustomOpener() ? CustomOpener()(where) : OpenThroughDesktop(where);
    if (!opened) {
        QApplication::beep();
        return false;
    }
    visited = true;
    // Paints at once, without waiting for the event loop.
    repaint();
    return true;
}

void CStaticLink::mousePressEvent(QMouseEvent* event)
{
    // Taking the press is what brings the release here.
    if (event->button() == Qt::LeftButton) {
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void CStaticLink::mouseReleaseEvent(QMouseEvent* event)
{
    // A release outside the label opens nothing, so the user can still drag away from the link to
    // cancel the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        (void)Open();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

}  // namespace components
