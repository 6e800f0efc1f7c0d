#pragma once
// The wait dialog: runs one project operation on a worker thread while the user waits, with a
// single Cancel button. Cancel (the button, Esc, the close box) holds the worker at its next
// step through the pause gate while "确实要中止当前的操作吗？" is asked; Yes aborts the gate, and the
// dialog closes once the worker has ended either way. The worker must stop soon after an abort.

#include <QString>

#include <functional>

#include "components/JobDialog.h"
#include "components/JobProgress.h"
#include "core/JobGate.h"
#include "core/JobRunner.h"

class QCloseEvent;

namespace core::ui {

class CWaitDlg : public components::CJobDialog {
    Q_OBJECT
public:
    static constexpr int kResource = 219;

    using Worker = std::function<void(core::CJobGate& gate)>;
    CWaitDlg(const QString& caption, Worker worker, QWidget* owner);
    ~CWaitDlg() override;

    // True once the worker has ended; Cancelled whether the user asked it to stop.
    bool Finished() const { return finished; }
    bool Cancelled() const { return gate.Aborted(); }
    core::CJobGate& Gate() { return gate; }

    // Runs worker behind the dialog; true when it ran to its end without being cancelled (an
    // exception that leaves the worker ends it as failed).
    static bool Run(const QString& caption, Worker worker, QWidget* owner);

protected:
    void showEvent(QShowEvent* event) override;
    // The close box of an ended worker closes the dialog with its outcome.
    void closeEvent(QCloseEvent* event) override;
    bool JobRunning() const override { return !finished; }
    void AskToStop() override;

private:
    void Ended();
    int Outcome() const;

    Worker worker;
    core::CJobGate gate;
    core::CJobRunner runner;  // after the gate: it waits for the worker before the gate goes
    components::CStopQuestion question;
    bool started = false;
    bool finished = false;
    bool completed = false;  // the worker returned without an exception
};

}  // namespace core::ui
