#include "app/ExtractProgressDlg.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>

#include "components/QtText.h"
#include "core/JobRunner.h"
#include "image/BuildJob.h"
#include "platform/CodePage.h"

namespace app {

namespace {

constexpr int kRefreshInterval = 100;  // ms between two looks at the worker's progress

}  // namespace

// ---- the worker's reports --------------------------------------------------------------------

void CJobProgress::SetTotal(std::uint64_t bytes)
{
    std::lock_guard lock(mutex);
    total = bytes;
}

void CJobProgress::FileWritten(const std::string& path, std::uint64_t written)
{
    // Each file's bytes enter the count once, however many workers write files side by side; a
    // file written again (a namesake's second extraction) counts from its start again.
    {
        std::lock_guard lock(mutex);
        std::uint64_t& counted = writtenOf[path];
        if (written < counted)
            counted = 0;
        done += written - counted;
        counted = written;
        current = path;
    }
    if (const auto& hook = CExtractProgressDlg::ReportHook(); hook && gate)
        hook(*gate, path, written);
}

void CJobProgress::Read(std::string& path, std::uint64_t& doneBytes, std::uint64_t& totalBytes) const
{
    std::lock_guard lock(mutex);
    path = current;
    doneBytes = done;
    totalBytes = total;
}

std::string CJobProgress::LastFile() const
{
    std::lock_guard lock(mutex);
    return current;
}

// ---- the dialog ------------------------------------------------------------------------------

int& CExtractProgressDlg::ShowDelay()
{
    static int delay = 300;
    return delay;
}

std::function<void(core::CJobGate&, const std::string&, std::uint64_t)>& CExtractProgressDlg::ReportHook()
{
    static std::function<void(core::CJobGate&, const std::string&, std::uint64_t)> hook;
    return hook;
}

CExtractProgressDlg::CExtractProgressDlg(QWidget* owner, bool canCancel)
    : CJobDialog(kDialog, owner), cancellable(canCancel), timer(new QTimer(this))
{
    progress.SetGate(&gate);
    fileLine = Numbered(components::MakeReadOnlyLine(this), kFileLine);
    fileLine->setMinimumWidth(FromDialogUnits(220, 0).width());
    timeLine = Numbered(components::MakeReadOnlyLine(this), kTimeLine);
    bar = Numbered(new QProgressBar(this), kProgress);
    bar->setRange(0, 100);
    bar->setValue(0);
    cancelButton = Numbered(new QPushButton(components::Caption(kDialog, kCancel), this), kCancel);
    cancelButton->setEnabled(cancellable);
    connect(cancelButton, &QPushButton::clicked, this, &CExtractProgressDlg::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(fileLine);
    layout->addWidget(timeLine);
    layout->addWidget(bar);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    startedAt = components::SteadyMilliseconds();
    connect(timer, &QTimer::timeout, this, &CExtractProgressDlg::ShowProgress);
    timer->start(kRefreshInterval);
}

CExtractProgressDlg::~CExtractProgressDlg() = default;

void CExtractProgressDlg::ShowProgress()
{
    std::string path;
    std::uint64_t doneBytes = 0, totalBytes = 0;
    progress.Read(path, doneBytes, totalBytes);
    const std::string named[] = {platform::FromSystem(path)};
    const QString line = path.empty() ? QString() : components::Text(lineText, named);
    if (fileLine->text() != line) {
        fileLine->setText(line);
        // A long path shows its end: the name of the file being written.
        fileLine->setCursorPosition(static_cast<int>(line.size()));
    }
    // A file written again counts again, so more than the whole can be done: the bar stops full.
    const int percent = std::min(100, components::JobPercent(doneBytes, totalBytes));
    if (totalBytes == 0) {
        bar->setRange(0, 0);  // still counting what there is to do
    } else {
        bar->setRange(0, 100);
        bar->setValue(percent);
    }
    const std::uint64_t elapsed = (components::SteadyMilliseconds() - startedAt) / 1000;
    timeLine->setText(components::FromUtf8(
        image::CBuildProgressModel::TimeLineText(percent, static_cast<std::uint32_t>(elapsed))));
}

void CExtractProgressDlg::AskToStop()
{
    if (cancelled || !cancellable)
        return;
    // The worker waits at its next step while the question is open, so nothing more is written
    // meanwhile; No lets it go on.
    if (question.Ask(this, gate)) {
        cancelled = true;
        cancelButton->setEnabled(false);
    }
}

CExtractProgressDlg::COutcome CExtractProgressDlg::Run(QWidget* owner, const Job& job, bool cancellable,
                                                       const QString& title, std::uint32_t lineText)
{
    COutcome outcome;
    CExtractProgressDlg dialog(owner, cancellable);
    dialog.lineText = lineText;
    if (!title.isEmpty())
        dialog.setWindowTitle(title);
    std::atomic<bool> ended{false};
    bool due = false;
    // Whatever wakes the loops below is delivered to this object of the user's thread.
    QObject relay;
    core::CJobRunner runner;
    const bool started = runner.Start(
        [&] { return job(dialog.gate, dialog.progress); },
        [&](bool) {
            ended.store(true);
            QMetaObject::invokeMethod(&relay, [] {}, Qt::QueuedConnection);
        });
    if (!started) {
        // No thread to be had: the job runs here, without its dialog, rather than not at all.
        outcome.result = core::RunWalled([&] { return job(dialog.gate, dialog.progress); });
        return outcome;
    }
    const int delay = ShowDelay();
    if (delay > 0) {
        QTimer::singleShot(delay, &relay, [&due] { due = true; });
        // Until the dialog appears the window paints and answers the worker's questions but takes
        // no input: a quick job is over before anyone could have clicked.
        LetWorkerEnd([&] { return ended.load() || due; });
    }
    if (delay <= 0 || !ended.load()) {
        outcome.shown = true;
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.ShowProgress();
        dialog.show();
        while (!ended.load())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    outcome.result = runner.Join();
    dialog.running = false;
    outcome.cancelled = dialog.cancelled;
    if (outcome.shown)
        dialog.done(outcome.result ? QDialog::Accepted : QDialog::Rejected);
    return outcome;
}

}  // namespace app
