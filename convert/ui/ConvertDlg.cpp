#include "convert/ui/ConvertDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

#include "components/AboutDlg.h"
#include "components/FileChooser.h"
#include "components/IconComboBox.h"
#include "components/JobProgress.h"
#include "components/QtText.h"
#include "components/RelayedProgress.h"
#include "res/ui/Images.h"

namespace convert::ui {

namespace {

constexpr std::uint32_t kSourceNameTip = 61308;    // "要转换的源文件名"
constexpr std::uint32_t kTargetNameTip = 61309;    // "转换后的文件名"
constexpr std::uint32_t kSourceTypeTip = 61310;    // "选择原始光盘格式"
constexpr std::uint32_t kTargetTypeTip = 61311;    // "转换后的光盘格式"
constexpr std::uint32_t kOverwriteTip = 61312;     // "直接覆盖源文件，转换完成后自动将源文件改名"
constexpr std::uint32_t kSourceBrowseTip = 61313;  // "选取源文件"
constexpr std::uint32_t kTargetBrowseTip = 61314;  // "输入转换后的文件名称"
constexpr std::uint32_t kConvertTip = 61315;       // "开始转换"
constexpr std::uint32_t kPauseTip = 61325;         // "暂停当前的操作"
constexpr std::uint32_t kResumeTip = 61326;        // "继续当前的操作"
constexpr int kWindowIcon = 130;
constexpr int kBrowseIcon = 165;

// The file dialog's filter of one type, "Paragon CD Emulator (*.CDI *.cdi)": the description
// names its pattern already; this platform's names keep their case, so the lower-case form of the
// extension is offered as well.
QString FilterOf(const image::CImageType& row)
{
    QString name = components::FromSystem(row.description);
    if (const auto open = name.lastIndexOf(QLatin1Char('(')); open > 0)
        name = name.left(open).trimmed();
    const QString extension = components::FromSystem(row.extension);
    QString pattern = QStringLiteral("*.") + extension;
    if (extension.toLower() != extension)
        pattern += QStringLiteral(" *.") + extension.toLower();
    return name + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

QPushButton* Unautomatic(QPushButton* button)
{
    // No button answers the Enter key: the names are normalised only when their fields lose the
    // focus, which Enter would pass by.
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// An empty source is converted whole at its first step.
constexpr int kNoTotalPercent = 100;

// A raw image moved in place loses the framing of its sectors on the way and cannot be moved back;
// the conversion then finishes whatever is asked of it.
bool StopsOnlyAtItsEnd(const convert::CConvertJob& job)
{
    return job.inPlace && job.source && job.source->Geometry().sectorSize != image::kSectorBytes;
}

}  // namespace

CConvertDlg::CConvertDlg(host::IHost& hostRef, QWidget* owner)
    : CJobDialog(kDialog, owner),
      host(hostRef),
      converter(hostRef),
      relay(new QObject(this)),
      askLater(new QTimer(this))
{
    // The dialog shows percentages only: counts are handed over when the whole percentage changes.
    sink = std::make_unique<components::CRelayedProgress>(
        relay,
        components::CRelayedProgress::CReceivers{{}, [this](std::uint64_t bytes) { OnTotal(bytes); },
                                                 [this](std::uint64_t bytes) { OnAdvance(bytes); }},
        kNoTotalPercent, 0);
    askLater->setSingleShot(true);
    askLater->setInterval(0);
    connect(askLater, &QTimer::timeout, this, [this] {
        if (running)
            AskToStop();
    });
    const QIcon windowIcon = res::ui::Icon(kWindowIcon);
    if (!windowIcon.isNull())
        setWindowIcon(windowIcon);
    const QIcon browseIcon = res::ui::Icon(kBrowseIcon);
    const auto browseButton = [&](int id) {
        auto* button = Numbered(new QToolButton(this), id);
        if (browseIcon.isNull())
            button->setText(QStringLiteral("..."));
        else
            button->setIcon(browseIcon);
        button->setEnabled(false);
        return button;
    };
    const auto typeBox = [&](int id) {
        auto* combo = Numbered(new components::CIconComboBox(this), id);
        combo->setMinimumWidth(FromDialogUnits(170, 0).width());
        // The list shows every type without scrolling.
        combo->setMaxVisibleItems(16);
        return combo;
    };
    const auto nameField = [&](int id) {
        auto* field = Numbered(new QLineEdit(this), id);
        field->setEnabled(false);
        field->installEventFilter(this);
        return field;
    };
    const auto button = [&](int id) {
        return Numbered(Unautomatic(new QPushButton(components::Caption(kDialog, id), this)), id);
    };

    sourceType = typeBox(kSourceType);
    sourceName = nameField(kSourceName);
    sourceBrowse = browseButton(kSourceBrowse);
    overwrite = Numbered(new QCheckBox(components::Caption(kDialog, kOverwrite), this), kOverwrite);
    targetType = typeBox(kTargetType);
    targetName = nameField(kTargetName);
    targetBrowse = browseButton(kTargetBrowse);
    aboutButton = button(kAbout);
    helpButton = button(kHelp);
    convertButton = button(kConvert);
    pauseButton = button(kPause);
    resumeButton = button(kResume);
    closeButton = button(kClose);
    cancelButton = button(kCancel);
    convertButton->setEnabled(false);
    bar = Numbered(new QProgressBar(this), kProgress);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    percent = Numbered(new QLabel(QStringLiteral("0%"), this), kPercent);
    percent->setMinimumWidth(percent->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 4);
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // The two file groups, each a type row and a name row with its browse button.
    const auto group = [&](int index, int typeId, components::CIconComboBox* type, int nameId, QLineEdit* name,
                           QToolButton* browse) {
        auto* box = new QGroupBox(components::UnnumberedCaption(kDialog, static_cast<std::size_t>(index)), this);
        auto* grid = new QGridLayout(box);
        auto* typeLabel = new QLabel(components::Caption(kDialog, typeId), box);
        typeLabel->setBuddy(type);
        auto* nameLabel = new QLabel(components::Caption(kDialog, nameId), box);
        nameLabel->setBuddy(name);
        grid->addWidget(typeLabel, 0, 0);
        grid->addWidget(type, 0, 1, 1, 2);
        grid->addWidget(nameLabel, 1, 0);
        grid->addWidget(name, 1, 1);
        grid->addWidget(browse, 1, 2);
        grid->setColumnStretch(1, 1);
        return box;
    };
    auto* fields = new QVBoxLayout;
    fields->addWidget(group(0, kSourceType, sourceType, kSourceName, sourceName, sourceBrowse));
    fields->addWidget(overwrite);
    fields->addWidget(group(1, kTargetType, targetType, kTargetName, targetName, targetBrowse));

    // Pause and Resume take Convert's place, Cancel takes Close's: one of each set shows.
    auto* buttons = new QGridLayout;
    buttons->addWidget(aboutButton, 0, 0);
    buttons->addWidget(helpButton, 1, 0);
    buttons->setRowStretch(2, 1);
    buttons->addWidget(convertButton, 3, 0);
    buttons->addWidget(pauseButton, 3, 0);
    buttons->addWidget(resumeButton, 3, 0);
    buttons->addWidget(closeButton, 4, 0);
    buttons->addWidget(cancelButton, 4, 0);
    pauseButton->hide();
    resumeButton->hide();
    cancelButton->hide();

    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(buttons);
    auto* progressRow = new QHBoxLayout;
    progressRow->addWidget(bar, 1);
    progressRow->addWidget(percent);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(progressRow);
    // The progress row takes no room while it is hidden: the dialog shrinks and grows with it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    ShowProgressRow(false);

    FillTypes(sourceType);
    FillTypes(targetType);

    SetTip(sourceType, kSourceTypeTip);
    SetTip(targetType, kTargetTypeTip);
    SetTip(sourceName, kSourceNameTip);
    SetTip(targetName, kTargetNameTip);
    SetTip(overwrite, kOverwriteTip);
    SetTip(sourceBrowse, kSourceBrowseTip);
    SetTip(targetBrowse, kTargetBrowseTip);
    SetTip(convertButton, kConvertTip);
    SetTip(pauseButton, kPauseTip);
    SetTip(resumeButton, kResumeTip);

    connect(sourceType, &QComboBox::activated, this, &CConvertDlg::OnSourceChosen);
    connect(targetType, &QComboBox::activated, this, &CConvertDlg::OnTargetChosen);
    connect(overwrite, &QCheckBox::clicked, this, &CConvertDlg::OverwriteUpdate);
    connect(sourceBrowse, &QToolButton::clicked, this, &CConvertDlg::BrowseSource);
    connect(targetBrowse, &QToolButton::clicked, this, &CConvertDlg::BrowseTarget);
    connect(aboutButton, &QPushButton::clicked, this, &CConvertDlg::About);
    connect(helpButton, &QPushButton::clicked, this, &CConvertDlg::Help);
    connect(convertButton, &QPushButton::clicked, this, &CConvertDlg::Convert);
    connect(pauseButton, &QPushButton::clicked, this, &CConvertDlg::Pause);
    connect(resumeButton, &QPushButton::clicked, this, &CConvertDlg::Resume);
    connect(closeButton, &QPushButton::clicked, this, &CConvertDlg::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CConvertDlg::reject);
    sourceType->setFocus();
}

CConvertDlg::~CConvertDlg()
{
    // The children outlive this part of the dialog and may still lose the focus while they go.
    sourceName->removeEventFilter(this);
    targetName->removeEventFilter(this);
    if (running) {
        // The worker may be waiting for this thread to take a report or to answer one of the
        // host's questions: let those through (reports are no longer shown) until it has ended.
        closing = true;
        converter.Abort();
        LetWorkerEnd([this] { return endPending; });
        (void)converter.Finish();
    }
}

void CConvertDlg::SetStandalone(bool alone)
{
    standalone = alone;
    if (alone)
        setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowCloseButtonHint);
}

void CConvertDlg::FillTypes(components::CIconComboBox* combo)
{
    for (const image::CImageType& row : types.Rows()) {
        if (!row.Writable())
            continue;
        combo->InsertItem(-1, res::ui::Icon(static_cast<int>(row.icon & 0xFFFF)), components::FromSystem(row.description),
                          QString());
    }
    combo->setCurrentIndex(-1);
}

const image::CImageType* CConvertDlg::TypeOf(const components::CIconComboBox* combo) const
{
    if (combo->currentIndex() < 0)
        return nullptr;
    return types.FindByDescription(components::ToSystem(combo->currentText()));
}

QString CConvertDlg::Normalised(const image::CImageType& row, const QString& name) const
{
    const std::string typed = components::ToSystem(name);
    std::string stripped = types.StripImageExtensions(typed);
    if (!stripped.empty()) {
        // An extension typed in another case stays as typed: this file system tells "disc.fcd"
        // and "disc.FCD" apart, and the user meant the file they named.
        if (image::CImageTypeList::EndsWithExtension(row, typed))
            stripped += typed.substr(typed.size() - row.extension.size() - 1);
        else
            stripped += '.' + row.extension;
    }
    return components::FromSystem(stripped);
}

void CConvertDlg::SetNormalised(QLineEdit* field, const image::CImageType* row)
{
    if (!row)
        return;
    const QString text = Normalised(*row, field->text());
    if (text != field->text())
        field->setText(text);
}

void CConvertDlg::OnSourceChosen()
{
    if (running || sourceType->currentIndex() < 0)
        return;
    SourceNameUpdate();
    sourceBrowse->setEnabled(true);
    sourceName->setEnabled(true);
    sourceName->setFocus();
}

void CConvertDlg::SourceNameUpdate()
{
    if (running)
        return;
    SetNormalised(sourceName, TypeOf(sourceType));
    const int source = sourceType->currentIndex();
    if (source >= 0 && targetType->currentIndex() == source) {
        targetType->setCurrentIndex(-1);
        targetName->clear();
        targetName->setEnabled(false);
        targetBrowse->setEnabled(false);
        convertButton->setEnabled(false);
    }
    for (int i = 0; i < targetType->count(); ++i)
        targetType->EnableItem(i, i != source);
    OverwriteUpdate();
}

void CConvertDlg::OnTargetChosen()
{
    if (running || targetType->currentIndex() < 0)
        return;
    targetName->setEnabled(true);
    targetName->setFocus();
    OverwriteUpdate();
}

void CConvertDlg::OverwriteUpdate()
{
    if (running)
        return;
    const bool inPlace = overwrite->isChecked();
    targetName->setReadOnly(inPlace);
    targetBrowse->setEnabled(!inPlace && targetName->isEnabled());
    const image::CImageType* target = TypeOf(targetType);
    if (inPlace && target) {
        const QString text = Normalised(*target, sourceName->text());
        if (text != targetName->text())
            targetName->setText(text);
    }
    TargetNameUpdate();
}

void CConvertDlg::TargetNameUpdate()
{
    if (running)
        return;
    const image::CImageType* target = TypeOf(targetType);
    SetNormalised(targetName, target);
    convertButton->setEnabled(target && !targetName->text().isEmpty() && !sourceName->text().isEmpty());
    if (!bar->isHidden())
        ShowProgressRow(false);
}

bool CConvertDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == sourceName)
            SourceNameUpdate();
        else if (watched == targetName)
            TargetNameUpdate();
    } else if (watched == targetName && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return CDialogBase::eventFilter(watched, event);
}

