#include "core/ui/PropertiesDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "components/MessageBox.h"
#include "components/QtText.h"
#include "core/Settings.h"

namespace core::ui {

namespace {

constexpr std::uint32_t kChangeNameTip = 61244;      // "决定是否修改指定对象的名称"
constexpr std::uint32_t kChangeDateTip = 61245;      // "决定是否修改指定对象的日期及时间"
constexpr std::uint32_t kSubdirectoriesTip = 61246;  // "决定是否修改包含在指定对象之内的文件和子目录的日期及时间"
constexpr std::uint32_t kNameTip = 61247;            // "为指定对象输入新的名称"
constexpr std::uint32_t kDateTip = 61248;            // "为指定对象输入新的日期和时间"
constexpr std::uint32_t kChangeSizeTip = 61322;      // "选中后可以修改空文件的大小"
constexpr std::uint32_t kSizeTip = 61323;            // "文件的大小。对于空文件可以输入新的字节数"

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Reads one "%d" as the C library does: blanks, an optional sign, at least one digit. Values far
// outside any date byte are held at a bound so that they never overflow.
bool ReadNumber(std::string_view& text, long& value)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.front() < '0' || text.front() > '9')
        return false;
    value = 0;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') {
        value = std::min(value * 10 + (text.front() - '0'), 1000000L);
        text.remove_prefix(1);
    }
    if (negative)
        value = -value;
    return true;
}

