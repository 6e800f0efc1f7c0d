#include "core/ui/StatisticsDlg.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/QtText.h"

namespace core::ui {

CStatisticsDlg::CStatisticsDlg(core::CDiscTree& treeRef, CStatisticsSubject what, const QString& nodeText,
                               QWidget* owner)
    : CJobDialog(kDialog, owner), tree(treeRef), subject(std::move(what))
{
    QString subjectText = nodeText;
    if (subject.ListMode()) {
        const std::string count[] = {std::to_string(subject.entries.size())};
        subjectText = components::Text(kEntriesText, count);
    }
    auto* subjectLabel = Numbered(new QLabel(subjectText, this), kSubject);
    subjectLabel->setTextFormat(Qt::PlainText);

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
    grid->addWidget(new QLabel(components::UnnumberedCaption(kDialog, 0), group), 0, 0);
    grid->addWidget(directories, 0, 1);
    grid->addWidget(new QLabel(components::UnnumberedCaption(kDialog, 1), group), 1, 0);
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
    // worker's end: it is stopped and waited for, so that it never outlives the tree. Its end,
    // queued to this dialog, is dropped with it.
    if (runner.Started()) {
        gate.Abort();
        gate.Resume();
        (void)runner.Join();
    }
}

void CStatisticsDlg::showEvent(QShowEvent* event)
{
    CDialogBase::showEvent(event);
    if (started)
        return;
    started = true;
    const bool running = runner.Start(
        [this] {
            core::CItemStatistics statistics(tree, &gate, [this](const core::CItemCounts& counts) { Counted(counts); });
            if (subject.ListMode())
                statistics.CountEntries(subject.entries);
            else if (tree.GetItem(subject.directory))
                statistics.CountThrough(subject.directory);
            Counted(statistics.Counts());
            return true;
        },
        [this](bool) { QMetaObject::invokeMethod(this, [this] { WorkerEnded(); }, Qt::QueuedConnection); });
    // Without a thread nothing was counted: the dialog ends as a stopped count does.
    if (!running) {
        gate.Abort();
        QMetaObject::invokeMethod(this, [this] { WorkerEnded(); }, Qt::QueuedConnection);
    }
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
    (void)runner.Join();
    finished = true;
    ShowCounts();
    Q_EMIT Ended();
    if (question.Open())
        return;  // the question's answer decides
    if (gate.Aborted()) {
        done(QDialog::Rejected);
        return;
    }
    OfferOk();
    ok->setFocus();
}

void CStatisticsDlg::OfferOk()
{
    cancel->hide();
    ok->show();
    ok->setDefault(true);
}

void CStatisticsDlg::closeEvent(QCloseEvent* event)
{
    if (!finished) {
        CJobDialog::closeEvent(event);
        return;
    }
    event->ignore();
    done(gate.Aborted() ? QDialog::Rejected : QDialog::Accepted);
}

void CStatisticsDlg::AskToStop()
{
    if (question.Open() || gate.Aborted())
        return;
    (void)question.Ask(this, gate);
    if (!finished)
        return;
    // The worker ended while the question was open.
    if (gate.Aborted())
        done(QDialog::Rejected);
    else
        OfferOk();
}

}  // namespace core::ui
