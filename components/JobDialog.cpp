/*
 * Both ways out of the dialog first ask JobRunning(), so a running job turns either of them into a
 * question.
 */
#include "components/JobDialog.h"

#include <QCloseEvent>
#include <QCoreApplication>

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
    // Without ignore() the accepted event would close the dialog under its job.
    event->ignore();
    AskToStop();
}

void CJobDialog::LetWorkerEnd(const std::function<bool()>& ended)
{
    while (!ended())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeUserInputEvents);
}

}  // namespace components
