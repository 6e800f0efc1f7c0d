#include "core/ui/StatisticsDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/MessageBox.h"
#include "components/QtText.h"
#include "res/Captions.h"

namespace core::ui {

namespace {

QString CaptionText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CStatisticsDlg::CStatisticsDlg(core::CDiscTree& treeRef, CStatisticsSubject what, const QString& nodeText,
                               QWidget* owner)
    : CDialogBase(kDialog, owner), tree(treeRef), subject(std::move(what))
{
    QString subjectText = nodeText;
    if (subject.ListMode()) {
        const std::string count[] = {std::to_string(subject.entries.size())};
        subjectText = components::Text(kEntriesText, count);
    }
    auto* subjectLabel = Numbered(new QLabel(subjectText, this), kSubject);
    subjectLabel->setTextFormat(Qt::PlainText);

    const auto unnumbered = res::UnnumberedCaptions(kDialog);  // "目录数:", "文件数:"
    auto* group = new QGroupBox(this);
    const auto counter = [group](int id) {
        auto* label = Numbered(new QLabel(QStringLiteral("0"), group), id);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("0,000,000,000")) + 8);
        return label;
    };
    directories = counter(kDirectories);
    files = counter(kFiles);
    kilobytes = counter(kKilobytes);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(unnumbered.size() > 0 ? CaptionText(unnumbered[0]) : QString(), group), 0, 0);
    grid->addWidget(directories, 0, 1);
    grid->addWidget(new QLabel(unnumbered.size() > 1 ? CaptionText(unnumbered[1]) : QString(), group), 1, 0);
    grid->addWidget(files, 1, 1);
    grid->addWidget(Numbered(new QLabel(components::Caption(kDialog, 1015), group), 1015), 2, 0);
    grid->addWidget(kilobytes, 2, 1);
    grid->setColumnStretch(1, 1);

    // OK and Cancel stand in the same place: Cancel while counting, OK once the counts are final.
    ok = Numbered(new QPushButton(components::Caption(kDialog, 1), this), 1);
    cancel = Numbered(new QPushButton(components::Caption(kDialog, 2), this), 2);
    ok->hide();
    connect(ok, &QPushButton::clicked, this, &CStatisticsDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CStatisticsDlg::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(subjectLabel);
    layout->addWidget(group);
    layout->addLayout(buttons);
    setMinimumWidth(FromDialogUnits(150, 0).width());
}

CStatisticsDlg::~CStatisticsDlg()
{
    // Only reached with a running worker when the dialog goes without having been shown to the
    // worker's end: it is stopped and waited for, so that it never outlives the tree.
    if (thread.joinable()) {
        gate.Abort();
        gate.Resume();
        thread.join();
    }
}

void CStatisticsDlg::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    if (started)
        return;
    started = true;
    thread = std::thread([this] {
        core::CItemStatistics statistics(tree, &gate, [this](const core::CItemCounts& counts) { Counted(counts); });
        if (subject.ListMode())
            statistics.CountEntries(subject.entries);
        else if (tree.GetItem(subject.directory))
            statistics.CountThrough(subject.directory);
        Counted(statistics.Counts());
        QMetaObject::invokeMethod(this, [this] { WorkerEnded(); }, Qt::QueuedConnection);
    });
}

void CStatisticsDlg::Counted(const core::CItemCounts& counts)
{
    {
        std::lock_guard lock(countsMutex);
        latest = counts;
    }
    // One display update waits at a time: a fast count does not flood the window with them.
    if (!displayPending.exchange(true))
        QMetaObject::invokeMethod(this, [this] { ShowCounts(); }, Qt::QueuedConnection);
}

void CStatisticsDlg::ShowCounts()
{
    displayPending = false;
    {
        std::lock_guard lock(countsMutex);
        shown = latest;
    }
    directories->setText(QString::fromStdString(core::GroupedNumber(shown.directories)));
    files->setText(QString::fromStdString(core::GroupedNumber(shown.files)));
    kilobytes->setText(QString::fromStdString(core::GroupedNumber(shown.kilobytes)));
}

void CStatisticsDlg::WorkerEnded()
{
    if (thread.joinable())
        thread.join();
    finished = true;
    ShowCounts();
    Q_EMIT Ended();
    if (asking)
        return;  // the question's answer decides
    if (gate.Aborted()) {
        done(QDialog::Rejected);
        return;
    }
    cancel->hide();
    ok->show();
    ok->setDefault(true);
    ok->setFocus();
}

void CStatisticsDlg::reject()
{
    if (finished) {
        CDialogBase::reject();
        return;
    }
    Cancel();
}

void CStatisticsDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (finished) {
        done(gate.Aborted() ? QDialog::Rejected : QDialog::Accepted);
        return;
    }
    Cancel();
}

void CStatisticsDlg::Cancel()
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
    if (!finished)
        return;
    // The worker ended while the question was open.
    if (gate.Aborted()) {
        done(QDialog::Rejected);
    } else {
        cancel->hide();
        ok->show();
        ok->setDefault(true);
    }
}

}  // namespace core::ui
