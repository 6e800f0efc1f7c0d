#include "core/ui/WaitDlg.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/MessageBox.h"
#include "components/QtText.h"

namespace core::ui {

CWaitDlg::CWaitDlg(const QString& caption, Worker work, QWidget* owner)
    : components::CDialogBase(kResource, owner), worker(std::move(work))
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
    if (thread.joinable()) {
        gate.Abort();
        gate.Resume();
        thread.join();
    }
}

void CWaitDlg::showEvent(QShowEvent* event)
{
    components::CDialogBase::showEvent(event);
    if (started)
        return;
    started = true;
    thread = std::thread([this] {
        worker(gate);
        QMetaObject::invokeMethod(this, [this] { Ended(); }, Qt::QueuedConnection);
    });
}

void CWaitDlg::Ended()
{
    if (thread.joinable())
        thread.join();
    finished = true;
    if (!asking)
        done(gate.Aborted() ? QDialog::Rejected : QDialog::Accepted);
}

void CWaitDlg::reject()
{
    if (finished) {
        components::CDialogBase::reject();
        return;
    }
    Cancel();
}

void CWaitDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (finished) {
        done(gate.Aborted() ? QDialog::Rejected : QDialog::Accepted);
        return;
    }
    Cancel();
}

void CWaitDlg::Cancel()
{
    if (asking || gate.Aborted())
        return;
    gate.Pause();
    asking = true;
    const host::Answer answer = components::ShowMessageBox(this, components::Text(kReallyAbort), host::Buttons::YesNo,
                                                           host::Icon::Question, host::Answer::Yes);
    asking = false;
    if (answer == host::Answer::Yes)
        gate.Abort();
    gate.Resume();
    if (finished)  // the worker ended while the question was open
        done(gate.Aborted() ? QDialog::Rejected : QDialog::Accepted);
}

bool CWaitDlg::Run(const QString& caption, Worker work, QWidget* owner)
{
    CWaitDlg dialog(caption, std::move(work), owner);
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace core::ui
