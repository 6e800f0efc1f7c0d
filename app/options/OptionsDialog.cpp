/*
 * Builds the options dialog in one of two forms and moves values between its controls and the
 * settings. The constructor creates the controls, fills them from the settings and only then
 * connects them, so filling them in is not taken for a change by the user. OK copies the controls
 * back and, in the builder's form, hands the new filters to the disc tree. A date radio writes its
 * setting at once, so the format found at the start is kept for Cancel. The builder's own controls
 * stay null in the explorer's form and are reached only after builder has been tested.
 */
#include "app/options/OptionsDialog.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "components/QtText.h"

namespace app {

namespace {

constexpr std::uint32_t kDateTips[3] = {61251, 61252, 61253};  // "按“年-月-日”的方式显示日期" ...
constexpr std::uint32_t kIncludeHiddenTip = 61249;  // "是否包括具有隐藏属性的文件和目录"
constexpr std::uint32_t kIncludeSystemTip = 61250;  // "是否包括具有系统属性的文件和目录"
constexpr std::uint32_t kKeepNormalTip = 61371;     // "清除所有文件/目录在虚拟光盘中的隐藏/系统属性"
constexpr std::uint32_t kExtFilterTip = 61328;      // "不包括指定扩展名的文件。如：bak,tmp"
constexpr std::uint32_t kNoTipsTip = 61290;         // "关闭所有的按钮提示信息框"
constexpr std::uint32_t kNoConfirmTip = 61287;      // "不要弹出警示的确认窗口"
constexpr std::uint32_t kFlatToolBarTip = 61293;    // "显示平面式或按钮式的工具条"
constexpr std::uint32_t kStartupTip = 61254;        // "每次启动ZintraX时都显示虚拟光盘属性窗口"
constexpr std::uint32_t kWinXYTip = 61255;          // "保存并恢复窗口的位置和大小"
constexpr std::uint32_t kSendFCDTip = 61256;        // "将制作完成的虚拟光盘加入虚拟光盘文件列表"
constexpr std::uint32_t kVerifyBuildTip = 62126;    // "创建完成后读回虚拟光盘，逐一核对每个文件的内容"
constexpr std::uint32_t kJolietRRTip = 62140;       // "在虚拟光盘中加入 Joliet 和 Rock Ridge 目录树，..."

// The unnumbered captions of the builder's form, in their order in the caption table.
enum BuilderLabel : std::size_t { kDateGroup, kIncludeGroup, kExcludeGroup, kKBLabel };

// The leading number of text as "%d" reads it: blanks, an optional sign, digits; none when the
// text does not begin with a number.
std::optional<std::int32_t> LeadingNumber(const QString& text)
{
    const std::string bytes = text.toStdString();
    const char* begin = bytes.c_str();
    char* end = nullptr;
    // "12 KB" gives 12, and "5000000000" is held at 2147483647. A number too long even for long
    // long comes back as that type's own limit, so the clamp below still picks the right end.
    const long long value = std::strtoll(begin, &end, 10);
    // No digits were read, as with an empty box or "abc". A typed 0 moves end and so counts as a
    // number.
    if (end == begin)
        return std::nullopt;
    constexpr long long low = std::numeric_limits<std::int32_t>::min();
    constexpr long long high = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value < low ? low : value > high ? high : value);
}

QFrame* HorizontalLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

COptionsDialog::COptionsDialog(core::CBuilderSettings& settingsRef, core::CDiscTreeX& treeRef, QWidget* owner)
    : COptionsDialog(kBuilderDialog, settingsRef, &settingsRef, &treeRef, owner)
{
}

COptionsDialog::COptionsDialog(core::CSettings& settingsRef, QWidget* owner)
    : COptionsDialog(kExplorerDialog, settingsRef, nullptr, nullptr, owner)
{
}

// Both public constructors end here. The settings and the tree are kept by reference or pointer
// and written to on OK, so they have to outlive the dialog. builder and tree are either both set
// or both null, which is why accept tests builder alone before it uses tree.
COptionsDialog::COptionsDialog(int dialog, core::CSettings& settingsRef, core::CBuilderSettings* builderSettings,
                               core::CDiscTreeX* discTree, QWidget* owner)
    : CDialogBase(dialog, owner),
      settings(settingsRef),
      builder(builderSettings),
      tree(discTree),
      dateFormatBefore(settingsRef.DateFormat)
{
    if (builder)
        BuildBuilderForm();
    else
        BuildExplorerForm();
    Open();
    ConnectControls();
}

QCheckBox* COptionsDialog::CheckBox(int id)
{
    return Numbered(new QCheckBox(components::Caption(ResourceId(), id), this), id);
}

QRadioButton* COptionsDialog::Radio(int id)
{
    return Numbered(new QRadioButton(components::Caption(ResourceId(), id), this), id);
}

// Creates the builder's form from sizes in dialog units, which dx and dy turn into pixels. The
// controls start with the dialog as their parent and move into a group box when they are added to
// its layout. That move matters for the radios: Qt makes radios with the same parent exclude one
// another, so the date choice and the size choice stay independent.
void COptionsDialog::BuildBuilderForm()
{
    const auto dx = [this](int units) { return FromDialogUnits(units, 0).width(); };
    const auto dy = [this](int units) { return FromDialogUnits(0, units).height(); };
    const auto label = [](std::size_t i) { return components::UnnumberedCaption(kBuilderDialog, i); };

    // Date format, top left.
    auto* dateGroup = new QGroupBox(label(kDateGroup), this);
    auto* dateColumn = new QVBoxLayout(dateGroup);
    // The three ids are consecutive, 1028 to 1030, so i is the offset of the radio's id as well as
    // the DateFormat value it stores: 0 for year-month-day, 2 for day-month-year.
    for (int i = 0; i < 3; ++i) {
        dates[i] = Radio(kYearMonthDay + i);
        dateColumn->addWidget(dates[i]);
    }

    // Hidden and system items, top right; stripping the attributes only matters for what is included.
    auto* includeGroup = new QGroupBox(label(kIncludeGroup), this);
    auto* includeColumn = new QVBoxLayout(includeGroup);
    includeHidden = CheckBox(kIncludeHidden);
    includeSystem = CheckBox(kIncludeSystem);
    keepNormal = CheckBox(kKeepNormal);
    keepNormal->setEnabled(false);
    includeColumn->addWidget(includeHidden);
    includeColumn->addWidget(includeSystem);
    auto* keepNormalRow = new QHBoxLayout;
    keepNormalRow->addSpacing(dx(8));
    keepNormalRow->addWidget(keepNormal);
    includeColumn->addLayout(keepNormalRow);

    // Excluded extensions, bottom left.
    auto* excludeGroup = new QGroupBox(label(kExcludeGroup), this);
    auto* excludeColumn = new QVBoxLayout(excludeGroup);
    extFilter = Numbered(new QPlainTextEdit(this), kExtFilter);
    extFilter->setTabChangesFocus(true);
    // The edit's own size hint is a page of text; the frame around it decides instead.
    extFilter->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // With its size hint ignored the edit could shrink to almost nothing, so this minimum is what
    // keeps it usable.
    extFilter->setMinimumSize(FromDialogUnits(64, 26));
    excludeColumn->addWidget(extFilter);

    // Emptying, bottom right: the sizes only count when the question is not asked every time.
    auto* emptyGroup = new QGroupBox(this);
    auto* emptyColumn = new QVBoxLayout(emptyGroup);
    emptyPrompt = CheckBox(kEmptyPrompt);
    keepSize = Radio(kKeepSize);
    capSize = Radio(kCapSize);
    emptySize = Numbered(new QLineEdit(this), kEmptySize);
    emptySize->setFixedWidth(std::max(dx(22), emptySize->fontMetrics().horizontalAdvance(QStringLiteral("0000000"))));
    keepSize->setEnabled(false);
    capSize->setEnabled(false);
    emptySize->setEnabled(false);
    emptyColumn->addWidget(emptyPrompt);
    emptyColumn->addWidget(keepSize);
    auto* capRow = new QHBoxLayout;
    capRow->addWidget(capSize);
    capRow->addWidget(emptySize);
    capRow->addWidget(new QLabel(label(kKBLabel), this));
    capRow->addStretch(1);
    emptyColumn->addLayout(capRow);

    auto* groups = new QGridLayout;
    groups->setHorizontalSpacing(dx(3));
    groups->setVerticalSpacing(dy(4));
    groups->addWidget(dateGroup, 0, 0);
    groups->addWidget(includeGroup, 0, 1);
    groups->addWidget(excludeGroup, 1, 0);
    groups->addWidget(emptyGroup, 1, 1);
    // The content is 76 + 3 + 198 = 277 units wide, the same as the button row below: 53 + 50 + 75
    // + 50 + 49.
    groups->setColumnMinimumWidth(0, dx(76));
    groups->setColumnMinimumWidth(1, dx(198));
    groups->setColumnStretch(1, 1);

    // The plain options, the flat toolbar beside "no confirmation".
    noTips = CheckBox(kNoTips);
    noConfirm = CheckBox(kNoConfirm);
    flatToolBar = CheckBox(kFlatToolBar);
    startup = CheckBox(kStartup);
    winXY = CheckBox(kWinXY);
    sendFCD = CheckBox(kSendFCD);
    jolietRR = CheckBox(kJolietRR);
    verifyBuild = CheckBox(kVerifyBuild);
    auto* options = new QGridLayout;
    options->setContentsMargins(dx(7), 0, 0, 0);
    options->setColumnMinimumWidth(0, dx(161));
    options->addWidget(noTips, 0, 0);
    options->addWidget(noConfirm, 1, 0);
    options->addWidget(flatToolBar, 1, 1);
    options->addWidget(startup, 2, 0);
    options->addWidget(winXY, 3, 0);
    options->addWidget(sendFCD, 4, 0);
    options->addWidget(jolietRR, 5, 0, 1, 2);
    options->addWidget(verifyBuild, 6, 0, 1, 2);
    options->setColumnStretch(2, 1);

    QHBoxLayout* buttons = ButtonRow(kBuilderDialog, {53, 75, 49});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(dx(7), dy(7), dx(7), dy(7));
    // The dialog keeps to the size its layout asks for and the user cannot resize it, so the
    // minimum widths above help decide how wide it is.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(groups);
    layout->addLayout(options);
    layout->addWidget(HorizontalLine(this));
    layout->addLayout(buttons);

    for (int i = 0; i < 3; ++i)
        SetTip(dates[i], kDateTips[i]);
    SetTip(includeHidden, kIncludeHiddenTip);
    SetTip(includeSystem, kIncludeSystemTip);
    SetTip(keepNormal, kKeepNormalTip);
    SetTip(extFilter, kExtFilterTip);
    SetTip(noTips, kNoTipsTip);
    SetTip(noConfirm, kNoConfirmTip);
    SetTip(flatToolBar, kFlatToolBarTip);
    SetTip(startup, kStartupTip);
    SetTip(winXY, kWinXYTip);
    SetTip(sendFCD, kSendFCDTip);
    SetTip(jolietRR, kJolietRRTip);
    SetTip(verifyBuild, kVerifyBuildTip);
}

// The spaces serve as stretch factors, not as widths: they share out whatever width the two
// buttons leave, in that ratio. With {53, 75, 49} and 354 spare pixels the gaps are 106, 150 and
// 98.
QHBoxLayout* COptionsDialog::ButtonRow(int dialog, const std::array<int, 3>& spaces)
{
    // OK and Cancel with the spaces left, between and right of them in the original layout.
    auto* ok = Numbered(new QPushButton(components::Caption(dialog, 1), this), 1);
    auto* cancel = Numbered(new QPushButton(components::Caption(dialog, 2), this), 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(spaces[0]);
    buttons->addWidget(ok);
    buttons->addStretch(spaces[1]);
    buttons->addWidget(cancel);
    buttons->addStretch(spaces[2]);
    for (QPushButton* button : {ok, cancel})
        button->setMinimumSize(FromDialogUnits(50, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &COptionsDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &COptionsDialog::reject);
    return buttons;
}

// Has to create every control that Open, ConnectControls and accept use without testing builder. A
// new option shared by both forms is therefore added here as well as in BuildBuilderForm.
void COptionsDialog::BuildExplorerForm()
{
    const auto dx = [this](int units) { return FromDialogUnits(units, 0).width(); };
    const auto dy = [this](int units) { return FromDialogUnits(0, units).height(); };
    auto* dateGroup = new QGroupBox(components::UnnumberedCaption(kExplorerDialog, 0), this);
    dateGroup->setMinimumWidth(dx(89));
    auto* dateColumn = new QVBoxLayout(dateGroup);
    for (int i = 0; i < 3; ++i) {
        dates[i] = Radio(kYearMonthDay + i);
        dateColumn->addWidget(dates[i]);
    }

    flatToolBar = CheckBox(kFlatToolBar);
    noTips = CheckBox(kNoTips);
    noConfirm = CheckBox(kNoConfirm);
    winXY = CheckBox(kWinXY);
    auto* options = new QVBoxLayout;
    for (QCheckBox* box : {flatToolBar, noTips, noConfirm, winXY})
        options->addWidget(box);
    options->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(dx(10));
    top->addWidget(dateGroup);
    top->addLayout(options, 1);

    QHBoxLayout* buttons = ButtonRow(kExplorerDialog, {35, 53, 39});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(dx(7), dy(7), dx(7), dy(7));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addLayout(top);
    layout->addWidget(HorizontalLine(this));
    layout->addLayout(buttons);
    // 241 units less the two margins of 7 leave 227, which is what the button row adds up to: 35 +
    // 50 + 53 + 50 + 39.
    setMinimumWidth(dx(241));

    for (int i = 0; i < 3; ++i)
        SetTip(dates[i], kDateTips[i]);
    SetTip(flatToolBar, kFlatToolBarTip);
    SetTip(noTips, kNoTipsTip);
    SetTip(noConfirm, kNoConfirmTip);
    SetTip(winXY, kWinXYTip);
}

void COptionsDialog::Open()
{
    noTips->setChecked(settings.NoTips != 0);
    noConfirm->setChecked(settings.NoConfirm != 0);
    flatToolBar->setChecked(settings.FlatToolBar != 0);
    winXY->setChecked(settings.WinXY != 0);

    if (builder) {
        const bool prompt = builder->EmptyPrompt != 0;
        emptyPrompt->setChecked(prompt);
        keepSize->setEnabled(!prompt);
        capSize->setEnabled(!prompt);
        // A negative EmptySize stands for keeping the size, while 0 and above is a size to show in
        // the box. In the negative case the box stays empty and disabled, as it was built.
        if (builder->EmptySize < 0) {
            keepSize->setChecked(true);
        } else {
            capSize->setChecked(true);
            emptySize->setEnabled(!prompt);
            emptySize->setText(QString::number(builder->EmptySize));
        }
    }

    // A stored value outside 0 to 2 ticks no radio, and the test also guards the array index.
    // Unless the user then clicks a radio, that value is left as it is.
    if (settings.DateFormat >= 0 && settings.DateFormat < 3)
        dates[settings.DateFormat]->setChecked(true);

    if (builder) {
        startup->setChecked(builder->Startup != 0);
        sendFCD->setChecked(builder->SendFCD != 0);
        jolietRR->setChecked(builder->JolietRR != 0);
        verifyBuild->setChecked(builder->VerifyBuild != 0);
        // The stored flags mean "skip" and the boxes mean "include", so the sense is turned round
        // here and again in accept: a ScanHide of 0 ticks the box.
        includeHidden->setChecked(builder->ScanHide == 0);
        includeSystem->setChecked(builder->ScanSys == 0);
        if (includeHidden->isChecked() || includeSystem->isChecked()) {
            keepNormal->setEnabled(true);
            keepNormal->setChecked(builder->KeepNormal != 0);
        }
        extFilter->setPlainText(components::FromSystem(builder->ExtFilter));
    }

    SetTipsActive(settings.NoTips == 0);
}

void COptionsDialog::ConnectControls()
{
    for (int i = 0; i < 3; ++i)
        connect(dates[i], &QRadioButton::clicked, this, [this, i] {
            // Set before the signal goes out, so that a receiver redrawing its dates already finds
            // the new format in the settings.
            settings.DateFormat = i;
            dateClicked = true;
            Q_EMIT DateFormatChanged();
        });
    connect(noTips, &QCheckBox::clicked, this, [this](bool checked) { SetTipsActive(!checked); });
    connect(flatToolBar, &QCheckBox::clicked, this, [this](bool checked) { Q_EMIT FlatToolBarChanged(checked); });
    if (!builder)
        return;

    // scanChanged is set on every click and is not cleared again, so ticking a box and then
    // unticking it still counts as a change.
    for (QCheckBox* box : {includeHidden, includeSystem})
        connect(box, &QCheckBox::clicked, this, [this] {
            scanChanged = true;
            UpdateKeepNormal();
        });
    connect(extFilter, &QPlainTextEdit::textChanged, this, [this] { scanChanged = true; });
    connect(emptyPrompt, &QCheckBox::clicked, this, &COptionsDialog::UpdateEmptying);
    // These two need no test of emptyPrompt: the radios are disabled while it is ticked and cannot
    // be clicked.
    connect(keepSize, &QRadioButton::clicked, this, [this] { emptySize->setEnabled(false); });
    connect(capSize, &QRadioButton::clicked, this, [this] { emptySize->setEnabled(true); });
}

// Only the enabled state changes. The tick stays, so unticking both boxes and ticking one again
// brings back the earlier choice.
void COptionsDialog::UpdateKeepNormal()
{
    keepNormal->setEnabled(includeHidden->isChecked() || includeSystem->isChecked());
}

// The size box needs both conditions. Unticking the question while keepSize is selected enables
// the radios but leaves the box disabled.
void COptionsDialog::UpdateEmptying()
{
    const bool sizesApply = !emptyPrompt->isChecked();
    keepSize->setEnabled(sizesApply);
    capSize->setEnabled(sizesApply);
    emptySize->setEnabled(sizesApply && capSize->isChecked());
}

// Writes the controls to the settings before the base class closes the dialog, so the caller finds
// them in place afterwards. DateFormat is absent because the radios have stored it already.
void COptionsDialog::accept()
{
    settings.NoTips = noTips->isChecked() ? 1 : 0;
    settings.NoConfirm = noConfirm->isChecked() ? 1 : 0;
    settings.FlatToolBar = flatToolBar->isChecked() ? 1 : 0;
    settings.WinXY = winXY->isChecked() ? 1 : 0;

    if (builder) {
        builder->Startup = startup->isChecked() ? 1 : 0;
        builder->SendFCD = sendFCD->isChecked() ? 1 : 0;
        builder->JolietRR = jolietRR->isChecked() ? 1 : 0;
        builder->VerifyBuild = verifyBuild->isChecked() ? 1 : 0;
        builder->EmptyPrompt = emptyPrompt->isChecked() ? 1 : 0;
        if (!emptyPrompt->isChecked()) {
            // -1 is the value Open reads as keeping the size. If the box holds no number, the
            // previous EmptySize stays in force.
            if (keepSize->isChecked())
                builder->EmptySize = -1;
            else if (const auto size = LeadingNumber(emptySize->text()))
                builder->EmptySize = *size;
        }
        builder->ScanHide = includeHidden->isChecked() ? 0 : 1;
        builder->ScanSys = includeSystem->isChecked() ? 0 : 1;
        // With neither kind included the box is disabled, and the stored KeepNormal is left alone.
        if (includeHidden->isChecked() || includeSystem->isChecked())
            builder->KeepNormal = keepNormal->isChecked() ? 1 : 0;
        tree->SetScanFilter(builder->ScanHide != 0, builder->ScanSys != 0);
        builder->ExtFilter = components::ToSystem(extFilter->toPlainText());
        tree->SetExcludedExtensions(builder->ExtFilter);
    }
    CDialogBase::accept();
}

// FlatToolBar still has its old value here, since only accept writes it, so sending it again
// undoes a look that was tried out while the dialog was open.
void COptionsDialog::reject()
{
    settings.DateFormat = dateFormatBefore;
    Q_EMIT FlatToolBarChanged(settings.FlatToolBar != 0);
    CDialogBase::reject();
}

}  // namespace app
