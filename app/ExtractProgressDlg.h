#pragma once
// The explorer's progress dialog: an extraction or a save runs on a worker thread while the user's
// thread keeps the window painted and answers the worker's questions. The dialog appears only
// when the job is still running ShowDelay() milliseconds after its start, so a quick extraction
// shows none; until then the window takes no input. It shows the file being written, a bar of the
// bytes written against the whole, the elapsed and the remaining time, and Cancel (also Esc and
// the close box), which holds the worker at its next step while "确实要中止当前的操作吗？" is asked;
// Yes stops the job. The dialog closes by itself when the job has ended.
//
// The worker reports through CJobProgress, which the dialog reads on a timer: the worker never
// waits for the screen to report.

#include <QString>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "components/JobDialog.h"
#include "components/JobProgress.h"
#include "core/JobGate.h"

class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace app {

// What a job has done so far, written by its worker (or workers), read by the dialog.
class CJobProgress {
public:
    void SetTotal(std::uint64_t bytes);
    // The file at path (system code page) has written bytes so far; 0 when it begins.
    void FileWritten(const std::string& path, std::uint64_t written);
    // The file the job is writing now, the bytes done and the bytes in all.
    void Read(std::string& path, std::uint64_t& done, std::uint64_t& total) const;
    std::string LastFile() const;
    // The job's gate, handed to the tests' report hook.
    void SetGate(core::CJobGate* jobGate) { gate = jobGate; }

private:
    core::CJobGate* gate = nullptr;
    mutable std::mutex mutex;
    std::unordered_map<std::string, std::uint64_t> writtenOf;  // by file: what is already in done
    std::string current;
    std::uint64_t done = 0;
    std::uint64_t total = 0;
};

class CExtractProgressDlg : public components::CJobDialog {
    Q_OBJECT
public:
    static constexpr int kDialog = 234;
    static constexpr int kFileLine = 1326;
    static constexpr int kTimeLine = 1314;
    static constexpr int kProgress = 1005;
    static constexpr int kCancel = 2;

    // The job: it passes gate between its steps and reports to progress; its result is returned.
    using Job = std::function<bool(core::CJobGate& gate, CJobProgress& progress)>;

    // How long a job may run before its dialog appears (300 ms; tests change it; 0 shows it at once).
    static int& ShowDelay();
    // Called on the worker after each report, with the job's gate (tests hold a job with it).
    static std::function<void(core::CJobGate&, const std::string& path, std::uint64_t written)>& ReportHook();

    struct COutcome {
        bool result = false;     // the job's own result
        bool cancelled = false;  // the user stopped it
        bool shown = false;      // the dialog appeared
    };
    // Runs job behind the dialog, modal over owner, and returns when it has ended. cancellable:
    // whether Cancel is offered (a save runs to its end); title replaces the dialog's own; the
    // first line shows string lineText with the file being written in its place.
    static COutcome Run(QWidget* owner, const Job& job, bool cancellable = true, const QString& title = {},
                        std::uint32_t lineText = kExtractingLine);
    static constexpr std::uint32_t kExtractingLine = 61373;  // "正在提取文件“%s”"

    CExtractProgressDlg(QWidget* owner, bool cancellable);
    ~CExtractProgressDlg() override;

protected:
    bool JobRunning() const override { return running; }
    // Cancel: asks while the worker waits at its next step; Yes stops the job.
    void AskToStop() override;

private:
    void ShowProgress();

    core::CJobGate gate;
    CJobProgress progress;
    bool cancellable;
    std::uint32_t lineText = kExtractingLine;
    bool running = true;
    components::CStopQuestion question;
    bool cancelled = false;
    std::uint64_t startedAt = 0;  // milliseconds of a steady clock
    QLineEdit* fileLine;
    QLineEdit* timeLine;
    QProgressBar* bar;
    QPushButton* cancelButton;
    QTimer* timer;
};

}  // namespace app
