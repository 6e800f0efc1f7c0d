#include "image/ui/BuildProgressDlg.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/QtText.h"
#include "components/RelayedProgress.h"

namespace image::ui {

namespace {

constexpr std::uint32_t kBuilt = 61226;        // "创建完成！"
constexpr std::uint32_t kFailed = 61227;       // "创建失败！"
constexpr std::uint32_t kCancelled = 62001;    // "已取消创建。"
constexpr std::uint32_t kPausedText = 62002;   // "已暂停。单击“继续”接着创建。"

// Counts are handed over when the whole percentage changes or a fifth of a second has passed: the
// dialog shows nothing finer, and a hand-over per file would cost the build more than its own work
// on a tree of small files.
constexpr std::uint64_t kCountInterval = 200;  // ms

}  // namespace

CBuildProgressDlg::CBuildProgressDlg(CBuildJob& buildJob, QWidget* mainWnd, CBuildProgressModel::Clock ticks)
    : CJobDialog(kDialog, mainWnd),
      job(buildJob),
      mainWindow(mainWnd),
      clock(std::move(ticks)),
      gate(buildJob.engine->Gate()),
      relay(new QObject(this))
{
    sink = std::make_unique<components::CRelayedProgress>(
        relay,
        components::CRelayedProgress::CReceivers{[this](const QString& text) { OnJobText(text); },
                                                 [this](std::uint64_t bytes) { OnTotal(bytes); },
                                                 [this](std::uint64_t bytes) { OnAdvance(bytes); }},
        0, kCountInterval);
    imageName = Numbered(components::MakeReadOnlyLine(this), kImageName);
    imageName->setMinimumWidth(FromDialogUnits(220, 0).width());
    timeLine = Numbered(components::MakeReadOnlyLine(this), kTimeLine);
    statusLine = Numbered(components::MakeReadOnlyLine(this), kStatusLine);
    bar = Numbered(new QProgressBar(this), kProgress);
    bar->setRange(0, 100);
    bar->setValue(0);

    const auto button = [this](int id) {
        return Numbered(new QPushButton(components::Caption(kDialog, id), this), id);
    };
    pauseButton = button(kPause);
    resumeButton = button(kResume);
    cancelButton = button(kCancel);
    closeButton = button(kClose);
    resumeButton->hide();
    closeButton->hide();
    closeButton->setEnabled(false);

    connect(pauseButton, &QPushButton::clicked, this, &CBuildProgressDlg::Pause);
    connect(resumeButton, &QPushButton::clicked, this, &CBuildProgressDlg::Resume);
    connect(cancelButton, &QPushButton::clicked, this, &CBuildProgressDlg::reject);
    connect(closeButton, &QPushButton::clicked, this, &CBuildProgressDlg::accept);

    // Pause and Resume share one place, Cancel and Close another: only one of each pair shows.
    auto* buttons = new QGridLayout;
    buttons->setColumnStretch(0, 1);
    buttons->addWidget(pauseButton, 0, 1);
    buttons->addWidget(resumeButton, 0, 1);
    buttons->addWidget(cancelButton, 0, 2);
    buttons->addWidget(closeButton, 0, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(imageName);
    layout->addWidget(timeLine);
    layout->addWidget(statusLine);
    layout->addWidget(bar);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    cancelButton->setFocus();
}

CBuildProgressDlg::~CBuildProgressDlg()
{
    if (worker.Started()) {
        // The worker may be waiting for this thread to take a report or to answer one of its own
        // questions: let those through (reports are no longer shown) until it has stopped.
        closing = true;
        gate.Abort();
        LetWorkerEnd([this] { return worker.Ended(); });
        (void)worker.Join();
    }
    if (mainWindow && !mainTitle.isEmpty())
        mainWindow->setWindowTitle(mainTitle);
}

void CBuildProgressDlg::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    if (!started)
        Start();
}

void CBuildProgressDlg::Start()
{
    started = true;
    mainTitle = mainWindow ? mainWindow->windowTitle() : QString();
    ownTitle = windowTitle();
    model = std::make_unique<CBuildProgressModel>(mainTitle.toStdString(), ownTitle.toStdString(), clock);
    const bool startedWorker = worker.Start(
        [this] {
            sink->Send([this] { OnStarted(); });
            return BuildThreadProc(job, *sink);
        },
        [this](bool built) {
            // Queued behind the last report, so the dialog has shown everything before it ends.
            QMetaObject::invokeMethod(relay, [this, built] { OnEnded(built); }, Qt::QueuedConnection);
        });
    running = true;
    // Without a thread the build has failed before it began, and ends as a failed build does.
    if (!startedWorker)
        QMetaObject::invokeMethod(relay, [this] { OnEnded(false); }, Qt::QueuedConnection);
}

void CBuildProgressDlg::OnStarted()
{
    if (closing)
        return;
    model->Started(job.imagePath);
    imageName->setText(components::FromUtf8(model->ImageNameLine()));
    // A long path shows its beginning, the name of the line, rather than its end.
    imageName->setCursorPosition(0);
    imageName->setToolTip(imageName->text());
}

void CBuildProgressDlg::OnJobText(const QString& text)
{
    if (closing)
        return;
    // While paused the line says so; the worker's last text comes back with Resume.
    if (model->Paused())
        statusBeforePause = text;
    else
        statusLine->setText(text);
}

void CBuildProgressDlg::OnTotal(std::uint64_t bytes)
{
    if (!closing)
        model->SetTotal(bytes);
}

void CBuildProgressDlg::OnAdvance(std::uint64_t bytes)
{
    if (closing)
        return;
    if (model->Advance(bytes))
        ShowPercent();
    ShowTimeLine();
}

void CBuildProgressDlg::ShowPercent()
{
    const int percent = model->Percent();
    bar->setValue(percent);
    if (mainWindow)
        mainWindow->setWindowTitle(components::FromUtf8(model->MainWindowTitle()));
    setWindowTitle(components::FromUtf8(model->DialogTitle()));
    Q_EMIT PercentChanged(percent);
}

void CBuildProgressDlg::ShowTimeLine()
{
    timeLine->setText(components::FromUtf8(model->TimeLine()));
}

void CBuildProgressDlg::OnEnded(bool succeeded)
{
    if (closing)
        return;
    if (question.Open()) {
        // The worker was past its last report when Cancel was pressed: end once it is answered.
        pendingEnd = succeeded ? 1 : 0;
        return;
    }
    // Posted after the worker's last call: it has returned or is about to.
    (void)worker.Join();
    running = false;
    if (!succeeded) {
        // A build the user stopped did not fail: it says so.
        const QString text = components::Text(cancelled ? kCancelled : kFailed);
        statusLine->setText(text);
        Q_EMIT StatusText(text);
        done(QDialog::Rejected);
        return;
    }
    const int before = model->Percent();
    model->Ended(true);
    if (model->Percent() != before)
        ShowPercent();
    ShowTimeLine();
    pauseButton->setEnabled(false);
    resumeButton->setEnabled(false);
    cancelButton->hide();
    closeButton->show();
    closeButton->setEnabled(true);
    closeButton->setDefault(true);
    const QString text = components::Text(kBuilt);
    statusLine->setText(text);
    Q_EMIT StatusText(text);
    closeButton->setFocus();
}

void CBuildProgressDlg::Pause()
{
    if (!running || model->Paused())
        return;
    model->Pause();
    pauseButton->hide();
    resumeButton->show();
    resumeButton->setFocus();
    gate.Pause();
    statusBeforePause = statusLine->text();
    statusLine->setText(components::Text(kPausedText));
}

void CBuildProgressDlg::Resume()
{
    if (!running || !model->Paused())
        return;
    model->Resume();
    pauseButton->show();
    resumeButton->hide();
    pauseButton->setFocus();
    statusLine->setText(statusBeforePause);
    gate.Resume();
}

void CBuildProgressDlg::AskToStop()
{
    if (question.Open())
        return;
    // A pause is the user's: the question neither ends it nor, answered No, lifts it. The clock
    // of a paused job has stopped already.
    const bool wasPaused = model->Paused();
    if (!wasPaused)
        model->AskingToCancel();
    if (question.Ask(this, gate, components::CStopQuestion::kReallyAbort, wasPaused))
        cancelled = true;
    else if (!wasPaused)
        model->CancelDeclined();
    if (pendingEnd >= 0) {
        const bool succeeded = pendingEnd == 1;
        pendingEnd = -1;
        OnEnded(succeeded);
    }
}

bool RunBuildDialog(CBuildJob& job, QWidget* mainWindow, std::function<void(const QString&)> statusText)
{
    CBuildProgressDlg dialog(job, mainWindow);
    if (statusText)
        QObject::connect(&dialog, &CBuildProgressDlg::StatusText, &dialog,
                         [&statusText](const QString& text) { statusText(text); });
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace image::ui
