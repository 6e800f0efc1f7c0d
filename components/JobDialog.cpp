#include "components/JobDialog.h"

#include <QCloseEvent>

namespace components {

void CJobDialog::reject()
{
    if (JobRunning())
        AskToStop();
    else
        CDialogBase::reject();
}

void CJobDialog::closeEvent(QCloseEvent* event)
{
    if (!JobRunning()) {
        CDialogBase::closeEvent(event);
        return;
    }
    event->ignore();
    AskToStop();
}

}  // namespace components
