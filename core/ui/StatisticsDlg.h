#pragma once
// The statistics of a part of the project: how many directories and files it holds and how many
// kilobytes they take (each file rounded up to whole KB). A worker counts while the dialog shows
// the counts growing; unread directories are read from the disk on the way and stay read, the
// document's modified flag untouched. Cancel (the button, Esc, the close box) holds the worker at
// its next item while "确实要中止当前的操作吗？" is asked; Yes stops it and the dialog closes once it has
// stopped. A count that ends on its own leaves the dialog open with OK in Cancel's place.

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "components/JobDialog.h"
#include "components/JobProgress.h"
#include "core/DiscTree.h"
#include "core/ItemStatistics.h"
#include "core/JobGate.h"
#include "core/JobRunner.h"

class QCloseEvent;
class QLabel;
class QPushButton;

namespace core::ui {

// What is counted: everything below directory (tree mode), or the entries themselves, each
// directory among them counted through (list mode, when entries is not empty).
struct CStatisticsSubject {
    std::uint32_t directory = 0;
    std::vector<std::uint32_t> entries;
    bool ListMode() const { return !entries.empty(); }
};

class CStatisticsDlg : public components::CJobDialog {
    Q_OBJECT
public:
    static constexpr int kDialog = 144;
    static constexpr int kSubject = 1047;
    static constexpr int kDirectories = 1023;
    static constexpr int kFiles = 1024;
    static constexpr int kKilobytes = 1025;
    static constexpr std::uint32_t kEntriesText = 61264;  // "%d 个文件/目录"

    // nodeText: what the tree shows for the directory (tree mode); list mode names the number of
    // entries instead. The tree must not be touched by anyone else until Ended has been emitted.
    CStatisticsDlg(core::CDiscTree& tree, CStatisticsSubject subject, const QString& nodeText, QWidget* owner = nullptr);
    ~CStatisticsDlg() override;

    bool Finished() const { return finished; }
    bool Cancelled() const { return gate.Aborted(); }
    core::CJobGate& Gate() { return gate; }
    // The counts shown.
    core::CItemCounts ShownCounts() const { return shown; }

Q_SIGNALS:
    // The worker has ended (cancelled or not): the tree is the window's again.
    void Ended();

protected:
    void showEvent(QShowEvent* event) override;
    // The close box of a finished count closes the dialog as OK does, unless it was stopped.
    void closeEvent(QCloseEvent* event) override;
    bool JobRunning() const override { return !finished; }
    void AskToStop() override;

private:
    void WorkerEnded();
    // The count is final: OK stands where Cancel stood.
    void OfferOk();
    // On the user's thread: the counts the worker reached so far.
    void ShowCounts();
    void Counted(const core::CItemCounts& counts);

    core::CDiscTree& tree;
    const CStatisticsSubject subject;
    core::CJobGate gate;
    core::CJobRunner runner;  // after the gate: it waits for the worker before the gate goes
    std::mutex countsMutex;
    core::CItemCounts latest;  // guarded by countsMutex
    std::atomic<bool> displayPending{false};
    core::CItemCounts shown;
    bool started = false;
    bool finished = false;
    components::CStopQuestion question;

    QLabel* directories;
    QLabel* files;
    QLabel* kilobytes;
    QPushButton* ok;
    QPushButton* cancel;
};

}  // namespace core::ui
