/*
 * Shows how full the chosen disc would be and keeps that figure current while the project is
 * edited. Recount either starts a worker or leaves a flag: pending when the tree may not be read,
 * again when a count is already running. The worker counts a snapshot and queues Finished on the
 * user's thread, which joins it, takes over the result and redraws through Show. Choosing another
 * disc only redraws, because the project's size does not depend on the disc.
 */
#include "app/CapacityMeter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLocale>
#include <QProgressBar>

#include "components/QtText.h"
#include "core/Settings.h"
#include "platform/Registry.h"

namespace app {

namespace {

constexpr std::uint32_t kCountingText = 62003;  // "正在计算光盘大小…"
constexpr std::uint32_t kMeterText = 62004;     // "%1 / %2"
constexpr std::uint32_t kFitsTip = 62005;       // "项目共 %1，所选光盘可容纳 %2。"
constexpr std::uint32_t kTooLargeTip = 62006;   // "项目共 %1，超出了所选光盘的容量 %2！"
constexpr int kSteps = 1000;
const QColor kOverColour{0xD0, 0x30, 0x30};

QString Filled(std::uint32_t id, const QString& first, const QString& second)
{
    // Both values go in with one arg call, so a percent sign inside the first is not taken for a
    // placeholder.
    return components::Text(id).arg(first, second);
}

}  // namespace

CCapacityMeter::CCapacityMeter(std::function<CProjectSizeSnapshot()> snapshotSource, std::function<bool()> mayReadTree,
                               QWidget* parentWidget)
    : QWidget(parentWidget), snapshot(std::move(snapshotSource)), mayRead(std::move(mayReadTree))
{
    setObjectName(QStringLiteral("capacity-meter"));
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("capacity"));
    bar->setRange(0, kSteps);
    bar->setValue(0);
    bar->setTextVisible(true);
    bar->setAlignment(Qt::AlignCenter);
    bar->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0000.0 MB / 0000.0 MB")) + 16);
    choice = new QComboBox(this);
    choice->setObjectName(QStringLiteral("capacity-choice"));
    for (const CDisc& entry : kDiscs)
        choice->addItem(components::Text(entry.name));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(bar);
    layout->addWidget(choice);

    const auto stored = platform::CRegistry::Instance().GetDWord(platform::Hive::CurrentUser, core::kBuilderKey,
                                                                 kSettingName);
    // The stored number is used as an index into kDiscs, so a missing value or one of 4 and above
    // falls back to the default disc.
    disc = stored && *stored < kDiscs.size() ? static_cast<int>(*stored) : kDefaultDisc;
    choice->setCurrentIndex(disc);
    // The activated signal comes only from the user's own choice, so SetDisc called from code
    // changes the box without writing the setting.
    connect(choice, &QComboBox::activated, this, [this](int index) {
        SetDisc(index);
        auto& registry = platform::CRegistry::Instance();
        registry.CreateKey(platform::Hive::CurrentUser, core::kBuilderKey);
        (void)registry.SetDWord(platform::Hive::CurrentUser, core::kBuilderKey, kSettingName,
                                static_cast<std::uint32_t>(disc));
    });
    Show();
}

CCapacityMeter::~CCapacityMeter()
{
    // The abort comes first so that the join need not wait for a full count; the join must end
    // before the members the worker uses are destroyed.
    gate.Abort();
    (void)runner.Join();
}

void CCapacityMeter::SetDisc(int index)
{
    if (index < 0 || index >= static_cast<int>(kDiscs.size()))
        return;
    disc = index;
    if (choice->currentIndex() != index)
        choice->setCurrentIndex(index);
    Show();
}

std::uint64_t CCapacityMeter::Limit() const
{
    return std::min(kDiscs[static_cast<std::size_t>(disc)].bytes, kFormatLimit);
}

void CCapacityMeter::Recount()
{
    if (mayRead && !mayRead()) {
        pending = true;
        return;
    }
    pending = false;
    // The flag holds one request however many changes arrive, so five edits during a count lead to
    // one further count, not five.
    if (runner.Started()) {
        again = true;
        return;
    }
    Start();
}

void CCapacityMeter::RecountIfPending()
{
    if (pending)
        Recount();
}

// Call only on the user's thread with no count running; Recount checks both conditions. An earlier
// result stays on show until the new one arrives.
void CCapacityMeter::Start()
{
    // The snapshot is a copy: the worker never sees the tree, which the user goes on editing.
    (void)runner.Start(
        [this, taken = snapshot()] {
            countedBytes = CountProjectBytes(taken, gate);
            return !gate.Aborted();
        },
        [this](bool) {
            if (gate.Aborted())
                return;  // the meter is going
            // Queued: handled on the user's thread, or dropped when the meter is gone by then (the
            // destructor waits for this thread before the object goes).
            QMetaObject::invokeMethod(this, [this] { Finished(); }, Qt::QueuedConnection);
        });
    Show();
}

void CCapacityMeter::Finished()
{
    // The join comes before Recount, which would otherwise find the runner still started and
    // merely set the flag again.
    const bool complete = runner.Join();
    if (again) {
        // The project changed meanwhile: this count is out of date already.
        again = false;
        Recount();
        return;
    }
    // A count that failed on the way (out of memory) leaves the last one standing.
    if (!complete)
        return;
    projectBytes = countedBytes;
    counted = true;
    Show();
    Q_EMIT Counted();
}

QString CCapacityMeter::FormatBytes(std::uint64_t bytes)
{
    constexpr double kMiB = 1024.0 * 1024.0;
    constexpr double kGiB = kMiB * 1024.0;
    const QLocale c = QLocale::c();
    // The unit is chosen before rounding: 1073741823 bytes show as "1024.0 MB", one byte more as
    // "1.00 GB".
    if (static_cast<double>(bytes) < kGiB)
        return c.toString(static_cast<double>(bytes) / kMiB, 'f', 1) + QStringLiteral(" MB");
    return c.toString(static_cast<double>(bytes) / kGiB, 'f', 2) + QStringLiteral(" GB");
}

QString CCapacityMeter::Text() const
{
    if (!counted)
        return components::Text(kCountingText);
    return Filled(kMeterText, FormatBytes(projectBytes), FormatBytes(kDiscs[static_cast<std::size_t>(disc)].bytes));
}

void CCapacityMeter::Show()
{
    const std::uint64_t limit = Limit();
    const double share = limit == 0 ? 0.0 : static_cast<double>(projectBytes) / static_cast<double>(limit);
    // The share is capped at 1, so an oversized project fills the bar and no more; 3 GiB against a
    // 4 GiB limit gives 0.75 and step 750.
    bar->setValue(counted ? static_cast<int>(std::min(share, 1.0) * kSteps) : 0);
    bar->setFormat(Text());
    // Starting from the widget's own palette each time lets the red vanish once the project fits
    // again.
    QPalette colours = palette();
    if (OverLimit()) {
        colours.setColor(QPalette::Highlight, kOverColour);
        colours.setColor(QPalette::HighlightedText, Qt::white);
        colours.setColor(QPalette::Text, kOverColour);
    }
    bar->setPalette(colours);
    const QString size = FormatBytes(projectBytes), room = FormatBytes(limit);
    bar->setToolTip(!counted ? Text() : Filled(OverLimit() ? kTooLargeTip : kFitsTip, size, room));
}

}  // namespace app
