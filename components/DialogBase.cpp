#include "components/DialogBase.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

#include "components/QtText.h"

namespace components {

CDialogEnvironment& DialogEnvironment()
{
    static CDialogEnvironment environment;
    return environment;
}

CDialogBase::CDialogBase(int id, QWidget* owner) : QDialog(owner), resourceId(id)
{
    setWindowTitle(Caption(id, 0));
    if (!DialogEnvironment().windowIcon.isNull())
        setWindowIcon(DialogEnvironment().windowIcon);
    // No "?" button: the dialogs have no context help.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    tipsActive = !DialogEnvironment().noTips;
}

CDialogBase::~CDialogBase()
{
    TellClosed();
}

void CDialogBase::SetTip(QWidget* control, std::uint32_t stringId)
{
    if (!control)
        return;
    const auto same =
        std::find_if(tips.begin(), tips.end(), [control](const CTip& tip) { return tip.control == control; });
    if (same != tips.end())
        same->stringId = stringId;
    else
        tips.push_back({control, stringId});
    control->setToolTip(tipsActive ? Text(stringId) : QString());
}

void CDialogBase::SetTipsActive(bool active)
{
    tipsActive = active;
    std::erase_if(tips, [](const CTip& tip) { return tip.control.isNull(); });
    for (const CTip& tip : tips)
        tip.control->setToolTip(active ? Text(tip.stringId) : QString());
}

QSize CDialogBase::FromDialogUnits(int width, int height) const
{
    const QFontMetrics metrics(font());
    // A dialog unit is a quarter of the average width of the Latin letters and an eighth of the
    // font's height; a CJK font's own average is nearer a whole ideograph and would double it.
    static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const int measured = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    const int charWidth = measured > 0 ? measured : 6;
    return {width * charWidth / 4, height * metrics.height() / 8};
}

void CDialogBase::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (shownOnce)
        return;
    shownOnce = true;
    CentreOnOwner();
    if (DialogEnvironment().animate)
        Animate();
    if (DialogEnvironment().opened) {
        toldOpened = true;
        DialogEnvironment().opened();
    }
}

void CDialogBase::done(int result)
{
    QDialog::done(result);
    TellClosed();
}

void CDialogBase::TellClosed()
{
    if (!toldOpened)
        return;
    toldOpened = false;
    if (DialogEnvironment().closed)
        DialogEnvironment().closed();
}

void CDialogBase::CentreOnOwner()
{
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    QRect frame = frameGeometry();
    frame.moveCenter(area.center());
    move(frame.topLeft());
}

void CDialogBase::Animate()
{
    // Grow from the centre to the full size in 200 ms.
    const QRect full = geometry();
    if (full.width() < 4 || full.height() < 4)
        return;
    QRect start(0, 0, full.width() / 4, full.height() / 4);
    start.moveCenter(full.center());
    // A dialog of fixed size could not shrink for the start, and would slide instead of growing:
    // its minimum size steps aside for the 200 ms.
    const QSize minimum = minimumSize();
    setMinimumSize(start.size().boundedTo(minimum));
    auto* animation = new QPropertyAnimation(this, "geometry", this);
    animation->setDuration(200);
    animation->setStartValue(start);
    animation->setEndValue(full);
    connect(animation, &QPropertyAnimation::finished, this, [this, minimum] { setMinimumSize(minimum); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace components
