#pragma once
// The builder's disc capacity meter, in the status bar: the project's image size against the disc
// the user means to write it to (CD 650 MB, CD 700 MB, DVD 4.7 GB, or the 4 GB that the image
// formats can hold at most), red once the project no longer fits, so that this shows before the
// build does. The size is worked out on a worker thread (see ProjectSize.h); the window never waits
// for it. The chosen disc is kept in the builder's settings.

#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

#include "app/ProjectSize.h"
#include "core/JobGate.h"
#include "core/JobRunner.h"

class QComboBox;
class QProgressBar;

namespace app {

class CCapacityMeter final : public QWidget {
    Q_OBJECT
public:
    struct CDisc {
        std::uint32_t name;   // string number
        std::uint64_t bytes;  // what it holds
    };
    // The formats' sizes and offsets are 32-bit: no image reaches 4 GiB, whatever the disc.
    static constexpr std::uint64_t kFormatLimit = std::uint64_t{1} << 32;
    static constexpr std::array<CDisc, 4> kDiscs{{
        {62007, 333000 * kSectorBytes},   // 74 minutes
        {62008, 360000 * kSectorBytes},   // 80 minutes
        {62009, 2295104 * kSectorBytes},  // single-layer DVD
        {62010, kFormatLimit},
    }};
    static constexpr int kDefaultDisc = 1;
    static constexpr const char* kSettingName = "DiscCapacity";

    // snapshot is taken on the user's thread; mayRead says whether the tree may be read now (no
    // job is changing it).
    CCapacityMeter(std::function<CProjectSizeSnapshot()> snapshot, std::function<bool()> mayRead,
                   QWidget* parent = nullptr);
    // Stops a count that is still running and waits for its worker.
    ~CCapacityMeter() override;

    // The project changed: count it again. While the tree may not be read the count waits for
    // RecountIfPending; while one runs, the next starts when it is done.
    void Recount();
    void RecountIfPending();

    bool Counting() const { return runner.Started(); }
    bool HasCount() const { return counted; }
    std::uint64_t ProjectBytes() const { return projectBytes; }
    int Disc() const { return disc; }
    void SetDisc(int index);
    // The smaller of the chosen disc and the formats' limit.
    std::uint64_t Limit() const;
    bool OverLimit() const { return counted && projectBytes > Limit(); }
    QString Text() const;

    // "123.4 MB" below one GiB, "4.38 GB" from there (binary units, as the desktop counts).
    static QString FormatBytes(std::uint64_t bytes);

Q_SIGNALS:
    void Counted();

private:
    void Start();
    void Finished();
    void Show();

    std::function<CProjectSizeSnapshot()> snapshot;
    std::function<bool()> mayRead;
    QProgressBar* bar;
    QComboBox* choice;
    core::CJobGate gate;      // aborted only when the meter goes
    core::CJobRunner runner;  // after the gate: it waits for the count before the gate goes
    std::uint64_t countedBytes = 0;  // the count's result: written by its worker, read after the join
    bool again = false;    // the project changed while a count ran
    bool pending = false;  // the project changed while the tree could not be read
    bool counted = false;
    std::uint64_t projectBytes = 0;
    int disc = kDefaultDisc;
};

}  // namespace app