bool ReadLiteral(std::string_view& text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

std::optional<std::string> CheckedDateText(std::int32_t dateFormat, std::string_view typed)
{
    long n[6] = {};
    std::string_view rest = typed;
    bool ok = ReadNumber(rest, n[0]) && ReadLiteral(rest, '-') && ReadNumber(rest, n[1]) && ReadLiteral(rest, '-') &&
              ReadNumber(rest, n[2]);
    // The blank between date and time matches any run of blanks, none included, as in the C library.
    ok = ok && ReadNumber(rest, n[3]) && ReadLiteral(rest, ':') && ReadNumber(rest, n[4]) && ReadLiteral(rest, ':') &&
         ReadNumber(rest, n[5]);
    if (!ok)
        return std::nullopt;
    const int yearAt = dateFormat == kYearMonthDay ? 0 : 2;
    for (int i = 0; i < 6; ++i) {
        const long low = i == yearAt ? 1900 : 0;
        if (n[i] < low || n[i] > low + 255)
            return std::nullopt;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%02ld-%02ld-%02ld %02ld:%02ld:%02ld", n[0], n[1], n[2], n[3], n[4], n[5]);
    return std::string(text);
}

CPropertiesDlg::CPropertiesDlg(const core::CDiscTree& tree, std::span<const std::uint32_t> items, bool treeModeValue,
                               std::int32_t dateFormatValue, QWidget* owner)
    : CDialogBase(kDialog, owner), treeMode(treeModeValue), dateFormat(dateFormatValue)
{
    sourcePath = Numbered(new QLineEdit(this), kSourcePath);
    sourcePath->setReadOnly(true);
    sourcePath->setMinimumWidth(FromDialogUnits(180, 0).width());
    changeName = Numbered(new QCheckBox(components::Caption(kDialog, kChangeName), this), kChangeName);
    name = Numbered(new QLineEdit(this), kName);
    changeSize = Numbered(new QCheckBox(components::Caption(kDialog, kChangeSize), this), kChangeSize);
    size = Numbered(new QLineEdit(this), kSize);
    changeAttributes = Numbered(new QCheckBox(components::Caption(kDialog, kChangeAttributes), this), kChangeAttributes);
    normal = Numbered(new QRadioButton(components::Caption(kDialog, kNormal), this), kNormal);
    hidden = Numbered(new QRadioButton(components::Caption(kDialog, kHidden), this), kHidden);
    // Its unnumbered captions: "字节", then the group's title.
    auto* dateGroup = new QGroupBox(components::UnnumberedCaption(kDialog, 1), this);
    changeDate = Numbered(new QCheckBox(dateGroup), kChangeDate);
    date = Numbered(new QLineEdit(dateGroup), kDate);
    subdirectories = Numbered(new QCheckBox(components::Caption(kDialog, kIncludeSubdirectories), dateGroup),
                              kIncludeSubdirectories);

    auto* sourceLabel = new QLabel(components::Caption(kDialog, kSourcePath), this);
    sourceLabel->setBuddy(sourcePath);
    auto* grid = new QGridLayout;
    grid->addWidget(sourceLabel, 0, 0);
    grid->addWidget(sourcePath, 0, 1, 1, 3);
    grid->addWidget(changeName, 1, 0);
    grid->addWidget(name, 1, 1, 1, 3);
    grid->addWidget(changeSize, 2, 0);
    grid->addWidget(size, 2, 1, 1, 2);
    grid->addWidget(new QLabel(components::UnnumberedCaption(kDialog, 0), this), 2, 3);
    grid->addWidget(changeAttributes, 3, 0);
    grid->addWidget(normal, 3, 1);
    grid->addWidget(hidden, 3, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);

    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(changeDate);
    dateRow->addWidget(date, 1);
    auto* dateLayout = new QVBoxLayout(dateGroup);
    dateLayout->addLayout(dateRow);
    dateLayout->addWidget(subdirectories);

    auto* buttons = new QDialogButtonBox(this);
    auto* ok = Numbered(buttons->addButton(components::Caption(kDialog, 1), QDialogButtonBox::AcceptRole), 1);
    Numbered(buttons->addButton(components::Caption(kDialog, 2), QDialogButtonBox::RejectRole), 2);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPropertiesDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPropertiesDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(dateGroup);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    Fill(tree, items);

    // Every change starts unticked, its fields disabled until it is ticked.
    subdirectories->setChecked(includeSubdirectories);
    name->setEnabled(false);
    size->setEnabled(false);
    date->setEnabled(false);
    subdirectories->setEnabled(false);
    normal->setEnabled(false);
    hidden->setEnabled(false);
    connect(changeName, &QCheckBox::toggled, name, &QLineEdit::setEnabled);
    connect(changeSize, &QCheckBox::toggled, size, &QLineEdit::setEnabled);
    connect(changeAttributes, &QCheckBox::toggled, this, [this](bool on) {
        normal->setEnabled(on);
        hidden->setEnabled(on);
    });
    connect(changeDate, &QCheckBox::toggled, this, &CPropertiesDlg::DateToggled);
    date->installEventFilter(this);
    // The first change that can be asked for, rather than the source path nobody types into.
    (changeName->isEnabled() ? changeName : changeAttributes)->setFocus();

    SetTip(changeName, kChangeNameTip);
    SetTip(changeDate, kChangeDateTip);
    SetTip(subdirectories, kSubdirectoriesTip);
    SetTip(name, kNameTip);
    SetTip(date, kDateTip);
    SetTip(changeSize, kChangeSizeTip);
    SetTip(size, kSizeTip);
}

CPropertiesDlg::~CPropertiesDlg()
{
    // The edit outlives this part of the dialog and may still lose the focus while it goes.
    date->removeEventFilter(this);
}

void CPropertiesDlg::Fill(const core::CDiscTree& tree, std::span<const std::uint32_t> items)
{
    const bool one = items.size() == 1 && tree.GetItem(items.front());
    if (one) {
        const std::uint32_t index = items.front();
        const core::CDiscItem& item = *tree.GetItem(index);
        sourcePath->setText(components::FromSystem(tree.SourcePathOf(index)));
        name->setText(components::FromSystem(item.Name()));
        dateText = QString::fromStdString(core::FormatDate(dateFormat, item.dateTime));
        (item.attributes != 0 ? hidden : normal)->setChecked(true);
        changeName->setEnabled(true);
        changeSize->setEnabled(false);
        includeSubdirectories = true;
        if (!treeMode && !item.IsDirectory()) {
            isFile = true;
            includeSubdirectories = false;
            size->setText(QString::number(item.size));
            // Only an empty file takes a size: any other's is its disk file's.
            changeSize->setEnabled(tree.SourcePathOf(index).empty());
        }
    } else {
        // Several items cannot take one name; they start with the date and time of now.
        dateText = QString::fromStdString(core::FormatDate(dateFormat, nullptr));
        normal->setChecked(true);
        changeName->setEnabled(false);
        changeSize->setEnabled(false);
        includeSubdirectories = false;
    }
    date->setText(dateText);
}

void CPropertiesDlg::DateToggled(bool on)
{
    date->setEnabled(on);
    if (!isFile)
        subdirectories->setEnabled(on);
}

bool CPropertiesDlg::CheckDate()
{
    const auto checked = CheckedDateText(dateFormat, components::ToSystem(date->text()));
    if (checked) {
        dateText = QString::fromStdString(*checked);
        date->setText(dateText);
        return true;
    }
    components::ShowMessageBox(this, components::Text(kInvalidDate), host::Buttons::Ok, host::Icon::Warning);
    date->setText(dateText);
    return false;
}

bool CPropertiesDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the edit checks it; the window merely losing the focus to another one does not.
    if (watched == date && event->type() == QEvent::FocusOut && isVisible() &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        CheckDate();
    return CDialogBase::eventFilter(watched, event);
}

void CPropertiesDlg::accept()
{
    core::CPropertiesRequest asked;
    if (changeAttributes->isChecked())
        asked.attributeChange = hidden->isChecked() ? -1 : +1;
    if (changeName->isChecked() && changeName->isEnabled()) {
        asked.changeName = true;
        asked.name = components::ToSystem(name->text());
        // An empty name would leave the item without one on the disc.
        if (asked.name.empty() || !core::IsUsableName(asked.name)) {
            const std::string args[] = {name->text().toStdString()};
            components::ShowMessageBox(this, components::Text(core::kUnusableNameText, args), host::Buttons::Ok,
                                       host::Icon::Warning);
            name->setFocus();
            return;
        }
    }
    if (changeDate->isChecked()) {
        // Enter in the edit closes without leaving it: the text is checked here as well, so that a
        // date that is no date never reaches the items.
        if (date->text() != dateText && !CheckDate()) {
            date->setFocus();
            return;
        }
        asked.changeDate = core::ParseDate(dateFormat, components::ToSystem(dateText), asked.date);
        asked.includeSubdirectories = subdirectories->isChecked();
    }
    if (changeSize->isChecked() && changeSize->isEnabled()) {
        asked.changeSize = true;
        asked.sizeText = components::ToSystem(size->text());
    }
    request = std::move(asked);
    CDialogBase::accept();
}

void CPropertiesDlg::reject()
{
    request = {};
    cancelled = true;
    CDialogBase::reject();
}

}  // namespace core::ui