void CConvertDlg::BrowseSource()
{
    const image::CImageType* row = TypeOf(sourceType);
    components::CFileRequest request;
    request.mode = components::CFileRequest::Mode::Open;
    if (row) {
        request.filter = FilterOf(*row);
        request.defaultSuffix = components::FromSystem(row->extension);
    }
    request.initialName = sourceName->text();
    const QString chosen = components::ChooseFile(this, request);
    if (chosen.isEmpty())
        return;
    sourceName->setText(chosen);
    OverwriteUpdate();
}

void CConvertDlg::BrowseTarget()
{
    const image::CImageType* row = TypeOf(targetType);
    components::CFileRequest request;
    request.mode = components::CFileRequest::Mode::Save;
    if (row) {
        request.filter = FilterOf(*row);
        request.defaultSuffix = components::FromSystem(row->extension);
    }
    request.initialName = targetName->text();
    const QString chosen = components::ChooseFile(this, request);
    // Its normalisation and the state of Convert follow when the field next loses the focus.
    if (!chosen.isEmpty())
        targetName->setText(chosen);
}

void CConvertDlg::About()
{
    components::CAboutDlg about(this);
    about.exec();
}

void CConvertDlg::Help()
{
    if (helpOpener)
        helpOpener();
}

void CConvertDlg::ShowProgressRow(bool show)
{
    bar->setVisible(show);
    percent->setVisible(show);
}

