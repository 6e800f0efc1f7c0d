#pragma once
// The progress dialog of a build. Showing it starts the job on a worker thread (a job runner); the worker's
// reports come back onto the user's thread as blocking calls (the worker waits until each is shown)
// and its end as a queued call after the last report. Pause holds the worker at its next report
// until Resume, the status line saying so meanwhile. Cancel asks first (holding the worker
// meanwhile); Yes aborts the engine's gate, No leaves the job running or paused as it was.
//
// A failed build ends the dialog with Rejected at once, and so does one the user cancelled, which
// says "已取消创建。" rather than "创建失败！"; a successful one
// shows Close and ends with Accepted when the user presses it. Esc, Cancel and the close box after
// the end give Rejected.

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "components/JobDialog.h"
#include "components/JobProgress.h"
#include "core/JobGate.h"
#include "core/JobRunner.h"
#include "image/BuildJob.h"

class QLineEdit;
class QProgressBar;
class QPushButton;

namespace components {
class CRelayedProgress;
}

namespace image::ui {

class CBuildProgressDlg : public components::CJobDialog {
    Q_OBJECT
public:
    static constexpr int kDialog = 141;
    static constexpr int kImageName = 1326;
    static constexpr int kTimeLine = 1314;
    static constexpr int kStatusLine = 1034;
    static constexpr int kProgress = 1005;
    static constexpr int kPause = 1130;
    static constexpr int kResume = 1131;
    static constexpr int kCancel = 2;
    static constexpr int kClose = 1;

    // mainWindow (may be null) owns the dialog and carries the percentage in its title while the
    // job runs. The job, with its engine, must outlive the dialog.
    CBuildProgressDlg(CBuildJob& job, QWidget* mainWindow,
                      CBuildProgressModel::Clock clock = &components::SteadyMilliseconds);
    // Puts the main window's title back. Destroyed while the job runs, it aborts the job and waits
    // for the worker to end.
    ~CBuildProgressDlg() override;

    // Whether the worker is running (started and its end not yet handled).
    bool Running() const { return running; }

Q_SIGNALS:
    // The main window's status bar is to show text (the job's end: "创建完成！" or "创建失败！").
    void StatusText(const QString& text);
    // The whole-number percentage shown by the bar changed.
    void PercentChanged(int percent);

protected:
    void showEvent(QShowEvent* event) override;
    bool JobRunning() const override { return running; }
    void AskToStop() override;

private:
    void Start();
    void OnStarted();
    void OnJobText(const QString& text);
    void OnTotal(std::uint64_t bytes);
    void OnAdvance(std::uint64_t bytes);
    void OnEnded(bool succeeded);
    void Pause();
    void Resume();
    void ShowPercent();
    void ShowTimeLine();

    CBuildJob& job;
    QPointer<QWidget> mainWindow;
    CBuildProgressModel::Clock clock;
    std::unique_ptr<CBuildProgressModel> model;
    core::CJobGate& gate;  // the engine's: the job pauses and stops through it
    std::unique_ptr<components::CRelayedProgress> sink;  // the worker's reports
    // The worker's calls are delivered to this object, so they can be let through by themselves
    // when the dialog goes away under a running job.
    QObject* relay;
    core::CJobRunner worker;
    bool started = false;
    bool running = false;
    components::CStopQuestion question;  // the cancel question
    bool cancelled = false;   // the user answered Yes to the cancel question
    bool closing = false;     // the destructor runs: reports are no longer shown
    int pendingEnd = -1;      // the end that arrived while the question was open (0 or 1)
    QString mainTitle, ownTitle;
    QString statusBeforePause;  // the worker's last text, shown again on Resume

    QLineEdit* imageName;
    QLineEdit* timeLine;
    QLineEdit* statusLine;
    QProgressBar* bar;
    QPushButton* pauseButton;
    QPushButton* resumeButton;
    QPushButton* cancelButton;
    QPushButton* closeButton;
};

// Runs the progress dialog of job modally over mainWindow; statusText receives the texts for the
// main window's status bar. True only when the build succeeded and the user closed the dialog
// with Close.
bool RunBuildDialog(CBuildJob& job, QWidget* mainWindow, std::function<void(const QString&)> statusText);

}  // namespace image::ui
