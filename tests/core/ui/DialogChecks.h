#pragma once
// Checks shared by the dialogs' tests.

#include <QAbstractButton>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include "components/DialogBase.h"

namespace testing_support {

// The labels and buttons of a shown dialog whose text does not fit the room the layout gave them.
inline QStringList CutOffTexts(const QWidget& dialog)
{
    QStringList cut;
    for (const QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisible() || (!qobject_cast<const QLabel*>(w) && !qobject_cast<const QAbstractButton*>(w)))
            continue;
        const QSize hint = w->sizeHint();
        if (w->width() < hint.width() || w->height() < hint.height())
            cut << w->objectName() + QLatin1Char(' ') + (qobject_cast<const QLabel*>(w) ? qobject_cast<const QLabel*>(w)->text()
                                                                                       : qobject_cast<const QAbstractButton*>(w)->text());
    }
    return cut;
}

// No opening animation and tips on, for every dialog of a test.
inline void QuietDialogs()
{
    components::DialogEnvironment().animate = false;
    components::DialogEnvironment().noTips = false;
}

}  // namespace testing_support