void CConvertDlg::SetBusy(bool busy)
{
    for (QWidget* control : {static_cast<QWidget*>(sourceType), static_cast<QWidget*>(targetType),
                             static_cast<QWidget*>(overwrite), static_cast<QWidget*>(sourceName),
                             static_cast<QWidget*>(sourceBrowse), static_cast<QWidget*>(targetName),
                             static_cast<QWidget*>(targetBrowse)})
        control->setEnabled(!busy);
    convertButton->setEnabled(false);
    convertButton->setVisible(!busy);
    pauseButton->setVisible(busy);
    resumeButton->hide();
    closeButton->setVisible(!busy);
    // In place there is no Cancel button; Esc and the close box still ask.
    cancelButton->setVisible(busy && !overwrite->isChecked());
    if (!busy && overwrite->isChecked()) {
        targetName->setEnabled(false);
        targetBrowse->setEnabled(false);
    }
    if (busy)
        pauseButton->setFocus();
    else
        closeButton->setFocus();
}

void CConvertDlg::Convert()
{
    if (running)
        return;
    const std::string source = components::ToSystem(sourceName->text());
    const std::string target = components::ToSystem(targetName->text());
    ShowProgressRow(true);
    const bool inPlace = overwrite->isChecked();
    std::unique_ptr<convert::CConvertJob> made = converter.MakeJob(source, target, inPlace);
    if (!made)
        return;
    made->progress = sink.get();
    convert::CConvertJob* const starting = made.get();
    cannotStop = false;
    totalKnown = false;
    cancelWanted = false;
    const bool started = converter.Start(std::move(made), [this](bool) {
        // Queued behind the last report, so the dialog has shown everything before it ends.
        QMetaObject::invokeMethod(relay, [this] { OnEnded(); }, Qt::QueuedConnection);
    });
    if (!started)
        return;
    job = starting;
    running = true;
    SetBusy(true);
    Q_EMIT Started();
}

