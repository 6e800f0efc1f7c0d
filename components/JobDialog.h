#pragma once
// The base of a dialog that runs a job on a worker: while the job runs, Esc, a Cancel button wired
// to reject and the close box do not close the dialog but ask whether to stop the job
// (AskToStop); at any other time they close it as they close any dialog.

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
};

}  // namespace components
