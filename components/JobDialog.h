#pragma once
// The base of a dialog that runs a job on a worker: while the job runs, Esc, a Cancel button wired
// to reject and the close box do not close the dialog but ask whether to stop the job
// (AskToStop); at any other time they close it as they close any dialog.

#include <functional>

#include "components/DialogBase.h"

class QCloseEvent;

namespace components {

class CJobDialog : public CDialogBase {
    Q_OBJECT
public:
    using CDialogBase::CDialogBase;

    void reject() override;

protected:
    // The job runs: started, and its end not yet handled.
    virtual bool JobRunning() const = 0;
    // Asks whether to stop the job (see CStopQuestion in JobProgress.h); the job's end closes the
    // dialog or leaves it open, as the dialog decides.
    virtual void AskToStop() = 0;

    void closeEvent(QCloseEvent* event) override;

    // For the destructor of a dialog whose worker is stopping but may still wait for this thread
    // (to take a report or to answer a question of the host): lets those calls through, holding
    // the user's input back, until ended() is true. The worker's end must reach this thread as an
    // event (a queued call) once ended() holds, which wakes the wait.
    static void LetWorkerEnd(const std::function<bool()>& ended);
};

}  // namespace components