void CConvertDlg::OnTotal(std::uint64_t bytes)
{
    if (closing)
        return;
    // The worker waits in this call: it has opened the source, so the geometry stands.
    if (job)
        cannotStop = StopsOnlyAtItsEnd(*job);
    totalKnown = true;
    bytesDone = 0;
    lastPercent = -1;
    bytesTotal = bytes;
    percent->setText(QStringLiteral("0%"));
    bar->setValue(0);
    // Asked to cancel before this was known: the question can now say what Yes will do. It opens
    // once this report has returned, from a timer rather than from within the worker's call.
    if (std::exchange(cancelWanted, false))
        askLater->start();
}

void CConvertDlg::OnAdvance(std::uint64_t bytes)
{
    if (closing)
        return;
    bytesDone += bytes;
    const int now = components::JobPercent(bytesDone, bytesTotal, kNoTotalPercent);
    if (now == lastPercent)
        return;
    lastPercent = now;
    bar->setValue(std::min(now, 100));
    percent->setText(QString::asprintf("%d%%", now));
    Q_EMIT PercentChanged(now);
}

void CConvertDlg::OnEnded()
{
    if (closing) {
        endPending = true;  // the destructor's wait is over
        return;
    }
    if (question.Open()) {
        // The worker was past its last step when the question opened: end once it is answered.
        endPending = true;
        return;
    }
    // The end-of-job rules: the new target keeps its name or goes, an in-place result is renamed.
    const bool converted = converter.Finish();
    job = nullptr;
    running = false;
    cannotStop = false;
    cancelWanted = false;
    SetBusy(false);
    Q_EMIT Ended(converted);
}

void CConvertDlg::Pause()
{
    if (!running)
        return;
    pauseButton->hide();
    resumeButton->show();
    resumeButton->setFocus();
    converter.Pause();
}

void CConvertDlg::Resume()
{
    if (!running)
        return;
    pauseButton->show();
    resumeButton->hide();
    pauseButton->setFocus();
    converter.Resume();
}

void CConvertDlg::AskToStop()
{
    if (question.Open())
        return;
    // In place, whether the conversion can stop is known once the worker has opened the source
    // and reports the total (before anything moves); the question waits for that.
    if (job && job->inPlace && !totalKnown) {
        cancelWanted = true;
        return;
    }
    pauseButton->show();
    resumeButton->hide();
    // Also a conversion paused before the question goes on: after No it runs, after Yes it stops.
    (void)question.Ask(this, job->gate, cannotStop ? kReallyAbortRawInPlace : kReallyAbort);
    if (endPending) {
        endPending = false;
        OnEnded();
    }
}

}  // namespace convert::ui
