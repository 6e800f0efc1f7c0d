#include "core/ui/WaitDlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/QtText.h"

namespace core::ui {

CWaitDlg::CWaitDlg(const QString& caption, Worker work, QWidget* owner)
    : components::CJobDialog(kResource, owner), worker(std::move(work))
{
    setWindowTitle(caption);
    auto* cancel = Numbered(new QPushButton(components::Caption(kResource, 2), this), 2);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    setMinimumWidth(FromDialogUnits(160, 0).width());
    connect(cancel, &QPushButton::clicked, this, &CWaitDlg::reject);
}

CWaitDlg::~CWaitDlg()
{
    // Only reached with a running worker when the dialog is destroyed without having been shown
    // to its end: the worker is stopped and waited for, so that it never outlives what it uses.
    // Its end, queued to this dialog, is dropped with it.
    if (runner.Started()) {
        gate.Abort();
        (void)runner.Join();
    }
}

void CWaitDlg::showEvent(QShowEvent* event)
{
    components::CDialogBase::showEvent(event);
    if (started)
        return;
    started = true;
    const bool running = runner.Start([this] {
        worker(gate);
        return !gate.Aborted();
    }, [this](bool) { QMetaObject::invokeMethod(this, [this] { Ended(); }, Qt::QueuedConnection); });
    // Without a thread the operation has not run: the dialog ends as a cancelled one does.
    if (!running) {
        gate.Abort();
        QMetaObject::invokeMethod(this, [this] { Ended(); }, Qt::QueuedConnection);
    }
}

void CWaitDlg::Ended()
{
    completed = runner.Join();
    finished = true;
    if (!question.Open())
        done(Outcome());
}

int CWaitDlg::Outcome() const
{
    // A worker that failed on the way (an exception it let out) has not run to its end either.
    return completed && !gate.Aborted() ? QDialog::Accepted : QDialog::Rejected;
}

void CWaitDlg::closeEvent(QCloseEvent* event)
{
    if (!finished) {
        components::CJobDialog::closeEvent(event);
        return;
    }
    event->ignore();
    done(Outcome());
}

void CWaitDlg::AskToStop()
{
    if (question.Open() || gate.Aborted())
        return;
    (void)question.Ask(this, gate);
    if (finished)  // the worker ended while the question was open
        done(Outcome());
}

bool CWaitDlg::Run(const QString& caption, Worker work, QWidget* owner)
{
    CWaitDlg dialog(caption, std::move(work), owner);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace core::ui
